/*
 * Writes a workbook's sheets, cells, styles and formula problems as tab-separated lines. Each
 * writing function makes its own Writer on the given stream, appends the fields straight to its
 * buffer and closes each line with endLine; the Writer's destructor writes what is left. Text
 * taken from the workbook goes through appendTerminalText, while numbers and fixed words are
 * appended as they are. Sheets are numbered from 1 in the order of data.sheets.
 */
#include "tools/dump/dump_format.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/terminal_text.h"
#include "excel/cell_reference.h"
#include "excel/style_names.h"
#include "engine/text_form.h"

namespace soronea::dump {
namespace {

// Output is gathered in blocks: a million cells make tens of megabytes of text.
class Writer {
public:
    // The extra 4096 bytes leave room for the line that carries the buffer past kBlock, so it
    // seldom has to grow.
    explicit Writer(std::FILE* out) : out_(out) { buf_.reserve(kBlock + 4096); }
    ~Writer() { flush(); }
    std::string& buf() { return buf_; }
    // The size is checked here and not at each append, so a block ends at a line's end. The buffer
    // may be emptied by this call, so a line has to be complete before it.
    void endLine() {
        buf_ += '\n';
        if (buf_.size() >= kBlock) flush();
    }
    void flush() {
        if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), out_);
        buf_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    std::FILE* out_;
    std::string buf_;
};

// No value means that the attribute differs within the cell's text, which prints as kMixed.
void appendAttr(std::string& out, const engine::AttrText& text) {
    if (text) engine::appendTerminalText(out, *text);
    else out += kMixed;
}

}  // namespace

