#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <filesystem>

#include "engine/compare_sheets.h"
#include "engine/pair_result.h"
#include "excel/application.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "tests/ui/viewer_fixtures.h"
#include "ui/compare/comparison_window.h"
#include "ui/compare/difference_list_model.h"
#include "ui/compare/facing_sheet_model.h"
#include "ui/viewer/viewer_manager.h"
#include "ui/viewer/workbook_window.h"

using namespace soronea;

namespace {

struct Run {
    std::shared_ptr<excel::Application> app;
    ui::ComparisonResults results;
};

// Compares the pairs of two workbooks as a run does and gathers what it found.
Run compare(std::unique_ptr<excel::WorkbookData> one, std::unique_ptr<excel::WorkbookData> two,
            std::vector<engine::SheetPair> pairs, const engine::ComparisonSettings& settings) {
    Run run;
    run.app = excel::Application::Create();
    auto& wb1 = run.app->Workbooks().Add(std::move(one));
    auto& wb2 = run.app->Workbooks().Add(std::move(two));
    std::vector<engine::PairResult> found(pairs.size());
    engine::NoProgress headless;
    for (std::size_t k = 0; k < pairs.size(); ++k)
        engine::comparePair(wb1, wb2, pairs[k].sheet1.number, pairs[k].sheet2.number, settings, headless, found[k]);
    run.results = {run.app, &wb1, &wb2, pairs, std::move(found), settings};
    return run;
}

QString text(QTableView* view, int row, int col) { return view->model()->index(row, col).data().toString(); }

QStringList listRow(ui::ComparisonWindow& w, int row) {
    QStringList out;
    for (int c = 0; c < ui::DifferenceListModel::ColumnCount; ++c) out << text(w.list(), row, c);
    return out;
}

}  // namespace

class ComparisonWindowTest : public QObject {
    Q_OBJECT
private slots:
    void thePairsSwitchAndBothGridsScrollTogether();
    void theListWalksInOrderMovesBothGridsAndFilters();
    void anInsertedRowFacesAHatchedGap();
    void theViewerWindowsShowTheComparedSheetsAndTellFilesOfOneNameApart();
    void theListIsSavedAsCsvThatTheOfficeSuiteReadsAsUtf8();
    void theListIsSavedAsAnXlsxReport();
    void anAlignedRunsReportNamesEachLineOnItsOwnSideInBothForms();
};

namespace {

Run twoPairs() {
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/b.xlsx");
    const std::uint32_t bold = right.format("Calibri", 11, true);
    auto& l1 = left.sheet("Sheet1");
    auto& r1 = right.sheet("Sheet1");
    for (std::uint32_t r = 1; r <= 300; ++r)
        for (std::uint32_t c = 1; c <= 40; ++c) {
            left.number(l1, r, c, r * 100 + c);
            const bool edited = r == 2 && c == 2, bolder = r == 5 && c == 3, far = r == 280 && c == 35;
            right.number(r1, r, c, edited || far ? 7 : r * 100 + c, bolder ? bold : 0);
        }
    left.text(left.sheet("Data"), 1, 1, "old");
    right.text(right.sheet("Data"), 1, 1, "new");
    engine::ComparisonSettings settings;
    settings.gCompareBold = true;
    return compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}, {{2, "Data"}, {2, "Data"}}},
                   settings);
}

}  // namespace

void ComparisonWindowTest::thePairsSwitchAndBothGridsScrollTogether() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("比較結果"));
    QCOMPARE(w.header(engine::Side::One)->text(), QString("1: a.xlsx – Sheet1"));
    QCOMPARE(w.header(engine::Side::Two)->text(), QString("2: b.xlsx – Sheet1"));
    QCOMPARE(text(w.grid(engine::Side::One), 1, 1), QString("202"));
    QCOMPARE(text(w.grid(engine::Side::Two), 1, 1), QString("7"));

    for (QScrollBar* (QAbstractScrollArea::*bar)() const :
         {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar}) {
        (w.grid(engine::Side::One)->*bar)()->setValue(200);
        QCOMPARE((w.grid(engine::Side::Two)->*bar)()->value(), 200);
        (w.grid(engine::Side::Two)->*bar)()->setValue(90);
        QCOMPARE((w.grid(engine::Side::One)->*bar)()->value(), 90);
    }

    w.pairSwitcher()->setCurrentIndex(1);
    QCOMPARE(w.header(engine::Side::One)->text(), QString("1: a.xlsx – Data"));
    QCOMPARE(w.header(engine::Side::Two)->text(), QString("2: b.xlsx – Data"));
    QCOMPARE(text(w.grid(engine::Side::One), 0, 0), QString("old"));
    QCOMPARE(text(w.grid(engine::Side::Two), 0, 0), QString("new"));
    // the list follows to the pair's difference
    QCOMPARE(listRow(w, w.list()->currentIndex().row()).mid(1, 2), (QStringList{"A1", "A1"}));
    QCOMPARE(w.countLabel()->text(), QString("このシート: 相違 1 件　全体: 相違 4 件"));
}

