// Copying differences from one side of the comparison window to the other, undoing and
// doing the copies again, and saving the changed workbook: on real files written by
// openpyxl, read back by openpyxl.
#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>
#include <QtTest>

#include <filesystem>

#include "engine/compare_sheets.h"
#include "engine/pair_result.h"
#include "excel/application.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"
#include "tests/ui/registry.h"
#include "ui/compare/comparison_window.h"
#include "ui/compare/difference_list_model.h"
#include "ui/compare/facing_sheet_model.h"
#include "ui/viewer/viewer_manager.h"
#include "ui/viewer/workbook_window.h"

using namespace soronea;

namespace {

// Two versions of one list: the second has a row inserted (kiwi), an edited name in bold
// (BANANA), another formula (=A6*3) and a row deleted (elder); its second sheet is alike.
constexpr const char* kBooks = R"PY(
import sys, openpyxl
from openpyxl.styles import Font
def book(path, rows):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'List'
    for r in rows:
        ws.append(r)
    return wb, ws
one, ws1 = book(sys.argv[1], [['id', 'name', 'double'], [1, 'apple', '=A2*2'], [2, 'banana', '=A3*2'],
                              [3, 'cherry', '=A4*2'], [4, 'date', '=A5*2'], [5, 'elder', '=A6*2'],
                              [6, 'fig', '=A7*2']])
two, ws2 = book(sys.argv[2], [['id', 'name', 'double'], [1, 'apple', '=A2*2'], [10, 'kiwi', '=A3*2'],
                              [2, 'BANANA', '=A4*2'], [3, 'cherry', '=A5*2'], [4, 'date', '=A6*3'],
                              [6, 'fig', '=A7*2']])
ws2['B4'].font = Font(bold=True)
for wb in (one, two):
    other = wb.create_sheet('Notes')
    other['A1'] = 'kept as it is'
wb = None
one.save(sys.argv[1])
two.save(sys.argv[2])
)PY";

// Two versions of a price list: the second has a column inserted (colour) before the
// names, the formulas beside the prices moving right with them; the widths too.
constexpr const char* kColumnBooks = R"PY(
import sys, openpyxl
def book(path, rows):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'List'
    for r in rows:
        ws.append(r)
    wb.create_sheet('Notes')['A1'] = 'kept as it is'
    return wb, ws
one, ws1 = book(sys.argv[1], [['id', 'name', 'price', 'double'], [1, 'apple', 100, '=C2*2'],
                              [2, 'banana', 200, '=C3*2'], [3, 'cherry', 300, '=SUM(C2:C4)']])
two, ws2 = book(sys.argv[2], [['id', 'colour', 'name', 'price', 'double'], [1, 'red', 'apple', 100, '=D2*2'],
                              [2, 'yellow', 'banana', 200, '=D3*2'], [3, 'dark red', 'cherry', 300, '=SUM(D2:D4)']])
ws1.column_dimensions['C'].width = 25
ws2.column_dimensions['D'].width = 25
one.save(sys.argv[1])
two.save(sys.argv[2])
)PY";

// What a test needs to open a window: the two file paths, the application the workbooks were
// opened in, and the results that point into those workbooks. A null app means the books could not
// be written.
struct Books {
    std::filesystem::path one, two;
    std::shared_ptr<excel::Application> app;
    ui::ComparisonResults results;
};

