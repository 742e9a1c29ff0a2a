#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "excel/ods/ods_cell_scan.h"
#include "excel/ods/ods_pull.h"
#include "excel/ods/ods_styles.h"
#include "excel/ods/ods_text.h"
#include "excel/open_error.h"
#include "excel/sheet_builder.h"
#include "excel/workbook_data.h"

namespace soronea::excel::ods {

// What one workbook may cost, shared by its tables: the cells, and apart from them the
// entries kept only for a style (empty styled cells, row formats), which repeats could
// otherwise multiply from little XML.
struct Budget {
    WorkbookCells cells;
    std::uint64_t styleOnly = 0;
};

// Fills one sheet from a table:table element as it streams by.
class TableReader {
public:
    TableReader(WorkbookData& wb, OdsStyles& styles, Budget& budget, std::string part);
    // Called just after the Start of the table; reads up to and with its End.
    void read(PullParser& p, Sheet& sheet);

private:
    struct Parsed {
        bool present = false;  // a value, or a text
        CellEntry cell;        // kind and payload; row, col and format set per copy
        std::string formula;   // in A1 form, empty for none
        bool matrix = false;   // an array formula, shown in braces
        std::optional<Note> note;  // its office:annotation
    };
    struct Run {
        std::uint64_t col = 0;
        std::uint64_t count = 0;
        bool styled = false;                 // names a style of its own
        std::optional<std::uint32_t> own;    // that style, else the row's default
        Parsed parsed;
    };

    void column(PullParser& p);
    void row(PullParser& p);
    // The office:value-type of a cell and the attribute that holds a value of that type.
    struct OfficeValue {
        std::string_view type, value, date, time, boolean;
    };
    // The typed value a cell's attributes give, into `c`; nothing when they give none.
    static void setTypedValue(const OfficeValue& a, CellEntry& c);
    Parsed parseCell(PullParser& p, std::uint32_t format);
    // The cells of the plain shape ahead in the row, read by scanOdsCell without the
    // tokeniser's events into runs_, up to the first of another shape or the row's end
    // (ods_table_scan.cpp).
    void readPlainCells(PullParser& p, std::optional<std::uint32_t> rowDefault, std::uint64_t& col);
    Parsed parseScanned(PullParser& p, const ScannedOdsCell& sc, std::uint32_t format);
    std::uint32_t colFormat(std::uint64_t col) const;
    std::uint32_t cellFormatNamed(std::string_view name);
    bool columnsAllHave(std::uint64_t first, std::uint64_t last, std::uint32_t format) const;
    void addCells(const Run& run, std::uint64_t row, std::uint64_t rows);
    void addEmptyStyled(std::uint64_t row, std::uint64_t rows, const Run& run, std::optional<std::uint32_t> rowFormat);
    std::uint32_t addText(const std::string& text, const std::vector<RunFont>* runs);
    [[noreturn]] void fail(OpenFailure failure, const std::string& what) const;

    WorkbookData& wb_;
    OdsStyles& styles_;
    Budget& budget_;
    std::string part_;
    CellTextReader texts_;
    Sheet* sheet_ = nullptr;
    std::optional<SheetBuilder> cells_;  // of the table being read
    std::uint64_t nextRow_ = 1;
    std::uint64_t notes_ = 0;
    std::uint64_t nextCol_ = 1;
    struct ColRun {
        std::uint32_t first, last, format;
    };
    std::vector<ColRun> colRuns_;  // column default styles, in order
    // What the sheet's column and row records are made of once the table is read, when
    // the most common width and height are known and become the sheet's defaults.
    struct Span {
        std::uint32_t first, last;
        std::optional<std::uint32_t> format;
        std::optional<double> extent;  // width in characters, height in points
    };
    std::vector<Span> colSpans_;
    std::vector<Span> rowSpans_;
    // The extent most of the spans' columns or rows have (the smallest of equals).
    static std::optional<double> mostCommonExtent(const std::vector<Span>& spans);
    void finishColumns(Sheet& sheet);
    void finishRows(Sheet& sheet);
    std::vector<Run> runs_;
    ScannedOdsCell scanned_;
    std::string lastStyle_;
    std::uint32_t lastFormat_ = 0;
    bool lastStyleKnown_ = false;
};

}  // namespace soronea::excel::ods
