/*
 * Checks, without opening a window, the two classes a viewer window draws on: SheetModel, which
 * answers table roles for one sheet, and DifferenceIndex, which puts the painted cells of a
 * workbook in walking order. Workbooks come from ViewerBookBuilder, and cells are painted on the
 * finished sheets before the model or index is made. Model indexes count from 0, while cells,
 * paint() and the rows and columns of positions count from 1, so the tests convert between the
 * two.
 */
#include <QBrush>
#include <QFont>
#include <QtTest>

#include "tests/ui/registry.h"
#include "tests/ui/viewer_fixtures.h"
#include "ui/viewer/cell_delegate.h"
#include "ui/viewer/difference_index.h"
#include "ui/viewer/sheet_model.h"

using namespace soronea;
using soronea::excel::rgb;

class ViewerModelTest : public QObject {
    Q_OBJECT
private slots:
    void cellsShowFormattedTextFontsAndFills();
    void gridReachesPaintedCellsBeyondTheUsedRange();
    void headersAreLettersAndNumbers();
    void differencesFollowReadingOrderAcrossSheets();
};

void ViewerModelTest::cellsShowFormattedTextFontsAndFills() {
    test::ViewerBookBuilder b;
    const auto money = b.format("Arial", 12, true, std::nullopt, 4);                    // #,##0.00
    const auto red = b.format("ＭＳ Ｐゴシック", 11, false, rgb(255, 0, 0));
    const auto when = b.format("Calibri", 11, false, std::nullopt, 164, "yyyy\"年\"m\"月\"d\"日\"");
    auto& s = b.sheet("S");
    b.number(s, 1, 1, 1234.5, money);
    b.text(s, 2, 2, "abc", red);
    b.text(s, 2, 3, "def", red);
    // In the 1900 date system day 45292 is 1 January 2024, so 45282 is ten days earlier: 22
    // December 2023.
    b.number(s, 4, 1, 45282, when);
    auto wb = b.finish();
    auto& sheet = *wb->sheets[0];
    sheet.paint(2, 3, rgb(255, 255, 0));  // painted over an original fill
    sheet.paint(5, 5, rgb(255, 255, 0));  // painted where no cell is

    ui::SheetModel m(*wb, sheet);
    // Lets the checks below use sheet numbering: at(4, 1) is A4 and asks the model for index(3,
    // 0).
    const auto at = [&](int row, int col) { return m.index(row - 1, col - 1); };
    QCOMPARE(m.data(at(1, 1)).toString(), QString("1,234.50"));
    QCOMPARE(m.data(at(4, 1)).toString(), QString("2023年12月22日"));
    QCOMPARE(m.data(at(2, 2)).toString(), QString("abc"));
    // A cell that was never added gives an invalid variant, not an empty string.
    QVERIFY(!m.data(at(3, 3)).isValid());

    const QFont f = m.data(at(1, 1), Qt::FontRole).value<QFont>();
    QCOMPARE(f.family(), QString("Arial"));
    QCOMPARE(f.pointSizeF(), 12.0);
    QVERIFY(f.bold());
    QVERIFY(!m.data(at(2, 2), Qt::FontRole).value<QFont>().bold());

    struct Fill {
        int row, col;
        QColor expected;  // invalid: no background
    } fills[] = {
        {2, 2, QColor(255, 0, 0)},    // the file's own fill
        {2, 3, QColor(255, 255, 0)},  // paint wins over it
        {5, 5, QColor(255, 255, 0)},  // paint on an empty cell
        {1, 1, QColor()},             // neither
    };
    for (const auto& c : fills) {
        const QVariant v = m.data(at(c.row, c.col), Qt::BackgroundRole);
        // No fill has to mean no value at all. A white brush would look much the same but would
        // fail here.
        if (!c.expected.isValid()) {
            QVERIFY2(!v.isValid(), qPrintable(ui::cellAddress(c.row, c.col)));
        } else {
            QCOMPARE(v.value<QBrush>().color(), c.expected);
        }
    }
    // numbers right, text left, as a spreadsheet aligns them by default
    QVERIFY(m.data(at(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // The role's value may carry a vertical flag too, so the horizontal bit is tested with & and
    // not compared as a whole.
    QVERIFY(m.data(at(2, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    // numbers and dates show "####" when too wide; only texts run over their neighbours
    QVERIFY(m.data(at(1, 1), ui::CellDelegate::IsNumberRole).toBool());
    QVERIFY(m.data(at(4, 1), ui::CellDelegate::IsNumberRole).toBool());
    QVERIFY(!m.data(at(2, 2), ui::CellDelegate::IsNumberRole).toBool());
    // I9 does not exist, and a missing cell must not pass for a number.
    QVERIFY(!m.data(at(9, 9), ui::CellDelegate::IsNumberRole).toBool());
}

void ViewerModelTest::gridReachesPaintedCellsBeyondTheUsedRange() {
    test::ViewerBookBuilder b;
    auto& s = b.sheet("S");
    b.number(s, 3, 2, 1);
    auto wb = b.finish();
    // The only cell is B3, so rows up to 5000 and columns up to 300 can come from the paint alone.
    wb->sheets[0]->paint(5000, 300, rgb(255, 255, 0));
    ui::SheetModel m(*wb, *wb->sheets[0]);
    QVERIFY(m.rowCount() >= 5000);
    QVERIFY(m.columnCount() >= 300);
    // the grid grows as it is scrolled, up to the sheet's last row
    const int before = m.rowCount();
    QVERIFY(m.canFetchMore({}));
    m.fetchMore({});
    QVERIFY(m.rowCount() > before);
    // A request past the sheet's limits is cut down to them: ten rows too many still give exactly
    // kMaxRows, after which there is nothing left to fetch.
    m.ensureReaches(excel::kMaxRows + 10, excel::kMaxCols + 10);
    QCOMPARE(m.rowCount(), int(excel::kMaxRows));
    QCOMPARE(m.columnCount(), int(excel::kMaxCols));
    QVERIFY(!m.canFetchMore({}));
}

void ViewerModelTest::headersAreLettersAndNumbers() {
    // The cases sit on both sides of each point where a letter is added. One letter reaches 26 and
    // two reach 26 + 26 × 26 = 702, so 703 is "AAA". The last, 16384, is 24 × 676 + 6 × 26 + 4,
    // which is X, F, D.
    struct {
        std::uint32_t col;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : cases) QCOMPARE(ui::columnLetters(c.col), QString(c.letters));
    test::ViewerBookBuilder b;
    b.sheet("S");
    auto wb = b.finish();
    ui::SheetModel m(*wb, *wb->sheets[0]);
    // Section 27 is column 28, and 28 = 26 + 2 gives "AB".
    QCOMPARE(m.headerData(27, Qt::Horizontal).toString(), QString("AB"));
    QCOMPARE(m.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(ui::cellAddress(3, 2), QString("B3"));
}

void ViewerModelTest::differencesFollowReadingOrderAcrossSheets() {
    test::ViewerBookBuilder b;
    b.sheet("one");
    b.sheet("two");  // nothing painted
    b.sheet("three");
    auto wb = b.finish();
    const excel::Rgb y = rgb(255, 255, 0);
    // Painted out of order on purpose: row 7 comes before row 5 here, yet the index must sort by
    // row and then by column, with 2 before 10.
    wb->sheets[0]->paint(7, 1, y);
    wb->sheets[0]->paint(5, 2, y);
    wb->sheets[0]->paint(5, 10, y);
    wb->sheets[2]->paint(1, 3, y);

    const ui::DifferenceIndex index(*wb);
    QCOMPARE(index.count(), std::size_t(4));
    QCOMPARE(index.countInSheet(0), std::size_t(3));
    QCOMPARE(index.countInSheet(1), std::size_t(0));
    using P = ui::CellPosition;
    const P order[] = {{0, 5, 2}, {0, 5, 10}, {0, 7, 1}, {2, 1, 3}};
    // The result is an optional, so dereferencing it needs at least one painted cell in the
    // workbook. A1 is not painted, and the search moves on to B5.
    P at = *index.next(P{0, 1, 1}, true);
    QCOMPARE(at, order[0]);
    for (int i = 1; i < 8; ++i) {
        at = *index.next(at);
        // Seven steps go past the end once: i = 3 reaches the third sheet, having skipped the
        // empty second one, and i = 4 is back at order[0].
        QCOMPARE(at, order[i % 4]);  // wraps from the last sheet to the first
    }
    at = order[0];
    for (int i = 1; i < 8; ++i) {
        at = *index.previous(at);
        // Backwards from the first: i = 1 gives order[3], the last difference, and i = 4 gives
        // order[0] again.
        QCOMPARE(at, order[(8 - i) % 4]);
    }
    // from a cell between differences, and from a sheet with none
    QCOMPARE(*index.next(P{0, 6, 1}), (P{0, 7, 1}));
    // The second sheet has no differences, so the search leaves it: forwards to the third sheet,
    // backwards to the last difference of the first.
    QCOMPARE(*index.next(P{1, 1, 1}), (P{2, 1, 3}));
    QCOMPARE(*index.previous(P{1, 1, 1}), (P{0, 7, 1}));
    // inclusive: a painted cell that is current is itself the next
    QCOMPARE(*index.next(P{0, 5, 2}, true), (P{0, 5, 2}));
    QCOMPARE(*index.previous(P{0, 5, 2}, true), (P{0, 5, 2}));

    test::ViewerBookBuilder clean;
    clean.sheet("S");
    auto none = clean.finish();
    // With nothing painted there is no position to return, and the wrapping search must end with
    // an empty result.
    QVERIFY(!ui::DifferenceIndex(*none).next(P{0, 1, 1}, true));
}

SORONEA_UI_TEST(ViewerModelTest);
#include "viewer_model_test.moc"
