/*
 * Holds what a reader puts into a sheet to the bounds of limits.h and turns a breach into an
 * OpenError that names the file. Cells are counted before they are stored: take() goes through
 * tryTake(), which checks both bounds, raises the counts and has makeRoom() reserve space. The
 * builders of one workbook can share a WorkbookCells, so its count runs on from sheet to sheet.
 * Formulas take another path, into the sheet's SheetFormulas as relative text, and are not counted
 * as cells.
 */
#include "excel/sheet_builder.h"

#include <algorithm>

#include "excel/cell_reference.h"
#include "excel/formula_text.h"

namespace soronea::excel {

void requireTextFits(std::uint64_t bytes, const std::string& path, const std::string& where) {
    if (!textFits(bytes)) throw OpenError(OpenFailure::TooLarge, path, where + ": a text longer than a cell can hold");
}

void requireSheetCount(std::uint64_t count, const std::string& path, const std::string& where) {
    if (count > limits::kMaxSheets)
        throw OpenError(OpenFailure::TooLarge, path,
                        where + ": more than " + std::to_string(limits::kMaxSheets) + " sheets");
}

void requireStyleCount(std::uint64_t count, const std::string& path, const std::string& where) {
    if (count > limits::kMaxStyleRecords)
        throw OpenError(OpenFailure::TooLarge, path,
                        where + ": more than " + std::to_string(limits::kMaxStyleRecords) + " style records of a kind");
}

void requireNoteCount(std::uint64_t count, const std::string& path, const std::string& where) {
    if (count > limits::kMaxNotesPerSheet)
        throw OpenError(OpenFailure::TooLarge, path,
                        where + ": more than " + std::to_string(limits::kMaxNotesPerSheet) + " notes");
}

// The sheet, the path and the workbook's count are held, not copied, so they must outlive the
// builder. With a null workbook only the sheet's own bound applies and no watch is asked.
SheetBuilder::SheetBuilder(Sheet& sheet, const std::string& path, std::string where, WorkbookCells* workbook,
                           OpenFailure pastTheGrid)
    : sheet_(sheet), path_(path), where_(std::move(where)), workbook_(workbook), pastTheGrid_(pastTheGrid) {}

bool SheetBuilder::tryTake(std::uint64_t n) {
    // Both bounds are tested before either count moves, so a refusal leaves nothing to undo.
    if (cells_ + n > limits::kMaxCellsPerSheet) return false;
    if (workbook_ && workbook_->count + n > limits::kMaxCellsPerWorkbook) return false;
    cells_ += n;
    if (workbook_) workbook_->count += n;
    makeRoom(n);
    return true;
}

void SheetBuilder::makeRoom(std::uint64_t n) {
    const std::uint64_t size = sheet_.cells().size(), capacity = sheet_.cellCapacity();
    if (size + n <= capacity) return;
    // Doubling as a vector would, but never past what the bounds still let the sheet take:
    // capacity past them would never be used, and a sheet at its bound costs what its cells do.
    std::uint64_t room = limits::kMaxCellsPerSheet - cells_;
    if (workbook_) room = std::min(room, limits::kMaxCellsPerWorkbook - workbook_->count);
    // With 1000 cells in a capacity of 1000, one more cell and room for 300 after it, doubling
    // gives 2000 but the cap gives 1301.
    sheet_.reserve(static_cast<std::size_t>(std::min(std::max(2 * capacity, size + n), size + n + room)));
}

void SheetBuilder::take(std::uint64_t n) {
    if (!tryTake(n)) tooMany(n);
    // Often enough that a stop lands within milliseconds, seldom enough to cost nothing.
    if (workbook_ && workbook_->watch && (workbook_->count & 0xFFFF) < n) workbook_->watch->check();
}

void SheetBuilder::tooMany(std::uint64_t n) const {
    // The refused tryTake() changed no count, so the same sum still tells which bound was hit; the
    // sheet's is named when both were.
    const bool sheetFull = cells_ + n > limits::kMaxCellsPerSheet;
    throw OpenError(OpenFailure::TooLarge, path_,
                    sheetFull ? where_ + ": more than " + std::to_string(limits::kMaxCellsPerSheet) + " cells"
                              : "more than " + std::to_string(limits::kMaxCellsPerWorkbook) + " cells in the workbook");
}

void SheetBuilder::requireText(std::uint64_t bytes, std::uint32_t row, std::uint32_t col) const {
    if (!textFits(bytes))
        throw OpenError(OpenFailure::TooLarge, path_,
                        where_ + ": cell " + cellReference(row, col) + " holds a text longer than a cell can hold");
}

void SheetBuilder::pastTheGrid(std::uint64_t row, std::uint64_t col) const {
    throw OpenError(pastTheGrid_, path_,
                    where_ + ": a cell outside the grid (row " + std::to_string(row) + ", column " +
                        std::to_string(col) + ")");
}

void SheetBuilder::addFormula(std::uint32_t row, std::uint32_t col, std::string_view a1) {
    SheetFormulas& f = sheet_.formulas();
    // The place is packed into bits unchecked, so it must already lie in the grid.
    f.set(row, col, f.intern(relativeFormula(a1, row, col)));
}

void SheetBuilder::addArrayFormula(std::uint32_t row, std::uint32_t col, std::string_view a1) {
    SheetFormulas& f = sheet_.formulas();
    // internArray() puts a mark byte before the text, which keeps it apart from a plain formula
    // that reads the same.
    f.set(row, col, f.internArray(relativeFormula(a1, row, col)));
}

void SheetBuilder::addBadFormula(std::uint32_t row, std::uint32_t col, std::string_view reason) {
    SheetFormulas& f = sheet_.formulas();
    f.set(row, col, f.internBad(reason));
}

}  // namespace soronea::excel
