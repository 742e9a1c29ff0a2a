#include <gtest/gtest.h>
#include <zip.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "excel/crypto/password_list.h"
#include "excel/formula_shift.h"
#include "excel/workbook_edits.h"
#include "excel/workbook_reader.h"
#include "excel/writer/edited_save.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/child_process.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

using namespace soronea::excel;
namespace fs = std::filesystem;
using soronea::test::runPython;
using soronea::test::scratchDir;

namespace {

// Sheet "表" with values, a formula over them, a merged area below, a bold cell, and a
// second sheet with a formula into the first; a defined name.
const char* const kWriteBook = R"PY(
import sys, openpyxl
from openpyxl.styles import Font
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "表"
for r in range(1, 6):
    ws.cell(r, 1, r * 10)
    ws.cell(r, 2, "t%d" % r)
ws["C1"] = "=SUM(A1:A5)"
ws["C2"] = "=A5*2"
ws["A1"].font = Font(bold=True)
ws.merge_cells("A7:B7")
ws["A7"] = "結合"
other = wb.create_sheet("他")
other["A1"] = "keep"
other["B1"] = 3.5
wb.defined_names.add(DefinedName("名前", attr_text="'表'!$A$1:$A$5")) if hasattr(wb.defined_names, "add") else wb.defined_names.append(DefinedName("名前", attr_text="'表'!$A$1:$A$5"))
wb.save(sys.argv[1])
)PY";

// Every entry of `original` but those listed is in `saved` with the same bytes, and the
// listed ones changed; the saved cells are those expected (openpyxl's reading).
const char* const kCheckSaved = R"PY(
import json, sys, zipfile, openpyxl
original, saved, changed, cells = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), json.loads(sys.argv[4])
a, b = zipfile.ZipFile(original), zipfile.ZipFile(saved)
names = [i.filename for i in a.infolist()]
errors = []
for info in a.infolist():
    n = info.filename
    if n not in b.namelist():
        errors.append("missing " + n)
        continue
    other = b.getinfo(n)
    same = a.read(n) == b.read(n)
    if n in changed:
        if same: errors.append("unchanged " + n)
    elif not same or info.CRC != other.CRC or info.compress_size != other.compress_size or info.compress_type != other.compress_type:
        errors.append("changed " + n)
wb = openpyxl.load_workbook(saved)
for sheet, ref, want in cells:
    got = wb[sheet][ref].value
    if got != want: errors.append("%s!%s = %r, wanted %r" % (sheet, ref, got, want))
if errors:
    print("\n".join(errors))
    sys.exit(1)
)PY";

std::string json(const std::vector<std::string>& items) {
    std::string s = "[";
    for (const auto& i : items) s += (s.size() > 1 ? ",\"" : "\"") + i + "\"";
    return s + "]";
}

CellContent number(double v) {
    CellContent c;
    c.kind = ValueKind::Number;
    c.number = v;
    return c;
}
CellContent text(const std::string& t) {
    CellContent c;
    c.kind = ValueKind::Text;
    c.text = t;
    return c;
}

std::string writeBook(const fs::path& dir) {
    const std::string path = (dir / "book.xlsx").string();
    if (runPython(kWriteBook, {path}) != 0) return {};
    return path;
}

// Applies the steps to the model, as the window does, and keeps them for the save.
WorkbookEdits edited(WorkbookData& book, std::vector<EditStep> steps) {
    WorkbookEdits edits;
    for (auto& s : steps) {
        applyEdit(book, s);
        edits.steps.push_back(std::move(s));
    }
    return edits;
}

