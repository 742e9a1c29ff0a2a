#pragma once
#include <memory>
#include <string>

#include "excel/workbook_data.h"

namespace soronea::test {

// Small workbooks built in memory for the viewer's tests.
class ViewerBookBuilder {
public:
    explicit ViewerBookBuilder(std::string path = "/tmp/book.xlsx");
    // Adds a cell format; returns its index.
    std::uint32_t format(const std::string& fontName, double size, bool bold, std::optional<excel::Rgb> fill = {},
                         std::uint32_t numFmt = 0, const std::string& code = {});
    excel::Sheet& sheet(const std::string& name);
    void number(excel::Sheet& s, std::uint32_t row, std::uint32_t col, double v, std::uint32_t format = 0);
    void text(excel::Sheet& s, std::uint32_t row, std::uint32_t col, const std::string& t, std::uint32_t format = 0);
    std::unique_ptr<excel::WorkbookData> finish();

private:
    std::unique_ptr<excel::WorkbookData> wb_;
};

}  // namespace soronea::test
