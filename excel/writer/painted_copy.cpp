#include "excel/writer/painted_copy.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/writer/model_package.h"
#include "excel/xlsx/xml_reader.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/xml_splice.h"
#include "excel/writer/zip_output.h"
#include "excel/zip/zip_archive.h"

namespace soronea::excel {
namespace {

using writer::XmlTag;
using writer::XmlTagScanner;

std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

struct Relationship {
    std::string id, type, target;
};

std::string directoryOf(const std::string& part) {
    const auto slash = part.find_last_of('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to the source part's folder, or
// from the package root when it starts with "/".
std::string resolve(const std::string& sourcePart, const std::string& target) {
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : directoryOf(sourcePart) + target;
    std::vector<std::string> parts;
    std::stringstream ss(path);
    for (std::string piece; std::getline(ss, piece, '/');) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(piece);
        }
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string relsPartOf(const std::string& part) {
    const auto slash = part.find_last_of('/');
    return slash == std::string::npos ? "_rels/" + part + ".rels"
                                      : part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

std::vector<Relationship> readRelationships(std::string_view xml) {
    std::vector<Relationship> out;
    XmlTagScanner scan(xml);
    XmlTag tag;
    while (scan.next(tag)) {
        if (tag.kind == XmlTag::End || tag.local() != "Relationship") continue;
        const auto text = scan.text(tag);
        if (writer::attribute(text, "TargetMode").value_or("") == "External") continue;
        out.push_back({writer::attribute(text, "Id").value_or(""), writer::attribute(text, "Type").value_or(""),
                       writer::attribute(text, "Target").value_or("")});
    }
    return out;
}

bool typeEndsWith(const std::string& type, std::string_view suffix) {
    return type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SaveError(SaveFailure::SourceUnreadable, path, "");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw SaveError(SaveFailure::SourceUnreadable, path, "");
    return bytes;
}

// A sheet part to paint, with its marks.
struct PaintedPart {
    std::string* xml;
    const Sheet* sheet;
};

// Paints the sheet parts and gives the styles part (a new one where `styles` is empty)
// the painted formats they use. False, with nothing changed, when nothing is painted.
bool paintParts(const std::vector<PaintedPart>& parts, std::optional<std::string>& styles) {
    // First pass: which painted formats the sheets need.
    std::vector<writer::PaintedFormat> formats;
    std::map<writer::PaintedFormat, std::uint32_t> position;
    auto collect = [&](const writer::PaintedFormat& f) -> std::uint32_t {
        if (position.emplace(f, formats.size()).second) formats.push_back(f);
        return 0;
    };
    for (const auto& part : parts) writer::paintSheetPart(*part.xml, *part.sheet, collect);
    if (formats.empty()) return false;
    std::vector<std::uint32_t> indexes;
    styles = styles ? writer::paintStylesPart(*styles, formats, indexes) : writer::newStylesPart(formats, indexes);
    auto lookup = [&](const writer::PaintedFormat& f) { return indexes[position.at(f)]; };
    for (const auto& part : parts) *part.xml = writer::paintSheetPart(*part.xml, *part.sheet, lookup);
    return true;
}

class PackageCopy {
public:
    PackageCopy(const WorkbookData& workbook) : workbook_(workbook), bytes_(readFile(workbook.path)) {}

    void write(const std::string& destination) {
        try {
            build();
            untemplate();
            if (types_) out_.replaced.emplace_back(indexOf("[Content_Types].xml"), std::move(*types_));
        } catch (const OpenError& e) {
            throw SaveError(SaveFailure::SourceUnreadable, workbook_.path, e.where());
        }
        out_.base = std::move(bytes_);
        out_.write(destination);
    }

private:
    // A part as UTF-8 (parts may be UTF-16). A part converted for editing says so in its
    // declaration, since it is written back as UTF-8.
    std::string read(const std::string& part) {
        std::string xml = zip_->read(part);
        const bool wide = xml.size() >= 2 && ((xml[0] == '\xFE' && xml[1] == '\xFF') || (xml[0] == '\xFF' && xml[1] == '\xFE') ||
                                              (xml[0] == '\0' && xml[1] == '<') || (xml[0] == '<' && xml[1] == '\0'));
        xlsx::prepareXml(xml, workbook_.path, part);
        if (wide && xml.rfind("<?xml", 0) == 0) {
            const auto end = xml.find("?>");
            const auto enc = xml.find("encoding", 0);
            if (enc != std::string::npos && enc < end) {
                const auto q = xml.find_first_of("\"'", enc);
                const auto q2 = q == std::string::npos ? q : xml.find(xml[q], q + 1);
                if (q2 != std::string::npos && q2 < end) xml.replace(q + 1, q2 - q - 1, "UTF-8");
            }
        }
        return xml;
    }
    std::uint64_t indexOf(const std::string& part) {
        const auto i = zip_->find(part);
        if (!i) throw SaveError(SaveFailure::SourceChanged, workbook_.path, "missing part " + part);
        return *i;
    }

    void build() {
        zip_ = std::make_unique<ZipArchive>(Source{workbook_.path, {reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()}});
        std::string workbookPart;
        for (const auto& r : readRelationships(read("_rels/.rels")))
            if (typeEndsWith(r.type, "/officeDocument")) workbookPart = resolve("", r.target);
        if (workbookPart.empty()) throw SaveError(SaveFailure::SourceChanged, workbook_.path, "no workbook part");
        const auto rels = zip_->contains(relsPartOf(workbookPart)) ? readRelationships(read(relsPartOf(workbookPart)))
                                                                   : std::vector<Relationship>{};
        std::map<std::string, std::string> targets;
        std::string stylesPart;
        for (const auto& r : rels) {
            targets[r.id] = resolve(workbookPart, r.target);
            if (typeEndsWith(r.type, "/styles")) stylesPart = resolve(workbookPart, r.target);
        }

        // The sheets in workbook order must be the model's: else the file changed since it was read.
        std::vector<std::string> sheetParts;
        {
            const std::string xml = read(workbookPart);
            XmlTagScanner scan(xml);
            XmlTag tag;
            std::vector<std::string> names;
            while (scan.next(tag)) {
                if (tag.kind == XmlTag::End || tag.local() != "sheet") continue;
                const auto text = scan.text(tag);
                names.push_back(writer::attribute(text, "name").value_or(""));
                const auto id = writer::prefixedAttribute(text, "id");
                sheetParts.push_back(id && targets.count(*id) ? targets[*id] : std::string());
            }
            bool same = names.size() == workbook_.sheets.size();
            for (std::size_t i = 0; same && i < names.size(); ++i) same = names[i] == workbook_.sheets[i]->name;
            if (!same) throw SaveError(SaveFailure::SourceChanged, workbook_.path, "the sheets differ");
        }

        std::vector<std::pair<std::size_t, std::string>> sheetXml;
        for (std::size_t i = 0; i < workbook_.sheets.size(); ++i) {
            const Sheet& sheet = *workbook_.sheets[i];
            if (sheet.marks().empty() || sheetParts[i].empty() || sheet.kind != SheetKind::Worksheet) continue;
            sheetXml.emplace_back(i, read(sheetParts[i]));
        }
        std::vector<PaintedPart> parts;
        for (auto& [i, xml] : sheetXml) parts.push_back({&xml, workbook_.sheets[i].get()});
        const bool hasStyles = !stylesPart.empty() && zip_->contains(stylesPart);
        std::optional<std::string> styles;
        if (hasStyles) styles = read(stylesPart);
        if (!paintParts(parts, styles)) return;
        if (hasStyles) out_.replaced.emplace_back(indexOf(stylesPart), std::move(*styles));
        else addStylesPart(workbookPart, std::move(*styles));
        for (auto& [i, xml] : sheetXml) out_.replaced.emplace_back(indexOf(sheetParts[i]), std::move(xml));
    }

    // A package without a styles part gets one, with its relationship and content type.
    void addStylesPart(const std::string& workbookPart, std::string styles) {
        std::string name = directoryOf(workbookPart) + "styles.xml";
        for (int n = 2; zip_->contains(name); ++n) name = directoryOf(workbookPart) + "styles" + std::to_string(n) + ".xml";
        out_.added.emplace_back(name, std::move(styles));

        const std::string relsName = relsPartOf(workbookPart);
        const std::string rel = "<Relationship Id=\"rIdSoroneaStyles\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                                "Target=\"" + name.substr(directoryOf(workbookPart).size()) + "\"/>";
        if (zip_->contains(relsName)) {
            std::string rels = read(relsName);
            const auto end = rels.rfind("</");
            if (end == std::string::npos) throw SaveError(SaveFailure::SourceChanged, workbook_.path, relsName);
            rels.insert(end, rel);
            out_.replaced.emplace_back(indexOf(relsName), std::move(rels));
        } else {
            out_.added.emplace_back(relsName, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                                  rel + "</Relationships>");
        }
        std::string& types = contentTypes();
        const auto end = types.rfind("</");
        if (end == std::string::npos) throw SaveError(SaveFailure::SourceChanged, workbook_.path, "[Content_Types].xml");
        types.insert(end, "<Override PartName=\"/" + name +
                              "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    }

    std::string& contentTypes() {
        if (!types_) types_ = read("[Content_Types].xml");
        return *types_;
    }

    // A template's copy is saved as a workbook: its main part's content type says so,
    // or the office suite refuses the file.
    void untemplate() {
        const std::string ext = lowerExtension(workbook_.path);
        if (ext != ".xltx" && ext != ".xltm") return;
        std::string& types = contentTypes();
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"spreadsheetml.template.main+xml",
                                                                           "spreadsheetml.sheet.main+xml"},
                                       {"ms-excel.template.macroEnabled.main+xml", "ms-excel.sheet.macroEnabled.main+xml"}})
            for (auto at = types.find(from); at != std::string::npos; at = types.find(from, at + to.size()))
                types.replace(at, from.size(), to);
    }

    const WorkbookData& workbook_;
    std::string bytes_;
    std::optional<std::string> types_;
    std::unique_ptr<ZipArchive> zip_;
    writer::ZipOutput out_;
};

}  // namespace

std::string paintedCopyExtension(const WorkbookData& workbook) {
    const std::string ext = lowerExtension(workbook.path);
    return workbook.format == FileFormat::Xlsx && (ext == ".xlsm" || ext == ".xltm") ? ".xlsm" : ".xlsx";
}

void savePaintedCopy(const WorkbookData& workbook, const std::string& path) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    const std::string ext = lowerExtension(workbook.path);
    const bool package = workbook.format == FileFormat::Xlsx;
    if (package) PackageCopy(workbook).write(path);
    else saveModelCopy(workbook, path);
}

void saveModelCopy(const WorkbookData& workbook, const std::string& path) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    writer::ZipOutput out;
    out.added = writer::modelPackage(workbook);
    // The model's parts are painted as an original package would be.
    std::vector<PaintedPart> parts;
    std::optional<std::string> styles;
    for (auto& [name, xml] : out.added) {
        if (name == "xl/styles.xml") styles = xml;
        else if (const auto sheet = writer::modelSheetOfPart(name); sheet && !workbook.sheets[*sheet]->marks().empty())
            parts.push_back({&xml, workbook.sheets[*sheet].get()});
    }
    if (paintParts(parts, styles))
        for (auto& [name, xml] : out.added)
            if (name == "xl/styles.xml") xml = std::move(*styles);
    out.write(path);
}

}  // namespace soronea::excel
