// The three-way view: the conflicts of a merge listed with the three sides' contents,
// each resolved by taking a side, and the merged workbook saved where it was asked to go.
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>

#include "excel/application.h"
#include "excel/gcc_false_positive.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/compare/merge_window.h"

using namespace soronea;

namespace {

// Makes a cell holding only a kind and a string; whatever else CellContent carries keeps its
// default.
excel::CellContent text(const char* t) {
    excel::CellContent c;
    c.kind = excel::ValueKind::Text;
    c.text = t;
    return c;
}

excel::CellContent number(double n) {
    excel::CellContent c;
    c.kind = excel::ValueKind::Number;
    c.number = n;
    return c;
}

// OURS as openpyxl writes it, and a merge that takes THEIRS' new C2 in and finds B2 and
// B3 changed apart on both sides, and row 4 deleted by THEIRS but edited by OURS.
struct Merge {
    // The path stays here so a test can reopen OURS after a save and see whether it was touched.
    std::filesystem::path ours;
    std::shared_ptr<excel::Application> app;
    // Null until OURS has been written and opened. The tests check it first, because merge()
    // returns a Merge and so cannot use QVERIFY, which leaves with a plain return.
    excel::Workbook* book = nullptr;
    engine::MergeResult result;
};

Merge merge() {
    Merge m;
    m.ours = test::scratchDir() / "ours";  // as git hands it over: no extension
    // A nonzero exit from Python means there is no workbook to open, so the early return leaves
    // book null for the caller's check to catch.
    if (test::runPython("import sys, openpyxl\n"
                        "wb = openpyxl.Workbook()\n"
                        "ws = wb.active\n"
                        "ws.title = 'Data'\n"
                        "for r in [['k', 'v', 'w'], [1, 'ours', None], [2, 'mine', None], [3, 'x', None]]:\n"
                        "    ws.append(r)\n"
                        "wb.create_sheet('Other')['A1'] = 'same'\n"
                        "wb.save(sys.argv[1])\n",
                        {m.ours.string()}) != 0)
        return m;
    m.app = excel::Application::Create();
    // Open hands back a reference and only its address is kept, so app travels in the same struct
    // as the workbook reached through it.
    m.book = &m.app->Workbooks().Open(m.ours.string());
    // The edit that needs no choice: sheet 0, row 2, column 3, counted from 1, which is C2. OURS
    // leaves that cell empty, so a 42 there after a save can only come from this step.
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    m.result.edits.steps.push_back({0, excel::edit::SetCell{2, 3, number(42)}});
    SORONEA_GCC_FALSE_POSITIVE_END
    for (const std::uint32_t row : {2u, 3u}) {
        // Row 2 gives B2 with "ours" against "theirs", row 3 gives B3 with "mine" against "yours".
        // The ours texts must match what the Python script wrote, since keeping OURS is later
        // checked against the saved cells.
        engine::MergeConflict c;
        c.sheetName = "Data";
        c.row = row;
        c.col = 2;
        c.base = text("base");
        c.ours = text(row == 2 ? "ours" : "mine");
        c.theirs = text(row == 2 ? "theirs" : "yours");
        // The step that puts THEIRS' value in the cell if that side is chosen; for row 2 it sets
        // B2 to "theirs".
        c.takeTheirs = excel::EditStep{0, excel::edit::SetCell{row, 2, c.theirs}};
        m.result.conflicts.push_back(c);
    }
    // No takeTheirs step is filled in here, unlike the two cells above, and the first test expects
    // this row to stay on OURS whatever is clicked.
    engine::MergeConflict deleted;
    deleted.kind = engine::MergeConflict::Kind::RowDeleted;
    deleted.sheetName = "Data";
    deleted.row = 4;
    deleted.detail = "相手が削除した行を自分が変更しました";
    m.result.conflicts.push_back(deleted);
    return m;
}

// The cell must have been filled: QTableWidget::item returns null for one without an item, and the
// result is used unchecked.
QString cell(QTableWidget* list, int row, int col) { return list->item(row, col)->text(); }

}  // namespace