std::string_view kindName(excel::ValueKind kind) {
    switch (kind) {
    case excel::ValueKind::Empty: return "empty";
    case excel::ValueKind::Number: return "number";
    case excel::ValueKind::Text: return "text";
    case excel::ValueKind::Boolean: return "boolean";
    case excel::ValueKind::Date: return "date";
    case excel::ValueKind::Error: return "error";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind is not handled.
    return "empty";
}

void writeSheetNames(const std::vector<std::string>& names, std::FILE* out) {
    Writer w(out);
    for (const auto& name : names) {
        engine::appendTerminalText(w.buf(), name);
        w.endLine();
    }
}

void writeFormulaProblems(const excel::WorkbookData& data, std::FILE* out) {
    Writer w(out);
    for (std::size_t i = 0; i < data.sheets.size(); ++i) {
        const excel::SheetFormulas& formulas = data.sheets[i]->formulas();
        formulas.forEach([&](std::uint32_t row, std::uint32_t col, std::uint32_t index) {
            const auto why = formulas.problem(index);
            // A formula without a problem text was decoded and gets no line.
            if (!why) return;
            w.buf() += "formula\t" + std::to_string(i + 1) + '\t' + std::to_string(row) + '\t' + std::to_string(col) + '\t';
            engine::appendTerminalText(w.buf(), std::string(*why));
            w.endLine();
        });
    }
}

void writeWorkbook(const excel::WorkbookData& data, std::FILE* out) {
    Writer w(out);
    // The reference stays good across endLine, because a flush clears the same string and does not
    // replace it.
    std::string& b = w.buf();
    for (std::size_t i = 0; i < data.sheets.size(); ++i) {
        const excel::Sheet& sheet = *data.sheets[i];
        const excel::Extent& e = sheet.extent();
        const std::string index = std::to_string(i + 1);
        b += "sheet\t";
        b += index;
        b += '\t';
        engine::appendTerminalText(b, sheet.name);
        if (e.empty) {
            // An empty sheet still gets all its fields: it starts at row 1, column 1 and has 0
            // rows and 0 columns.
            b += "\t1\t1\t0\t0";
        } else {
            // The last two fields are sizes, not end positions: rows 2 to 5 are written as 2 and
            // 4.
            b += '\t' + std::to_string(e.firstRow) + '\t' + std::to_string(e.firstCol) + '\t' +
                 std::to_string(e.lastRow - e.firstRow + 1) + '\t' + std::to_string(e.lastCol - e.firstCol + 1);
        }
        w.endLine();
        for (const excel::Cell& cell : sheet.cells()) {
            const excel::Value v = data.value(cell);
            const excel::EffectiveFont font = data.font(sheet, cell.row(), cell.col());
            const auto fill = data.fill(sheet, cell.row(), cell.col());
            b += "cell\t";
            b += index;
            b += '\t' + std::to_string(cell.row()) + '\t' + std::to_string(cell.col()) + '\t';
            b += kindName(v.kind);
            b += '\t';
            engine::appendTerminalText(b, engine::textForm(v));
            b += '\t';
            appendAttr(b, engine::nameText(font.name));
            b += '\t';
            appendAttr(b, engine::sizeText(font.size));
            b += '\t';
            appendAttr(b, engine::boldText(font.bold));
            b += '\t';
            // "-" keeps the column in place for a cell without a fill, so that a reader can split
            // by tabs.
            b += fill ? std::to_string(*fill) : std::string("-");
            b += '\t';
            if (const auto formula = sheet.formulaAt(cell.row(), cell.col())) engine::appendTerminalText(b, *formula);
            else b += '-';
            w.endLine();
        }
    }
}

void writeStyles(const excel::WorkbookData& data, std::FILE* out) {
    Writer w(out);
    std::string& b = w.buf();
    // The tokens of a format once, whatever the number of cells that have it.
    std::vector<std::optional<std::string>> lines(data.styles.formats.size() + 1);
    for (std::size_t i = 0; i < data.sheets.size(); ++i) {
        const excel::Sheet& sheet = *data.sheets[i];
        const std::string index = std::to_string(i + 1);
        for (const excel::Cell& cell : sheet.cells()) {
            // A format number past the table shares the extra last slot: with 3 formats the slots
            // are 0 to 3, and format 9 uses slot 3. Without the limit it would index past the end
            // of lines.
            const std::uint32_t f = std::min<std::uint32_t>(cell.format(), std::uint32_t(lines.size() - 1));
            // An unset slot means not built yet, while an empty string means built and without
            // tokens; the two must stay apart, or a format without tokens would be worked out
            // again for each cell.
            if (!lines[f]) {
                std::string text;
                for (const auto& [name, value] : excel::formatTokens(data.styles, f)) {
                    text.append(name).append("\t");
                    engine::appendTerminalText(text, value);
                    // The newline ends a token and is what the loop below splits at, so a name or
                    // value that kept one would be cut in two.
                    text += '\n';
                }
                lines[f] = std::move(text);
            }
            if (lines[f]->empty()) continue;
            const std::string place = "format\t" + index + '\t' + std::to_string(cell.row()) + '\t' +
                                      std::to_string(cell.col()) + '\t';
            std::size_t from = 0;
            while (from < lines[f]->size()) {
                // Each token was stored with a newline at its end, so find succeeds for each one
                // and the loop stops exactly at the string's size. Two stored tokens give two
                // lines with the same place in front.
                const std::size_t end = lines[f]->find('\n', from);
                b += place;
                b.append(*lines[f], from, end - from);
                w.endLine();
                from = end + 1;
            }
        }
        for (const excel::Note& n : sheet.notes()) {
            const auto line = [&](std::string_view kind, const std::string& author, const std::string& text) {
                b.append(kind).append("\t" + index + '\t' + std::to_string(n.row) + '\t' + std::to_string(n.col) + '\t');
                engine::appendTerminalText(b, author);
                b += '\t';
                engine::appendTerminalText(b, text);
                w.endLine();
            };
            line("note", n.author, n.text);
            // Replies are written with the row and column of their note, directly after it, which
            // is how a reader can tell the thread they belong to.
            for (const auto& r : n.replies) line("reply", r.author, r.text);
        }
        for (const auto& m : sheet.merged) {
            b += "merge\t" + index + '\t' + excel::cellReference(m.firstRow, m.firstCol) + ':' +
                 excel::cellReference(m.lastRow, m.lastCol);
            w.endLine();
        }
        // Rows and columns share one loop; the pairs hold pointers so that the lists of runs are
        // not copied.
        for (const auto& [axis, runs] : {std::pair<std::string_view, const std::vector<excel::LineRun>*>{"row", &sheet.hiddenRows()},
                                         {"column", &sheet.hiddenCols()}}) {
            for (const excel::LineRun& r : *runs) {
                // One line covers a whole run: rows 3 to 7 hidden together give "row", 3 and 7,
                // not five lines.
                b.append("hidden\t" + index + '\t').append(axis);
                b += '\t' + std::to_string(r.first) + '\t' + std::to_string(r.last);
                w.endLine();
            }
        }
    }
}

// The dump opens a single workbook, so the text names file 1 in each case.
std::string failureText(excel::OpenFailure failure) {
    return "ファイル1を開けません。" + excel::reasonText(failure) + "。";
}

}  // namespace soronea::dump
