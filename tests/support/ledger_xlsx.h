#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace soronea::test {

// A bookkeeping ledger as an accounting program exports it with libxlsxwriter in its
// constant-memory mode (rows streamed in order, texts stored inline): a header row, then
// one entry a row. Columns cycle through ten kinds: date, voucher number, account (eight
// repeated names), description (unique), department (four repeated names), quantity,
// unit price, amount, tax, and the partner's code (a few thousand repeated).
//
// How a cell of an edited copy departs from the original.
enum class LedgerEdit { None, Value, Bold, Size };
// Which cell (row and column from 0; row 0 is the header) an edited copy changes, and how.
using LedgerEdits = std::function<LedgerEdit(std::uint32_t row, std::uint32_t col)>;

// One cell in a hundred of a `cols`-column ledger, scattered by a fixed hash and none in
// the header row: eight in a thousand by value, one by bold, one by font size.
LedgerEdit scatteredEdit(std::uint32_t row, std::uint32_t col, std::uint32_t cols);

// Writes `rows` rows (the header included) of `cols` columns into one sheet "元帳";
// edits, when given, change the cells it names. False when libxlsxwriter fails. Several
// may be written at once, on threads of their own.
bool writeLedgerXlsx(const std::string& path, std::uint32_t rows, std::uint32_t cols, const LedgerEdits& edits = {});

}  // namespace soronea::test
