/*
 * Turns the record stream of one worksheet into the cells, rows, columns, merged areas and
 * formulas of a Sheet. SheetParser pulls one record at a time and hands it to a reader for its
 * kind. Cell records carry no row, so each relies on the row record before it, and the short form
 * relies on the preceding cell for its column as well. Values go to the SheetBuilder, formula
 * tokens to BiffSheetFormulas, which works on the same builder. Strings end up in the workbook's
 * pool, and cells hold only their number there.
 */
#include "excel/cell_reference.h"
#include "excel/sheet_builder.h"
#include "excel/biff_cells.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/xlsb/xlsb_parts.h"
#include "excel/xlsb/xlsb_rich_text.h"
#include "excel/xls/biff_formulas.h"

namespace soronea::excel::xlsb {
namespace {

// Stands for a default column width the sheet does not give.
constexpr std::uint32_t kNoValue = 0xFFFFFFFFu;

// Parses a single sheet: the current row, the next column and the formulas gathered so far are its
// members, so each sheet needs a new object. The context is held by reference and has to outlive
// it.
class SheetParser {
public:
    SheetParser(RecordReader::Feed part, const std::string& partName, SheetContext& ctx, Sheet& sheet)
        : rr_(std::move(part), ctx.path, partName), ctx_(ctx), sheet_(sheet, ctx.path, partName, ctx.workbookCells),
          formulas_(sheet_, TokenForm::Biff12, ctx.names ? *ctx.names : kNoNames) {}

    void run() {
        Record r;
        while (rr_.next(r)) {
            // Tested on every record, in or out of the data, since column, format and merge
            // records lie outside it.
            if (r.type == rec::BeginSheetData) inData_ = true;
            else if (r.type == rec::EndSheetData) inData_ = false;
            else if (r.type == rec::WsFmtInfo) readFormatInfo(r);
            else if (r.type == rec::ColInfo) readCol(r);
            else if (r.type == rec::MergeCell) readMerge(r);
            if (!inData_) continue;  // cells and rows are only ever inside the sheet data
            switch (r.type) {
            case rec::RowHdr: readRow(r); break;
            case rec::CellBlank:
            case rec::CellRk:
            case rec::CellError:
            case rec::CellBool:
            case rec::CellReal:
            case rec::CellSt:
            case rec::CellIsst:
            case rec::FmlaString:
            case rec::FmlaNum:
            case rec::FmlaBool:
            case rec::FmlaError:
            case rec::CellRString:
            case rec::ShortBlank:
            case rec::ShortRk:
            case rec::ShortError:
            case rec::ShortBool:
            case rec::ShortReal:
            case rec::ShortSt:
            case rec::ShortIsst: readCell(r); break;
            case rec::ShrFmla:
            case rec::ArrFmla: readFormulaDefinition(r); break;
            default: break;
            }
        }
        // The formulas go first: they were given sheet_ to work on, so it must still be open when
        // they finish.
        formulas_.finish();
        sheet_.finish();
    }

private:
    void readFormatInfo(const Record& r) {
        Fields f(r.body);
        std::uint32_t colWidth = 0;
        std::uint16_t chars = 0, rowHeight = 0;
        // A short record leaves the sheet's defaults as they were.
        if (!f.u32(colWidth) || !f.u16(chars) || !f.u16(rowHeight)) return;
        // Widths are in 256ths of a character: 2304 is 9.
        if (colWidth != kNoValue) sheet_.sheet().defaultColWidth = colWidth / 256.0;
        // Kept in the file's twentieths of a point, so that readRow can compare heights as whole
        // numbers.
        defaultRowHeight_ = rowHeight;
        sheet_.sheet().defaultRowHeight = rowHeight / 20.0;
    }

    void readCol(const Record& r) {
        Fields f(r.body);
        std::uint32_t first = 0, last = 0, width = 0, xf = 0;
        std::uint16_t flags = 0;
        if (!f.u32(first) || !f.u32(last) || !f.u32(width) || !f.u32(xf)) rr_.fail(r, "bad column record");
        f.u16(flags);  // a record without its flags hides nothing
        if (last < first) return;  // a malformed run shows nothing
        // Widened before adding one: 0xFFFFFFFF would wrap to 0 in 32 bits and pass. Only the
        // first column is refused here; a last column beyond the grid goes through clipCol
        // instead.
        if (std::uint64_t(first) + 1 > kMaxCols) rr_.fail(r, "column " + std::to_string(first + 1) + " outside the grid");
        ColInfo info;
        info.first = first + 1;
        info.last = clipCol(std::uint64_t(last) + 1);
        // Format 0 is taken as no format of the column's own.
        if (xf != 0) info.format = xf;
        info.width = width / 256.0;
        sheet_.addCols(info);
        if (flags & 1) sheet_.hideCols(info.first, info.last);
    }

