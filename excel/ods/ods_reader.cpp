#include <cstring>
#include <memory>
#include <string>

#include "excel/limits.h"
#include "excel/ods/ods_names.h"
#include "excel/ods/ods_styles.h"
#include "excel/ods/ods_table.h"
#include "excel/ods/ods_values.h"
#include "excel/ods/ods_xml.h"
#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/zip/zip_archive.h"

namespace soronea::excel {
namespace {

using ods::XmlPart;

bool is(pugi::xml_node n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// A flat document is the one part of its package: bound it as a part.
void refuseOversizeFlat(const Source& source) {
    if (source.bytes.size() > limits::kMaxPartBytes)
        throw OpenError(OpenFailure::TooLarge, source.path, "flat document of " + std::to_string(source.bytes.size()) +
                                                                " bytes");
}

// The file names an OpenDocument type at its start, so a zip reader that finds no
// package directory is looking at a cut-off file.
std::unique_ptr<ZipArchive> openPackage(const Source& source) {
    try {
        return std::make_unique<ZipArchive>(source);
    } catch (const OpenError& e) {
        if (e.failure() != OpenFailure::Unsupported) throw;
        throw OpenError(OpenFailure::Corrupt, source.path, "zip directory missing (truncated package)");
    }
}

// An encrypted package lists its encryption in the manifest; its parts are then no XML.
void refuseEncrypted(ZipArchive& zip) {
    const auto manifest = zip.find("META-INF/manifest.xml");
    if (!manifest) return;
    const std::string text = zip.read(*manifest);
    if (text.find("encryption-data") != std::string::npos)
        throw OpenError(OpenFailure::Encrypted, zip.path(), "META-INF/manifest.xml: encryption-data");
}

pugi::xml_node expectRoot(const XmlPart& part, const char* name, const std::string& path) {
    const pugi::xml_node root = part.root();
    if (!is(root, name)) throw OpenError(OpenFailure::Unsupported, path, part.name() + ": root is " + root.name());
    return root;
}

void addStylesOf(ods::OdsStyles& styles, pugi::xml_node root) {
    if (pugi::xml_node f = root.child("office:font-face-decls")) styles.addFontFaces(f);
    if (pugi::xml_node s = root.child("office:styles")) styles.addStyles(s, false);
    if (pugi::xml_node a = root.child("office:automatic-styles")) styles.addStyles(a, true);
}

// The tables of office:body/office:spreadsheet into the workbook.
void readBody(WorkbookData& wb, ods::OdsStyles& styles, pugi::xml_node root, const std::string& partName) {
    const pugi::xml_node sheetBody = root.child("office:body").child("office:spreadsheet");
    if (!sheetBody)
        throw OpenError(OpenFailure::Unsupported, wb.path, partName + ": no office:spreadsheet (not a spreadsheet)");
    const std::string_view nullDate =
        ods::attr(sheetBody.child("table:calculation-settings").child("table:null-date"), "table:date-value");
    wb.date1904 = nullDate.starts_with("1904-01-01");

    ods::Budget budget;
    ods::TableReader reader(wb, styles, budget, partName);
    for (pugi::xml_node t : sheetBody.children("table:table")) {
        if (wb.sheets.size() >= limits::kMaxSheets)
            throw OpenError(OpenFailure::TooLarge, wb.path, partName + ": too many tables");
        std::string name = ods::attr(t, "table:name").data();
        if (name.empty()) name = "Sheet" + std::to_string(wb.sheets.size() + 1);
        Sheet& sheet = wb.addSheet(std::move(name));
        sheet.hidden = styles.tableHidden(ods::attr(t, "table:style-name"));
        reader.read(t, sheet);
    }
}

std::vector<std::string> namesOf(std::string_view xml, const std::string& path, const std::string& partName) {
    // The tag scan reads UTF-8 only; a part in another encoding goes through the parser.
    std::string_view s = xml;
    if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t'))
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '<') return ods::scanTableNames(xml, path, partName);
    XmlPart part{std::string(xml), path, partName};
    std::vector<std::string> names;
    const pugi::xml_node body = part.root().child("office:body").child("office:spreadsheet");
    for (pugi::xml_node t : body.children("table:table")) names.emplace_back(ods::attr(t, "table:name"));
    return names;
}

}  // namespace

std::unique_ptr<WorkbookData> readOds(const Source& source) {
    const auto package = openPackage(source);
    ZipArchive& zip = *package;
    refuseEncrypted(zip);
    auto wb = std::make_unique<WorkbookData>();
    wb->path = source.path;
    wb->format = FileFormat::Ods;

    ods::OdsStyles styles(wb->styles);
    std::unique_ptr<XmlPart> stylesPart;
    if (const auto index = zip.find("styles.xml")) {
        stylesPart = std::make_unique<XmlPart>(zip.read(*index), source.path, "styles.xml");
        addStylesOf(styles, expectRoot(*stylesPart, "office:document-styles", source.path));
    }
    const XmlPart content(zip.read("content.xml"), source.path, "content.xml");
    const pugi::xml_node root = expectRoot(content, "office:document-content", source.path);
    addStylesOf(styles, root);
    styles.finish();
    stylesPart.reset();
    readBody(*wb, styles, root, "content.xml");
    return wb;
}

std::vector<std::string> readOdsSheetNames(const Source& source) {
    const auto package = openPackage(source);
    ZipArchive& zip = *package;
    refuseEncrypted(zip);
    return namesOf(zip.read("content.xml"), source.path, "content.xml");
}

std::unique_ptr<WorkbookData> readFods(const Source& source) {
    refuseOversizeFlat(source);
    auto wb = std::make_unique<WorkbookData>();
    wb->path = source.path;
    wb->format = FileFormat::Fods;
    const XmlPart doc(std::string(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()),
                      source.path, "flat document");
    const pugi::xml_node root = expectRoot(doc, "office:document", source.path);
    ods::OdsStyles styles(wb->styles);
    addStylesOf(styles, root);
    styles.finish();
    readBody(*wb, styles, root, "flat document");
    return wb;
}

std::vector<std::string> readFodsSheetNames(const Source& source) {
    refuseOversizeFlat(source);
    return namesOf(std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()),
                   source.path, "flat document");
}

}  // namespace soronea::excel
