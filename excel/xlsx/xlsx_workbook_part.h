#pragma once
#include <string>
#include <vector>

#include "excel/sheet.h"
#include "excel/xlsx/opc_package.h"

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

}  // namespace soronea::excel::xlsx
