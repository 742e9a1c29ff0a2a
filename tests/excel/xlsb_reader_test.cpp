// The binary workbook (.xlsb): the corpus's files from the office suite and other
// programs, workbooks written by npm xlsx (SheetJS), and each against its .xlsx twin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"
#include "tests/support/open_failure.h"
#include "tests/support/xlsb_package.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

std::string corpusPath(const std::string& rel) { return (soronea::test::corpusDir() / rel).string(); }

using soronea::test::dumpWithout;

// Writes one book in both formats. '!ref' is set by hand because SheetJS writes the cells inside
// that range, and F10 was added after the sheet was built. Merge positions count from 0: rows 4 to
// 6 and columns 1 to 3 are rows 5 to 7 and columns 2 to 4 in the checks.
const char* kScript = R"JS(
const XLSX = require('xlsx');
const dir = process.argv[2];
const ws = XLSX.utils.aoa_to_sheet([
  [1.5, 'abc', true, {t: 'e', v: 0x07}],
  [{t: 'n', v: 3, f: '1+2'}, {t: 's', v: 'Ab', f: '"A"&"b"'}, {t: 'b', v: false, f: '1>2'}, {t: 'e', v: 0x2A, f: 'NA()'}],
  [{t: 'n', v: 45383, z: 'yyyy-mm-dd'}, '日本語テキスト', -123456789, 1e-7],
]);
ws['F10'] = {t: 'n', v: 42};
ws['!ref'] = 'A1:F10';
ws['!merges'] = [{s: {r: 4, c: 1}, e: {r: 6, c: 3}}];
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'Values');
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['x']]), '二枚目');
XLSX.writeFile(wb, dir + '/sheetjs.xlsb', {bookType: 'xlsb'});
XLSX.writeFile(wb, dir + '/sheetjs.xlsx', {bookType: 'xlsx'});
)JS";

// The static local makes Node run once, on the first call, and later calls share the directory. An
// empty string means that the fixtures were not written, so callers check for it first.
const std::string& sheetJsDir() {
    static const std::string dir = soronea::test::writtenByNode(kScript);
    return dir;
}

}  // namespace

TEST(XlsbCorpus, EveryFileOpensAndNamesItsSheetsAsItsCellsDo) {
    SORONEA_REQUIRE_CORPUS();
    const auto files = soronea::test::corpusFiles("xlsb");
    // An empty list would let the loop below pass without opening anything.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        try {
            const auto wb = readWorkbook(f.string());
            EXPECT_EQ(wb->format, FileFormat::Xlsb);
            std::vector<std::string> names;
            for (const auto& s : wb->sheets) names.push_back(s->name);
            // The names come once from the full read and once from the call that reads names by
            // path; they have to match in number, order and spelling.
            EXPECT_EQ(readSheetNames(f.string()), names);
        } catch (const OpenError& e) {
            // A file that fails to open is recorded and the loop goes on, so one run lists all
            // such files.
            ADD_FAILURE() << e.what() << " " << e.where();
        }
    }
}

TEST(XlsbCorpus, EncryptedFilesAreRefusedAsProtected) {
    SORONEA_REQUIRE_CORPUS();
    for (const auto& f : soronea::test::corpusFiles("bad")) {
        // The folder is shared with other formats, such as the .xls files of the decryption tests.
        if (f.extension() != ".xlsb") continue;
        SCOPED_TRACE(f.filename().string());
        EXPECT_EQ(soronea::test::failureOf(f.string()), OpenFailure::Encrypted);
    }
}

