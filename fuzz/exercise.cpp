/*
 * Drives the workbook readers with arbitrary bytes and then uses what they produced. The sheet
 * names are read first on their own, then the whole workbook; its cells and formats are read
 * directly from the model, and last through the Application facade, which takes the model over.
 * Results go into a volatile sum so that the reads really happen. Broken expectations trap, which
 * the fuzzer sees as a crash.
 */
#include "fuzz/exercise.h"

#include "excel/crypto/password_list.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "engine/text_form.h"
#include "excel/application.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"

namespace soronea::fuzz {
namespace {

// Keeps the optimiser from dropping reads whose results are otherwise unused.
volatile std::size_t gSink;

void consume(std::string_view s) { gSink = gSink + s.size(); }
// The extra 1 tells an empty text from an absent one.
void consumeAttr(const engine::AttrText& t) { gSink = gSink + (t ? t->size() + 1 : 0); }

// Looks the cell up by position, so it also serves places where no cell is stored.
void touchCell(const excel::WorkbookData& data, const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    consume(engine::textForm(data.value(sheet, row, col)));
    const excel::EffectiveFont font = data.font(sheet, row, col);
    consumeAttr(engine::sizeText(font.size));
    consumeAttr(engine::boldText(font.bold));
    consumeAttr(engine::nameText(font.name));
    gSink = gSink + static_cast<std::size_t>(data.fill(sheet, row, col).value_or(excel::kWhite));
}

void touchModel(const excel::WorkbookData& data) {
    for (const auto& sheet : data.sheets) {
        consume(sheet->name);
        // Each value is read twice, from the cell itself and by its position, to run both lookups.
        for (const excel::Cell& cell : sheet->cells()) {
            consume(engine::textForm(data.value(cell)));
            touchCell(data, *sheet, cell.row(), cell.col());
        }
        // Empty cells take their row's or column's format.
        for (const auto& r : sheet->rows()) touchCell(data, *sheet, r.row, 1);
        for (const auto& c : sheet->cols()) touchCell(data, *sheet, 1, c.first);
    }
}

// What a comparison does through the facade: the used range, one cell past it on each
// side (the compared rectangle reaches that far), and painting.
void touchFacade(std::unique_ptr<excel::WorkbookData> data) {
    // The book is owned by app, so both live until this function ends.
    auto app = excel::Application::Create();
    excel::Workbook& book = app->Workbooks().Add(std::move(data));
    consume(book.Name());
    for (int i = 1; i <= book.Sheets().Count(); ++i) {
        excel::Worksheet& ws = book.Sheets().Item(i);
        consume(ws.Name());
        const excel::UsedRangeInfo used = ws.UsedRange();
        // Every reader keeps the cells inside the grid; the compared rectangle reaches one
        // past the used range, as far as the grid goes.
        if (used.Row < 1 || used.Column < 1 || used.RowsCount < 1 || used.ColumnsCount < 1 ||
            used.Row + used.RowsCount - 1 > excel::kMaxRows || used.Column + used.ColumnsCount - 1 > excel::kMaxCols)
            __builtin_trap();
        // First row plus row count is already one past the end: rows 3 to 6 are Row 3 and
        // RowsCount 4, giving 7. At the edge of the grid it stays on the last row.
        const std::int64_t lastRow = std::min<std::int64_t>(used.Row + used.RowsCount, excel::kMaxRows);
        const std::int64_t lastCol = std::min<std::int64_t>(used.Column + used.ColumnsCount, excel::kMaxCols);
        // Visits only the four corners of that rectangle; some coincide when the used range is a
        // single last row or column.
        for (const std::int64_t r : {used.Row, lastRow})
            for (const std::int64_t c : {used.Column, lastCol}) {
                excel::CellRange cell = ws.Cells(r, c);
                consume(engine::textForm(cell.Value()));
                const excel::FontProperties font = cell.Font();
                consumeAttr(engine::sizeText(font.Size()));
                consumeAttr(engine::boldText(font.Bold()));
                consumeAttr(engine::nameText(font.Name()));
                excel::InteriorProperties interior = cell.Interior();
                gSink = gSink + static_cast<std::size_t>(interior.Color());
                interior.SetColor(excel::rgb(255, 255, 0));
                // Asks for the interior afresh, so that the colour must have reached the workbook
                // and not just the object it was set on.
                if (cell.Interior().Color() != excel::rgb(255, 255, 0)) __builtin_trap();
            }
    }
    book.Close(false);
}

}  // namespace

// A null password means no password list at all, while an empty string is still tried as a
// password.
void exerciseWorkbook(const std::uint8_t* data, std::size_t size, const std::string& path, const char* password) {
    const excel::Source source{path, std::span<const unsigned char>(data, size)};
    excel::crypto::PasswordList passwords({excel::crypto::Secret(password ? password : "")});
    const excel::OpenOptions options{.passwords = password ? &passwords : nullptr};
    try {
        // A refusal here does not end the run: the full read below has to cope with the same
        // bytes.
        for (const std::string& name : excel::readSheetNames(source, options)) consume(name);
    } catch (const excel::OpenError& e) {
        consume(e.what());
    }
    std::unique_ptr<excel::WorkbookData> workbook;
    try {
        workbook = excel::readWorkbook(source, options);
    } catch (const excel::OpenError& e) {
        consume(e.what());
        return;
    }
    touchModel(*workbook);
    // Must come last, as it gives the workbook away.
    touchFacade(std::move(workbook));
}

}  // namespace soronea::fuzz