TEST(FormulaShift, ReferencesFollowRowsAsTheOfficeSuiteMovesThem) {
    struct Case {
        const char* formula;
        std::uint32_t at;
        std::int64_t count;
        const char* expected;
    } cases[] = {
        {"=SUM(A1:A5)", 3, 2, "=SUM(A1:A7)"},      // an insertion inside a range widens it
        {"=A2+$B$4", 3, 1, "=A2+$B$5"},            // absolute references move too
        {"=A6*2", 2, -2, "=A4*2"},
        {"=A3", 3, -1, "=#REF!"},                  // the cell is gone
        {"=SUM(A2:A5)", 2, -2, "=SUM(A2:A3)"},     // a range losing its first rows
        {"=Other!A5+'表'!A5+A5", 1, 1, "=Other!A5+'表'!A6+A6"},
        {"=\"A5\"&LOG10(A5)", 1, 1, "=\"A5\"&LOG10(A6)"},
        {"=SUM(3:5)+SUM(B:B)", 4, 1, "=SUM(3:6)+SUM(B:B)"},
        {"=[1]表!A5", 1, 1, "=[1]表!A5"},
    };
    for (const auto& c : cases) EXPECT_EQ(shiftFormulaRows(c.formula, "表", c.at, c.count), c.expected) << c.formula;
}

TEST(FormulaShift, ReferencesFollowColumnsAsTheOfficeSuiteMovesThem) {
    struct Case {
        const char* formula;
        std::uint32_t at;
        std::int64_t count;
        const char* expected;
    } cases[] = {
        {"=SUM(A1:E1)", 3, 2, "=SUM(A1:G1)"},       // an insertion inside a range widens it
        {"=B2+$D$4", 3, 1, "=B2+$E$4"},             // absolute references move too
        {"=F1*2", 2, -2, "=D1*2"},
        {"=C7", 3, -1, "=#REF!"},                   // the cell is gone
        {"=SUM(B2:E2)", 2, -2, "=SUM(B2:C2)"},      // a range losing its first columns
        {"=SUM(B2:C2)", 2, -2, "=SUM(#REF!)"},      // all its columns gone
        {"=Other!E1+'表'!E1+E1", 1, 1, "=Other!E1+'表'!F1+F1"},
        {"=\"E5\"&LOG10(E5)", 1, 1, "=\"E5\"&LOG10(F5)"},
        {"=SUM(B:D)+SUM(3:5)", 3, 1, "=SUM(B:E)+SUM(3:5)"},  // column ranges move, row ranges span all
        {"=SUM($C:$C)", 2, -1, "=SUM($B:$B)"},
        {"=XFB1", 2, 2, "=XFD1"},
        {"=XFD1", 2, 1, "=#REF!"},                  // pushed past the last column
        {"=[1]表!E5", 1, 1, "=[1]表!E5"},
        {"=Z1+AA1", 26, 1, "=AA1+AB1"},             // letters carry over
    };
    for (const auto& c : cases) EXPECT_EQ(shiftFormulaColumns(c.formula, "表", c.at, c.count), c.expected) << c.formula;
}

// The model follows the steps, and each step's undo brings it back.
TEST(WorkbookEdits, ApplyAndUndoOnTheModel) {
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    auto book = readWorkbook(path);
    const Sheet& sheet = *book->sheets[0];
    std::vector<EditStep> undo;
    undo.push_back(applyEdit(*book, {0, edit::SetCell{2, 2, text("changed")}}));
    undo.push_back(applyEdit(*book, {0, edit::InsertRows{2, {{{1, number(99)}}}}}));
    undo.push_back(applyEdit(*book, {0, edit::DeleteRows{6, 1}}));  // the row of 50
    EXPECT_EQ(book->value(sheet, 2, 1).number, 99);
    EXPECT_EQ(book->value(sheet, 3, 2).text, "changed");
    EXPECT_EQ(book->value(sheet, 6, 1).kind, ValueKind::Empty);
    EXPECT_EQ(sheet.formulaAt(1, 3), "=SUM(A1:A5)");  // A1:A5 grew to A6, then lost a row
    EXPECT_EQ(sheet.formulaAt(3, 3), "=#REF!*2");     // =A5*2 pointed at the row deleted
    ASSERT_EQ(sheet.merged.size(), 1u);
    EXPECT_EQ(sheet.merged[0].firstRow, 7u);
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) applyEdit(*book, *it);
    auto fresh = readWorkbook(path);
    for (std::uint32_t r = 1; r <= 8; ++r)
        for (std::uint32_t c = 1; c <= 3; ++c)
            EXPECT_EQ(cellContent(*book, sheet, r, c).text, cellContent(*fresh, *fresh->sheets[0], r, c).text) << r << "," << c;
    EXPECT_EQ(book->value(sheet, 5, 1).number, 50);
}