void ComparisonWindowTest::theListWalksInOrderMovesBothGridsAndFilters() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.list()->model()->rowCount(), 4);
    QCOMPARE(listRow(w, 0), (QStringList{"Sheet1 / Sheet1", "B2", "B2", "値", "202", "7"}));
    QCOMPARE(listRow(w, 1), (QStringList{"Sheet1 / Sheet1", "C5", "C5", "太さ", "False", "True"}));
    QCOMPARE(listRow(w, 3), (QStringList{"Data / Data", "A1", "A1", "値", "old", "new"}));

    // F8 walks forwards through the pairs and round; Shift+F8 back
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.list()->currentIndex().row(), 0);
    const int forwards[] = {1, 2, 3, 0};
    for (int row : forwards) {
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(w.list()->currentIndex().row(), row);
    }
    QTest::keyClick(&w, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(w.list()->currentIndex().row(), 3);
    QCOMPARE(w.currentPair(), std::size_t(1));

    // choosing a row far down scrolls both grids to it and frames it on both sides
    w.list()->setCurrentIndex(w.list()->model()->index(2, 0));
    QCOMPARE(w.currentPair(), std::size_t(0));
    for (const engine::Side side : {engine::Side::One, engine::Side::Two}) {
        QTableView* g = w.grid(side);
        const QModelIndex cell = g->model()->index(279, 34);
        QVERIFY(g->viewport()->rect().intersects(g->visualRect(cell)));
        QCOMPARE(cell.data(ui::FacingSheetModel::FrameRole).toInt(), 15);
        QCOMPARE(g->model()->index(1, 1).data(ui::FacingSheetModel::FrameRole).toInt(), 0);
    }

    w.filterBox()->setCurrentText("太さ");
    QCOMPARE(w.list()->model()->rowCount(), 1);
    QCOMPARE(listRow(w, 0).mid(1, 3), (QStringList{"C5", "C5", "太さ"}));
    QCOMPARE(w.countLabel()->text(), QString("このシート: 相違 1 件　全体: 相違 1 件"));
    w.filterBox()->setCurrentText("すべて");
    QCOMPARE(w.list()->model()->rowCount(), 4);
}

void ComparisonWindowTest::anInsertedRowFacesAHatchedGap() {
    test::ViewerBookBuilder left("/data/a.xlsx"), right("/data/b.xlsx");
    auto& l = left.sheet("Sheet1");
    auto& r = right.sheet("Sheet1");
    const char* names[] = {"id", "apple", "banana", "cherry", "damson", "elder"};
    std::uint32_t row2 = 1;
    for (std::uint32_t k = 0; k < 6; ++k) {
        left.text(l, k + 1, 1, names[k]);
        left.number(l, k + 1, 2, k);
        if (k == 3) {
            right.text(r, row2, 1, "inserted");
            right.number(r, row2++, 2, 99);
        }
        right.text(r, row2, 1, names[k]);
        right.number(r, row2++, 2, k);
    }
    engine::ComparisonSettings settings;
    settings.alignRowsAndColumns = true;
    Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, settings);
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // rows face each other: sheet 2's row 4 faces a gap in sheet 1, and cherry faces cherry
    QCOMPARE(text(w.grid(engine::Side::One), 3, 0), QString());
    QCOMPARE(w.grid(engine::Side::One)->model()->index(3, 0).data(Qt::BackgroundRole).value<QBrush>().style(), Qt::BDiagPattern);
    QCOMPARE(w.grid(engine::Side::One)->model()->headerData(3, Qt::Vertical).toString(), QString());
    QCOMPARE(text(w.grid(engine::Side::Two), 3, 0), QString("inserted"));
    for (int row : {0, 1, 2, 4, 5, 6}) QCOMPARE(text(w.grid(engine::Side::One), row, 0), text(w.grid(engine::Side::Two), row, 0));
    QCOMPARE(w.grid(engine::Side::One)->model()->headerData(4, Qt::Vertical).toString(), QString("4"));
    QCOMPARE(w.grid(engine::Side::Two)->model()->headerData(4, Qt::Vertical).toString(), QString("5"));

    QCOMPARE(w.list()->model()->rowCount(), 1);
    QCOMPARE(listRow(w, 0), (QStringList{"Sheet1 / Sheet1", "", "4 行", "挿入", "", ""}));
    QCOMPARE(w.grid(engine::Side::One)->currentIndex().row(), 3);
    QCOMPARE(w.grid(engine::Side::Two)->currentIndex().row(), 3);
    // under a real display, SORONEA_SCREENSHOT_DIR keeps a picture of the window to look at
    if (const QString dir = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(300);
        w.grab().save(dir + "/comparison_aligned.png");
    }
    w.filterBox()->setCurrentText("削除");
    QCOMPARE(w.list()->model()->rowCount(), 0);
}

