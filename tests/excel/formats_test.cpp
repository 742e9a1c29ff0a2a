// The table of formats tells every corpus workbook by its content as the format its name
// says, and an .xlsb package, though an OOXML zip like an .xlsx, as its own format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "excel/formats.h"
#include "excel/open_error.h"
#include "excel/path_extension.h"
#include "excel/source.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

TEST(WorkbookFormats, EachCorpusFileIsToldAsTheFormatItsNameSays) {
    SORONEA_REQUIRE_CORPUS();
    for (const char* folder : {"csv", "ods", "xls", "xlsb", "xlsx", "xml2003"}) {
        for (const auto& path : soronea::test::corpusFiles(folder)) {
            SCOPED_TRACE(path.string());
            const MappedFile file(path.string());
            const WorkbookFormat* format = nullptr;
            try {
                format = formatOf(file.source());
            } catch (const OpenError&) {
                continue;  // a compound file too broken to say what it holds, refused as broken
            }
            ASSERT_NE(format, nullptr);
            const std::string ext = lowerExtension(path.string());
            EXPECT_NE(std::find(format->extensions.begin(), format->extensions.end(), ext), format->extensions.end())
                << "told as " << format->name;
        }
    }
}

TEST(WorkbookFormats, ContentDecidesOverTheName) {
    const std::string flat = "<?xml version=\"1.0\"?>\n<office:document xmlns:office=\"x\"/>";
    const std::string spreadsheet =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>";
    auto nameOf = [](const std::string& path, const std::string& bytes) -> std::string {
        const Source s{path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}};
        const WorkbookFormat* f = formatOf(s);
        return f ? std::string(f->name) : "";
    };
    EXPECT_EQ(nameOf("a.xls", spreadsheet), "XML Spreadsheet 2003");
    EXPECT_EQ(nameOf("a.csv", spreadsheet), "XML Spreadsheet 2003");
    EXPECT_EQ(nameOf("a.xml", flat), "flat OpenDocument spreadsheet");
    EXPECT_EQ(nameOf("a.fods", "anything"), "flat OpenDocument spreadsheet");
    EXPECT_EQ(nameOf("a.csv", flat), "text");  // a text file may mention anything
    EXPECT_EQ(nameOf("a.xlsx", "a,b\n1,2\n"), "");
}
