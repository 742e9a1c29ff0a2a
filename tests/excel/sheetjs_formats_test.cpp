// Workbooks written by npm xlsx (SheetJS), an independent writer: it stores its own
// number format codes under ids the office suite reserves for dates (50-58).
#include <gtest/gtest.h>

#include <string>

#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

const char* kScript = R"JS(
const XLSX = require('xlsx');
const [dir] = process.argv.slice(2);
XLSX.SSF.load('#,##0.00_);-#,##0.00', 50);
const ws = XLSX.utils.aoa_to_sheet([[17, 17, 17, 17]]);
ws['A1'].z = '#,##0.00_);-#,##0.00';
ws['B1'].z = 'm/d/yy';
ws['C1'].z = 'yyyy"年"m"月"';
ws['D1'].z = '0.0';
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'Formats');
XLSX.writeFile(wb, dir + '/formats.xlsx');
XLSX.writeFile(wb, dir + '/formats.xls', {bookType: 'biff8'});
)JS";

const std::string& fixtureDir() {
    static const std::string dir = soronea::test::writtenByNode(kScript);
    return dir;
}

}  // namespace

TEST(SheetJsFormats, TheFilesOwnCodeForADateIdDecides) {
    ASSERT_FALSE(fixtureDir().empty()) << "SheetJS did not write the fixtures (run scripts/setup)";
    struct Want {
        std::uint32_t col;
        ValueKind kind;
    };
    const Want wants[] = {
        {1, ValueKind::Number},  // id 50 holding a number code
        {2, ValueKind::Date},    // id 14, built in
        {3, ValueKind::Date},    // a custom date code
        {4, ValueKind::Number},
    };
    for (const char* name : {"formats.xlsx", "formats.xls"}) {
        SCOPED_TRACE(name);
        const auto wb = readWorkbook(fixtureDir() + "/" + name);
        const Sheet& sheet = *wb->sheets.at(0);
        for (const Want& w : wants) {
            SCOPED_TRACE(w.col);
            const Value v = wb->value(sheet, 1, w.col);
            EXPECT_EQ(v.kind, w.kind);
            EXPECT_EQ(v.number, 17);
        }
    }
}