void ComparisonWindowTest::theViewerWindowsShowTheComparedSheetsAndTellFilesOfOneNameApart() {
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/a.xlsx");
    left.text(left.sheet("Sheet1"), 1, 1, "x");
    left.text(left.sheet("Data"), 1, 1, "old");
    right.text(right.sheet("Sheet1"), 1, 1, "new");
    right.text(right.sheet("Other"), 1, 1, "y");
    ui::ViewerManager viewers;
    auto app = excel::Application::Create(&viewers);
    auto& wb1 = app->Workbooks().Add(left.finish());
    auto& wb2 = app->Workbooks().Add(right.finish());
    const std::vector<engine::SheetPair> pairs{{{2, "Data"}, {1, "Sheet1"}}};
    std::vector<engine::PairResult> found(1);
    engine::NoProgress headless;
    engine::comparePair(wb1, wb2, 2, 1, {}, headless, found[0]);
    app->SetVisible(true);
    ui::ComparisonWindow* c = viewers.showComparison({app, &wb1, &wb2, pairs, std::move(found), {}});
    QCOMPARE(viewers.windowOf(wb1)->currentSheet(), 1);
    QCOMPARE(viewers.windowOf(wb2)->currentSheet(), 0);
    QCOMPARE(viewers.windowOf(wb1)->windowTitle(), QString("ブック1 – a.xlsx – /data/one"));
    QCOMPARE(viewers.windowOf(wb2)->windowTitle(), QString("ブック2 – a.xlsx – /data/two"));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(c));
    // a workbook closed takes the window that reads it away first
    QPointer<ui::ComparisonWindow> watched = c;
    viewers.windowOf(wb2)->close();
    QTRY_VERIFY(watched.isNull());
}

void ComparisonWindowTest::theListIsSavedAsCsvThatTheOfficeSuiteReadsAsUtf8() {
    Run run = twoPairs();
    run.results.pairs[1].sheet1.name = "データ";
    ui::ComparisonWindow w(run.results, {});
    const std::filesystem::path dir = test::scratchDir();
    QString proposed;
    w.setSaveFileName([&](QWidget*, const QString& path, const QString&) {
        proposed = path;
        return QString::fromStdString((dir / "list.csv").string());
    });
    QVERIFY(w.saveList());
    QCOMPARE(proposed, QString("/data/one/相違一覧.xlsx"));
    const std::string file = (dir / "list.csv").string();
    QCOMPARE(test::runPython("import sys, csv\n"
                             "raw = open(sys.argv[1], 'rb').read()\n"
                             "assert raw.startswith(b'\\xef\\xbb\\xbf'), raw[:8]\n"
                             "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                             "assert rows[0][:6] == ['kind', 'sheet1', 'sheet2', 'cell1', 'cell2', 'what'], rows[0]\n"
                             "got = [r[:8] for r in rows[1:]]\n"
                             "assert got[0] == ['cell', 'Sheet1', 'Sheet1', 'B2', 'B2', 'value', '202', '7'], got\n"
                             "assert [r[3] for r in got] == ['B2', 'C5', 'AI280', 'A1'], got\n"
                             "assert rows[2][5] == 'bold' and rows[2][10:12] == ['False', 'True'], rows[2]\n"
                             "assert got[3][1:3] == ['データ', 'Data'], got[3]\n",
                             {file}),
             0);
}

