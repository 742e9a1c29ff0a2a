#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace soronea::excel {

// The parsed formulas of .xls (BIFF8, and BIFF5 for what it shares) and .xlsb (BIFF12):
// a token stream (rgce) and the data some tokens keep after it (rgcb), rendered as the
// A1 text the office suite shows, without its "=".
enum class TokenForm : std::uint8_t { Biff5, Biff8, Biff12 };

// What a formula names outside its own bytes. Each gives the text the suite shows, or an
// empty one when the file does not say (the token then does not decode).
struct TokenNames {
    // The sheet or sheets of a 3-D reference, quoted where needed: "Sheet2", "'A b'",
    // "Sheet1:Sheet3", "[1]Sheet1".
    std::function<std::string(std::uint32_t ixti)> sheets;
    // A defined name by its 1-based index.
    std::function<std::string(std::uint32_t index)> name;
    // A name of another book or an add-in function by its sheet entry and 1-based index.
    // BIFF5 gives the 1-based index of the EXTERNSHEET record the name follows.
    std::function<std::string(std::uint32_t ixti, std::uint32_t index)> externalName;
    // The sheets of a BIFF5 3-D reference: the 1-based index of its EXTERNSHEET record,
    // negative for the book itself, whose sheets are then `first` to `last` (0-based).
    std::function<std::string(std::int32_t externSheet, std::uint32_t first, std::uint32_t last)> legacySheets;
};

struct DecodedFormula {
    enum class Kind : std::uint8_t {
        Text,      // `text` holds the formula
        Shared,    // a cell of a shared or array formula whose first cell is (row, col)
        Table,     // a cell of the data table whose first cell is (row, col)
        Bad,       // `text` says why it does not decode
    };
    Kind kind = Kind::Bad;
    std::string text;
    std::uint32_t row = 0, col = 0;  // 1-based
};

// Decodes the tokens of the formula of the cell at (row, col), 1-based; references
// relative to the cell (shared formulas) are resolved against it. Never throws for
// bad bytes: a token past the end, an unknown one or a function past the table gives
// Kind::Bad with the reason.
DecodedFormula decodeFormula(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb,
                             std::uint32_t row, std::uint32_t col, TokenForm form, const TokenNames& names);

}  // namespace soronea::excel