// The first two tests give the window a hand-built MergeResult, so they cover only the window and
// its saving. The third starts from three files and covers the merge itself as well.
class MergeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theConflictsAreListedAndEachTakesASideThenTheMergeIsSaved();
    void closingUnsavedAsksAndCancelKeepsTheWindow();
    void threeFilesAsGitHandsThemOverOpenMergedWithTheirConflicts();
};

void MergeWindowTest::theConflictsAreListedAndEachTakesASideThenTheMergeIsSaved() {
    Merge m = merge();
    QVERIFY(m.book);
    const std::filesystem::path out = test::scratchDir() / "merged.xlsx";
    auto* w = new ui::MergeWindow(m.app, *m.book, m.result, out.string());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTableWidget* list = w->conflictList();
    QCOMPARE(list->rowCount(), 3);
    const QStringList first{cell(list, 0, 0), cell(list, 0, 1), cell(list, 0, 2), cell(list, 0, 3), cell(list, 0, 4),
                            cell(list, 0, 5)};
    // Before anything is chosen, the last column already stands at OURS.
    QCOMPARE(first, (QStringList{"Data", "B2", "base", "ours", "theirs", "自分"}));
    QCOMPARE(cell(list, 2, 1), QString("4行目"));
    QCOMPARE(cell(list, 2, 5), QString("自分（選べません）"));
    QCOMPARE(w->countLabel()->text(), QString("衝突：3件　相手を採用：0件"));

    // THEIRS for both cells (the deleted row cannot take it), then OURS again for B3
    list->selectAll();
    // All three rows are selected, yet the count below rises only to 2, since the deleted row is
    // passed over.
    QTest::mouseClick(w->findChild<QPushButton*>("takeTheirs"), Qt::LeftButton);
    QCOMPARE(cell(list, 0, 5), QString("相手"));
    QCOMPARE(cell(list, 1, 5), QString("相手"));
    QCOMPARE(w->countLabel()->text(), QString("衝突：3件　相手を採用：2件"));
    list->clearSelection();
    list->selectRow(1);
    // The choice applies to the selected rows, now only B3, so B2 must keep THEIRS. The saved
    // sheet shows both: "theirs" in B2, "mine" in B3.
    QVERIFY(w->choose(ui::MergeWindow::Choice::Ours));
    QCOMPARE(cell(list, 1, 5), QString("自分"));

    QTest::mouseClick(w->findChild<QPushButton*>("saveMerge"), Qt::LeftButton);
    QVERIFY2(w->everSaved(), qPrintable(w->statusBar()->currentMessage()));
    // Row 2 reads 1, "theirs", 42: the chosen side in B2 and the automatic edit in C2. Row 4 is
    // still there because OURS won it. The second half proves that saving to another path left
    // OURS as it was.
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['Data']\n"
                             "got = [[c.value for c in r] for r in ws.iter_rows()]\n"
                             "assert got == [['k', 'v', 'w'], [1, 'theirs', 42], [2, 'mine', None], [3, 'x', None]], got\n"
                             "ours = openpyxl.load_workbook(open(sys.argv[2], 'rb'))['Data']\n"
                             "assert ours['B2'].value == 'ours' and ours['C2'].value is None\n",
                             {out.string(), m.ours.string()}),
             0);
    w->close();
}

void MergeWindowTest::closingUnsavedAsksAndCancelKeepsTheWindow() {
    Merge m = merge();
    QVERIFY(m.book);
    // No output path is given, so the question and the save below are expected to concern OURS.
    auto* w = new ui::MergeWindow(m.app, *m.book, m.result, {});
    // QPointer turns null when the window is destroyed, which lets the end of the test see the
    // deletion without touching a dead object.
    QPointer<ui::MergeWindow> alive(w);
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // The lambda holds asked and answer by reference: changing answer later changes the reply to
    // the next close, and both must outlive the window.
    w->setAskToSave([&](QWidget*, const QString& q) {
        asked << q;
        return answer;
    });
    bool savedWhenClosed = false;
    connect(w, &ui::MergeWindow::closing, this, [&](bool saved) { savedWhenClosed = saved; });
    w->show();
    // close() returns false when the window refuses the close event, as it must after Cancel.
    QVERIFY(!w->close());
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].startsWith("マージの結果は「"));
    QVERIFY(asked[0].endsWith("ours」に保存されていません。保存しますか。"));
    // Saved over OURS itself on the way out
    answer = QMessageBox::Save;
    QVERIFY(w->close());
    QVERIFY(savedWhenClosed);
    // QTRY_VERIFY runs the event loop while it waits, giving a deferred deletion the chance to
    // happen.
    QTRY_VERIFY(!alive);
    // openpyxl judges a file by its extension: it is handed the bytes
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb'))['Data']\n"
                             "assert ws['C2'].value == 42 and ws['B2'].value == 'ours', ws['C2'].value\n",
                             {m.ours.string()}),
             0);
}

