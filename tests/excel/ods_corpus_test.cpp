/*
 * Reads OpenDocument files from the test corpus and compares them with results known beforehand.
 * One test walks the whole "ods" folder and checks that the quick name listing agrees with a full
 * read; the others open named files and check refusals, cell values, error counts, hidden sheets
 * and rich text fonts. Each test begins with SORONEA_REQUIRE_CORPUS(), before it builds a corpus
 * path. Sheets and cells are addressed from 1, which sheetAt() turns into a vector index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// The extension includes its dot and is compared with exact case. It covers the zipped and the
// flat form; other files in the folder are passed over.
bool isOpenDocument(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".ods" || ext == ".fods";
}

// Position 0 has to be refused before the subtraction, because 0 - 1 in an unsigned type wraps to
// a huge index. Throwing turns a wrong position in a case table into a test failure instead of a
// read past the vector.
const Sheet& sheetAt(const WorkbookData& wb, std::size_t position) {
    if (position < 1 || position > wb.sheets.size()) throw std::runtime_error("no sheet " + std::to_string(position));
    return *wb.sheets[position - 1];
}

}  // namespace

TEST(OdsCorpus, EveryFileOpensAndListsTheSameSheetsFastAsInFull) {
    SORONEA_REQUIRE_CORPUS();
    // Counts the files really tried. Without the check after the loop, an empty or misnamed folder
    // would let the test pass with nothing read.
    int seen = 0;
    for (const auto& path : soronea::test::corpusFiles("ods")) {
        if (!isOpenDocument(path)) continue;
        ++seen;
        SCOPED_TRACE(path.filename().string());
        // Caught inside the loop, so a file the reader refuses is reported with its reason and the
        // remaining files are still tried.
        try {
            const auto wb = readWorkbook(path.string());
            ASSERT_FALSE(wb->sheets.empty());
            std::vector<std::string> names;
            for (const auto& s : wb->sheets) names.push_back(s->name);
            EXPECT_EQ(readSheetNames(path.string()), names);
        } catch (const OpenError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GT(seen, 0);
}

TEST(OdsCorpus, HostileFilesGetTheirReasons) {
    SORONEA_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        OpenFailure failure;
    };
    const std::vector<Case> cases = {
        {"calamine__issue_594_dos.ods", OpenFailure::Corrupt},  // 999,999,999 copies of a text
        {"calamine__pass_protected.ods", OpenFailure::Encrypted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (soronea::test::corpusDir() / "bad" / c.file).string();
        try {
            readWorkbook(path);
            // Reached when readWorkbook() returned normally, which for these files is the failure.
            // Without this line a file that opened would go unnoticed, as the catch block would
            // not run.
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), c.failure) << e.what();
        }
    }
    // Listing names refuses the encrypted one too; the repeat bomb's name is harmless.
    EXPECT_THROW(readSheetNames((soronea::test::corpusDir() / "bad" / "calamine__pass_protected.ods").string()),
                 OpenError);
    // The same file that the full read refuses as Corrupt gives up its sheet name here, because
    // the copies are never made.
    EXPECT_EQ(readSheetNames((soronea::test::corpusDir() / "bad" / "calamine__issue_594_dos.ods").string()),
              std::vector<std::string>{"Sheet1"});
}

// What the office suites that wrote these files show, cell by cell.
TEST(OdsCorpus, KnownCellsReadAsTheirWritersShowThem) {
    SORONEA_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        std::size_t sheet;  // 1-based position
        std::uint32_t row, col;
        ValueKind kind;
        double number;
        const char* text;
    };
    // Dates are day numbers with the time as a fraction: 44197 is 2021-01-01, and 36610 seconds
    // are 10:10:10 (10 * 3600 + 10 * 60 + 10) out of 86400. The 1904 file gives 1463 where its
    // twin gives 1, the 1462 days between the two date systems, so both come out on the 1900
    // scale.
    const std::vector<Case> cases = {
        {"calamine__date.ods", 1, 1, 1, ValueKind::Date, 44197, ""},
        {"calamine__date.ods", 1, 2, 1, ValueKind::Date, 44197 + 36610.0 / 86400, ""},
        {"calamine__date.ods", 1, 3, 1, ValueKind::Date, 36610.0 / 86400, ""},
        {"calamine__richtext_issue.ods", 1, 1, 1, ValueKind::Text, 0, "abc"},
        {"calamine__richtext_issue.ods", 6, 4, 1, ValueKind::Text, 0, "aaa ' aaa"},
        {"calamine__richtext_issue.ods", 5, 4, 1, ValueKind::Boolean, 0, ""},
        {"phpss__data.ods", 1, 8, 1, ValueKind::Text, 0, "This has    4 spaces before and 2 after  "},
        {"phpss__data.ods", 1, 11, 1, ValueKind::Text, 0, "test with new\nLines"},
        {"phpss__data.ods", 2, 2, 2, ValueKind::Text, 0, "Data on second sheet"},
        {"sheetjs__crlf_crlf.ods", 1, 1, 2, ValueKind::Text, 0, "abc\nDef"},
        {"sheetjs__crlf_crlf.fods", 1, 1, 2, ValueKind::Text, 0, "abc\nDef"},
        {"sheetjs__1904_1900.ods", 1, 1, 2, ValueKind::Date, 1, ""},
        {"sheetjs__1904_1904.ods", 1, 1, 2, ValueKind::Date, 1463, ""},
        {"phpss__nomimetype.ods", 1, 1, 2, ValueKind::Text, 0, "World"},
        {"phpss__corruptMeta.ods", 1, 1, 1, ValueKind::Text, 0, "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " sheet " << c.sheet << " R" << c.row << "C" << c.col);
        const auto wb = readWorkbook((soronea::test::corpusDir() / "ods" / c.file).string());
        const Value v = wb->value(sheetAt(*wb, c.sheet), c.row, c.col);
        EXPECT_EQ(v.kind, c.kind);
        if (c.kind == ValueKind::Text) {
            EXPECT_EQ(v.text, c.text);
        } else {
            // A tolerance is needed for fractions such as 36610 / 86400. 1e-9 of a day is under a
            // tenth of a millisecond.
            EXPECT_NEAR(v.number, c.number, 1e-9);
        }
    }
}

TEST(OdsCorpus, ErrorsHiddenSheetsAndRichRunsOfRealFiles) {
    SORONEA_REQUIRE_CORPUS();
    const auto dir = soronea::test::corpusDir() / "ods";
    // The other office suite's export: an error result cached as text over a dummy 0.
    const auto stress = readWorkbook((dir / "sheetjs__formula_stress_test.ods").string());
    int errors = 0;
    // Each comparison adds 0 or 1, so the sum is the number of error cells over all sheets.
    for (const auto& s : stress->sheets)
        for (const Cell& c : s->cells()) errors += c.kind() == ValueKind::Error;
    EXPECT_EQ(errors, 8);
    // LibreOffice's: calcext:value-type="error".
    const auto calc = readWorkbook((dir / "phpss__samples_templates_OOCalcTest.ods").string());
    errors = 0;
    for (const auto& s : calc->sheets)
        for (const Cell& c : s->cells()) errors += c.kind() == ValueKind::Error;
    EXPECT_EQ(errors, 2);

    const auto vis = readWorkbook((dir / "sheetjs__sheet_visibility.ods").string());
    // Stops the test on a wrong count, as the lines below index the vector without a check.
    ASSERT_EQ(vis->sheets.size(), 3u);
    EXPECT_FALSE(vis->sheets[0]->hidden);
    EXPECT_TRUE(vis->sheets[1]->hidden);
    EXPECT_TRUE(vis->sheets[2]->hidden);

    const auto rich = readWorkbook((dir / "sheetjs__rich_text_stress.ods").string());
    const Sheet& s = *rich->sheets[0];
    EXPECT_EQ(rich->font(s, 2, 1).bold, std::optional<bool>(true));   // "bold", all of it
    // No value means the runs of the cell disagree. Row 2 does this for bold and row 5 for size,
    // each next to a cell where the attribute is uniform.
    EXPECT_EQ(rich->font(s, 2, 2).bold, std::nullopt);                 // "this text is bold, ..." partly
    EXPECT_EQ(rich->font(s, 5, 1).size, std::optional<double>(10));
    EXPECT_EQ(rich->font(s, 5, 2).size, std::nullopt);
}