// Writes the two books with the given script, opens them and compares them pair by pair without a
// window. The caller must check app before using results, because a failed script leaves both
// workbook pointers without a target.
Books compared(excel::ApplicationObserver* viewers = nullptr, const char* books = kBooks) {
    Books b;
    const std::filesystem::path dir = test::scratchDir();
    b.one = dir / "a.xlsx";
    b.two = dir / "b.xlsx";
    // The script receives the paths as argv[1] and argv[2], so the first book is side 1. On a
    // non-zero exit the paths are set but app stays null.
    if (test::runPython(books, {b.one.string(), b.two.string()}) != 0) return b;
    b.app = excel::Application::Create(viewers);
    excel::Workbook& wb1 = b.app->Workbooks().Open(b.one.string());
    excel::Workbook& wb2 = b.app->Workbooks().Open(b.two.string());
    engine::ComparisonSettings settings;
    // Alignment makes an inserted row a difference of its own: kiwi is reported as row 3 of side
    // 2, and side 1's B3 faces side 2's B4. The row and cell lookups in the tests depend on this.
    settings.alignRowsAndColumns = true;
    settings.gCompareBold = true;
    // Formulas are compared as formulas that may have moved: =A4*2 facing =A5*2 one row lower is
    // alike, while =A5*2 facing =A6*3 is a difference.
    settings.compareFormula = true;
    // Each side of a pair is a 1-based sheet number and a name; the comparison below uses the
    // number.
    const std::vector<engine::SheetPair> pairs{{{1, "List"}, {1, "List"}}, {{2, "Notes"}, {2, "Notes"}}};
    // Sized up front so that found[k] belongs to pairs[k]; the window receives both lists and
    // relies on the same order.
    std::vector<engine::PairResult> found(pairs.size());
    engine::NoProgress headless;
    for (std::size_t k = 0; k < pairs.size(); ++k)
        engine::comparePair(wb1, wb2, pairs[k].sheet1.number, pairs[k].sheet2.number, settings, headless, found[k]);
    // The results hold plain pointers to the two workbooks, so the application is handed over with
    // them. found is moved from here and must not be read afterwards.
    b.results = {b.app, &wb1, &wb2, pairs, std::move(found), settings};
    return b;
}

// The cast is unchecked: it holds as long as the list view has the difference model set directly,
// with no proxy model in between.
ui::DifferenceListModel& listOf(ui::ComparisonWindow& w) {
    return *static_cast<ui::DifferenceListModel*>(w.list()->model());
}

// The list's row of a difference: the cells ("B3", "B4") or, for a line, its side and number.
int rowOf(ui::ComparisonWindow& w, const QString& cell1, const QString& cell2) {
    // Matches the text shown in the two cell columns and gives -1 when no row has both. Addresses
    // shift with each inserted or removed row, so a row must be looked up again after a copy: the
    // pair B3/B4 becomes B4/B4 once kiwi is in side 1.
    auto& list = listOf(w);
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.index(r, ui::DifferenceListModel::Cell1Column).data().toString() == cell1 &&
            list.index(r, ui::DifferenceListModel::Cell2Column).data().toString() == cell2)
            return r;
    return -1;
}
// The number is a row or a column, whichever the line is: 3 finds the kiwi row and 2 finds the
// colour column. It belongs to the given side alone, so the side has to match too. Gives -1 when
// there is none.
int lineRow(ui::ComparisonWindow& w, engine::Side side, std::uint32_t number) {
    auto& list = listOf(w);
    for (int r = 0; r < list.rowCount(); ++r) {
        const engine::Found& f = list.found(r);
        if (f.kind == engine::Found::Kind::Line && f.side == side && f.number == number) return r;
    }
    return -1;
}

