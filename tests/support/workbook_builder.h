#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::test {

// "C3" -> (3, 3): row and column of an A1 address.
std::pair<std::uint32_t, std::uint32_t> cellAt(std::string_view a1);

// Fills a workbook in memory the way a reader does, for tests that need no file.
class WorkbookBuilder {
public:
    explicit WorkbookBuilder(std::string path = "/books/book.xlsx");

    excel::Sheet& sheet(std::string name);
    // A cell format whose font is `font`; returns its index.
    std::uint32_t format(const excel::Font& font, std::uint32_t numFmt = 0);

    void number(excel::Sheet& s, std::string_view a1, double v, std::uint32_t format = 0);
    void text(excel::Sheet& s, std::string_view a1, std::string_view v, std::uint32_t format = 0);
    void rich(excel::Sheet& s, std::string_view a1, std::string_view v, std::vector<excel::RunFont> runs,
              std::uint32_t format = 0);
    void boolean(excel::Sheet& s, std::string_view a1, bool v, std::uint32_t format = 0);
    void date(excel::Sheet& s, std::string_view a1, double serial, std::uint32_t format = 0);
    void error(excel::Sheet& s, std::string_view a1, std::int32_t code, std::uint32_t format = 0);
    void blank(excel::Sheet& s, std::string_view a1, std::uint32_t format);
    void cell(excel::Sheet& s, excel::Cell c) { s.addCell(c); }

    excel::WorkbookData& data() { return *data_; }
    // Finishes every sheet and hands the workbook over.
    std::unique_ptr<excel::WorkbookData> take();

private:
    void put(excel::Sheet& s, std::string_view a1, excel::ValueKind kind, std::uint32_t format,
             double number, std::uint32_t string, std::int32_t error);
    std::unique_ptr<excel::WorkbookData> data_;
};

}  // namespace soronea::test
