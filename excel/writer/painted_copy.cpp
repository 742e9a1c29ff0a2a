/*
 * Builds the bytes of a painted copy in memory and only then hands them to the commit code, so a
 * failure while building leaves the target untouched. A workbook of the Xlsx format goes through
 * PackageCopy, which replaces or adds entries over the original bytes; other formats get a package
 * generated from the model. Both routes paint the sheets first, collecting the formats used in
 * PaintedFormats, and write the styles part last from that collection. Painted sheets and painted
 * styles must go into the copy together, since the sheets refer to cell formats that only the
 * painted styles part holds.
 */
#include "excel/writer/painted_copy.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "excel/path_extension.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/writer/model_package.h"
#include "excel/writer/original_package.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/file_commit.h"
#include "excel/writer/zip_output.h"
#include "excel/writer/part_deflate.h"
#include "excel/writer/xml_splice.h"
#include "excel/container/opc_package.h"
#include "excel/crypto/encrypted_package.h"
#include "excel/crypto/password_list.h"
#include "excel/container/ole_container.h"
#include "excel/ooxml/xlsx_workbook_part.h"

namespace soronea::excel {
namespace {

// The painted formats of a copy, numbered in the order the sheets first use them after
// the cell formats the styles part has: each sheet is painted in one walk, before the
// styles part is.
class PaintedFormats {
public:
    // first_ is fixed from the styles text before any sheet is painted. number_ captures this
    // object, which is why copying is deleted: a copy's function would still fill the original's
    // collection.
    explicit PaintedFormats(const std::optional<std::string>& styles)
        : first_(writer::firstPaintedFormatIndex(styles)),
          number_([this](const writer::PaintedFormat& f) -> std::uint32_t {
              // emplace keeps the number of a format seen before, so asking again adds nothing.
              // With first_ at 12, requests for A, B, A give 12, 13, 12, and formats_ holds A, B.
              const auto [it, added] = position_.emplace(f, static_cast<std::uint32_t>(formats_.size()));
              if (added) formats_.push_back(f);
              return first_ + it->second;
          }) {}
    PaintedFormats(const PaintedFormats&) = delete;
    PaintedFormats& operator=(const PaintedFormats&) = delete;

    const writer::PaintedFormatIndex& number() const { return number_; }

    // Gives the styles part (a new one where `styles` is empty) the formats used. False,
    // with nothing changed, when no sheet used one.
    bool paintStyles(std::optional<std::string>& styles) const {
        // With no format used, no sheet refers to a new index, so both callers then drop their
        // painted sheets as well.
        if (formats_.empty()) return false;
        std::vector<std::uint32_t> indexes;
        styles = styles ? writer::paintStylesPart(*styles, formats_, indexes) : writer::newStylesPart(formats_, indexes);
        // The sheets already carry these numbers; had the styles part placed a format elsewhere,
        // cells would show the wrong fill, so the copy is abandoned.
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (indexes[i] != first_ + i) throw std::logic_error("painted formats numbered apart from the styles part");
        return true;
    }

private:
    std::uint32_t first_;
    std::vector<writer::PaintedFormat> formats_;
    // Position of each format in formats_, counted from 0; first_ is added only when a number is
    // handed out.
    std::map<writer::PaintedFormat, std::uint32_t> position_;
    writer::PaintedFormatIndex number_;
};

// Serves a single call of bytes(), which moves bytes_ and types_ away.
class PackageCopy {
public:
    PackageCopy(const WorkbookData& workbook, bool keepProtection)
        : workbook_(workbook), bytes_(writer::readOriginalPackage(workbook)) {
        if (keepProtection) out_.password = workbook.password.get();
    }

