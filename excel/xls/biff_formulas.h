#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/formula_tokens.h"
#include "excel/sheet_builder.h"
#include "excel/xls/biff_records.h"

namespace soronea::excel::xls {

// What the formulas of a BIFF8 or BIFF5 book name outside their cells, from its globals:
// the books and sheets of 3-D references (BIFF8: SUPBOOK and EXTERNSHEET; BIFF5: one
// EXTERNSHEET per sheet of this or another book), their names and add-in functions
// (EXTERNNAME, after the record they belong to), and the book's defined names (NAME).
class BiffFormulaNames {
public:
    void readSupBook(const Record& r);
    void readExternName(const Record& r, bool biff8);
    void readExternSheet(const Record& r);
    // BIFF5's EXTERNSHEET, its 8-bit characters read through `decode`.
    void readLegacyExternSheet(const Record& r, const std::function<std::string(std::string_view)>& decode);
    void readName(const Record& r, bool biff8);
    // The callbacks a token decoder asks, with the sheets in BOUNDSHEET order.
    TokenNames tokenNames(const std::vector<std::string>& sheets) const;

private:
    struct SupBook {
        bool self = false;
        std::vector<std::string> sheets;  // of another book
        std::vector<std::string> names;   // EXTERNNAME, 1-based in tokens
        std::uint32_t number = 0;         // its [n] among the other books
    };
    struct Xti {
        std::uint16_t book, first, last;
    };
    // A BIFF5 EXTERNSHEET: a sheet of this book or of another, or the names of another
    // book or of the add-ins.
    struct LegacySheet {
        bool self = false;
        std::string sheet;
        std::uint32_t number = 0;        // its book's [n] among the other books, 0 for the add-ins
        std::vector<std::string> names;  // EXTERNNAME, 1-based in tokens
    };
    std::string externalNameText(bool self, std::uint32_t number, std::uint32_t index,
                                 const std::vector<std::string>& names) const;
    std::vector<SupBook> books_;
    std::vector<Xti> xtis_;
    std::vector<LegacySheet> legacy_;
    std::vector<std::string> legacyBooks_;  // the other books' paths, by [n] - 1
    bool lastWasLegacy_ = false;            // which record the next EXTERNNAME follows
    std::vector<std::string> names_;
    std::uint32_t others_ = 0;
};

// The formulas of one sheet as BIFF records give them: each cell's own formula at once, the
// cells of shared and array formulas and data tables once their defining records
// (which come after the first such cell) are read, when the sheet ends.
class BiffSheetFormulas {
public:
    BiffSheetFormulas(SheetBuilder& sheet, TokenForm form, const TokenNames& names)
        : sheet_(sheet), form_(form), names_(names) {}
    // FORMULA, after its cached result was taken.
    void readFormula(const Record& r);
    void readSharedFormula(const Record& r);
    void readArray(const Record& r);
    void readTable(const Record& r);
    // Gives the cells that wait for a definition their formula.
    void finish();

    // The same for any record layout (.xlsb): a cell's tokens, and the definition of the
    // shared or array formula over rows row..lastRow, columns col..lastCol (1-based).
    void cellTokens(std::uint32_t row, std::uint32_t col, std::span<const std::uint8_t> rgce,
                    std::span<const std::uint8_t> rgcb);
    // A dynamic array (`spills`, an array the file marks with cell metadata) is shown as
    // written, without braces, in its first cell only: the cells it spills into hold values.
    void define(std::uint32_t row, std::uint32_t col, std::uint32_t lastRow, std::uint32_t lastCol,
                std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb, bool array, bool spills = false);
    // The data table whose first cell is (row, col): one input cell, `first`, for the row
    // (rowInput) or for the column, or two, the row's first.
    enum class TableInputs : std::uint8_t { Row, Column, Both };
    void defineTable(std::uint32_t row, std::uint32_t col, TableInputs inputs, const std::string& first,
                     const std::string& second);

private:
    struct Pending {
        std::uint32_t row, col, anchorRow, anchorCol;
        DecodedFormula::Kind kind;
    };
    struct Definition {
        std::vector<std::uint8_t> rgce, rgcb;
        bool array = false, spills = false;
    };
    SheetBuilder& sheet_;
    TokenForm form_;
    const TokenNames& names_;
    std::vector<Pending> pending_;
    std::pair<std::uint32_t, std::uint32_t> lastCell_{0, 0};  // of the last formula read
    std::map<std::pair<std::uint32_t, std::uint32_t>, Definition> definitions_;  // by first cell
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> tables_;
};

}  // namespace soronea::excel::xls