// Replaces the list's selection with whole rows. The old selection is cleared once, before the
// loop, and each row is then added; clearing on each select would leave just the last one chosen.
void choose(ui::ComparisonWindow& w, std::initializer_list<int> rows) {
    w.list()->setFocus();
    w.list()->clearSelection();
    for (const int r : rows) {
        // A lookup that found nothing arrives here as -1 and is reported as a failure.
        QVERIFY(r >= 0);
        w.list()->selectionModel()->select(listOf(w).index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// A cell of the first sheet as text, with row and column counted from 1. Blank cells and kinds
// other than formula, text and number give an empty string.
std::string cellText(excel::Workbook& book, std::uint32_t row, std::uint32_t col) {
    const excel::Sheet& s = book.Sheets().Item(1).data();
    // The formula comes first, so C2 reads as "=A2*2" and not as a result. The tests check how
    // references are re-targeted, which a result would hide.
    if (const auto f = s.formulaAt(row, col)) return *f;
    const excel::Value v = book.data().value(s, row, col);
    if (v.kind == excel::ValueKind::Text) return std::string(v.text);
    // Fractions are cut off, so 2.0 becomes "2" and 2.9 would too; the numbers in these books are
    // whole.
    if (v.kind == excel::ValueKind::Number) return std::to_string(static_cast<long long>(v.number));
    return {};
}

// The total over both sheet pairs, read afresh from the window's results. The Notes sheets are
// alike, so changes in it come from the List pair.
std::uint64_t differences(ui::ComparisonWindow& w) { return engine::countOf(w.results().pairResults).differences; }

}  // namespace

// The class has no fields: each test makes its own books and window, and nothing is carried from
// one slot to the next through it. Q_OBJECT in a .cpp file is why the .moc file is included at the
// end, after the class is complete.
class CopyBetweenSidesTest : public QObject {
    Q_OBJECT
private slots:
    void aCellGoesAcrossWithItsFormatAndEverythingFollows();
    void rowsOnlyOneSideHasAreInsertedOrRemovedAndAFormulaIsRetargeted();
    void undoAndRedoWalkEveryCopy();
    void aColumnOnlyOneSideHasIsInsertedSavedAndUndone();
    void aRangeChosenInAGridCopiesTheDifferencesInIt();
    void theWorkbooksWindowsFollowACopy();
    void aSavedWorkbookHasExactlyTheCopiedCellsChanged();
    void closingAskesAboutCopiesNotSaved();
    void aProtectedWorkbookIsSavedProtectedWithItsPassword();
};

void CopyBetweenSidesTest::aCellGoesAcrossWithItsFormatAndEverythingFollows() {
    Books b = compared();
    QVERIFY(b.app);
    ui::ComparisonWindow w(b.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Taken before the copy, since the window's results change with it.
    const std::uint64_t before = differences(w);
    const int banana = rowOf(w, "B3", "B4");
    QVERIFY(banana >= 0);
    choose(w, {banana});
    // Alt+← takes side 2's BANANA, bold, into side 1
    QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(cellText(*b.results.book1, 3, 2), std::string("BANANA"));
    // The format is looked up in book 1's own styles: a format carried over as book 2's bare
    // number could mean another font here. find may be dereferenced because the check above showed
    // that B3 has text.
    const excel::Sheet& s1 = b.results.book1->Sheets().Item(1).data();
    QVERIFY(b.results.book1->data().styles.fontOf(s1.find(3, 2)->format()).bold);
    QCOMPARE(rowOf(w, "B3", "B4"), -1);
    // Text and bold differ in the same cell and count as one difference, so a single copy lowers
    // the total by exactly one.
    QCOMPARE(differences(w), before - 1);
    auto* grid1 = static_cast<ui::FacingSheetModel*>(w.grid(engine::Side::One)->model());
    QCOMPARE(grid1->indexOfCell(3, 2).data().toString(), QString("BANANA"));
    // Copying marks the side written to, not the side read from. The asterisk after a.xlsx in the
    // header and the title shows the same state.
    QVERIFY(w.changed(engine::Side::One));
    QVERIFY(!w.changed(engine::Side::Two));
    QVERIFY(w.header(engine::Side::One)->text().startsWith("ファイル1：a.xlsx*［List］"));
    QVERIFY(w.header(engine::Side::Two)->text().startsWith("ファイル2：b.xlsx［List］"));
    QCOMPARE(w.windowTitle(), QString("比較結果 - a.xlsx* ↔ b.xlsx"));
    QVERIFY(w.countLabel()->text().contains(QString::number(before - 1)));
    // the other side is as it was
    QCOMPARE(cellText(*b.results.book2, 4, 2), std::string("BANANA"));
}

void CopyBetweenSidesTest::rowsOnlyOneSideHasAreInsertedOrRemovedAndAFormulaIsRetargeted() {
    Books b = compared();
    QVERIFY(b.app);
    ui::ComparisonWindow w(b.results, {});
    // kiwi, only in side 2, goes into side 1 where it faces side 2's rows; elder, only in
    // side 1, leaves it; the formula of date's row lands one row lower on side 1 than
    // side 2 wrote it... and side 1's own is kept, re-targeted, where it moved.
    const int kiwi = lineRow(w, engine::Side::Two, 3), elder = lineRow(w, engine::Side::One, 6);
    // The date row is 5 on side 1 and 6 on side 2 because of kiwi above it. Below elder the sides
    // are level again, with fig in row 7 of both.
    const int date = rowOf(w, "C5", "C6");
    QVERIFY2(kiwi >= 0 && elder >= 0 && date >= 0, qPrintable(QString("%1 %2 %3").arg(kiwi).arg(elder).arg(date)));
    // The three go across in one copy, so the list rows found above are still valid when it
    // starts. Made one at a time, each copy would shift the rows and addresses of the rest.
    choose(w, {kiwi, elder, date});
    QVERIFY(w.copyTo(engine::Side::One));
    excel::Workbook& one = *b.results.book1;
    const std::vector<std::string> names{"name", "apple", "kiwi", "banana", "cherry", "date", "fig"};
    // Sheet rows start at 1 and the vector at 0, hence r - 1. QString makes a failed comparison
    // print both texts.
    for (std::uint32_t r = 1; r <= names.size(); ++r) QCOMPARE(QString::fromStdString(cellText(one, r, 2)), QString::fromStdString(names[r - 1]));
    // One row came in and one went out, so the list still ends at row 7.
    QCOMPARE(cellText(one, 8, 2), std::string());
    // side 2's "=A6*3" at C6 lands on C6 of side 1 now that kiwi stands above it; the rows
    // moved down keep their own references
    QCOMPARE(cellText(one, 6, 3), std::string("=A6*3"));
    // Banana moved from row 3 to row 4, and its =A3*2 moved with it to =A4*2.
    QCOMPARE(cellText(one, 4, 3), std::string("=A4*2"));
    // Fig is pushed to row 8 by kiwi and pulled back to row 7 when elder goes, so its formula ends
    // as it began.
    QCOMPARE(cellText(one, 7, 3), std::string("=A7*2"));
    QCOMPARE(cellText(one, 3, 3), std::string("=A3*2"));
    // what is left: the banana row's text and bold
    QCOMPARE(listOf(w).rowCount(), 1);
    QCOMPARE(rowOf(w, "B4", "B4"), 0);

    // everything across the other way leaves nothing to tell apart
    choose(w, {0});
    // The last difference goes the other way: side 1's plain banana replaces side 2's bold BANANA
    // in B4. Both sides are now alike, and both hold copies not saved.
    QVERIFY(w.copyTo(engine::Side::Two));
    QCOMPARE(differences(w), std::uint64_t(0));
    QVERIFY(w.changed(engine::Side::One) && w.changed(engine::Side::Two));
}

void CopyBetweenSidesTest::aRangeChosenInAGridCopiesTheDifferencesInIt() {
    Books b = compared();
    QVERIFY(b.app);
    ui::ComparisonWindow w(b.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // side 2's cells B4:C6 (BANANA and =A6*3), not the inserted kiwi row above them
    QTableView* grid = w.grid(engine::Side::Two);
    auto* model = static_cast<ui::FacingSheetModel*>(grid->model());
    grid->setFocus();
    // Focus reaches a widget through the event loop, so it is waited for before the selection and
    // the copy.
    QTRY_VERIFY(grid->hasFocus());
    // The corners are given as sheet cells and mapped to grid indexes by the model, because a
    // facing grid's rows need not match the sheet's row numbers.
    grid->selectionModel()->select(QItemSelection(model->indexOfCell(4, 2), model->indexOfCell(6, 3)),
                                   QItemSelectionModel::ClearAndSelect);
    QVERIFY(w.copyTo(engine::Side::One));
    QCOMPARE(cellText(*b.results.book1, 3, 2), std::string("BANANA"));
    // Side 1 has no kiwi row here, so C6 lands in C5 and =A6*3 becomes =A5*3. In the test that
    // copies kiwi too, the same formula lands in C6 and stays =A6*3.
    QCOMPARE(cellText(*b.results.book1, 5, 3), std::string("=A5*3"));
    // kiwi and elder are still told apart
    QVERIFY(lineRow(w, engine::Side::Two, 3) >= 0);
    QVERIFY(lineRow(w, engine::Side::One, 6) >= 0);
    // A3 is still banana's id; had kiwi been inserted, it would be 10.
    QCOMPARE(cellText(*b.results.book1, 3, 1), std::string("2"));
}

void CopyBetweenSidesTest::theWorkbooksWindowsFollowACopy() {
    // Declared before the books so that it is destroyed after them: the application is given a
    // pointer to it.
    ui::ViewerManager viewers;
    Books b = compared(&viewers);
    QVERIFY(b.app);
    b.app->SetVisible(true);
    ui::ComparisonWindow* w = viewers.showComparison(b.results);
    ui::WorkbookWindow* one = viewers.windowOf(*b.results.book1);
    QVERIFY(one);
    // Finds the label by object name and reads it at each call, so a text taken before a copy can
    // be compared with the one after.
    const auto count = [&](ui::WorkbookWindow* v) { return v->findChild<QLabel*>("differenceCount")->text(); };
    const QString before = count(one);
    choose(*w, {lineRow(*w, engine::Side::Two, 3)});
    QVERIFY(w->copyTo(engine::Side::One));
    QVERIFY(count(one) != before);
    QVERIFY2(count(one).startsWith(QString("相違%1件").arg(differences(*w))), qPrintable(count(one)));
    // The first four characters cover the word, a one-digit count and its unit, as in 相違3件. Both
    // workbooks' windows must show the same count, not just the one copied into.
    QCOMPARE(count(viewers.windowOf(*b.results.book2)).left(4), count(one).left(4));
    // the viewer draws the sheet as it now is, kiwi in row 3 and fig moved to row 8
    QTableView* view = one->view(0);
    QVERIFY(view);
    // The view's model counts from 0, so index(2, 1) is B3 and index(7, 1) is B8.
    QCOMPARE(view->model()->index(2, 1).data().toString(), QString("kiwi"));
    QCOMPARE(view->model()->index(7, 1).data().toString(), QString("fig"));
    w->undoStack()->undo();
    QCOMPARE(count(one), before);
}

void CopyBetweenSidesTest::aColumnOnlyOneSideHasIsInsertedSavedAndUndone() {
    Books b = compared(nullptr, kColumnBooks);
    QVERIFY(b.app);
    ui::ComparisonWindow w(b.results, {});
    // The file as it was before any save, kept to compare the parts of the package afterwards.
    const std::filesystem::path original = b.one.string() + ".before";
    std::filesystem::copy_file(b.one, original);
    const int colour = lineRow(w, engine::Side::Two, 2);
    QVERIFY(colour >= 0);
    // The columns moved right by colour are not differences themselves: =C2*2 facing =D2*2 counts
    // as alike, so the inserted column is the only entry.
    QCOMPARE(listOf(w).rowCount(), 1);
    choose(w, {colour});
    QVERIFY2(w.copyTo(engine::Side::One), qPrintable(w.statusBar()->currentMessage()));
    excel::Workbook& one = *b.results.book1;
    QCOMPARE(cellText(one, 3, 2), std::string("yellow"));
    QCOMPARE(cellText(one, 3, 3), std::string("banana"));
    // The double column moved from D to E, and its references follow the prices from C to D. The
    // range below does the same: SUM(C2:C4) becomes SUM(D2:D4).
    QCOMPARE(cellText(one, 2, 5), std::string("=D2*2"));
    QCOMPARE(cellText(one, 4, 5), std::string("=SUM(D2:D4)"));
    QCOMPARE(differences(w), std::uint64_t(0));
    QVERIFY(w.changed(engine::Side::One));

    QVERIFY2(w.save(engine::Side::One), qPrintable(w.statusBar()->currentMessage()));
    // Reads the file itself, not the window's state. The width of 25 must have moved from C to D
    // with the prices, and package parts other than the sheet and the shared strings must be byte
    // for byte what they were.
    QCOMPARE(test::runPython(R"PY(
import sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['List']
rows = [[c.value for c in r] for r in ws.iter_rows()]
want = [['id', 'colour', 'name', 'price', 'double'], [1, 'red', 'apple', 100, '=D2*2'],
        [2, 'yellow', 'banana', 200, '=D3*2'], [3, 'dark red', 'cherry', 300, '=SUM(D2:D4)']]
assert rows == want, rows
assert ws.column_dimensions['D'].width == 25, ws.column_dimensions['D'].width
assert ws.column_dimensions['C'].width != 25
assert ws.dimensions == 'A1:E4', ws.dimensions
assert wb['Notes']['A1'].value == 'kept as it is'
before, after = zipfile.ZipFile(sys.argv[2]), zipfile.ZipFile(sys.argv[1])
assert sorted(before.namelist()) == sorted(after.namelist())
for name in before.namelist():
    if name not in ('xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml'):
        assert before.read(name) == after.read(name), name
        assert before.getinfo(name).CRC == after.getinfo(name).CRC, name
)PY",
                             {b.one.string(), original.string()}),
             0);

    // undone after the save, the column is a change again, and the next save takes it out
    w.undoStack()->undo();
    QCOMPARE(cellText(one, 3, 2), std::string("banana"));
    QCOMPARE(cellText(one, 2, 4), std::string("=C2*2"));
    QCOMPARE(listOf(w).rowCount(), 1);
    // Changed is measured against the last save, not against the file as first opened. The sheet
    // is back to its opening state here, but the saved file still has the colour column.
    QVERIFY(w.changed(engine::Side::One));
    QVERIFY(w.save(engine::Side::One));
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['List']\n"
                             "rows = [[c.value for c in r] for r in ws.iter_rows()]\n"
                             "assert rows[1] == [1, 'apple', 100, '=C2*2'] and ws.max_column == 4, rows\n"
                             "assert ws.column_dimensions['C'].width == 25\n",
                             {b.one.string()}),
             0);
}

void CopyBetweenSidesTest::undoAndRedoWalkEveryCopy() {
    Books b = compared();
    QVERIFY(b.app);
    ui::ComparisonWindow w(b.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::uint64_t start = differences(w);
    choose(w, {lineRow(w, engine::Side::Two, 3)});
    QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(cellText(*b.results.book1, 3, 2), std::string("kiwi"));
    const std::uint64_t afterFirst = differences(w);
    QVERIFY(afterFirst < start);
    // With kiwi in side 1, date stands in row 6 on both sides, so the pair once shown as C5/C6 is
    // now C6/C6.
    choose(w, {rowOf(w, "C6", "C6")});
    QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
    // Alt+→ takes side 1's formula into side 2. It was =A5*2 before kiwi pushed the row down, and
    // arrives as =A6*2.
    QTRY_COMPARE(cellText(*b.results.book2, 6, 3), std::string("=A6*2"));
    QVERIFY(differences(w) < afterFirst);
    // One copy is one entry, and both directions share one stack. Undo therefore goes back in the
    // order the copies were made, whichever side they changed.
    QCOMPARE(w.undoStack()->count(), 2);

    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(cellText(*b.results.book2, 6, 3), std::string("=A6*3"));
    // Nothing was saved in between, so undoing side 2's only copy makes it unchanged again, while
    // side 1's kiwi stays in place.
    QVERIFY(!w.changed(engine::Side::Two));
    QVERIFY(w.header(engine::Side::Two)->text().startsWith("ファイル2：b.xlsx［"));
    QCOMPARE(differences(w), afterFirst);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(cellText(*b.results.book1, 3, 2), std::string("banana"));
    // Removing kiwi also brings the rows below it back up: fig returns from row 8 to row 7.
    QCOMPARE(cellText(*b.results.book1, 7, 2), std::string("fig"));
    QCOMPARE(differences(w), start);
    QVERIFY(!w.changed(engine::Side::One));
    QCOMPARE(w.windowTitle(), QString("比較結果 - a.xlsx ↔ b.xlsx"));

    QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
    // Redo starts with the older copy. Kiwi has to be back in side 1 first, since the second copy
    // was made with date in row 6 of both sides.
    QTRY_COMPARE(cellText(*b.results.book1, 3, 2), std::string("kiwi"));
    QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(cellText(*b.results.book2, 6, 3), std::string("=A6*2"));
    QVERIFY(w.changed(engine::Side::One) && w.changed(engine::Side::Two));
}

void CopyBetweenSidesTest::aSavedWorkbookHasExactlyTheCopiedCellsChanged() {
    Books b = compared();
    QVERIFY(b.app);
    ui::ComparisonWindow w(b.results, {});
    const std::filesystem::path original = b.two.string() + ".before";
    std::filesystem::copy_file(b.two, original);
    // Into side 2, elder is a row to insert: it lands in row 7 with =A6*2 re-targeted to =A7*2,
    // and fig moves down to row 8 with =A8*2.
    choose(w, {rowOf(w, "B3", "B4"), lineRow(w, engine::Side::One, 6)});
    QVERIFY(w.copyTo(engine::Side::Two));
    QVERIFY2(w.save(engine::Side::Two), qPrintable(w.statusBar()->currentMessage()));
    QVERIFY(!w.changed(engine::Side::Two));
    QVERIFY(w.statusBar()->currentMessage().endsWith("b.xlsx」を保存しました。"));
    // banana, plain, back in side 2's row 4; elder put back between date and fig; the
    // other sheet and every other cell as they were; no mark of the comparison
    QCOMPARE(test::runPython(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
assert wb.sheetnames == ['List', 'Notes'], wb.sheetnames
ws = wb['List']
rows = [[c.value for c in r] for r in ws.iter_rows()]
want = [['id', 'name', 'double'], [1, 'apple', '=A2*2'], [10, 'kiwi', '=A3*2'], [2, 'banana', '=A4*2'],
        [3, 'cherry', '=A5*2'], [4, 'date', '=A6*3'], [5, 'elder', '=A7*2'], [6, 'fig', '=A8*2']]
assert rows == want, rows
assert not ws['B4'].font.b
for r in ws.iter_rows():
    for c in r:
        assert c.fill.fgColor.rgb in (None, '00000000'), (c.coordinate, c.fill.fgColor.rgb)
assert wb['Notes']['A1'].value == 'kept as it is'
import zipfile
before, after = zipfile.ZipFile(sys.argv[2]), zipfile.ZipFile(sys.argv[1])
edited = {'xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml', 'xl/styles.xml', '[Content_Types].xml',
          'xl/_rels/workbook.xml.rels'}
for name in before.namelist():
    if name not in edited:
        assert before.read(name) == after.read(name), name
assert before.read('xl/worksheets/sheet1.xml') != after.read('xl/worksheets/sheet1.xml')
)PY",
                             {b.two.string(), original.string()}),
             0);
    // side 1 was never written
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['List']\n"
                             "assert ws['B3'].value == 'banana' and ws.max_row == 7, ws.max_row\n",
                             {b.one.string()}),
             0);
    // A second save after another copy patches the file the first one wrote.
    choose(w, {rowOf(w, "C5", "C6")});
    // Side 1 was not touched, so the pair is still C5/C6, and side 1's =A5*2 arrives in C6 as
    // =A6*2.
    QVERIFY(w.copyTo(engine::Side::Two));
    QVERIFY2(w.save(engine::Side::Two), qPrintable(w.statusBar()->currentMessage()));
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['List']\n"
                             "assert ws['C6'].value == '=A6*2' and ws['B7'].value == 'elder', ws['C6'].value\n"
                             "assert ws.max_row == 8 and ws['A8'].value == 6\n",
                             {b.two.string()}),
             0);
    // Undone after it was saved, the copy is a change again: the next save takes it out.
    w.undoStack()->undo();
    QVERIFY(w.changed(engine::Side::Two));
    QVERIFY(w.save(engine::Side::Two));
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['List']\n"
                             "assert ws['C6'].value == '=A6*3' and ws['B7'].value == 'elder', ws['C6'].value\n",
                             {b.two.string()}),
             0);
    // The file on disk now has =A6*3, so redoing the copy gives side 2 something unsaved once
    // more.
    w.undoStack()->redo();
    // Changed on disk by another program since: refused, and the copies stay unsaved.
    choose(w, {0});
    // Kiwi is the one difference left. Side 1 has no such row, so this copy removes it from side
    // 2.
    QVERIFY(w.copyTo(engine::Side::Two));
    // openpyxl rewrites the file after the window's last save, and the next save would lose the
    // text put in A2 of Notes if it went ahead.
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "wb['Notes']['A2'] = 'theirs'\n"
                             "wb.save(sys.argv[1])\n",
                             {b.two.string()}),
             0);
    QVERIFY(!w.save(engine::Side::Two));
    QCOMPARE(w.statusBar()->currentMessage(),
             QString("「%1」を保存できませんでした。元のファイルは開いた後に変更されています。").arg(QString::fromStdString(b.two.string())));
    // The refused save must not clear the mark, or the window could close without asking about
    // these copies.
    QVERIFY(w.changed(engine::Side::Two));
}