    std::string bytes(const std::string& destination) {
        try {
            build();
            untemplate();
            // Both steps above may edit the content types, so the part is queued once, after them.
            if (types_) out_.replaced.emplace_back(indexOf("[Content_Types].xml"), std::move(*types_));
        } catch (const OpenError& e) {
            // A failure to read the original is reported as a SaveError; those that build() throws
            // itself pass through unchanged.
            throw SaveError(SaveFailure::SourceUnreadable, workbook_.path, e.where());
        }
        // package_ reads from a view of bytes_, so the bytes are given away only when no more
        // parts will be read.
        out_.base = std::move(bytes_);
        return out_.bytes(destination);
    }

private:
    // Finds the entry that a new text is to replace; a part that is not there is reported as a
    // changed source.
    std::uint64_t indexOf(const std::string& part) {
        const auto i = package_->entryOf(part);
        if (!i) throw SaveError(SaveFailure::SourceChanged, workbook_.path, "missing part " + part);
        return *i;
    }

    // The parts are found as the reader found them: the same relationships, resolved alike.
    void build() {
        package_ = std::make_unique<xlsx::Package>(
            Source{workbook_.path, {reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()}});
        const std::string workbookPart = package_->workbookPart();
        const auto rels = package_->relationships(workbookPart);
        const xlsx::Relationship* styles = xlsx::firstOfType(rels, "styles");
        const std::string stylesPart = styles ? styles->target : std::string();

        // The sheets in workbook order must be the model's: else the file changed since it was read.
        std::vector<std::string> sheetParts;
        {
            const auto book = xlsx::readWorkbookPart(package_->readXml(workbookPart), workbook_.path, workbookPart);
            const auto byId = xlsx::internalById(rels);
            bool same = book.sheets.size() == workbook_.sheets.size();
            // Stops at the first name that differs. A sheet whose relationship or part is absent
            // gets an empty string, so the indexes of sheetParts keep matching those of
            // workbook_.sheets.
            for (std::size_t i = 0; same && i < book.sheets.size(); ++i) {
                same = book.sheets[i].name == workbook_.sheets[i]->name;
                const auto it = byId.find(book.sheets[i].relId);
                sheetParts.push_back(it != byId.end() && package_->has(it->second->target) ? it->second->target
                                                                                            : std::string());
            }
            if (!same) throw SaveError(SaveFailure::SourceChanged, workbook_.path, "the sheets differ");
        }

        const bool hasStyles = !stylesPart.empty() && package_->has(stylesPart);
        std::optional<std::string> stylesXml;
        if (hasStyles) stylesXml = package_->readXml(stylesPart);
        const PaintedFormats formats(stylesXml);
        // Each sheet is painted as it inflates and deflated as it is painted, a window of
        // rows at a time; one the window cannot take is painted over its whole text.
        std::vector<std::pair<std::uint64_t, writer::DeflatedPart>> sheets;
        for (std::size_t i = 0; i < workbook_.sheets.size(); ++i) {
            const Sheet& sheet = *workbook_.sheets[i];
            // Sheets without marks, without a part or of another kind than worksheet keep their
            // original entry.
            if (sheet.marks().empty() || sheetParts[i].empty() || sheet.kind != SheetKind::Worksheet) continue;
            std::optional<writer::PartDeflater> deflater;
            deflater.emplace();
            const auto entry = package_->open(sheetParts[i]);
            const bool streamed = writer::paintSheetStream(
                [&](char* out, std::size_t n) { return entry->read(out, n); }, sheet, formats.number(),
                [&](std::string_view piece) { deflater->add(piece); });
            // Pieces may have reached the deflater before the walk gave up, and the entry has been
            // partly read, so both the compression and the reading start afresh.
            if (!streamed) {
                // numbered alike: the walk starts over from the first cell
                deflater.emplace();
                const std::string xml = package_->readXml(sheetParts[i]);
                const writer::Splice edits = writer::paintSheetEdits(xml, sheet, formats.number());
                edits.write(xml, [&](std::string_view piece) { deflater->add(piece); });
            }
            sheets.emplace_back(indexOf(sheetParts[i]), deflater->finish());
        }
        // The deflated sheets wait in a local list until here: when no format was used they are
        // dropped and the original entries stay.
        if (!formats.paintStyles(stylesXml)) return;
        if (hasStyles) out_.replaced.emplace_back(indexOf(stylesPart), std::move(*stylesXml));
        else addStylesPart(workbookPart, std::move(*stylesXml));
        for (auto& sheet : sheets) out_.replacedDeflated.push_back(std::move(sheet));
    }

