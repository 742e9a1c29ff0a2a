// The shared corpus: real files from Excel, LibreOffice, Google Sheets, WPS, Gnumeric and
// libraries must open; the hostile and broken ones must fail with the right reason.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

bool isXlsxName(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".xlsx" || ext == ".xlsm" || ext == ".xltx";
}

}  // namespace

TEST(XlsxCorpus, EveryWorkbookOpensAndListsTheSameNamesFast) {
    SORONEA_REQUIRE_CORPUS();
    int opened = 0;
    for (const auto& file : soronea::test::corpusFiles("xlsx")) {
        if (!isXlsxName(file)) continue;
        SCOPED_TRACE(file.filename().string());
        try {
            const auto wb = readWorkbook(file.string());
            const auto names = readSheetNames(file.string());
            ASSERT_EQ(names.size(), wb->sheets.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(names[i], wb->sheets[i]->name);
                for (const Cell& c : wb->sheets[i]->cells()) {
                    ASSERT_GE(c.row(), 1u);
                    ASSERT_LE(c.row(), kMaxRows);
                    ASSERT_GE(c.col(), 1u);
                    ASSERT_LE(c.col(), kMaxCols);
                }
            }
            ++opened;
        } catch (const OpenError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GT(opened, 0);
}

TEST(XlsxCorpus, HostileAndBrokenPackagesFailWithTheirReason) {
    SORONEA_REQUIRE_CORPUS();
    // The xlsx-shaped files of bad/ (zip packages, or OLE2 containers named .xlsx) and
    // what each must give. The malicious-shaped ones that are sound workbooks open.
    const std::map<std::string, std::optional<OpenFailure>> expected = {
        {"calamine__pass_protected.xlsx", OpenFailure::Encrypted},
        {"closedxml__~$LoadPivotTables.xlsx", OpenFailure::Unsupported},
        {"edr__EmptyZipFile.xlsx", OpenFailure::Unsupported},
        {"edr__agile_AES256_SHA512_CBC_pwd_password.xlsx", OpenFailure::Encrypted},
        {"edr__standard_AES128_SHA1_ECB_pwd_password.xlsx", OpenFailure::Encrypted},
        {"phpss__2x6m.dontuse", OpenFailure::Corrupt},        // a row far outside the grid
        {"phpss__ebcdic.dontuse", OpenFailure::Corrupt},      // EBCDIC workbook part with an entity
        {"phpss__utf16entity.dontuse", OpenFailure::Corrupt}, // UTF-32 with DOCTYPE
        {"phpss__utf7quoteorder.dontuse", OpenFailure::Corrupt},
        {"phpss__utf8entity.dontuse", OpenFailure::Corrupt},  // DOCTYPE with ENTITY
        {"phpss__sec-j47r.dontuse", std::nullopt},
        {"phpss__sec-p66w.dontuse", std::nullopt},
        {"phpss__sec-q229.dontuse", std::nullopt},
        {"poi__clusterfuzz-testcase-minimized-POIXSSFFuzzer-6123461607817216.xlsx", OpenFailure::Corrupt},
        {"poi__clusterfuzz-testcase-minimized-XLSX2CSVFuzzer-5636439151607808.xlsx", OpenFailure::Corrupt},
        // an encrypted package of which libgsf can read only one stream
        {"poi__crash-9bf3cd4bd6f50a8a9339d363c2c7af14b536865c.xlsx", OpenFailure::Corrupt},
        {"poi__duplicate-filename-case-insensitive.xlsx", OpenFailure::Corrupt},
        {"poi__duplicate-filename.xlsx", OpenFailure::Corrupt},
        {"poi__openxml4j_invalid.xlsx", OpenFailure::Unsupported},  // an empty zip holds no workbook
        {"poi__poc-shared-strings.xlsx", OpenFailure::Corrupt},     // row 0
        {"poi__poc-xmlbomb-empty.xlsx", OpenFailure::Corrupt},
        {"poi__poc-xmlbomb.xlsx", OpenFailure::Corrupt},
        {"poi__protected_passtika.xlsx", OpenFailure::Encrypted},
        {"poi__xlsx-corrupted.xlsx", OpenFailure::Corrupt},
        {"poi__xxe_in_schema.xlsx", std::nullopt},  // the schema part is never read
    };
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name);
        const auto path = soronea::test::corpusDir() / "bad" / name;
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "missing from the corpus";
            continue;
        }
        try {
            readWorkbook(path.string());
            EXPECT_FALSE(want.has_value()) << "opened; wanted " << reasonText(*want);
        } catch (const OpenError& e) {
            ASSERT_TRUE(want.has_value()) << e.what();
            EXPECT_EQ(e.failure(), *want) << e.what();
        }
    }
}
