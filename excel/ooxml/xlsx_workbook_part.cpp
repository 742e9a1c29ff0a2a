/*
 * Reads the sheet list and date system of a workbook and sets up its sheets. The entries from
 * readWorkbookPart() go to addSheets() with the workbook's relationships, which give each sheet
 * its kind and part; partsRead() then narrows that list to the parts with something to read.
 */
#include "excel/ooxml/xlsx_workbook_part.h"

#include "excel/sheet_builder.h"
#include "excel/open_error.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {

WorkbookPart readWorkbookPart(const std::string& xml, const std::string& path, const std::string& part) {
    using Event = xml::XmlReader::Event;
    WorkbookPart wb;
    xml::XmlReader r(xml, path, part);
    std::string buffer;
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        if (e != Event::Start) continue;
        const auto n = r.name();
        if (r.depth() == 1) continue;
        if (r.depth() == 2 && n == "workbookPr") {
            wb.date1904 = xmlTrue(r.raw("date1904"));
        } else if (r.depth() == 2 && n == "sheets") {
            continue;  // descend into the sheet list
        } else if (r.depth() == 3 && n == "sheet") {
            SheetEntry s;
            // Copied into a string at once, because the decoded view may lie in `buffer`, which
            // the next sheet reuses.
            s.name = std::string(decodeEscapes(r.attr("name"), buffer));
            s.relId = r.prefixedAttr("id");
            // Falls back to an id attribute without a namespace prefix.
            if (s.relId.empty()) s.relId = r.attr("id");
            const auto state = r.raw("state");
            s.hidden = state == "hidden" || state == "veryHidden";
            requireSheetCount(wb.sheets.size() + 1, path, part);
            wb.sheets.push_back(std::move(s));
        }
        // Skips the contents of everything but the root and the sheet list, so their children are
        // not taken for sheets.
        if (!r.selfClosing() && r.depth() >= 2 && n != "sheets") r.skipElement();
    }
    return wb;
}

SheetKind sheetKindOf(const Relationship& rel) {
    if (relTypeIs(rel, "chartsheet")) return SheetKind::Chartsheet;
    if (relTypeIs(rel, "dialogsheet")) return SheetKind::Dialogsheet;
    if (relTypeIs(rel, "xlMacrosheet") || relTypeIs(rel, "xlIntlMacrosheet") || relTypeIs(rel, "macrosheet"))
        return SheetKind::Macrosheet;
    // A relationship type not listed above counts as a worksheet.
    return SheetKind::Worksheet;
}

std::vector<std::string> addSheets(WorkbookData& data, const std::vector<SheetEntry>& entries,
                                   const std::vector<Relationship>& rels, const Package& package) {
    const auto byId = internalById(rels);
    std::vector<std::string> parts;
    parts.reserve(entries.size());
    for (const SheetEntry& entry : entries) {
        const auto it = byId.find(entry.relId);
        const Relationship* rel = it == byId.end() ? nullptr : it->second;
        // An entry whose relationship is not found is still added, as a worksheet.
        Sheet& sheet = data.addSheet(entry.name, rel ? sheetKindOf(*rel) : SheetKind::Worksheet);
        sheet.hidden = entry.hidden;
        const bool readable = rel && sheet.kind != SheetKind::Chartsheet && package.has(rel->target);
        // The empty string keeps parts[i] in step with entries[i].
        parts.push_back(readable ? rel->target : std::string());
    }
    return parts;
}

// Positions no longer match the sheets afterwards: {"a", "", "b"} gives {"a", "b"}, with the third
// sheet's part now second.
std::vector<std::string> partsRead(const std::vector<std::string>& parts) {
    std::vector<std::string> read;
    for (const std::string& part : parts)
        if (!part.empty()) read.push_back(part);
    return read;
}

}  // namespace soronea::excel::xlsx
