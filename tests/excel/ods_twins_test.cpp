#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

// The corpus holds the same workbooks saved as .ods and as .xlsx or .xls by the office
// suites. Read through soronea-dump, each twin must give the same values and fonts of
// every cell that holds a value.
namespace {

struct Dump {
    int exitCode = 0;
    std::string err;
    // "sheet position|row|col" -> "kind|text|font name|size|bold"; the writers do not
    // always agree on sheet names (the .ods of a one-sheet workbook keeps its own).
    std::map<std::string, std::string> cells;
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

Dump dump(const std::filesystem::path& file) {
    Dump d;
    const soronea::test::DumpRun run = soronea::test::runDump({file.string()});
    d.exitCode = run.code;
    if (d.exitCode != 0) {
        d.err = run.err;
        return d;
    }
    const std::string& text = run.out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto f = split(line);
        if (f.size() >= 9 && f[0] == "cell" && f[4] != "empty")
            d.cells[f[1] + "|" + f[2] + "|" + f[3]] = f[4] + "|" + f[5] + "|" + f[6] + "|" + f[7] + "|" + f[8];
    }
    return d;
}

struct Twin {
    const char* ods;
    const char* other;
    // Cells ("sheet position|row|col") or whole sheets ("sheet position|*") whose writers stored different
    // things; each with its reason below.
    std::set<std::string> skip;
};

bool skipped(const Twin& t, const std::string& key) {
    if (t.skip.count(key)) return true;
    return t.skip.count(key.substr(0, key.find('|')) + "|*") > 0;
}

// Formulas whose cached results depend on when and where they were last calculated.
const std::set<std::string> kVolatileStress = {
    "2|6|2",    // Date: NOW()
    "2|7|2",    // Date: TODAY()
    "5|3|2",    // Information: INFO("release"), the version of the suite that saved it
    "8|46|2",   // Math: RAND()
    "8|47|2",   // Math: RANDBETWEEN()
    "10|20|2",  // Text: CHAR(240), in the code page of the saving suite
    "10|21|2",  // Text: CODE() of that character
    "10|38|3",  // Text: CHAR(7); XML cannot hold the control character, the .ods lost it
};

}  // namespace

TEST(OdsTwins, OdsTwinsGiveTheValuesAndFontsOfTheirXlsxAndXlsTwins) {
    SORONEA_REQUIRE_CORPUS();
    const std::vector<Twin> twins = {
        {"calamine__any_sheets.ods", "xlsx/calamine__any_sheets.xlsx", {}},
        // The .xls reads its chart sheet's series cache as cells; the .ods keeps no data there.
        {"calamine__any_sheets.ods", "xls/calamine__any_sheets.xls", {"4|*"}},
        {"calamine__issues.ods", "xlsx/calamine__issues.xlsx", {}},
        // The .xls was saved before the sixth sheet was added to the workbook.
        {"calamine__issues.ods", "xls/calamine__issues.xls", {"6|*"}},
        {"poi__SampleSS.ods", "xlsx/poi__SampleSS.xlsx", {}},
        {"poi__SampleSS.ods", "xls/poi__SampleSS.xls", {}},
        {"sheetjs__1904_1900.ods", "xlsx/sheetjs__1904_1900.xlsx", {}},
        {"sheetjs__1904_1900.ods", "xls/sheetjs__1904_1900.xls", {}},
        {"sheetjs__1904_1904.ods", "xlsx/sheetjs__1904_1904.xlsx", {}},
        {"sheetjs__1904_1904.ods", "xls/sheetjs__1904_1904.xls", {}},
        {"sheetjs__cell_style_simple.ods", "xlsx/sheetjs__cell_style_simple.xlsx", {}},
        {"sheetjs__cell_style_simple.ods", "xls/sheetjs__cell_style_simple.xls", {}},
        {"sheetjs__formula_stress_test.ods", "xlsx/sheetjs__formula_stress_test.xlsx", kVolatileStress},
        {"sheetjs__formula_stress_test.ods", "xls/sheetjs__formula_stress_test.xls", kVolatileStress},
        {"sheetjs__merge_cells.ods", "xlsx/sheetjs__merge_cells.xlsx", {}},
        {"sheetjs__merge_cells.ods", "xls/sheetjs__merge_cells.xls", {}},
        {"sheetjs__rich_text_stress.ods", "xlsx/sheetjs__rich_text_stress.xlsx", {}},
        {"sheetjs__rich_text_stress.ods", "xls/sheetjs__rich_text_stress.xls", {}},
        {"sheetjs__sheet_visibility.ods", "xlsx/sheetjs__sheet_visibility.xlsx", {}},
        {"sheetjs__sheet_visibility.ods", "xls/sheetjs__sheet_visibility.xls", {}},
        {"xlrd__sample.ods", "xlsx/xlrd__sample.xlsx", {}},
    };
    const auto dir = soronea::test::corpusDir();
    int compared = 0;
    for (const Twin& t : twins) {
        SCOPED_TRACE(std::string(t.ods) + " vs " + t.other);
        const Dump ods = dump(dir / "ods" / t.ods);
        ASSERT_EQ(ods.exitCode, 0) << ods.err;
        const Dump other = dump(dir / t.other);
        if (other.exitCode != 0) {
            // A reader still being built answers "対応していないファイル形式です" for every file.
            if (other.err.find("not built yet") != std::string::npos) {
                std::cout << "[ SKIPPED  ] " << t.other << ": its reader is not built yet\n";
                continue;
            }
            ADD_FAILURE() << other.err;
            continue;
        }
        ++compared;
        for (const auto& [key, value] : ods.cells) {
            if (skipped(t, key)) continue;
            const auto it = other.cells.find(key);
            if (it == other.cells.end())
                ADD_FAILURE() << key << ": " << value << " only in the .ods";
            else
                EXPECT_EQ(value, it->second) << key;
        }
        for (const auto& [key, value] : other.cells)
            if (!skipped(t, key) && !ods.cells.count(key)) ADD_FAILURE() << key << ": " << value << " missing from the .ods";
    }
    if (compared == 0) GTEST_SKIP() << "no twin reader built yet";
}
