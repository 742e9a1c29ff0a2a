#include "excel/writer/painted_copy.h"

#include <algorithm>
#include <cctype>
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

// The original package's bytes, as long as they are still those the workbook was read
// from: a package saved over meanwhile would get marks and formats meant for other cells.
// A file that shrinks while it is read is no longer the original either.
std::string readOriginal(const WorkbookData& workbook) {
    try {
        const MappedFile file(workbook.path);
        if (workbook.stamp.known && file.stamp() != workbook.stamp)
            throw SaveError(SaveFailure::SourceChanged, workbook.path, "size, time or contents");
        const Source source = file.source();
        std::string bytes(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
        if (!file.intact()) throw SaveError(SaveFailure::SourceChanged, workbook.path, "shrank while it was read");
        return bytes;
    } catch (const OpenError& e) {
        throw SaveError(SaveFailure::SourceUnreadable, workbook.path, e.where());
    }
}

class PackageCopy {
public:
    PackageCopy(const WorkbookData& workbook) : workbook_(workbook), bytes_(readOriginal(workbook)) {}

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

        // First pass: which painted formats the sheets need.
        std::vector<writer::PaintedFormat> formats;
        std::map<writer::PaintedFormat, std::uint32_t> position;
        auto collect = [&](const writer::PaintedFormat& f) -> std::uint32_t {
            if (position.emplace(f, formats.size()).second) formats.push_back(f);
            return 0;
        };
        std::vector<std::pair<std::size_t, std::string>> sheetXml;
        std::vector<std::vector<std::pair<std::uint64_t, Rgb>>> paints;
        for (std::size_t i = 0; i < workbook_.sheets.size(); ++i) {
            const Sheet& sheet = *workbook_.sheets[i];
            if (sheet.paintedCells().empty() || sheetParts[i].empty() || sheet.kind != SheetKind::Worksheet) continue;
            std::vector<std::pair<std::uint64_t, Rgb>> painted(sheet.paintedCells().begin(), sheet.paintedCells().end());
            std::string xml = read(sheetParts[i]);
            writer::paintSheetPart(xml, painted, collect);
            sheetXml.emplace_back(i, std::move(xml));
            paints.push_back(std::move(painted));
        }
        if (formats.empty()) return;

        std::vector<std::uint32_t> indexes;
        if (!stylesPart.empty() && zip_->contains(stylesPart)) {
            out_.replaced.emplace_back(indexOf(stylesPart), writer::paintStylesPart(read(stylesPart), formats, indexes));
        } else {
            addStylesPart(workbookPart, formats, indexes);
        }
        auto lookup = [&](const writer::PaintedFormat& f) { return indexes[position.at(f)]; };
        for (std::size_t k = 0; k < sheetXml.size(); ++k) {
            const auto& [i, xml] = sheetXml[k];
            out_.replaced.emplace_back(indexOf(sheetParts[i]), writer::paintSheetPart(xml, paints[k], lookup));
        }
    }

    // A package without a styles part gets one, with its relationship and content type.
    void addStylesPart(const std::string& workbookPart, const std::vector<writer::PaintedFormat>& formats,
                       std::vector<std::uint32_t>& indexes) {
        std::string name = directoryOf(workbookPart) + "styles.xml";
        for (int n = 2; zip_->contains(name); ++n) name = directoryOf(workbookPart) + "styles" + std::to_string(n) + ".xml";
        out_.added.emplace_back(name, writer::newStylesPart(formats, indexes));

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

bool copiedThroughModel(const WorkbookData& workbook) { return workbook.format != FileFormat::Xlsx; }

std::string modelCopyPath(const std::string& chosen) {
    const std::string ext = lowerExtension(chosen);
    if (ext == ".xlsx") return chosen;
    static const char* const kWorkbookExtensions[] = {".xls", ".xlsm", ".xlsb", ".xlt", ".xltx", ".xltm", ".csv",
                                                      ".tsv", ".txt", ".ods", ".fods", ".ots", ".xml"};
    for (const char* known : kWorkbookExtensions)
        if (ext == known) return chosen.substr(0, chosen.size() - ext.size()) + ".xlsx";
    return chosen + ".xlsx";
}

std::string paintedCopyPath(const WorkbookData& workbook, const std::string& chosen) {
    return copiedThroughModel(workbook) ? modelCopyPath(chosen) : chosen;
}

void savePaintedCopy(const WorkbookData& workbook, const std::string& path) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    if (!copiedThroughModel(workbook)) PackageCopy(workbook).write(path);
    else saveModelCopy(workbook, path);
}

void saveModelCopy(const WorkbookData& workbook, const std::string& path) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    writer::ZipOutput out;
    out.added = writer::modelPackage(workbook);
    out.write(path);
}

}  // namespace soronea::excel