void CopyBetweenSidesTest::closingAskesAboutCopiesNotSaved() {
    Books b = compared();
    QVERIFY(b.app);
    // On the heap because an accepted close deletes the window; the QPointer becomes null when
    // that has happened.
    auto* w = new ui::ComparisonWindow(b.results, {});
    QPointer<ui::ComparisonWindow> alive(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // Stands in for the message box, which would block the test. Both variables are captured by
    // reference, so a later change of answer applies to the next question, and they must outlive
    // the window's last question.
    w->setAskToSave([&](QWidget*, const QString& question) {
        asked << question;
        return answer;
    });
    choose(*w, {rowOf(*w, "B3", "B4")});
    QVERIFY(w->copyTo(engine::Side::One));
    // Cancel refuses the close, so close() returns false and the window lives on. The question
    // names side 1 alone, as side 2 received no copy.
    QVERIFY(!w->close());
    QCOMPARE(asked, QStringList{"ファイル1「a.xlsx」へのコピーは保存されていません。保存しますか。"});
    QVERIFY(alive);
    // undone, nothing is left to save
    w->undoStack()->undo();
    asked.clear();
    // Puts the unsaved copy back so that the second close has a reason to ask; the list was
    // cleared first so that just this question is counted.
    w->undoStack()->redo();
    answer = QMessageBox::Discard;
    QVERIFY(w->close());
    QCOMPARE(asked.size(), 1);
    // Deletion follows the close through the event loop, so it is waited for; w must not be used
    // after this.
    QTRY_VERIFY(!alive);
    // discarded: the file is as it was
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "assert openpyxl.load_workbook(sys.argv[1])['List']['B3'].value == 'banana'\n",
                             {b.one.string()}),
             0);
}

