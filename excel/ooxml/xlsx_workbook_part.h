#pragma once
#include <string>
#include <vector>

#include "excel/sheet.h"
#include "excel/workbook_data.h"
#include "excel/container/opc_package.h"

namespace soronea::excel::xlsx {

// One <sheet> of the workbook part, in workbook order.
struct SheetEntry {
    std::string name;
    std::string relId;  // empty when the entry names no part
    bool hidden = false;
};

struct WorkbookPart {
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
};

// The kind of sheet a workbook relationship points to, by its type.
SheetKind sheetKindOf(const Relationship& rel);

// Reads only the workbook part: the sheet list and the date system. Nothing here
// touches cell data, so listing sheet names stays fast on any size of workbook.
WorkbookPart readWorkbookPart(const std::string& xml, const std::string& path, const std::string& part);

// Adds a sheet to `data` for each entry, in workbook order, and returns the part each is
// read from: none ("") for a chart sheet or a sheet whose part is missing, which still take
// their place in the order, empty, as the office suite shows them.
std::vector<std::string> addSheets(WorkbookData& data, const std::vector<SheetEntry>& entries,
                                   const std::vector<Relationship>& rels, const Package& package);
// The parts of that list that are read, in order: what the sheets stream from.
std::vector<std::string> partsRead(const std::vector<std::string>& parts);

}  // namespace soronea::excel::xlsx