    // A merged area the part cannot place is left out, as in an .xlsx: the cells are there
    // all the same.
    void readMerge(const Record& r) {
        Fields f(r.body);
        std::uint32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        if (!f.u32(r1) || !f.u32(r2) || !f.u32(c1) || !f.u32(c2)) rr_.fail(r, "bad merged cell record");
        // Checking the last row and column is enough, as the first are not above them; it also
        // keeps the additions below from overflowing.
        if (r2 < r1 || c2 < c1 || r2 >= kMaxRows || c2 >= kMaxCols) return;
        // From 0-based to 1-based: rows 0 to 1 and columns 2 to 3 become 1, 2, 3, 4.
        sheet_.sheet().merged.push_back({r1 + 1, r2 + 1, c1 + 1, c2 + 1});
    }

    void readRow(const Record& r) {
        Fields f(r.body);
        std::uint32_t row = 0, xf = 0;
        std::uint16_t height = 0, flags = 0;
        if (!f.u32(row) || !f.u32(xf) || !f.u16(height) || !f.u16(flags)) rr_.fail(r, "bad row record");
        if (!rowInGrid(std::uint64_t(row) + 1)) rr_.fail(r, "row " + std::to_string(std::uint64_t(row) + 1) + " outside the grid");
        // From here on rows are 1-based, which leaves 0 free to mean that no row has been seen
        // yet.
        row_ = row + 1;
        // A row that opens with a short cell starts at column A.
        nextCol_ = 0;
        RowInfo info;
        info.row = row_;
        if (flags & 0x4000) info.format = xf;  // fGhostDirty: the row has a format of its own
        // A height the user set or one that differs from the sheet's default, as an
        // .xlsx lists it.
        if ((flags & 0x2000) || height != defaultRowHeight_) info.height = height / 20.0;
        // A row with neither a format nor a height of its own is not listed, yet it can still be
        // hidden below.
        if (info.format || info.height) sheet_.addRow(info);
        if (flags & 0x1000) sheet_.hideRows(row_, row_);  // fDyZero
    }

    // The short form of a cell record as the long form's number.
    static std::uint32_t longForm(std::uint32_t type) {
        switch (type) {
        case rec::ShortBlank: return rec::CellBlank;
        case rec::ShortRk: return rec::CellRk;
        case rec::ShortError: return rec::CellError;
        case rec::ShortBool: return rec::CellBool;
        case rec::ShortReal: return rec::CellReal;
        case rec::ShortSt: return rec::CellSt;
        case rec::ShortIsst: return rec::CellIsst;
        default: return type;
        }
    }

    void readCell(const Record& r) {
        Fields f(r.body);
        // Folds both forms into one switch. Since longForm returns a long type unchanged, a
        // difference from r.type marks the short form, which has no column field.
        const std::uint32_t type = longForm(r.type);
        std::uint64_t col = nextCol_;
        std::uint32_t style = 0;
        if (type != r.type) {
            if (!f.u32(style)) rr_.fail(r, "cell record too short");
        } else {
            std::uint32_t c32 = 0;
            if (!f.u32(c32) || !f.u32(style)) rr_.fail(r, "cell record too short");
            col = c32;
        }
        if (row_ == 0) rr_.fail(r, "cell outside a row");
        // The column is still 64 bits wide here, so adding one cannot wrap; it is narrowed only
        // after this check.
        sheet_.requirePlace(row_, col + 1);
        // Set by both forms: after a long record at 0-based column 4 (E), a short one lands in
        // column 5 (F).
        nextCol_ = col + 1;
        CellEntry c;
        c.row = row_;
        c.col = static_cast<std::uint32_t>(col + 1);
        // Only the low 24 bits are the format: 0x01000005 gives format 5. It has to be set before
        // the switch, because setNumber looks at it.
        c.format = style & 0xFFFFFF;
        bool ok = true;
        switch (type) {
        case rec::CellBlank: break;
        case rec::CellRk: {
            std::uint32_t rk = 0;
            ok = f.u32(rk);
            // On a short record this works on 0, which does no harm: the test after the switch
            // stops the read before the cell is added.
            setNumber(c, xls::rkValue(rk));
            break;
        }
        case rec::CellReal:
        // A formula's cached result has the same layout as a constant, so the two share a case;
        // the tokens that follow it are read at the end.
        case rec::FmlaNum: {
            double v = 0;
            ok = f.f64(v);
            setNumber(c, v);
            break;
        }
        case rec::CellBool:
        case rec::FmlaBool:
        case rec::CellError:
        case rec::FmlaError: {
            std::uint8_t v = 0;
            ok = f.u8(v);
            xls::setBoolErrValue(c, v, type == rec::CellError || type == rec::FmlaError);
            break;
        }
        case rec::CellIsst: {
            std::uint32_t index = 0;
            ok = f.u32(index);
            // The index is tested only if it was read; a failure here names the cell and the index
            // instead of reaching past the vector.
            if (ok && index >= ctx_.sharedStrings.size())
                rr_.fail(r, "cell " + cellReference(c.row, c.col) + ": no shared string " + std::to_string(index));
            c.kind = ValueKind::Text;
            // What is stored is the string's number in the pool, not its index in the file.
            c.string = ok ? ctx_.sharedStrings[index] : 0;
            break;
        }
        case rec::CellSt:
        case rec::FmlaString:
            ok = f.wideString(text_);
            if (ok) setText(c, {});
            break;
        case rec::CellRString:
            ok = readRichStr(f, ctx_.styles, text_, runs_);
            // Empty runs mean plain text, even in a rich string record.
            if (ok) setText(c, runs_);
            break;
        default: break;
        }
        if (!ok) rr_.fail(r, "cell " + cellReference(c.row, c.col) + " record too short");
        sheet_.add(c);
        // `f` now stands just after the value, where the formula's fields begin, so each case
        // above must read exactly its value's bytes.
        if (type == rec::FmlaString || type == rec::FmlaNum || type == rec::FmlaBool || type == rec::FmlaError)
            readCellFormula(f, c.row, c.col);
    }

