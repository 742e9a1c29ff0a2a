/*
 * Writes a large, repeatable ledger workbook in which chosen cells can differ from the unedited
 * copy. Every value is computed from its row and column, so two runs with the same size and edits
 * hold the same cell contents. writeLedgerXlsx asks the edits callback about each cell below the
 * header and turns the answer into a changed value or another format. scatteredEdit is a ready
 * rule for such a callback and keeps no state, so it gives the same answer in any order of calls.
 */
#include "tests/support/ledger_xlsx.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <mutex>

namespace soronea::test {
namespace {

constexpr const char* kHeaders[10] = {"日付", "伝票番号", "勘定科目", "摘要", "部門",
                                      "数量", "単価",     "金額",     "消費税", "取引先"};
constexpr const char* kAccounts[8] = {"売上高", "仕入高", "旅費交通費", "通信費",
                                      "消耗品費", "支払手数料", "地代家賃", "給料手当"};
constexpr const char* kDepartments[4] = {"営業部", "総務部", "製造部", "開発部"};

// The formats a cell of a kind may carry: as written, then bold, then in a larger size.
struct Formats {
    lxw_format* date[3];
    lxw_format* money[3];
    lxw_format* plain[3];
};

Formats makeFormats(lxw_workbook* wb) {
    Formats f{};
    for (int k = 0; k < 3; ++k) {
        f.date[k] = workbook_add_format(wb);
        format_set_num_format(f.date[k], "yyyy/mm/dd");
        f.money[k] = workbook_add_format(wb);
        format_set_num_format(f.money[k], "#,##0");
        // A null format means the default one, which is why the loop below tests each pointer
        // before styling it.
        f.plain[k] = k == 0 ? nullptr : workbook_add_format(wb);
        for (lxw_format* x : {f.date[k], f.money[k], f.plain[k]}) {
            if (x && k == 1) format_set_bold(x);
            if (x && k == 2) format_set_font_size(x, 14);
        }
    }
    return f;
}

}  // namespace

bool writeLedgerXlsx(const std::string& path, std::uint32_t rows, std::uint32_t cols, const LedgerEdits& edits) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, so cells must be written row by row,
    // as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "元帳");
    const Formats formats = makeFormats(wb);
    bool ok = true;
    char text[96];
    for (std::uint32_t c = 0; c < cols; ++c) {
        // Repeated headers get a number to tell them apart: column 10 becomes 日付2 and column 23
        // becomes 摘要3.
        std::snprintf(text, sizeof text, "%s%s", kHeaders[c % 10], c < 10 ? "" : std::to_string(c / 10 + 1).c_str());
        ok = ok && worksheet_write_string(ws, 0, lxw_col_t(c), text, nullptr) == LXW_NO_ERROR;
    }
    for (std::uint32_t r = 1; r < rows && ok; ++r) {
        // The entry's own figures, the same in every copy.
        const double quantity = 1 + (r * 7) % 40;
        // Row 1, for example, has quantity 8 and price 231.5; odd rows carry the half.
        const double price = 100 + (r * 131) % 9900 + 0.5 * (r % 2);
        for (std::uint32_t c = 0; c < cols && ok; ++c) {
            const LedgerEdit edit = edits ? edits(r, c) : LedgerEdit::None;
            const int look = edit == LedgerEdit::Bold ? 1 : edit == LedgerEdit::Size ? 2 : 0;
            // The bump touches this cell alone. The amount and tax are worked out from the
            // unedited quantity and price, so one edit gives one differing cell.
            const double bump = edit == LedgerEdit::Value ? 1 : 0;
            const std::uint32_t block = c / 10;  // a column past the tenth repeats a kind
            const lxw_row_t row = r;
            const lxw_col_t col = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (c % 10) {
            case 0:  // about three thousand entries a day from 2024/01/01
                e = worksheet_write_number(ws, row, col, 45292 + r / 3000 + block + bump, formats.date[look]);
                break;
            case 1:
                e = worksheet_write_number(ws, row, col, 100000 + r + block * 1000000 + bump, formats.plain[look]);
                break;
            case 2:
                // For the repeated names a bump moves to the next entry of the list, wrapping at
                // its end, so the text is sure to change.
                e = worksheet_write_string(ws, row, col, kAccounts[(r / 3 + block + unsigned(bump)) % 8],
                                           formats.plain[look]);
                break;
            case 3:
                std::snprintf(text, sizeof text, "請求書 No.%07u-%u 株式会社サンプル商事%s", r, block,
                              bump ? "（訂正）" : "");
                e = worksheet_write_string(ws, row, col, text, formats.plain[look]);
                break;
            case 4:
                e = worksheet_write_string(ws, row, col, kDepartments[(r / 50 + block + unsigned(bump)) % 4],
                                           formats.plain[look]);
                break;
            case 5:
                e = worksheet_write_number(ws, row, col, quantity + block + bump, formats.plain[look]);
                break;
            case 6:
                e = worksheet_write_number(ws, row, col, price + block + bump, formats.money[look]);
                break;
            case 7:
                e = worksheet_write_number(ws, row, col, quantity * price + block + bump, formats.money[look]);
                break;
            case 8:
                // A tenth of the amount with the fraction cut off: row 1 has 8 * 231.5 = 1852,
                // which gives 185.
                e = worksheet_write_number(ws, row, col, double(long(quantity * price / 10)) + block + bump,
                                           formats.money[look]);
                break;
            default:
                std::snprintf(text, sizeof text, "T%05u", (r * 37 + block + unsigned(bump)) % 5000);
                e = worksheet_write_string(ws, row, col, text, formats.plain[look]);
                break;
            }
            // The first failure ends both loops through their conditions.
            ok = e == LXW_NO_ERROR;
        }
    }
    // Closing stamps the package's creation time through gmtime(), whose one result buffer
    // the process shares: two ledgers written side by side close one after the other.
    static std::mutex closing;
    std::lock_guard lock(closing);
    // The close stands before ok so that it runs, and releases the workbook, even after a failed
    // write.
    return workbook_close(wb) == LXW_NO_ERROR && ok;
}

LedgerEdit scatteredEdit(std::uint32_t row, std::uint32_t col, std::uint32_t cols) {
    if (row == 0) return LedgerEdit::None;
    // Numbers the cells row by row, distinct while col is below cols, then mixes the bits so that
    // neighbours get unrelated results. Unsigned arithmetic wraps by definition, so the outcome is
    // the same everywhere.
    std::uint64_t x = std::uint64_t(row) * cols + col + 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    const std::uint64_t permille = (x ^ (x >> 31)) % 1000;
    // Of the remainders 0 to 999, 0 to 7 change the value, 8 is bold, 9 is size and the rest leave
    // the cell alone.
    if (permille < 8) return LedgerEdit::Value;
    if (permille == 8) return LedgerEdit::Bold;
    return permille == 9 ? LedgerEdit::Size : LedgerEdit::None;
}

}  // namespace soronea::test
