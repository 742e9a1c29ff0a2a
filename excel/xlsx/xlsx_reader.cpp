#include <unordered_map>

#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xlsx/opc_package.h"
#include "excel/xlsx/xlsx_rich_text.h"
#include "excel/xlsx/xlsx_styles.h"
#include "excel/xlsx/xlsx_workbook_part.h"
#include "excel/xlsx/xlsx_worksheet.h"

namespace soronea::excel {
namespace {

using xlsx::Package;
using xlsx::Relationship;
using xlsx::relTypeIs;

// A binary workbook (.xlsb) has the same package shape with a workbook.bin part.
void refuseBinaryWorkbook(const std::string& part, const std::string& path) {
    if (part.size() >= 4 && part.compare(part.size() - 4, 4, ".bin") == 0)
        throw OpenError(OpenFailure::Unsupported, path, part + ": binary workbook");
}

const Relationship* firstOfType(const std::vector<Relationship>& rels, std::string_view kind) {
    for (const auto& rel : rels)
        if (!rel.external && relTypeIs(rel, kind)) return &rel;
    return nullptr;
}

SheetKind kindOf(const Relationship& rel) {
    if (relTypeIs(rel, "chartsheet")) return SheetKind::Chartsheet;
    if (relTypeIs(rel, "dialogsheet")) return SheetKind::Dialogsheet;
    if (relTypeIs(rel, "xlMacrosheet") || relTypeIs(rel, "xlIntlMacrosheet") || relTypeIs(rel, "macrosheet"))
        return SheetKind::Macrosheet;
    return SheetKind::Worksheet;
}

}  // namespace

std::unique_ptr<WorkbookData> readXlsx(const Source& source) {
    Package package(source);
    const std::string workbookPart = package.workbookPart();
    refuseBinaryWorkbook(workbookPart, source.path);
    const xlsx::WorkbookPart book = xlsx::readWorkbookPart(package.readXml(workbookPart), source.path, workbookPart);
    const std::vector<Relationship> rels = package.relationships(workbookPart);

    auto data = std::make_unique<WorkbookData>();
    data->path = source.path;
    data->format = FileFormat::Xlsx;
    data->date1904 = book.date1904;

    std::vector<Rgb> themeColors;
    if (const Relationship* theme = firstOfType(rels, "theme"); theme && package.has(theme->target))
        themeColors = xlsx::readThemeColors(package.readXml(theme->target), source.path, theme->target);
    if (const Relationship* styles = firstOfType(rels, "styles"); styles && package.has(styles->target))
        xlsx::readStyles(package.readXml(styles->target), source.path, styles->target, themeColors, data->styles);

    std::vector<std::uint32_t> sharedStrings;
    if (const Relationship* sst = firstOfType(rels, "sharedStrings"); sst && package.has(sst->target))
        sharedStrings = xlsx::readSharedStrings(package.readXml(sst->target), source.path, sst->target, data->strings);

    std::unordered_map<std::string, const Relationship*> byId;
    for (const auto& rel : rels) byId.emplace(rel.id, &rel);

    std::uint64_t workbookCells = 0;
    xlsx::SheetContext context{source.path, sharedStrings, data->strings, data->styles, book.date1904,
                               &workbookCells};
    for (const xlsx::SheetEntry& entry : book.sheets) {
        const auto it = byId.find(entry.relId);
        const Relationship* rel = it == byId.end() || it->second->external ? nullptr : it->second;
        Sheet& sheet = data->addSheet(entry.name, rel ? kindOf(*rel) : SheetKind::Worksheet);
        sheet.hidden = entry.hidden;
        // A sheet whose part is missing still takes its place in the order, empty, as
        // the office suite shows it.
        if (!rel || sheet.kind == SheetKind::Chartsheet || !package.has(rel->target)) {
            sheet.finish();
            continue;
        }
        std::string xml = package.readXml(rel->target);
        xlsx::readWorksheet(xml, rel->target, context, sheet);
    }
    return data;
}

std::vector<std::string> readXlsxSheetNames(const Source& source) {
    Package package(source);
    const std::string workbookPart = package.workbookPart();
    refuseBinaryWorkbook(workbookPart, source.path);
    const xlsx::WorkbookPart book = xlsx::readWorkbookPart(package.readXml(workbookPart), source.path, workbookPart);
    std::vector<std::string> names;
    names.reserve(book.sheets.size());
    for (const auto& s : book.sheets) names.push_back(s.name);
    return names;
}

}  // namespace soronea::excel