TEST(XlsbCorpus, KnownContents) {
    SORONEA_REQUIRE_CORPUS();
    // The sheet index counts from 0, row and column from 1. For an error the expected code stands
    // in number, and text is null unless the cell holds text.
    struct Check {
        const char* file;
        std::size_t sheet;
        std::uint32_t row, col;
        ValueKind kind;
        double number;
        const char* text;
    };
    // Dates are compared in the 1900 numbering whatever the file uses, hence 44197 for both
    // calamine date files. The [h]:mm:ss value is a duration of a little over ten and a half days.
    const std::vector<Check> checks = {
        {"xlsb/calamine__date.xlsb", 0, 1, 1, ValueKind::Date, 44197, nullptr},
        {"xlsb/calamine__date.xlsb", 0, 3, 1, ValueKind::Date, 10.6320601851852, nullptr},  // [h]:mm:ss
        {"xlsb/calamine__date_1904.xlsb", 0, 1, 1, ValueKind::Date, 44197, nullptr},
        {"xlsb/calamine__issue_186.xlsb", 0, 1, 1, ValueKind::Number, 1.23, nullptr},  // RK over 100
        {"xlsb/calamine__issue_186.xlsb", 0, 5, 1, ValueKind::Number, 12345.67, nullptr},
        {"xlsb/calamine__issue_182.xlsb", 0, 1, 1, ValueKind::Number, 3, nullptr},  // cached formula results
        {"xlsb/calamine__issue_182.xlsb", 0, 2, 1, ValueKind::Text, 0, "Ab"},
        {"xlsb/calamine__issue_182.xlsb", 0, 3, 1, ValueKind::Boolean, 0, nullptr},
        {"xlsb/calamine__issue_419.xlsb", 0, 1, 1, ValueKind::Text, 0, "Hello"},
        {"xlsb/edr__Test_git_issue_329_error.xlsb", 0, 1, 1, ValueKind::Error, kErrDiv0, nullptr},
        {"xlsb/edr__Test_git_issue_329_error.xlsb", 0, 1, 2, ValueKind::Error, kErrNA, nullptr},
        {"xlsb/edr__Test_Issue_8536.xlsb", 0, 3, 2, ValueKind::Boolean, 1, nullptr},
        {"xlsb/edr__Test_Issue_8536.xlsb", 0, 5, 2, ValueKind::Date, 41244, nullptr},
        {"xlsb/poi__51519.xlsb", 0, 2, 2, ValueKind::Text, 0, "\xe8\xb1\x8a\xe7\x94\xb0"},  // 豊田
        {"xlsb/poi__Simple.xlsb", 0, 1, 1, ValueKind::Text, 0,
         "This is an example spreadsheet created with Microsoft Excel 2007 Beta 2."},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.row) + "," + std::to_string(c.col));
        const auto wb = readWorkbook(corpusPath(c.file));
        const Value v = wb->value(*wb->sheets.at(c.sheet), c.row, c.col);
        // Ends the test on a wrong kind, since the branches below choose the field to compare by
        // the expected kind.
        ASSERT_EQ(v.kind, c.kind);
        // A non-null text decides first, then the error kind; numbers, dates and Booleans share
        // the last branch.
        if (c.text) EXPECT_EQ(v.text, c.text);
        else if (c.kind == ValueKind::Error) EXPECT_EQ(v.errorCode, c.number);
        else EXPECT_NEAR(v.number, c.number, 1e-9);
    }
    // The date check above would also pass for a file in the 1900 system, so the flag is tested
    // separately.
    EXPECT_TRUE(readWorkbook(corpusPath("xlsb/calamine__date_1904.xlsb"))->date1904);
    // The two crafted files hide a sheet entry behind records whose sizes take several bytes.
    for (const char* f : {"xlsb/calamine__issue_666_lost_sheets.xlsb", "xlsb/calamine__issue_666_panic.xlsb"})
        EXPECT_EQ(readSheetNames(corpusPath(f)), std::vector<std::string>{"Sheet1"}) << f;
    EXPECT_EQ(readSheetNames(corpusPath("xlsb/poi__Simple.xlsb")), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
}

