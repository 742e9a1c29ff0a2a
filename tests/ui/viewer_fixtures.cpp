/*
 * Builds a workbook in memory, cell by cell. A style index comes from format() and a sheet from
 * sheet(); number() and text() combine the two into a cell. finish() comes last: it finishes the
 * sheets and moves the workbook out, which leaves the builder with a null pointer, so no other
 * method may be called after it.
 */
#include "tests/ui/viewer_fixtures.h"

#include "excel/style.h"

namespace soronea::test {

ViewerBookBuilder::ViewerBookBuilder(std::string path) : wb_(std::make_unique<excel::WorkbookData>()) {
    wb_->path = std::move(path);
}

std::uint32_t ViewerBookBuilder::format(const std::string& fontName, double size, bool bold,
                                      std::optional<excel::Rgb> fill, std::uint32_t numFmt, const std::string& code) {
    excel::Font f;
    f.name = fontName;
    f.size = size;
    f.bold = bold;
    wb_->styles.fonts.push_back(f);
    // Registered before isDateFormat() is asked below, so that a custom number such as 164 can be
    // judged by its code.
    if (!code.empty()) wb_->styles.numFmtCodes.emplace_back(numFmt, code);
    excel::CellFormat cf;
    cf.font = static_cast<std::uint32_t>(wb_->styles.fonts.size() - 1);
    cf.fill = fill;
    cf.numFmt = numFmt;
    cf.isDate = wb_->styles.isDateFormat(numFmt);
    wb_->styles.formats.push_back(cf);
    return static_cast<std::uint32_t>(wb_->styles.formats.size() - 1);
}

excel::Sheet& ViewerBookBuilder::sheet(const std::string& name) { return wb_->addSheet(name); }

void ViewerBookBuilder::number(excel::Sheet& s, std::uint32_t row, std::uint32_t col, double v, std::uint32_t format) {
    excel::CellEntry c;
    c.row = row;
    c.col = col;
    c.format = format;
    // The kind follows the format, not the value: 45282 becomes a date only under a date format.
    c.kind = wb_->styles.format(format).isDate ? excel::ValueKind::Date : excel::ValueKind::Number;
    c.number = v;
    s.addCell(c);
}

void ViewerBookBuilder::text(excel::Sheet& s, std::uint32_t row, std::uint32_t col, const std::string& t,
                           std::uint32_t format) {
    excel::CellEntry c;
    c.row = row;
    c.col = col;
    c.format = format;
    c.kind = excel::ValueKind::Text;
    c.string = wb_->strings.add(t);
    s.addCell(c);
}

std::unique_ptr<excel::WorkbookData> ViewerBookBuilder::finish() {
    for (auto& s : wb_->sheets) s->finish();
    return std::move(wb_);
}

}  // namespace soronea::test
