/*
 * Turns a package whose workbook part is binary into a WorkbookData, or only into its list of
 * sheet names. The workbook part comes first, as its sheet entries and relationships lead to the
 * others. Theme colours go into the styles, the styles into the shared strings, and these into
 * every worksheet through one SheetContext, so the order of the steps is fixed. Sheet parts are
 * streamed through a pipe in list order; comments are read in a second pass once the cells are in.
 * The functions at the end open the package themselves.
 */
#include "excel/xlsb/xlsb_reader.h"

#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xlsb/xlsb_formula_names.h"
#include "excel/xlsb/xlsb_parts.h"
#include "excel/ooxml/xlsx_styles.h"
#include "excel/ooxml/xlsx_workbook_part.h"
#include "excel/container/inflate_pipe.h"

namespace soronea::excel::xlsb {
namespace {

using xlsx::Relationship;
using xlsx::firstOfType;

Bytes bytesOf(const std::string& s) { return {reinterpret_cast<const unsigned char*>(s.data()), s.size()}; }

}  // namespace

// The length test comes first because size() - 4 would wrap round for a shorter name. Case counts:
// "xl/workbook.bin" matches, "xl/workbook.BIN" does not.
bool isBinaryWorkbookPart(const std::string& part) {
    return part.size() >= 4 && part.compare(part.size() - 4, 4, ".bin") == 0;
}

std::unique_ptr<WorkbookData> readXlsb(const Source& source, xlsx::Package& package, const std::string& workbookPart) {
    const std::string& path = package.path();
    const WorkbookPart book = readWorkbookPart(bytesOf(package.read(workbookPart)), path, workbookPart);
    const std::vector<Relationship> rels = package.relationships(workbookPart);

    auto data = std::make_unique<WorkbookData>();
    data->path = path;
    data->format = FileFormat::Xlsb;
    data->date1904 = book.date1904;

    // Stays empty when there is no theme part, and the styles are then built without theme
    // colours.
    std::vector<Rgb> themeColors;
    if (const Relationship* theme = firstOfType(rels, "theme"); theme && package.has(theme->target)) {
        // No value depends on the theme: a damaged one (a byte order mark encoded twice,
        // by a program that read the part as text) leaves the Office theme's colours, as
        // another reader opens such a file. A bomb is still refused (TooLarge).
        try {
            themeColors = xlsx::readThemeColors(package.readXml(theme->target), path, theme->target);
        } catch (const OpenError& e) {
            if (e.failure() != OpenFailure::Corrupt) throw;
        }
    }
    if (const Relationship* styles = firstOfType(rels, "styles"); styles && package.has(styles->target))
        readStyles(bytesOf(package.read(styles->target)), path, styles->target, themeColors, data->styles);
    // Maps an item's index in the file to its string in data->strings; cells of the shared kind
    // look themselves up here. Without the part it is empty, and any such cell stops the read.
    std::vector<std::uint32_t> sharedStrings;
    if (const Relationship* sst = firstOfType(rels, "sharedStrings"); sst && package.has(sst->target))
        sharedStrings = readSharedStrings(bytesOf(package.read(sst->target)), path, sst->target, data->styles,
                                          data->strings);

    // Runs parallel to data->sheets: parts[i] feeds sheets[i], and an empty name marks a sheet
    // with no part to read.
    const std::vector<std::string> parts = xlsx::addSheets(*data, book.sheets, rels, package);
    InflatePipe pipe(source, xlsx::partsRead(parts));

    // One count for the whole workbook: each sheet reaches it through the context's pointer.
    WorkbookCells cells{0, source.watch};
    SheetContext context{path, data->styles, sharedStrings, data->strings, book.date1904, &cells};
    std::vector<std::string> sheetNames;
    for (const auto& s : book.sheets) sheetNames.push_back(s.name);
    const XlsbFormulaNames formulaNames(bytesOf(package.read(workbookPart)), path, workbookPart);
    const TokenNames names = formulaNames.tokenNames(sheetNames);  // asks formulaNames
    // The context keeps only a pointer, so `names`, and `formulaNames` behind it, have to outlive
    // the loop below.
    context.names = &names;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Sheet& sheet = *data->sheets[i];
        if (parts[i].empty()) {
            sheet.finish();
            continue;
        }
        // Called once for each part that has a name and in the order the pipe was given; a missed
        // or extra call would feed a sheet another sheet's bytes.
        pipe.nextPart();
        readWorksheet([&pipe](char* out, std::size_t n) { return pipe.read(out, n); }, parts[i], context, sheet);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        for (const Relationship& rel : package.relationships(parts[i]))
            if (!rel.external && xlsx::relTypeIs(rel, "comments") && package.has(rel.target))
                readComments(bytesOf(package.read(rel.target)), path, rel.target, *data->sheets[i]);
        data->sheets[i]->finishNotes();
    }
    return data;
}

std::vector<std::string> readXlsbSheetNames(xlsx::Package& package, const std::string& workbookPart) {
    const WorkbookPart book = readWorkbookPart(bytesOf(package.read(workbookPart)), package.path(), workbookPart);
    std::vector<std::string> names;
    names.reserve(book.sheets.size());
    for (const auto& s : book.sheets) names.push_back(s.name);
    return names;
}

}  // namespace soronea::excel::xlsb

namespace soronea::excel {

// The name of the workbook part alone decides; its records are not parsed here.
bool holdsBinaryWorkbook(const Source& source) {
    xlsx::Package package(source);
    return xlsb::isBinaryWorkbookPart(package.workbookPart());
}

std::unique_ptr<WorkbookData> readXlsb(const Source& source) {
    xlsx::Package package(source);
    return xlsb::readXlsb(source, package, package.workbookPart());
}

std::vector<std::string> readXlsbSheetNames(const Source& source) {
    xlsx::Package package(source);
    return xlsb::readXlsbSheetNames(package, package.workbookPart());
}

}  // namespace soronea::excel