// Every sheet, cell, value text, font and fill of an .xlsb as its .xlsx twin gives them.
TEST(XlsbTwins, AnXlsbReadsExactlyLikeItsXlsxTwin) {
    SORONEA_REQUIRE_CORPUS();
    struct Twin {
        const char* name;
        std::set<std::string> skip;  // cells whose cached results depend on when they were calculated
        bool formulas = true;        // compared too
    };
    const std::vector<Twin> twins = {
        {"calamine__any_sheets", {}},
        {"calamine__date", {}},
        {"calamine__date_1904", {}},
        {"edr__Test_MergedCell", {}},
        {"edr__Test_git_issue_250_richtext", {}},
        {"edr__Test_git_issue_270", {}},
        {"edr__Test_num_double_date_bool_string", {}},
        {"poi__sample", {}},
        {"sheetjs__1904_1900", {}},
        {"sheetjs__1904_1904", {}},
        {"sheetjs__ErrorTypes", {}},
        {"sheetjs__RkNumber", {}},
        {"sheetjs__cell_style_simple", {}},
        {"sheetjs__formula_stress_test", {"2\t6\t2", "2\t7\t2", "8\t46\t2"}},  // NOW(), TODAY(), RAND()
        {"sheetjs__large_strings", {}},
        {"sheetjs__merge_cells", {}},
        // Its dynamic arrays: both mark them by cell metadata (`cm`, BrtCellMeta), which
        // shows them as written in their first cell.
        {"sheetjs__metadata_2019", {}},
        {"sheetjs__rich_text_stress", {}},
        {"sheetjs__sheet_visibility", {}},
        {"sheetjs__sushi", {}},
        {"sheetjs__xlsx-stream-d-date-cell", {}},
        // Not twins cell for cell: calamine__issues lists its sheets in another order,
        // sheetjs__phonetic_text was saved with another default font, sheetjs__wtf_path's
        // .xlsx holds blank cells its .xlsb does not.
    };
    for (const Twin& t : twins) {
        SCOPED_TRACE(t.name);
        const std::string xlsb = corpusPath(std::string("xlsb/") + t.name + ".xlsb");
        const std::string xlsx = corpusPath(std::string("xlsx/") + t.name + ".xlsx");
        if (t.formulas) {
            EXPECT_EQ(dumpWithout(xlsb, t.skip), dumpWithout(xlsx, t.skip));
        } else {
            EXPECT_EQ(soronea::test::withoutFormulas(dumpWithout(xlsb, t.skip)),
                      soronea::test::withoutFormulas(dumpWithout(xlsx, t.skip)));
        }
        // and their merged areas, which the viewer draws and a painted copy keeps
        const auto binary = readWorkbook(xlsb), xml = readWorkbook(xlsx);
        ASSERT_EQ(binary->sheets.size(), xml->sheets.size());
        for (std::size_t i = 0; i < xml->sheets.size(); ++i)
            EXPECT_EQ(binary->sheets[i]->merged, xml->sheets[i]->merged) << "sheet " << i + 1;
    }
    const auto merged = readWorkbook(corpusPath("xlsb/edr__Test_MergedCell.xlsb"));
    EXPECT_EQ(merged->sheets.at(0)->merged.size(), 4u);
}

TEST(XlsbSheetJs, EveryCellKindReadsAsInTheXlsxItWritesOfTheSameBook) {
    ASSERT_FALSE(sheetJsDir().empty()) << "SheetJS did not write the fixtures (run scripts/setup)";
    const std::string xlsb = sheetJsDir() + "/sheetjs.xlsb";
    // SheetJS writes a formula's result into an .xlsb without the formula (its .xlsx keeps
    // it), so the formula column is left out of this comparison.
    EXPECT_EQ(soronea::test::withoutFormulas(dumpWithout(xlsb, {})), soronea::test::withoutFormulas(dumpWithout(sheetJsDir() + "/sheetjs.xlsx", {})));
    const auto wb = readWorkbook(xlsb);
    const Sheet& sheet = *wb->sheets.at(0);
    EXPECT_EQ(wb->value(sheet, 1, 2).text, "abc");
    EXPECT_EQ(wb->value(sheet, 1, 4).errorCode, kErrDiv0);
    EXPECT_EQ(wb->value(sheet, 3, 1).kind, ValueKind::Date);
    EXPECT_EQ(wb->value(sheet, 10, 6).number, 42);
    EXPECT_EQ(sheet.merged, (std::vector<Sheet::MergedArea>{{5, 7, 2, 4}}));
    EXPECT_EQ(readSheetNames(xlsb), (std::vector<std::string>{"Values", "\xe4\xba\x8c\xe6\x9e\x9a\xe7\x9b\xae"}));
}