// Columns move like rows: cells, formulas, merged areas, widths and hidden columns follow,
// and the undo steps bring the sheet back.
TEST(WorkbookEdits, ColumnsInsertedAndDeletedOnTheModel) {
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    auto book = readWorkbook(path);
    Sheet& sheet = *book->sheets[0];
    sheet.addCols(ColInfo{2, 2, std::nullopt, 20.0});
    sheet.hideCols(3, 3);
    sheet.finish();
    std::vector<EditStep> undo;
    undo.push_back(applyEdit(*book, {0, edit::InsertColumns{1, {{{1, text("new")}, {3, number(7)}}}}}));
    EXPECT_EQ(book->value(sheet, 1, 1).text, "new");
    EXPECT_EQ(book->value(sheet, 3, 1).number, 7);
    EXPECT_EQ(book->value(sheet, 2, 2).number, 20);
    EXPECT_EQ(book->value(sheet, 2, 3).text, "t2");
    EXPECT_EQ(sheet.formulaAt(1, 4), "=SUM(B1:B5)");
    EXPECT_EQ(sheet.formulaAt(2, 4), "=B5*2");
    ASSERT_EQ(sheet.merged.size(), 1u);
    EXPECT_EQ(sheet.merged[0], (Sheet::MergedArea{7, 7, 2, 3}));
    ASSERT_EQ(sheet.cols().size(), 1u);
    EXPECT_EQ(sheet.cols()[0].first, 3u);
    EXPECT_TRUE(sheet.colHidden(4));
    EXPECT_FALSE(sheet.colHidden(3));

    undo.push_back(applyEdit(*book, {0, edit::DeleteColumns{2, 1}}));  // the column of numbers
    EXPECT_EQ(book->value(sheet, 2, 2).text, "t2");
    EXPECT_EQ(sheet.formulaAt(1, 3), "=SUM(#REF!)");
    EXPECT_EQ(sheet.formulaAt(2, 3), "=#REF!*2");
    EXPECT_EQ(sheet.merged[0], (Sheet::MergedArea{7, 7, 2, 2}));  // lost its first column
    EXPECT_TRUE(sheet.colHidden(3));
    EXPECT_EQ(sheet.cols()[0].first, 2u);

    for (auto it = undo.rbegin(); it != undo.rend(); ++it) applyEdit(*book, *it);
    auto fresh = readWorkbook(path);
    for (std::uint32_t r = 1; r <= 8; ++r)
        for (std::uint32_t c = 1; c <= 4; ++c) {
            const CellContent got = cellContent(*book, sheet, r, c), want = cellContent(*fresh, *fresh->sheets[0], r, c);
            EXPECT_EQ(got.kind, want.kind) << r << "," << c;
            EXPECT_EQ(got.number, want.number) << r << "," << c;
            EXPECT_EQ(got.text, want.text) << r << "," << c;
            EXPECT_EQ(got.format, want.format) << r << "," << c;
        }
    EXPECT_TRUE(sheet.colHidden(3));
    EXPECT_EQ(sheet.cols()[0].first, 2u);
}

// Saved as the package patched: the edited cells and rows change, every other entry is
// the original's byte for byte, and openpyxl reads the result as the edits made it.
TEST(EditedSave, PackagePatchedEveryOtherEntryKept) {
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    auto book = readWorkbook(path);
    CellContent red = number(42);
    red.format = CarriedFormat{Font{"Arial", 14, true, false, {}}, rgb(255, 0, 0), "0.00"};
    CellContent formula = number(0);
    formula.formula = "=A1+1";
    const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{2, 2, text("変更")}},
                                               {0, edit::SetCell{3, 4, red}},
                                               {0, edit::InsertRows{3, {{{1, text("新行")}, {4, formula}}}}},
                                               {0, edit::DeleteRows{5, 1}},  // the row of 40
                                               {0, edit::ClearCell{1, 2}}});
    book->sheets[0]->paint(5, 2, rgb(255, 255, 0));  // a comparison's paint, which no save carries
    const std::string out = (dir / "saved.xlsx").string();
    EXPECT_EQ(saveEditedWorkbook(*book, edits, out), out);
    const std::string cells = R"J([["表","B2","変更"],["表","A3","新行"],["表","D3","=A1+1"],["表","D4",42],)J"
                              R"J(["表","A4",30],["表","A5",50],["表","A6",null],["表","B1",null],)J"
                              R"J(["表","C1","=SUM(A1:A5)"],["表","C2","=A5*2"],["表","A7","結合"],["他","A1","keep"]])J";
    EXPECT_EQ(runPython(kCheckSaved, {path, out,
                                      json({"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"}), cells}),
              0);
    // read back by our own reader too: the format carried
    auto again = readWorkbook(out);
    const Sheet& s = *again->sheets[0];
    EXPECT_EQ(again->styles.fontOf(s.find(4, 4)->format()).name, "Arial");
    EXPECT_EQ(again->fill(s, 4, 4), rgb(255, 0, 0));
    ASSERT_EQ(s.merged.size(), 1u);
    EXPECT_EQ(s.merged[0].firstRow, 7u);
    EXPECT_FALSE(again->fill(s, 5, 2));
}