    // After a formula cell's value: flags, then the tokens and the data they keep apart.
    void readCellFormula(Fields& f, std::uint32_t row, std::uint32_t col) {
        std::uint16_t flags = 0;
        std::uint32_t cce = 0, cb = 0;
        // The length is checked against what is left before a span is cut with it. A bad formula
        // is noted against its cell, and the value already added stays.
        if (!f.u16(flags) || !f.u32(cce) || cce > f.left()) {
            sheet_.addBadFormula(row, col, "tokens run past the cell record");
            return;
        }
        const auto rgce = f.rest().first(cce);
        f.skip(cce);
        // The extra data may be missing: without a length, or with one larger than the rest of the
        // record, the tokens go on with an empty span.
        const auto rgcb = f.u32(cb) && cb <= f.left() ? f.rest().first(cb) : std::span<const unsigned char>();
        formulas_.cellTokens(row, col, rgce, rgcb);
    }

    // A shared or array formula, after the first cell of its range.
    void readFormulaDefinition(const Record& r) {
        Fields f(r.body);
        std::uint32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0, cce = 0, cb = 0;
        std::uint8_t flags = 0;
        if (!f.u32(r1) || !f.u32(r2) || !f.u32(c1) || !f.u32(c2)) return;
        // Only an array formula has this byte; it is read to reach the token length, and its value
        // is not used.
        if (r.type == rec::ArrFmla && !f.u8(flags)) return;
        if (!f.u32(cce) || cce > f.left()) return;
        const auto rgce = f.rest().first(cce);
        f.skip(cce);
        const auto rgcb = f.u32(cb) && cb <= f.left() ? f.rest().first(cb) : std::span<const unsigned char>();
        // The range becomes 1-based like the cells, and the last argument tells an array formula
        // from a shared one.
        formulas_.define(r1 + 1, c1 + 1, r2 + 1, c2 + 1, rgce, rgcb, r.type == rec::ArrFmla);
    }

    void setNumber(CellEntry& c, double v) {
        // Whether a number is a date depends on the cell's format, and its value then on the
        // workbook's date system.
        xls::setNumberValue(c, v, ctx_.styles.format(c.format).isDate, ctx_.date1904);
    }

    void setText(CellEntry& c, const std::vector<RunFont>& runs) {
        // Takes its text from text_, which the caller must have filled, and checks the length
        // before the string enters the pool.
        sheet_.requireText(text_.size(), c.row, c.col);
        c.kind = ValueKind::Text;
        c.string = runs.empty() ? ctx_.pool.add(text_) : ctx_.pool.addRich(text_, runs);
    }

    RecordReader rr_;
    SheetContext& ctx_;
    SheetBuilder sheet_;
    std::uint32_t row_ = 0;
    std::uint64_t nextCol_ = 0;  // 0-based, for a cell in the short form
    bool inData_ = false;
    std::uint16_t defaultRowHeight_ = 0;
    // text_ and runs_ are buffers used again from cell to cell; each holds the last string read
    // until the next one replaces it.
    std::string text_;
    std::vector<RunFont> runs_;
    // Static, so that it outlives any parser that falls back on it when the context has no names.
    static inline const TokenNames kNoNames{};
    // Declared after sheet_ because members are built in order of declaration and this one is
    // built from sheet_.
    xls::BiffSheetFormulas formulas_;
};

}  // namespace

void readWorksheet(RecordReader::Feed part, const std::string& partName, SheetContext& context, Sheet& sheet) {
    SheetParser(std::move(part), partName, context, sheet).run();
}

}  // namespace soronea::excel::xlsb