    // A package without a styles part gets one, with its relationship and content type.
    void addStylesPart(const std::string& workbookPart, std::string styles) {
        const std::string folder = xlsx::folderOf(workbookPart);
        std::string name = folder + "styles.xml";
        // Takes the first free name beside the workbook part: with xl/styles.xml and
        // xl/styles2.xml present, the loop settles on xl/styles3.xml.
        for (int n = 2; package_->has(name); ++n) name = folder + "styles" + std::to_string(n) + ".xml";
        out_.added.emplace_back(name, std::move(styles));

        const std::string relsName = xlsx::relsPartOf(workbookPart);
        // The target is relative to the workbook part's folder, so only the file name goes in:
        // xl/styles.xml is written as styles.xml.
        const std::string rel = "<Relationship Id=\"rIdSoroneaStyles\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                                "Target=\"" + name.substr(folder.size()) + "\"/>";
        if (package_->has(relsName)) {
            std::string rels = package_->readXml(relsName);
            // The last closing tag is the root's, so the new element becomes its last child. A
            // root written as one self-closing tag has none and ends in SaveError.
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
        // Part names in an Override start at the package root, hence the leading slash.
        types.insert(end, "<Override PartName=\"/" + name +
                              "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    }

    // Reads the text on first use and then gives the same string, so the edits of addStylesPart()
    // and untemplate() add up. Setting types_ is also what makes bytes() replace the part.
    std::string& contentTypes() {
        if (!types_) types_ = package_->readXml("[Content_Types].xml");
        return *types_;
    }

    // A template's copy is saved as a workbook: its main part's content type says so,
    // or the office suite refuses the file.
    void untemplate() {
        const std::string ext = lowerExtension(workbook_.path);
        if (ext != ".xltx" && ext != ".xltm") return;
        std::string& types = contentTypes();
        // Each search resumes behind the text just put in, and a type that is not found changes
        // nothing. The macro-enabled template type has its own counterpart, so the copy stays
        // declared as macro-enabled.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"spreadsheetml.template.main+xml",
                                                                           "spreadsheetml.sheet.main+xml"},
                                       {"ms-excel.template.macroEnabled.main+xml", "ms-excel.sheet.macroEnabled.main+xml"}})
            for (auto at = types.find(from); at != std::string::npos; at = types.find(from, at + to.size()))
                types.replace(at, from.size(), to);
    }

    // Held by reference: the workbook must outlive this object.
    const WorkbookData& workbook_;
    std::string bytes_;
    // Empty until contentTypes() is first called; still empty at the end, the original entry
    // stays.
    std::optional<std::string> types_;
    std::unique_ptr<xlsx::Package> package_;
    writer::ZipOutput out_;
};

}  // namespace

// An .xltm template gives .xlsm because untemplate() turns its main part into a workbook's. The
// format is tested too: a copy built from the model is .xlsx whatever the source was called.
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
    // Only the listed extensions are cut off, so a dot inside another name survives: report.xls
    // becomes report.xlsx, while sales.v2 becomes sales.v2.xlsx.
    for (const char* known : kWorkbookExtensions)
        if (ext == known) return chosen.substr(0, chosen.size() - ext.size()) + ".xlsx";
    return chosen + ".xlsx";
}

std::string paintedCopyPath(const WorkbookData& workbook, const std::string& chosen) {
    return copiedThroughModel(workbook) ? modelCopyPath(chosen) : chosen;
}

