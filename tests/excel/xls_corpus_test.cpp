/*
 * Runs readWorkbook and readSheetNames over a corpus of .xls files and checks both what is read
 * and why a file is refused. Cells are turned into short text keys by valueKey, and those keys are
 * compared with literal expectations or with the keys of a twin file, gathered into a map by
 * valuesOf or by the describe lambda. Refusals are compared as OpenFailure values. The tests share
 * no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/open_failure.h"

using namespace soronea::excel;

namespace {

using soronea::test::failureOf;

// Takes a path relative to the corpus root, folder included, such as "xls/poi__SampleSS.xls".
std::string corpusPath(const std::string& rel) { return (soronea::test::corpusDir() / rel).string(); }

// What a comparison of values sees, without the engine: kind and value to 15 digits.
std::string valueKey(const WorkbookData& wb, const Cell& c) {
    // The letter in front of each key keeps kinds apart: the text 1 gives "t:1" and the number 1
    // gives "n:1", so a cell read as the wrong kind does not compare equal.
    const Value v = wb.value(c);
    // The longest result is the two-character prefix, a sign, 15 digits with a point and an
    // exponent such as e-308, about 24 characters, so 64 leaves ample room.
    char buf[64];
    switch (v.kind) {
    case ValueKind::Empty: return "";
    case ValueKind::Text: return "t:" + std::string(v.text);
    // A boolean is carried in the number field, where anything but zero counts as true.
    case ValueKind::Boolean: return v.number ? "b:1" : "b:0";
    case ValueKind::Error: return "e:" + std::to_string(v.errorCode);
    case ValueKind::Number:
    case ValueKind::Date:
        // Fifteen significant digits hide differences in the last bits of a double: a serial of
        // 41689.604166666664 prints as 41689.6041666667.
        std::snprintf(buf, sizeof buf, "%c:%.15g", v.kind == ValueKind::Date ? 'd' : 'n', v.number);
        return buf;
    }
    // Reached only if the kind matches none of the cases above.
    return "?";
}

// Twins written by different programs may store different number formats for the
// same number (one a date format, the other General): the twins agree on the numbers.
std::map<std::string, std::string> valuesOf(const WorkbookData& wb) {
    std::map<std::string, std::string> out;
    // Sheets are keyed by index and not by name, so twins whose sheets are named differently can
    // still match.
    for (std::size_t s = 0; s < wb.sheets.size(); ++s)
        for (const Cell& c : wb.sheets[s]->cells()) {
            auto key = valueKey(wb, c);
            // Searching backwards from position 0 tests the prefix alone. "d:36526" becomes
            // "n:36526", while a text that contains "d:" keeps its key because that starts with
            // "t:".
            if (key.rfind("d:", 0) == 0) key[0] = 'n';
            // an empty text and an empty cell read the same
            if (key.empty() || key == "t:") continue;
            // The key reads sheet, row and column, as in "0!1,2". The separators are needed:
            // without them row 1, column 12 and row 11, column 2 would collide.
            out[std::to_string(s) + "!" + std::to_string(c.row()) + "," + std::to_string(c.col())] = key;
        }
    return out;
}

}  // namespace

// Walks the whole xls folder. A file listed in refused must fail with the given reason, and one
// that is not listed must open.
TEST(XlsCorpus, EveryFileOpensOrIsRefusedWithItsReason) {
    SORONEA_REQUIRE_CORPUS();
    // The one compound file libgsf cannot walk is refused as damaged (xlrd refuses it too).
    const std::map<std::string, OpenFailure> refused = {
        {"edr__ExcelLibrary_newdoc.xls", OpenFailure::Corrupt},
    };
    for (const auto& path : soronea::test::corpusFiles("xls")) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        if (auto it = refused.find(name); it != refused.end()) {
            EXPECT_EQ(failureOf(path.string()), it->second);
            continue;
        }
        // Declared outside the try block so that the workbook is still there for the checks after
        // it.
        std::unique_ptr<WorkbookData> wb;
        try {
            wb = readWorkbook(path.string());
        } catch (const OpenError& e) {
            // A refused file is recorded as a failure and the walk goes on, so one run reports
            // every such file. Exceptions other than OpenError are not caught and end the test.
            ADD_FAILURE() << e.what();
            continue;
        }
        std::vector<std::string> names;
        for (const auto& s : wb->sheets) names.push_back(s->name);
        // Listing the names on their own must agree with a full read, in the same order and with
        // nothing left out.
        EXPECT_EQ(readSheetNames(path.string()), names);
        EXPECT_FALSE(names.empty());
    }
}

TEST(XlsCorpus, KnownContents) {
    SORONEA_REQUIRE_CORPUS();
    // The sheet index counts from 0, while row and col count from 1. The key has the form valueKey
    // returns, and an empty key means that the cell must hold some text, whatever it says.
    struct Check {
        const char* file;
        std::size_t sheet;
        std::uint32_t row, col;
        std::string key;
    };
    // Dates are expected as serials of the 1900 system. A 1904 serial for the same day is 1462
    // lower, so a day stored as 35064 in a 1904 workbook has to come out as 36526, the same key as
    // its 1900 twin.
    const std::vector<Check> checks = {
        // Excel 95, Shift_JIS code page
        {"xls/parseexcel__Test95J.xls", 0, 1, 2, "t:This Data is 'ASC Only'"},
        {"xls/parseexcel__Test95J.xls", 0, 2, 2, "d:23459"},
        {"xls/parseexcel__Test95J.xls", 0, 4, 2, "n:1.29"},
        // BIFF5 in Mac Roman
        {"xls/calamine__biff5_write.xls", 0, 2, 4, "t:sheetjs"},
        {"xls/calamine__biff5_write.xls", 0, 3, 3, "d:41689.6041666667"},
        // a 1904 workbook: serials held in the 1900 system
        {"xls/poi__1904DateWindowing.xls", 0, 1, 1, "d:36526"},
        {"xls/poi__1900DateWindowing.xls", 0, 1, 1, "d:36526"},
        // formula results cached in STRING records
        {"xls/calamine__xls_ref_String.xls", 0, 2, 1, "t:bb"},
        {"xls/calamine__xls_ref_String.xls", 1, 1, 1, "t:88"},
        // SST strings split across CONTINUE records
        {"xls/calamine__sst_continue.xls", 0, 136, 1, ""},
        // Excel 2.x-4.0 worksheets: a bare BIFF stream, one sheet named after the file
        {"xls/edr__as3xls_BIFF2.xls", 0, 1, 2, "t:Hi"},
        {"xls/edr__as3xls_BIFF3.xls", 0, 2, 3, "d:39135"},  // a 1904 file
        {"xls/edr__as3xls_BIFF4.xls", 0, 1, 3, "n:10.22"},
        {"xls/sheetjs__crlf_CRLFX5_2.XLS", 0, 1, 2, "t:abc\ndef"},
        // default-password RC4 (structure protection only)
        {"xls/edr__protectedsheet-xxx.xls", 0, 1, 1, "t:x"},
        {"xls/edr__protectedsheet-xxx.xls", 0, 2, 1, "n:1.4"},
        {"xls/phpss__pwtest.xls", 0, 1, 1, "t:x"},
    };
    // Keeps each opened workbook for the rest of the test, so checks on the same file share one
    // read.
    std::map<std::string, std::unique_ptr<WorkbookData>> books;
    for (const auto& c : checks) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.row) + "," + std::to_string(c.col));
        // Indexing the map inserts a null pointer for a new file, and the reference lets the next
        // line fill that slot in place.
        auto& wb = books[c.file];
        if (!wb) wb = readWorkbook(corpusPath(c.file));
        // Fatal, because the index is used on the next line; a failure here also skips the
        // remaining checks.
        ASSERT_LT(c.sheet, wb->sheets.size());
        const Cell* cell = wb->sheets[c.sheet]->find(c.row, c.col);
        if (c.key.empty()) {
            ASSERT_NE(cell, nullptr);
            // Only the kind is compared, so the table need not spell out the text.
            EXPECT_EQ(wb->value(*cell).kind, ValueKind::Text);
            continue;
        }
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(valueKey(*wb, *cell), c.key);
    }
    // Sheet names pass through the code page too: the second one is right only if its bytes were
    // decoded as Japanese.
    EXPECT_EQ(readSheetNames(corpusPath("xls/parseexcel__Test95J.xls")),
              (std::vector<std::string>{"Sheet1-ASC", "漢字名"}));
    EXPECT_EQ(readSheetNames(corpusPath("xls/parseexcel__pers-protected.xls")).size(), 3u);
    // The sheet takes the file name without its extension, since the name expected here is the
    // path's last part less ".xls".
    EXPECT_EQ(readSheetNames(corpusPath("xls/poi__testEXCEL_4.xls")), std::vector<std::string>{"poi__testEXCEL_4"});
}

TEST(XlsCorpus, TwinFilesGiveTheSameValues) {
    SORONEA_REQUIRE_CORPUS();
    const std::vector<std::pair<const char*, const char*>> twins = {
        {"xls/sheetjs__LONumbers.xls", "xls/sheetjs__LONumbers-2010.xls"},
        {"xls/sheetjs__artifacts_quattro_write_57.xls", "xls/sheetjs__artifacts_quattro_write_97.xls"},
        {"xls/sheetjs__write.xls", "xls/calamine__biff5_write.xls"},
        {"xls/sheetjs__cell_style_simple.xls", "xls/sheetjs__biff5_cell_style_simple.xls"},
        {"xls/sheetjs__sheet_visibility.xls", "xls/sheetjs__sheet_visibility5.xls"},
        {"xls/phpss__maccentraleurope.biff5.xls", "xls/phpss__maccentraleurope.xls"},
        {"xls/edr__Test_OpenOffice.xls", "xls/edr__Test_Excel_OpenOffice.xls"},
        {"xls/edr__as3xls_BIFF3.xls", "xls/edr__as3xls_BIFF4.xls"},
        {"xls/poi__1900DateWindowing.xls", "xls/poi__1904DateWindowing.xls"},
        {"xls/phpss__1900_Calendar.xls", "xls/phpss__1904_Calendar.xls"},
    };
    for (const auto& [a, b] : twins) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        // The workbook is a temporary that is destroyed at the end of this statement. That is fine
        // because valuesOf returns strings of its own and nothing that points into the workbook.
        const auto va = valuesOf(*readWorkbook(corpusPath(a)));
        const auto vb = valuesOf(*readWorkbook(corpusPath(b)));
        // Two empty maps would compare equal, so a pair from which nothing was read must not pass.
        // Checking one side is enough, as the next line ties the other to it.
        EXPECT_FALSE(va.empty());
        EXPECT_EQ(va, vb);
    }
}

// Each .xls file in the bad folder needs an entry in one of the two tables: expected gives the
// reason for a refusal, openSheets the number of sheets for a file that opens despite its damage.
TEST(XlsCorpus, BadFilesFailWithTheRightReason) {
    SORONEA_REQUIRE_CORPUS();
    const std::map<std::string, OpenFailure> expected = {
        {"calamine__OOM_alloc3.xls", OpenFailure::Corrupt},
        {"calamine__too_small.xls", OpenFailure::Unsupported},
        {"edr__TestFail_Binary.xls", OpenFailure::Unsupported},
        {"edr__Test_Issue_12556_corrupt.xls", OpenFailure::Corrupt},
        {"edr__Test_git_issue_242_std_rc4_pwd_password.xls", OpenFailure::Encrypted},
        {"edr__Test_git_issue_242_xor_pwd_password.xls", OpenFailure::Encrypted},
        {"edr__Test_git_issue_368_header.xls", OpenFailure::Unsupported},
        {"edr__Test_git_issue_382_oom.xls", OpenFailure::Corrupt},
        {"edr__Test_git_issue_392_oob.xls", OpenFailure::Corrupt},
        {"libxls__xls2csv_ole_ole2_fread_327.xls", OpenFailure::Corrupt},
        {"libxls__xls2csv_ole_read_MSAT_772.xls", OpenFailure::Corrupt},
        {"libxls__xls2csv_ole_read_MSAT_body_637.xls", OpenFailure::Corrupt},
        {"lotf__export-conditional-formatting.xls", OpenFailure::Encrypted},
        {"parseexcel__encrypted.xls", OpenFailure::Encrypted},
        {"parseexcel__pers-encrypted-RC4-pass-11.xls", OpenFailure::Encrypted},
        {"parseexcel__pers-encrypted-def-pass-QwErTyUiOp.xls", OpenFailure::Encrypted},
        {"phpss__oleloop.xls", OpenFailure::Corrupt},
        {"phpss__pr.4687.excel.badendian.xls", OpenFailure::Corrupt},
        {"poi__35897-type4.xls", OpenFailure::Encrypted},
        {"poi__clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls", OpenFailure::Corrupt},
        {"poi__clusterfuzz-testcase-minimized-POIHSSFFuzzer-6137883240824832.xls", OpenFailure::Corrupt},
        {"poi__password.xls", OpenFailure::Encrypted},
        {"poi__xor-encryption-abc.xls", OpenFailure::Encrypted},
        {"sheetjs__biff5_password_2002_40_xor.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_128_enhanced.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_128_enhdss.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_128_enhrsa.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_128_enhrsasc.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_128_strong.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_40_972000.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_40_dhsc.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_40_dss.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_40_basecrypto.xls", OpenFailure::Encrypted},
        {"sheetjs__password_2002_40_xor.xls", OpenFailure::Encrypted},
    };
    // Damaged where nothing we read lies (formula tokens, sectors two streams claim,
    // record kinds we skip): they open with the cells xlrd also finds.
    const std::map<std::string, std::size_t> openSheets = {
        {"calamine__OOM_alloc.xls", 10},
        {"calamine__OOM_alloc2.xls", 1},
        {"calamine__ptgexp-truncated-operand.xls", 1},
        {"poi__poi-fuzz.xls", 3},
        {"sheetjs__phpexcel_bad_cfb_dir.xls", 1},
        {"xlrd__corrupted_error.xls", 9},
    };
    for (const auto& path : soronea::test::corpusFiles("bad")) {
        const std::string name = path.filename().string();
        const auto ext = path.extension().string();
        // Files of other formats in the folder are passed over. Only these two spellings count, so
        // a file ending in ".Xls" would be skipped without a message.
        if (ext != ".xls" && ext != ".XLS") continue;
        SCOPED_TRACE(name);
        // Looked up first, so a file named in both tables would be expected to open.
        if (auto it = openSheets.find(name); it != openSheets.end()) {
            EXPECT_EQ(readWorkbook(path.string())->sheets.size(), it->second);
            continue;
        }
        auto it = expected.find(name);
        // Fatal, because the iterator is dereferenced next. A file added to the folder without an
        // entry therefore stops the test here, and the files after it are not looked at.
        ASSERT_NE(it, expected.end()) << "no expectation for " << name;
        EXPECT_EQ(failureOf(path.string()), it->second);
        try {
            readSheetNames(path.string());
            // An encrypted or unsupported file must not give up its sheet names either. For a
            // damaged one both outcomes are accepted: the names may be listed, or the call may
            // fail with any OpenFailure.
            if (it->second != OpenFailure::Corrupt) ADD_FAILURE() << "names listed";
        } catch (const OpenError& e) {
            if (it->second != OpenFailure::Corrupt) {
                EXPECT_EQ(e.failure(), it->second);
            }
        }
    }
}

TEST(XlsCorpus, XlsAndXlsxTwinsGiveTheSameValuesAndFonts) {
    SORONEA_REQUIRE_CORPUS();
    // the same workbook saved as .xls and as .xlsx by the office suite
    const std::vector<std::pair<const char*, const char*>> twins = {
        {"xls/edr__TestChess.xls", "xlsx/edr__TestChess.xlsx"},
        {"xls/poi__SampleSS.xls", "xlsx/poi__SampleSS.xlsx"},
        {"xls/readxl__datasets.xls", "xlsx/readxl__datasets.xlsx"},
        {"xls/poi__shared_formulas.xls", "xlsx/poi__shared_formulas.xlsx"},
        {"xls/calamine__any_sheets.xls", "xlsx/calamine__any_sheets.xlsx"},
        {"xls/sheetjs__rich_text_stress.xls", "xlsx/sheetjs__rich_text_stress.xlsx"},
        {"xls/poi__SimpleMacro.xls", "xlsx/poi__SimpleMacro.xlsm"},
    };
    // Stricter than valuesOf: blank cells that are present stay in the map, dates are not folded
    // into numbers, and sheet names and fonts are compared too. A cell may come out as "n:42 |
    // Arial | 10 | regular".
    auto describe = [](const WorkbookData& wb) {
        std::map<std::string, std::string> out;
        for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
            const Sheet& sheet = *wb.sheets[s];
            // This key starts with a word and cell keys start with a digit, so the two kinds of
            // entry cannot overwrite each other.
            out["sheet " + std::to_string(s)] = sheet.name;
            for (const Cell& c : sheet.cells()) {
                // The font is looked up by position on the sheet, not through the cell object.
                const auto f = wb.font(sheet, c.row(), c.col());
                char size[32];
                // A size that is not set prints as -1, so it matches only another unset size and
                // not a real one. %g drops trailing zeros: 10 stays "10" and 10.5 stays "10.5".
                std::snprintf(size, sizeof size, "%g", f.size.value_or(-1));
                out[std::to_string(s) + "!" + std::to_string(c.row()) + "," + std::to_string(c.col())] =
                    valueKey(wb, c) + " | " + std::string(f.name.value_or("(mixed)")) + " | " + size + " | " +
                    (f.bold ? (*f.bold ? "bold" : "regular") : "(mixed)");
            }
        }
        return out;
    };
    for (const auto& [a, b] : twins) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        const auto da = describe(*readWorkbook(corpusPath(a)));
        const auto db = describe(*readWorkbook(corpusPath(b)));
        // Comparing whole maps also catches a cell that exists in only one of the twins, blank
        // ones included.
        EXPECT_EQ(da, db);
    }
}
