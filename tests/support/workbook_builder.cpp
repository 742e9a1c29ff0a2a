/*
 * Builds workbook data in memory, so tests can have cells without reading a file. Sheets and
 * formats are added first, then cells are placed by A1 address, with each typed method passing its
 * value through `put`. Calling `take` finishes the sheets and ends the builder's use.
 */
#include "tests/support/workbook_builder.h"

#include <stdexcept>

namespace soronea::test {

// Reads the letters as a base-26 number whose digits run from 1 to 26, then the decimal row. AB12
// gives column 1 * 26 + 2 = 28 and returns {12, 28}, row first. Lower case, a missing part, row 0
// or trailing characters throw.
std::pair<std::uint32_t, std::uint32_t> cellAt(std::string_view a1) {
    std::uint32_t col = 0, row = 0;
    std::size_t i = 0;
    for (; i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z'; ++i) col = col * 26 + std::uint32_t(a1[i] - 'A' + 1);
    for (; i < a1.size() && a1[i] >= '0' && a1[i] <= '9'; ++i) row = row * 10 + std::uint32_t(a1[i] - '0');
    if (i != a1.size() || row == 0 || col == 0) throw std::invalid_argument("not a cell address: " + std::string(a1));
    return {row, col};
}

WorkbookBuilder::WorkbookBuilder(std::string path) : data_(std::make_unique<excel::WorkbookData>()) {
    data_->path = std::move(path);
}

excel::Sheet& WorkbookBuilder::sheet(std::string name) { return data_->addSheet(std::move(name)); }

// Appends a new font and a new format on every call, even for equal arguments, and returns the
// format's index for the cell methods.
std::uint32_t WorkbookBuilder::format(const excel::Font& font, std::uint32_t numFmt) {
    auto& styles = data_->styles;
    styles.fonts.push_back(font);
    excel::CellFormat f;
    f.font = static_cast<std::uint32_t>(styles.fonts.size() - 1);
    f.numFmt = numFmt;
    f.isDate = styles.isDateFormat(numFmt);
    styles.formats.push_back(f);
    return static_cast<std::uint32_t>(styles.formats.size() - 1);
}

// Stores just the one payload that fits the kind. Booleans, dates and blanks share the number
// field with plain numbers: true is 1, a date is its serial and a blank holds 0.
void WorkbookBuilder::put(excel::Sheet& s, std::string_view a1, excel::ValueKind kind, std::uint32_t format,
                          double number, std::uint32_t string, std::int32_t error) {
    const auto [row, col] = cellAt(a1);
    excel::CellEntry c;
    c.row = row;
    c.col = col;
    c.kind = kind;
    c.format = format;
    if (kind == excel::ValueKind::Text)
        c.string = string;
    else if (kind == excel::ValueKind::Error)
        c.error = error;
    else
        c.number = number;
    s.addCell(c);
}

void WorkbookBuilder::number(excel::Sheet& s, std::string_view a1, double v, std::uint32_t format) {
    put(s, a1, excel::ValueKind::Number, format, v, 0, 0);
}
void WorkbookBuilder::text(excel::Sheet& s, std::string_view a1, std::string_view v, std::uint32_t format) {
    // The text goes into the workbook's string table, and the cell keeps only the index returned.
    put(s, a1, excel::ValueKind::Text, format, 0, data_->strings.add(v), 0);
}
void WorkbookBuilder::rich(excel::Sheet& s, std::string_view a1, std::string_view v,
                           std::vector<excel::RunFont> runs, std::uint32_t format) {
    put(s, a1, excel::ValueKind::Text, format, 0, data_->strings.addRich(v, std::move(runs)), 0);
}
void WorkbookBuilder::boolean(excel::Sheet& s, std::string_view a1, bool v, std::uint32_t format) {
    put(s, a1, excel::ValueKind::Boolean, format, v ? 1 : 0, 0, 0);
}
void WorkbookBuilder::date(excel::Sheet& s, std::string_view a1, double serial, std::uint32_t format) {
    put(s, a1, excel::ValueKind::Date, format, serial, 0, 0);
}
void WorkbookBuilder::error(excel::Sheet& s, std::string_view a1, std::int32_t code, std::uint32_t format) {
    put(s, a1, excel::ValueKind::Error, format, 0, 0, code);
}
void WorkbookBuilder::blank(excel::Sheet& s, std::string_view a1, std::uint32_t format) {
    put(s, a1, excel::ValueKind::Empty, format, 0, 0, 0);
}

// Every sheet is finished before the data is handed over. The move leaves the builder without
// data, so no other method may be called afterwards.
std::unique_ptr<excel::WorkbookData> WorkbookBuilder::take() {
    for (auto& s : data_->sheets) s->finish();
    return std::move(data_);
}

}  // namespace soronea::test