// Columns inserted and deleted in a patched package: every cell's reference, the column
// widths, the dimension, the merged area and the sheet's formulas follow; the other
// entries stay byte for byte.
TEST(EditedSave, PackagePatchedWithColumnsMoved) {
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(runPython(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["表"]
ws.column_dimensions["B"].width = 30
ws.column_dimensions["C"].hidden = True
wb.save(sys.argv[1])
)PY", {path}), 0);
    auto book = readWorkbook(path);
    CellContent formula = number(0);
    formula.formula = "=B1+1";
    const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{1, 2, text("先")}},  // moves with its column
                                               {0, edit::InsertColumns{1, {{{1, text("新列")}, {2, formula}}}}},
                                               {0, edit::DeleteColumns{3, 1}},  // the texts t1..t5, the new B1 with them
                                               {0, edit::SetCell{3, 3, number(5)}}});
    const std::string out = (dir / "cols.xlsx").string();
    EXPECT_EQ(saveEditedWorkbook(*book, edits, out), out);
    const std::string cells = R"J([["表","A1","新列"],["表","A2","=B1+1"],["表","B1",10],["表","B5",50],)J"
                              R"J(["表","C1","=SUM(B1:B5)"],["表","C2","=B5*2"],["表","C3",5],["表","D1",null],)J"
                              R"J(["表","B7","結合"],["他","A1","keep"]])J";
    EXPECT_EQ(runPython(kCheckSaved, {path, out, json({"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}), cells}), 0);
    ASSERT_EQ(runPython(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["表"]
errors = []
if ws.dimensions != "A1:C7": errors.append("dimension " + ws.dimensions)
if [str(m) for m in ws.merged_cells.ranges] != ["B7"]: errors.append("merged %r" % [str(m) for m in ws.merged_cells.ranges])
if not ws.column_dimensions["C"].hidden: errors.append("C not hidden")
if ws.column_dimensions["B"].hidden or ws.column_dimensions["D"].hidden: errors.append("hidden moved wrong")
if errors:
    print("\n".join(errors)); sys.exit(1)
)PY", {out}), 0);
    auto again = readWorkbook(out);
    EXPECT_EQ(again->value(*again->sheets[0], 5, 2).number, 50);
}

// LibreOffice, an independent reader, sees the edited cells.
TEST(EditedSave, LibreOfficeReadsTheSavedPackage) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice absent";
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    auto book = readWorkbook(path);
    const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{2, 1, number(123)}}, {0, edit::InsertRows{1, {{{1, text("head")}}}}}});
    const std::string out = (dir / "lo.xlsx").string();
    saveEditedWorkbook(*book, edits, out);
    const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                            "' soffice --headless --convert-to csv --outdir '" + dir.string() + "' lo.xlsx >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string csv = soronea::test::readText(dir / "lo.csv");
    const std::string expected = "head,,\n10,t1,253\n123,t2,100\n30,t3,\n40,t4,\n50,t5,\n";
    EXPECT_EQ(csv.substr(0, expected.size()), expected) << csv;
}

// A file saved over by another program since it was read is not written over.
TEST(EditedSave, RefusedWhenTheFileChangedOnDisk) {
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    auto book = readWorkbook(path);
    const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{1, 1, number(1)}}});
    ASSERT_EQ(runPython(kWriteBook, {path}), 0);  // the same content written again, at another time
    { std::ofstream(path, std::ios::app) << " "; }
    const std::string before = soronea::test::readText(path);
    try {
        saveEditedWorkbook(*book, edits, path);
        ADD_FAILURE() << "saved over a changed file";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.failure(), SaveFailure::SourceChanged);
    }
    EXPECT_EQ(soronea::test::readText(path), before);
}

