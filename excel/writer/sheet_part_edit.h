#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "excel/workbook_edits.h"
#include "excel/writer/sheet_edit_plan.h"

namespace soronea::excel::writer {

// The <c> element of a cell written anew: its place, its content (formula at that place),
// the s attribute the file's cell had (empty for a new cell) and the prefix its tags take.
using CellXml = std::function<std::string(std::string_view prefix, std::uint32_t row, std::uint32_t col,
                                          const CellContent& content, const std::optional<std::string>& oldStyle)>;

// A worksheet part with `plan` carried out: the planned cells written or removed, rows
// added, deleted and renumbered, and, where rows moved, the sheet's formulas (their
// references to this sheet's rows), its dimension and its merged areas following them.
// Everything else stays byte for byte: rows and cells no step touched, other elements of
// the sheet (conditional formats, validations, hyperlinks, drawings) as written.
std::string editSheetPart(std::string_view xml, std::string_view sheetName, const SheetEditPlan& plan,
                          const CellXml& cellXml);

// An empty worksheet part, for a sheet added by an edit.
std::string newSheetPart();

}  // namespace soronea::excel::writer