namespace {
// The password of the file, once.
class OnePassword : public excel::PasswordSource {
public:
    explicit OnePassword(std::string p) : password_(std::move(p)) {}
    // A second request after a wrong password gets nothing instead of the same password again, so
    // a reader that asks until it is told to stop does stop. The file name is ignored.
    std::optional<excel::crypto::Secret> passwordFor(const std::string&, bool wrongBefore) override {
        if (wrongBefore) return std::nullopt;
        return excel::crypto::Secret(password_);
    }

private:
    std::string password_;
};
}  // namespace

void CopyBetweenSidesTest::aProtectedWorkbookIsSavedProtectedWithItsPassword() {
    const std::filesystem::path dir = test::scratchDir();
    const std::string plain = (dir / "plain.xlsx").string(), edited = (dir / "edited.xlsx").string();
    std::string locked;
    try {
        // Writes the workbook to plain and returns the path of its protected copy. Failure is
        // reported by an exception, which is turned into a test failure with its message.
        locked = test::protectedXlsx(plain, "秘密pw");
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // The edited book is made from the plain one with A1 of the first sheet changed, so the
    // comparison below has exactly one difference to find.
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "wb['表1']['A1'] = '変更'\n"
                             "wb.save(sys.argv[2])\n",
                             {plain, edited}),
             0);
    auto app = excel::Application::Create();
    excel::Workbook& one = app->Workbooks().Open(edited);
    OnePassword password("秘密pw");
    // Read separately and then added, because the reader takes the password source here, whereas
    // the other book is simply opened by path.
    excel::Workbook& two = app->Workbooks().Add(excel::readWorkbook(locked, {&password, nullptr}));
    engine::ComparisonSettings settings;
    const std::vector<engine::SheetPair> pairs{{{1, "表1"}, {1, "表1"}}};
    std::vector<engine::PairResult> found(1);
    engine::NoProgress headless;
    engine::comparePair(one, two, 1, 1, settings, headless, found[0]);
    ui::ComparisonWindow w({app, &one, &two, pairs, std::move(found), settings}, {});
    QCOMPARE(listOf(w).rowCount(), 1);
    choose(w, {0});
    QVERIFY(w.copyTo(engine::Side::Two));
    // No password is passed to the window or to save, so the one used for reading has to be kept
    // with the workbook for the file to be protected again.
    QVERIFY2(w.save(engine::Side::Two), qPrintable(w.statusBar()->currentMessage()));
    const std::string opened = (dir / "opened.xlsx").string();
    // Decrypting with msoffcrypto, not with the reader under test, shows that the saved file is
    // still protected and opens with the same password.
    QVERIFY(test::msoffcryptoDecrypt(locked, "秘密pw", opened));
    // Besides the copied A1, the bold 42 in B2 and the second sheet must have come through
    // decryption, editing and encryption.
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "assert wb['表1']['A1'].value == '変更', wb['表1']['A1'].value\n"
                             "assert wb['表1']['B2'].value == 42 and wb['表1']['B2'].font.b\n"
                             "assert wb['表2']['A1'].value == '二'\n",
                             {opened}),
             0);
}

SORONEA_UI_TEST(CopyBetweenSidesTest);
#include "copy_between_sides_test.moc"