// A write cut short (the file-size limit as a full disk would) leaves the original whole and no temporary file.
TEST(EditedSave, FailedWriteLosesNothing) {
    const auto dir = scratchDir();
    const std::string path = writeBook(dir);
    ASSERT_FALSE(path.empty());
    const std::string before = soronea::test::readText(path);
    const auto end = soronea::test::runInChild(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            auto book = readWorkbook(path);
            const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{1, 1, text(std::string(20000, 'x'))}}});
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                saveEditedWorkbook(*book, edits, path);
            } catch (const SaveError& e) {
                return e.failure() == SaveFailure::FileTooLarge || e.failure() == SaveFailure::DiskFull ? 0 : 2;
            }
            return 1;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(end.exited && end.code == 0) << end.describe();
    EXPECT_EQ(soronea::test::readText(path), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u);
    try {
        auto book = readWorkbook(path);
        saveEditedWorkbook(*book, edited(*book, {{0, edit::SetCell{1, 1, number(1)}}}), (dir / "no" / "such.xlsx").string());
        ADD_FAILURE() << "saved into a folder that is not there";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.failure(), SaveFailure::NoFolder);
    }
    if (geteuid() != 0) {  // permissions do not stop root
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        try {
            auto book = readWorkbook(path);
            saveEditedWorkbook(*book, edited(*book, {{0, edit::SetCell{1, 1, number(1)}}}), path);
            ADD_FAILURE() << "saved into a folder that cannot be written";
        } catch (const SaveError& e) {
            EXPECT_EQ(e.failure(), SaveFailure::AccessDenied);
        }
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(soronea::test::readText(path), before);
    }
}

// A CSV is saved as a new .xlsx beside it, never over it.
TEST(EditedSave, OtherFormatsBecomeAnXlsxBeside) {
    const auto dir = scratchDir();
    const std::string csv = (dir / "list.csv").string();
    { std::ofstream(csv) << "a,1\nb,2\n"; }
    auto book = readWorkbook(csv);
    const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{2, 2, number(20)}}});
    book->sheets[0]->paint(1, 1, rgb(255, 255, 0));
    const std::string written = saveEditedWorkbook(*book, edits, csv);
    EXPECT_EQ(written, (dir / "list.xlsx").string());
    EXPECT_EQ(soronea::test::readText(csv), "a,1\nb,2\n");
    auto again = readWorkbook(written);
    EXPECT_EQ(again->value(*again->sheets[0], 2, 2).number, 20);
    EXPECT_FALSE(again->fill(*again->sheets[0], 1, 1));
}

// A column inserted in a CSV is saved through the model, as a new .xlsx beside it.
TEST(EditedSave, ColumnsOfOtherFormatsSavedThroughTheModel) {
    const auto dir = scratchDir();
    const std::string csv = (dir / "list.csv").string();
    { std::ofstream(csv) << "a,1\nb,2\n"; }
    auto book = readWorkbook(csv);
    const WorkbookEdits edits = edited(*book, {{0, edit::InsertColumns{2, {{{1, text("new")}}}}}});
    auto again = readWorkbook(saveEditedWorkbook(*book, edits, csv));
    EXPECT_EQ(again->value(*again->sheets[0], 1, 2).text, "new");
    EXPECT_EQ(again->value(*again->sheets[0], 2, 3).number, 2);
}