// A theme part that does not parse (SheetJS's file after a program that read it as
// Latin-1 text and wrote it back as UTF-8: its byte order mark encoded twice, or one cut
// short) is skipped for the Office theme's colours: no cell depends on it, so the book
// opens with the same cells, as LibreOffice opens it. The .xlsx of the same book alike.
TEST(XlsbSheetJs, ADamagedThemeIsSkippedNotRefused) {
    ASSERT_FALSE(sheetJsDir().empty()) << "SheetJS did not write the fixtures (run scripts/setup)";
    ASSERT_EQ(soronea::test::runPython(R"PY(
import sys, zipfile
folder = sys.argv[1]
for ext in ("xlsb", "xlsx"):
    for name, damage in (("bom", lambda d: "\ufeff".encode("utf-8").decode("latin-1").encode("utf-8") + d),
                         ("cut", lambda d: d[:len(d) // 2])):
        source = zipfile.ZipFile(folder + "/sheetjs." + ext)
        assert any(n.startswith("xl/theme/") for n in source.namelist())
        with zipfile.ZipFile(folder + "/" + name + "-theme." + ext, "w", zipfile.ZIP_DEFLATED) as out:
            for n in source.namelist():
                d = source.read(n)
                out.writestr(n, damage(d) if n.startswith("xl/theme/") else d)
)PY",
                                       {sheetJsDir()}),
              0);
    for (const char* ext : {"xlsb", "xlsx"}) {
        const std::string intact = dumpWithout(sheetJsDir() + "/sheetjs." + ext, {});
        for (const char* damage : {"bom", "cut"}) {
            const std::string path = sheetJsDir() + "/" + damage + "-theme." + ext;
            SCOPED_TRACE(path);
            const auto run = soronea::test::runDump({"--why", path});
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(run.out, intact);
        }
    }
}

// Bytes that deflate hardly at all, out of the way of the bound on how far a part inflates.
std::string noise(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    // A linear congruential generator, wrapping at 32 bits. The top byte is taken because the low
    // bits of such a generator repeat after short periods. The fixed seed gives the same bytes on
    // each run, so a failure can be repeated.
    for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    return s;
}

// A sheet part cut inside a record a few megabytes in, past what a streamed part holds at
// once: rows of numbers in the short form, then half a cell.
std::string cutAfterMegabytes() {
    // Two megabytes make 262144 numbers of eight bytes. With 14 bytes per cell record the finished
    // part comes to about 3.5 MB.
    const std::string numbers = noise(2u << 20);
    // Opens the sheet data. A record is an id, a size and a body; the high bit of a byte says that
    // another follows, seven bits each, so 91 01 is id 0x91, and the 00 is an empty body.
    std::string s = std::string("\x91\x01\x00", 3);
    for (std::size_t at = 0; at < numbers.size();) {
        // 1000 numbers of eight bytes fill a row, so the row index follows from the position in
        // the noise.
        const std::size_t row = at / 8000;
        // Id 0 with a 12-byte body: the row index, low byte first, and eight zero bytes. The
        // lengths are passed to std::string because the literals contain zero bytes.
        s += std::string("\x00\x0C", 2) + std::string{char(row & 0xFF), char((row >> 8) & 0xFF), 0, 0} + std::string(8, '\0');
        for (int col = 0; col < 1000 && at < numbers.size(); ++col, at += 8)
            s += std::string("\x10\x0C", 2) + std::string(4, '\0') + numbers.substr(at, 8);
    }
    // A cell record that announces 16 bytes and has eight. With its two header bytes the tail is
    // ten bytes long, which the expected offset cut.size() - 10 relies on.
    return s + std::string("\x05\x10", 2) + std::string(8, '\0');
}

// A record that runs past its part, or a cell before any row, is damage, said with
// the part and the record.
TEST(XlsbDamage, BrokenRecordsAreRefusedAsCorrupt) {
    struct Case {
        const char* what;
        std::string sheet;
        // The text the message must hold after the part's name; most cases break in a cell record
        // of id 5.
        std::string record = "record 0x0005";
    };
    const std::string beginData = std::string("\x91\x01\x00", 3);
    const std::string cut = cutAfterMegabytes();
    // Each case breaks one rule. 05 10 announces 16 bytes, of which two follow. Four FF bytes all
    // promise another size byte, though a size has at most four. 05 90 ends where its second size
    // byte should be. 05 80 80 80 08 announces 8 << 21 bytes, 16 MB, ahead of 1 MB of noise. The
    // cell before a row is complete and wrong just by its place.
    const std::vector<Case> cases = {
        {"record past the part", beginData + std::string("\x05\x10\x00\x00", 4)},
        {"cell before a row", beginData + std::string("\x05\x10", 2) + std::string(16, '\0')},
        {"size past four bytes", beginData + std::string("\x05\xFF\xFF\xFF\xFF", 5)},
        {"merged area cut short", std::string("\xB0\x01\x0C", 3) + std::string(12, '\0'), "record 0x00B0"},
        {"header cut short", beginData + std::string("\x05\x90", 2)},
        {"cut megabytes in", cut, "record 0x0005 at offset " + std::to_string(cut.size() - 10)},
        {"past the part and past what is held of one", beginData + std::string("\x05\x80\x80\x80\x08", 5) +
                                                           noise(1u << 20)},
    };
    // One sheet entry of 28 bytes: state 0, sheet id 1, then the relationship id "rId1" and the
    // name "S1", each a 32-bit count followed by UTF-16. The digit 1 is written \x31 because \0
    // followed by 1 would be read as the single octal escape \01.
    const std::string workbook =
        std::string("\x9C\x01\x1C", 3) + std::string("\0\0\0\0\1\0\0\0\4\0\0\0r\0I\0d\0\x31\0\2\0\0\0S\0\x31\0", 28);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = (soronea::test::scratchDir() / "broken.xlsb").string();
        soronea::test::writeZipFile(
            path, {{"[Content_Types].xml",
                    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
                   {"_rels/.rels",
                    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
                   {"xl/workbook.bin", workbook},
                   {"xl/_rels/workbook.bin.rels",
                    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
                   {"xl/worksheets/sheet1.bin", c.sheet}});
        // The names come from the workbook part, so they can still be read although the sheet part
        // is broken. This also shows that the package around it is sound and the failure below
        // comes from the sheet.
        EXPECT_EQ(readSheetNames(path), std::vector<std::string>{"S1"});
        try {
            readWorkbook(path);
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Corrupt);
            // The message has to give the part's path and the record. For the long part it also
            // gives the offset, which must count from the start of the part and not from the piece
            // held at the time.
            EXPECT_NE(e.where().find(std::string("xl/worksheets/sheet1.bin: ") + c.record), std::string::npos)
                << e.where();
        }
    }
}

// The painted copy of an .xlsb goes through the model as an .xlsx, holding every sheet,
// value, font and fill of the original and the paint.
TEST(XlsbPaintedCopy, EveryCorpusFileBecomesAnXlsxThatReadsTheSame) {
    SORONEA_REQUIRE_CORPUS();
    for (const auto& f : soronea::test::corpusFiles("xlsb")) {
        SCOPED_TRACE(f.filename().string());
        auto wb = readWorkbook(f.string());
        EXPECT_EQ(paintedCopyExtension(*wb), ".xlsx");
        // a cell present, which painting keeps in the used range
        std::size_t sheet = 0;
        while (sheet < wb->sheets.size() && wb->sheets[sheet]->cells().empty()) ++sheet;
        std::set<std::string> painted;
        Cell at;
        if (sheet < wb->sheets.size()) {
            at = wb->sheets[sheet]->cells()[0];
            wb->sheets[sheet]->paint(at.row(), at.col(), rgb(255, 0, 0));
            painted.insert(std::to_string(sheet + 1) + "\t" + std::to_string(at.row()) + "\t" + std::to_string(at.col()));
        }
        const auto copy = (soronea::test::scratchDir() / (f.stem().string() + ".xlsx")).string();
        savePaintedCopy(*wb, copy);
        // The copy made through the model keeps no rich-text runs: their cells are
        // left out of the comparison.
        std::istringstream lines(dumpWithout(f.string(), {}));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("(mixed)") == std::string::npos) continue;
            std::istringstream fields(line);
            std::string kind, sheetNo, row, col;
            std::getline(fields, kind, '\t');
            std::getline(fields, sheetNo, '\t');
            std::getline(fields, row, '\t');
            std::getline(fields, col, '\t');
            painted.insert(sheetNo + "\t" + row + "\t" + col);
        }
        // The copy keeps the formulas' results, not the formulas.
        EXPECT_EQ(soronea::test::withoutFormulas(dumpWithout(copy, painted)),
                  soronea::test::withoutFormulas(dumpWithout(f.string(), painted)));
        const auto back = readWorkbook(copy);
        if (!painted.empty()) {
            EXPECT_EQ(back->fill(*back->sheets.at(sheet), at.row(), at.col()), rgb(255, 0, 0));
        }
    }
}

// LibreOffice (headless, an independent reader of .xlsb) converts corpus files to .xlsx:
// every value it reads is the one read here.
TEST(XlsbLibreOffice, ValuesAsLibreOfficeReadsThem) {
    SORONEA_REQUIRE_CORPUS();
    const std::vector<std::string> files = {"calamine__issue_182", "edr__Test_git_issue_329_error",
                                            "edr__Test_num_double_date_bool_string", "poi__51519",
                                            "sheetjs__rich_text_stress"};
    const auto out = soronea::test::scratchDir();
    // A profile of its own keeps this run apart from a LibreOffice that is already open, which
    // would otherwise take over the request through the shared profile.
    std::string cmd = "soffice -env:UserInstallation=file://" + (out / "profile").string() +
                      " --headless --convert-to xlsx --outdir '" + out.string() + "'";
    // All files go into one command, so LibreOffice starts once. The quotes keep a path with
    // spaces together.
    for (const auto& f : files) cmd += " '" + corpusPath("xlsb/" + f + ".xlsb") + "'";
    // The output is discarded, so the command line is printed on failure to let it be run by hand.
    // Without the converted files the comparison below has nothing to read.
    ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        // Just the values are compared here, as fonts and fills may change in a conversion by
        // another program.
        EXPECT_EQ(soronea::test::dumpValues(corpusPath("xlsb/" + f + ".xlsb")),
                  soronea::test::dumpValues((out / (f + ".xlsx")).string()));
    }
}