namespace {

// Generates the plain package first and then paints its parts in place, in the same order as
// PackageCopy: sheets, then styles.
std::string modelCopyBytes(const WorkbookData& workbook, const std::string& path, bool keepProtection) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    writer::ZipOutput out;
    if (keepProtection) out.password = workbook.password.get();
    out.added = writer::modelPackage(workbook);
    // The model's parts are painted as an original package would be.
    std::optional<std::string> styles;
    // A copy is taken, so the package keeps its plain styles if no format turns out to be used.
    for (auto& [name, xml] : out.added)
        if (name == "xl/styles.xml") styles = xml;
    const PaintedFormats formats(styles);
    // These pointers lead into out.added, so nothing may be added to or removed from it until the
    // texts have been written through them.
    std::vector<std::pair<std::string*, std::string>> painted;
    for (auto& [name, xml] : out.added)
        if (const auto sheet = writer::modelSheetOfPart(name); sheet && !workbook.sheets[*sheet]->marks().empty())
            painted.emplace_back(&xml, writer::paintSheetPart(xml, *workbook.sheets[*sheet], formats.number()));
    // The painted texts take the place of the plain ones only along with the styles part they
    // refer to.
    if (formats.paintStyles(styles)) {
        for (auto& [xml, text] : painted) *xml = std::move(text);
        for (auto& [name, xml] : out.added)
            if (name == "xl/styles.xml") xml = std::move(*styles);
    }
    return out.bytes(path);
}

// Refuses an empty path before the original is read, then picks the route by the workbook's
// format. savePaintedCopies() runs it on several threads at once, so it must not change shared
// state.
std::string paintedCopyBytes(const WorkbookData& workbook, const std::string& path, bool keepProtection) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    if (!copiedThroughModel(workbook)) return PackageCopy(workbook, keepProtection).bytes(path);
    return modelCopyBytes(workbook, path, keepProtection);
}

}  // namespace

// The bytes are complete before commitFile() starts, so replacing the original cannot disturb the
// reading of it.
void savePaintedCopy(const WorkbookData& workbook, const std::string& path, bool keepProtection) {
    writer::commitFile(path, paintedCopyBytes(workbook, path, keepProtection));
}

// Goes straight to modelCopyBytes() even for the Xlsx format, so PackageCopy and its checks
// against the original play no part.
void saveModelCopy(const WorkbookData& workbook, const std::string& path, bool keepProtection) {
    writer::commitFile(path, modelCopyBytes(workbook, path, keepProtection));
}

void savePaintedCopies(const std::vector<PaintedCopyTarget>& copies) {
    // The copies are built side by side, each on a thread of its own; only once every one
    // is built do they reach their hidden files, so a copy that fails leaves none.
    std::vector<std::string> bytes(copies.size());
    // One slot per copy, sized before any thread starts: a builder writes only at its own index,
    // so no lock is needed.
    std::vector<std::exception_ptr> failures(copies.size());
    // An exception leaving a thread's function would end the program, so it is stored for the
    // calling thread to rethrow.
    auto build = [&](std::size_t i) {
        try {
            bytes[i] = paintedCopyBytes(*copies[i].workbook, copies[i].path, true);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        // A jthread joins when destroyed, so the end of this block waits for the builders before
        // bytes and failures are read.
        std::vector<std::jthread> builders;
        std::vector<std::size_t> here;  // built on this thread: the first, and any no thread could be had for
        for (std::size_t i = 0; i < copies.size(); ++i) {
            // With three copies, 1 and 2 get threads and 0 is built here once they have started; a
            // single copy starts no thread.
            if (i == 0) {
                here.push_back(i);
                continue;
            }
            try {
                builders.emplace_back(build, i);
            } catch (const std::system_error&) {
                here.push_back(i);
            }
        }
        for (const std::size_t i : here) build(i);
    }
    // The first failure in the order of the copies is thrown, whichever came first in time; the
    // group does not exist yet.
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    writer::CommitGroup group(writer::LinkAtTarget::Replace);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        group.add(copies[i].path, bytes[i]);
        // Swapping with an empty string frees the memory now, where clear() could keep the
        // capacity.
        std::string().swap(bytes[i]);
    }
    group.commit();
}

}  // namespace soronea::excel