// The corpus's protected packages, edited and saved, open with their password in
// msoffcrypto-tool and hold the edit.
TEST(EditedSave, ProtectedCorpusWorkbooksStayProtected) {
    SORONEA_REQUIRE_CORPUS();
    std::ifstream manifest(soronea::test::corpusDir() / "MANIFEST.tsv");
    std::string line;
    int saved = 0;
    while (std::getline(manifest, line)) {
        const auto tab = line.find('\t');
        const std::string file = line.substr(0, tab);
        // "password: X (source: ...)", the password that opens it
        const auto source = line.find(" (source:");
        const auto at = source == std::string::npos ? source : line.rfind("password: ", source);
        if (file.rfind("bad/", 0) != 0 || file.size() < 5 || file.substr(file.size() - 5) != ".xlsx" || at == std::string::npos)
            continue;
        const std::string password = line.substr(at + 10, source - at - 10);
        if (password == "VelvetSweatshop") continue;  // the built-in password: opened as a plain file is, saved so
        const auto dir = scratchDir();
        const std::string copy = (dir / "p.xlsx").string();
        fs::copy_file(soronea::test::corpusDir() / file, copy);
        crypto::PasswordList list({crypto::Secret(password)});
        auto book = readWorkbook(copy, OpenOptions{.passwords = &list});
        const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{9, 9, text("保存済み")}}});
        saveEditedWorkbook(*book, edits, copy);
        const std::string plain = (dir / "plain.xlsx").string();
        ASSERT_TRUE(soronea::test::msoffcryptoDecrypt(copy, password, plain)) << file;
        if (file.find("strict") == std::string::npos) {
            EXPECT_EQ(runPython("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                                "sys.exit(0 if wb.worksheets[0]['I9'].value == '保存済み' else 1)\n",
                                {plain}),
                      0)
                << file;
        } else {  // openpyxl reads no strict package: the plain twin is read here
            auto twin = readWorkbook(plain);
            EXPECT_EQ(twin->value(*twin->sheets[0], 9, 9).text, "保存済み") << file;
        }
        ++saved;
    }
    EXPECT_GT(saved, 0);
}

}  // namespace