TEST(XlsbReader, DataTablesShowAsTheFunctionTheyOnceWere) {
    // No writer at hand makes a data table in .xlsb: its cells hold PtgTbl, naming the
    // table's first cell, and BrtTable after that cell gives the input cells, as BIFF8's
    // TABLE record does.
    using soronea::excel::xlsb::encodeRecord;
    using soronea::test::le32;
    const auto row = [](std::uint32_t r) { return encodeRecord(0x00, le32(r) + le32(0) + std::string(17, '\0')); };
    const auto tableCell = [](std::uint32_t col, std::uint32_t firstRow, std::uint32_t firstCol) {
        std::string body = le32(col) + le32(0) + std::string(8, '\0') + std::string(2, '\0');
        const std::string rgce = std::string(1, '\x02') + le32(firstRow);
        body += le32(static_cast<std::uint32_t>(rgce.size())) + rgce + le32(4) + le32(firstCol);
        return encodeRecord(0x09, body);
    };
    const auto table = [](std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2, std::uint32_t inRow,
                          std::uint32_t inCol, std::uint32_t in2Row, std::uint32_t in2Col, std::uint8_t flags) {
        return encodeRecord(0x01AC, le32(r1) + le32(r2) + le32(c1) + le32(c2) + le32(inRow) + le32(inCol) + le32(in2Row) +
                                        le32(in2Col) + std::string(1, static_cast<char>(flags)));
    };
    // B2:C3 with two input cells (A1 for the row, A2 for the column); E2:E3 with one, B1,
    // for the column; G2 with one for the row whose cell was deleted
    std::string sheet = encodeRecord(0x91, "");
    sheet += row(1) + tableCell(1, 1, 1) + table(1, 2, 1, 2, 0, 0, 1, 0, 0x08) + tableCell(2, 1, 1) +
             tableCell(4, 1, 4) + table(1, 2, 4, 4, 0, 1, 0, 0, 0x00) + tableCell(6, 1, 6) +
             table(1, 1, 6, 6, 3, 3, 0, 0, 0x14);
    sheet += row(2) + tableCell(1, 1, 1) + tableCell(2, 1, 1) + tableCell(4, 1, 4);
    sheet += encodeRecord(0x92, "");
    const auto dir = soronea::test::scratchDir();
    const std::string path = soronea::test::writeZipFile((dir / "tables.xlsb").string(), soronea::test::xlsbParts({sheet}));
    const auto book = readWorkbook(path);
    const Sheet& s = *book->sheets.at(0);
    for (const auto& [r, c, shown] : std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>>{
             {2, 2, "{=TABLE(A1,A2)}"},
             {3, 3, "{=TABLE(A1,A2)}"},
             {2, 5, "{=TABLE(,B1)}"},
             {3, 5, "{=TABLE(,B1)}"},
             {2, 7, "{=TABLE(#REF!,)}"}})
        EXPECT_EQ(s.formulaAt(r, c).value_or("-"), shown) << r << "," << c;
}