void MergeWindowTest::threeFilesAsGitHandsThemOverOpenMergedWithTheirConflicts() {
    // BASE, OURS and THEIRS without extensions: THEIRS edited C2 alone, both edited B3 apart
    const std::filesystem::path dir = test::scratchDir();
    const std::string base = (dir / "base").string(), ours = (dir / "ours").string(),
                      theirs = (dir / "theirs").string(), out = (dir / "merged.xlsx").string();
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "def book(path, b3, c2):\n"
                             "    wb = openpyxl.Workbook()\n"
                             "    ws = wb.active\n"
                             "    ws.title = '表'\n"
                             "    for r in [['k', 'v', 'w'], [1, 'a', c2], [2, b3, 'x'], [3, 'c', 'y']]:\n"
                             "        ws.append(r)\n"
                             "    wb.save(open(path, 'wb'))\n"
                             "book(sys.argv[1], 'b', 'w2')\n"
                             "book(sys.argv[2], 'ours', 'w2')\n"
                             "book(sys.argv[3], 'theirs', 'new')\n",
                             {base, ours, theirs}),
             0);
    QString error;
    // The paths go in as base, ours, theirs, output. On failure the pointer is null and error says
    // why.
    std::unique_ptr<ui::MergeWindow> w = ui::MergeWindow::open({base, ours, theirs, out}, error);
    QVERIFY2(w, qPrintable(error));
    QTableWidget* list = w->conflictList();
    // One row only: C2 went from "w2" to "new" in THEIRS alone, so it merges without a question,
    // while B3 became "ours" on one side and "theirs" on the other.
    QCOMPARE(list->rowCount(), 1);
    const QStringList row{cell(list, 0, 0), cell(list, 0, 1), cell(list, 0, 2), cell(list, 0, 3), cell(list, 0, 4)};
    QCOMPARE(row, (QStringList{"表", "B3", "b", "ours", "theirs"}));
    list->selectRow(0);
    QVERIFY(w->choose(ui::MergeWindow::Choice::Theirs));
    QVERIFY2(w->save(), qPrintable(w->statusBar()->currentMessage()));
    // "new" in C2 arrived without a choice, "theirs" in B3 through choose().
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['表']\n"
                             "got = [[c.value for c in r] for r in ws.iter_rows()]\n"
                             "assert got == [['k', 'v', 'w'], [1, 'a', 'new'], [2, 'theirs', 'x'], [3, 'c', 'y']], got\n"
                             "ws = openpyxl.load_workbook(open(sys.argv[2], 'rb'))['表']\n"
                             "assert ws['B3'].value == 'ours' and ws['C2'].value == 'w2'\n",
                             {out, ours}),
             0);

    // a side that is not there says which
    QVERIFY(!ui::MergeWindow::open({base, ours, (dir / "gone").string(), out}, error));
    // The missing path was passed in third place, so the message must speak of 相手 and quote that
    // path.
    QCOMPARE(error, QString("相手のブック「%1」を開けません。ファイルが見つかりません。")
                        .arg(QString::fromStdString((dir / "gone").string())));
}

// The runner in main.cpp goes through the registered classes, and its "-class" option picks one by
// name.
SORONEA_UI_TEST(MergeWindowTest);
#include "merge_window_test.moc"