namespace {

// The entries of `saved` whose stored bytes (compressed data, method, CRC) differ from those
// of `original`, or that it lacks; "?" when a package cannot be opened.
std::vector<std::string> changedEntries(const std::string& original, const std::string& saved) {
    int error = 0;
    zip_t* a = zip_open(original.c_str(), ZIP_RDONLY, &error);
    zip_t* b = zip_open(saved.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> changed;
    const auto raw = [](zip_t* z, zip_uint64_t i, const zip_stat_t& st) {
        std::string bytes(static_cast<std::size_t>(st.comp_size), '\0');
        zip_file_t* f = zip_fopen_index(z, i, ZIP_FL_COMPRESSED);
        if (!f) return std::string("?");
        const zip_int64_t n = zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        return n == static_cast<zip_int64_t>(bytes.size()) ? bytes : std::string("?");
    };
    if (!a || !b) {
        changed.push_back("?");
    } else {
        for (zip_int64_t i = 0; i < zip_get_num_entries(a, 0); ++i) {
            zip_stat_t sa, sb;
            zip_stat_index(a, static_cast<zip_uint64_t>(i), 0, &sa);
            const zip_int64_t j = zip_name_locate(b, sa.name, 0);
            if (j < 0 || zip_stat_index(b, static_cast<zip_uint64_t>(j), 0, &sb) != 0 || sa.crc != sb.crc ||
                sa.comp_method != sb.comp_method || sa.comp_size != sb.comp_size ||
                raw(a, static_cast<zip_uint64_t>(i), sa) != raw(b, static_cast<zip_uint64_t>(j), sb))
                changed.emplace_back(sa.name);
        }
    }
    if (a) zip_close(a);
    if (b) zip_close(b);
    return changed;
}

// What a cell reads as, for comparing a saved workbook with the model edited alike.
std::string cellText(const WorkbookData& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const CellContent c = cellContent(book, sheet, row, col);
    std::ostringstream s;
    s << static_cast<int>(c.kind) << "|" << c.number << "|" << c.text << "|" << c.errorCode << "|" << c.formula;
    return s.str();
}

// Every corpus package, its first sheet given a row inserted, a cell set and a row deleted,
// reads back as the model the same steps made: the rows moved in the file (cells, formulas,
// shared ones among them) as they moved in the model.
TEST(EditedSave, CorpusPackagesReadBackAsTheEditedModel) {
    SORONEA_REQUIRE_CORPUS();
    int checked = 0;
    for (const auto& file : soronea::test::corpusFiles("xlsx")) {
        std::unique_ptr<WorkbookData> book;
        try {
            book = readWorkbook(file.string());
        } catch (const std::exception&) {
            continue;  // the readers' own tests say why
        }
        if (book->format != FileFormat::Xlsx || book->sheets.empty() || book->sheets[0]->kind != SheetKind::Worksheet ||
            book->sheets[0]->cells().empty())
            continue;
        const WorkbookEdits edits = edited(*book, {{0, edit::InsertRows{2, {{{1, text("挿入")}}}}},
                                                   {0, edit::SetCell{3, 2, number(7.25)}},
                                                   {0, edit::DeleteRows{5, 1}}});
        const fs::path out = scratchDir() / ("saved" + file.extension().string());
        try {
            saveEditedWorkbook(*book, edits, out.string());
        } catch (const SaveError& e) {
            ADD_FAILURE() << file << ": " << e.what() << " " << e.detail();
            continue;
        }
        auto again = readWorkbook(out.string());
        const Sheet& a = *book->sheets[0];
        const Sheet& b = *again->sheets[0];
        std::size_t differ = 0;
        const auto compare = [&](const Sheet& from) {
            for (const Cell& c : from.cells()) {
                const std::string x = cellText(*book, a, c.row(), c.col()), y = cellText(*again, b, c.row(), c.col());
                if (x != y && differ++ < 3) ADD_FAILURE() << file << " " << c.row() << "," << c.col() << ": " << x << " / " << y;
            }
        };
        compare(a);
        compare(b);
        // untouched entries are copied as they were stored: only a sheet, the strings and the styles change
        const auto changed = changedEntries(file.string(), out.string());
        std::size_t sheets = 0;
        for (std::string name : changed) {
            std::replace(name.begin(), name.end(), '\\', '/');  // a package written with Windows separators
            const bool sheet = name.find("worksheets/") != std::string::npos;
            sheets += sheet;
            EXPECT_TRUE(sheet || name.find("sharedStrings") != std::string::npos || name.find("styles") != std::string::npos)
                << file << ": " << name << " changed";
        }
        EXPECT_LE(sheets, 1u) << file;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

// A shared formula written out cell by cell when its master is replaced keeps the
// prefixes of the newer functions its file wrote.
TEST(EditedSave, SharedFormulasWrittenOutKeepTheirFunctionPrefixes) {
    const auto dir = scratchDir();
    const std::string path = (dir / "shared.xlsx").string(), out = (dir / "saved.xlsx").string();
    ASSERT_EQ(runPython(R"PY(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "S"
for r in range(1, 4):
    ws.cell(r, 2, "b%d" % r)
    ws.cell(r, 3, "=MASTER%d" % r)
wb.save(sys.argv[1] + ".tmp")
zin = zipfile.ZipFile(sys.argv[1] + ".tmp")
zout = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for i in zin.infolist():
    data = zin.read(i.filename)
    if i.filename == "xl/worksheets/sheet1.xml":
        data = data.decode()
        data = data.replace("<f>MASTER1</f>", '<f t="shared" ref="C1:C3" si="0">_xlfn.CONCAT(B1,"x")</f>')
        for r in (2, 3): data = data.replace("<f>MASTER%d</f>" % r, '<f t="shared" si="0"/>')
        data = data.encode()
    zout.writestr(i, data)
zout.close()
)PY",
                        {path}),
              0);
    auto book = readWorkbook(path);
    const WorkbookEdits edits = edited(*book, {{0, edit::SetCell{1, 3, text("replaced")}}});
    saveEditedWorkbook(*book, edits, out);
    EXPECT_EQ(runPython("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['S']\n"
                        "got = [ws['C2'].value, ws['C3'].value]\nprint(got)\n"
                        "sys.exit(0 if got == ['=_xlfn.CONCAT(B2,\"x\")', '=_xlfn.CONCAT(B3,\"x\")'] else 1)\n",
                        {out}),
              0);
}
