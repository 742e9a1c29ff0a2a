#include "tools/dump/dump_format.h"

#include "engine/terminal_text.h"
#include "engine/text_form.h"

namespace soronea::dump {
namespace {

// Output is gathered in blocks: a million cells make tens of megabytes of text.
class Writer {
public:
    explicit Writer(std::FILE* out) : out_(out) { buf_.reserve(kBlock + 4096); }
    ~Writer() { flush(); }
    std::string& buf() { return buf_; }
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
            if (!why) return;
            w.buf() += "formula\t" + std::to_string(i + 1) + '\t' + std::to_string(row) + '\t' + std::to_string(col) + '\t';
            engine::appendTerminalText(w.buf(), std::string(*why));
            w.endLine();
        });
    }
}

void writeWorkbook(const excel::WorkbookData& data, std::FILE* out) {
    Writer w(out);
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
            b += "\t1\t1\t0\t0";
        } else {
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
            b += fill ? std::to_string(*fill) : std::string("-");
            b += '\t';
            if (const auto formula = sheet.formulaAt(cell.row(), cell.col())) engine::appendTerminalText(b, *formula);
            else b += '-';
            w.endLine();
        }
    }
}

std::string failureText(excel::OpenFailure failure) {
    return "ファイル1を開けません。" + excel::reasonText(failure) + "。";
}

}  // namespace soronea::dump