void ComparisonWindowTest::theListIsSavedAsAnXlsxReport() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    const std::filesystem::path dir = test::scratchDir();
    w.setSaveFileName([&](QWidget*, const QString&, const QString&) {
        return QString::fromStdString((dir / "report").string());
    });
    QVERIFY(w.saveList());
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "assert wb.sheetnames == ['概要', '組1', '組2'], wb.sheetnames\n"
                             "s = {r[0]: r[1] for r in wb['概要'].iter_rows(values_only=True)}\n"
                             "assert s['ファイル1'] == '/data/one/a.xlsx' and s['ファイル2'] == '/data/two/b.xlsx', s\n"
                             "assert s['行と列の挿入・削除を揃える'] == 'オフ', s\n"
                             "assert s['比較した項目'] == '値・太さ', s\n"
                             "assert s['相違'] == '4 件' and s['組1'] == 'Sheet1 / Sheet1：相違 3 件', s\n"
                             "assert s['日時'][:2] == '20', s\n"
                             "p = wb['組1']\n"
                             "rows = list(p.iter_rows(values_only=True))\n"
                             "assert rows[0][2:5] == ('ブック1 のセル', 'ブック2 のセル', '相違'), rows[0]\n"
                             "assert all(c.font.b for c in p[1]), 'header not bold'\n"
                             "assert not p['A2'].font.b\n"
                             "assert rows[1] == ('Sheet1', 'Sheet1', 'B2', 'B2', '値', '202', '7'), rows[1]\n"
                             "assert rows[2][4:] == ('太さ', 'False', 'True'), rows[2]\n"
                             "assert p.auto_filter.ref == 'A1:G4', p.auto_filter.ref\n"
                             "assert p.freeze_panes == 'A2', p.freeze_panes\n"
                             "assert p.column_dimensions['F'].width >= len('ブック1 の内容'), p.column_dimensions['F'].width\n",
                             {(dir / "report.xlsx").string()}),
             0);
}

void ComparisonWindowTest::anAlignedRunsReportNamesEachLineOnItsOwnSideInBothForms() {
    // Sheet 2 lost sheet 1's row 3 (banana) and column B, and gained a row at its row 5
    // (kiwi) and columns C and D; cherry's number, C4 in sheet 1, is B3 in sheet 2.
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/b.xlsx");
    auto& l = left.sheet("Sheet1");
    auto& r = right.sheet("Sheet1");
    const char* names[] = {"id", "apple", "banana", "cherry", "damson", "elder", "fig"};
    std::uint32_t row2 = 1;
    for (std::uint32_t k = 0; k < 7; ++k) {
        left.text(l, k + 1, 1, names[k]);
        left.text(l, k + 1, 2, "gone" + std::to_string(k));
        left.number(l, k + 1, 3, k);
        if (k == 2) continue;
        if (k == 5) {
            right.text(r, row2, 1, "kiwi");
            right.number(r, row2, 2, 99);
            right.text(r, row2, 3, "new");
            right.text(r, row2++, 4, "more");
        }
        right.text(r, row2, 1, names[k]);
        right.number(r, row2, 2, k == 3 ? 33 : k);
        right.text(r, row2, 3, "new" + std::to_string(k));
        right.text(r, row2++, 4, "more" + std::to_string(k));
    }
    engine::ComparisonSettings settings;
    settings.alignRowsAndColumns = true;
    Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, settings);
    ui::ComparisonWindow w(run.results, {});
    const std::filesystem::path dir = test::scratchDir();
    QString name;
    w.setSaveFileName([&](QWidget*, const QString&, const QString&) { return name; });
    for (const char* file : {"report.xlsx", "report.csv"}) {
        name = QString::fromStdString((dir / file).string());
        QVERIFY(w.saveList());
    }
    // Each row of the .xlsx: the sheets, ブック1's cell or line, ブック2's, what differs and
    // both texts; the .csv lists the same, in the same order, in its own columns.
    QCOMPARE(test::runPython(R"PY(
import csv, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
s = {r[0]: r[1] for r in wb["概要"].iter_rows(values_only=True)}
assert s["行と列の挿入・削除を揃える"] == "オン", s
rows = list(wb["組1"].iter_rows(values_only=True))
assert rows[0][2:5] == ("ブック1 のセル", "ブック2 のセル", "相違"), rows[0]
got = [tuple("" if v is None else str(v) for v in r[2:7]) for r in rows[1:]]
want = [("3 行", "", "削除", "", ""), ("C4", "B3", "値", "3", "33"), ("", "5 行", "挿入", "", ""),
        ("B 列", "", "削除", "", ""), ("", "C 列", "挿入", "", ""), ("", "D 列", "挿入", "", "")]
assert got == want, got
rows = list(csv.DictReader(open(sys.argv[2], encoding="utf-8-sig", newline="")))
got = [(r["kind"], r["cell1"], r["cell2"], r["value1"], r["value2"]) for r in rows]
want = [("row_deleted", "3", "", "", ""), ("cell", "C4", "B3", "3", "33"), ("row_inserted", "", "5", "", ""),
        ("column_deleted", "2", "", "", ""), ("column_inserted", "", "3", "", ""),
        ("column_inserted", "", "4", "", "")]
assert got == want, got
)PY",
                             {(dir / "report.xlsx").string(), (dir / "report.csv").string()}),
             0);
}

SORONEA_UI_TEST(ComparisonWindowTest);
#include "comparison_window_test.moc"