TEST(XlsbReader, ADynamicArrayShowsAsWrittenInItsFirstCellAndAnArrayInBraces) {
    // A newer suite marks a dynamic array's cell with BrtCellMeta, as it gives the cell
    // `cm` in .xlsx; a legacy array formula has none and shows in braces on every cell.
    using soronea::excel::xlsb::encodeRecord;
    using soronea::test::le32;
    const auto row = [](std::uint32_t r) { return encodeRecord(0x00, le32(r) + le32(0) + std::string(17, '\0')); };
    const auto expCell = [](std::uint32_t col, std::uint32_t firstRow, std::uint32_t firstCol) {
        std::string body = le32(col) + le32(0) + std::string(8, '\0') + std::string(2, '\0');
        const std::string rgce = std::string(1, '\x01') + le32(firstRow);
        body += le32(static_cast<std::uint32_t>(rgce.size())) + rgce + le32(4) + le32(firstCol);
        return encodeRecord(0x09, body);
    };
    const auto value = [](std::uint32_t col) { return encodeRecord(0x05, le32(col) + le32(0) + std::string(8, '\0')); };
    // A1:A3*2: an area of relative rows and columns, 2, times
    const std::string area = std::string(1, '\x25') + le32(0) + le32(2) + std::string("\x00\xC0\x00\xC0", 4);
    const std::string tokens = area + std::string("\x1E\x02\x00\x05", 4);
    const auto arrayOver = [&](std::uint32_t r1, std::uint32_t r2, std::uint32_t c) {
        return encodeRecord(0x01AA, le32(r1) + le32(r2) + le32(c) + le32(c) + std::string(1, '\0') +
                                        le32(static_cast<std::uint32_t>(tokens.size())) + tokens + le32(0));
    };
    std::string sheet = encodeRecord(0x91, "");
    sheet += row(0) + encodeRecord(0x31, le32(1)) + expCell(1, 0, 1) + arrayOver(0, 2, 1) + expCell(3, 0, 3) +
             arrayOver(0, 1, 3);
    sheet += row(1) + value(1) + expCell(3, 0, 3);
    sheet += row(2) + value(1);
    sheet += encodeRecord(0x92, "");
    const auto dir = soronea::test::scratchDir();
    const std::string path =
        soronea::test::writeZipFile((dir / "dynamic.xlsb").string(), soronea::test::xlsbParts({sheet}));
    const auto book = readWorkbook(path);
    const Sheet& s = *book->sheets.at(0);
    EXPECT_EQ(s.formulaAt(1, 2).value_or("-"), "=A1:A3*2");
    EXPECT_EQ(s.formulaAt(2, 2).value_or("-"), "-");
    EXPECT_EQ(s.formulaAt(3, 2).value_or("-"), "-");
    EXPECT_EQ(s.formulaAt(1, 4).value_or("-"), "{=A1:A3*2}");
    EXPECT_EQ(s.formulaAt(2, 4).value_or("-"), "{=A1:A3*2}");
}
