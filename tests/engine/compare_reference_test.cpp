// The fast comparison against a visit of every cell of the rectangle through the
// automation facade, one property at a time, on random sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/text_form.h"
#include "excel/gcc_false_positive.h"
#include "tests/engine/compare_support.h"

using namespace soronea;
using namespace soronea::test;
using engine::ComparisonSettings;

namespace {

// Every cell of the rectangle, every criterion read from the settings at that cell.
void referenceCompare(excel::Workbook& wb1, excel::Workbook& wb2, int n1, int n2, const ComparisonSettings& s,
                      bool sameFile, engine::RunProgress& window, engine::PaintListener& log) {
    excel::Worksheet& sheet1 = wb1.Sheets().Item(n1);
    excel::Worksheet& sheet2 = wb2.Sheets().Item(n2);
    const auto u1 = sheet1.UsedRange();
    const auto u2 = sheet2.UsedRange();
    // The last used row is the start of the used range plus its length less one, so B2:D5 gives 2
    // + 4 - 1 = 5. The larger of the two sheets counts, as a cell used on one side only can still
    // differ.
    const std::int64_t lastRow = std::max(u1.Row + u1.RowsCount - 1, u2.Row + u2.RowsCount - 1);
    const std::int64_t lastCol = std::max(u1.Column + u1.ColumnsCount - 1, u2.Column + u2.ColumnsCount - 1);
    // One row and one column beyond the last used ones are visited too, which brings in cells that
    // have only a row or column format. The cap keeps that extra step inside the grid when its
    // last row or column is already used.
    const std::int64_t rows = std::min<std::int64_t>(lastRow + 1, excel::kMaxRows);
    const std::int64_t cols = std::min<std::int64_t>(lastCol + 1, excel::kMaxCols);
    for (std::int64_t r = 1; r <= rows; ++r) {
        for (std::int64_t c = 1; c <= cols; ++c) {
            bool differs = false;
            if (s.gCompareText)
                differs |= engine::textForm(sheet1.Cells(r, c).Value()) != engine::textForm(sheet2.Cells(r, c).Value());
            if (s.gCompareSize)
                differs |= engine::sizeText(sheet1.Cells(r, c).Font().Size()) !=
                           engine::sizeText(sheet2.Cells(r, c).Font().Size());
            if (s.gCompareBold)
                differs |= engine::boldText(sheet1.Cells(r, c).Font().Bold()) !=
                           engine::boldText(sheet2.Cells(r, c).Font().Bold());
            if (s.gCompareFont)
                differs |= engine::nameText(sheet1.Cells(r, c).Font().Name()) !=
                           engine::nameText(sheet2.Cells(r, c).Font().Name());
            if (!differs) continue;
            const auto row = static_cast<std::uint32_t>(r), col = static_cast<std::uint32_t>(c);
            const excel::PaintRect cell{row, row, col, col, s.gHighlightColor};
            sheet1.Cells(r, c).Interior().SetColor(s.gHighlightColor);
            log.painted(1, n1, cell);
            sheet2.Cells(r, c).Interior().SetColor(s.gHighlightColor);
            log.painted(2, n2, cell);
            // In a same-file run the mark also goes onto sheet n2 of the first workbook. With
            // equal sheet names that sheet is the one already painted above, and a second report
            // would be a duplicate.
            if (sameFile && sheet1.Name() != sheet2.Name()) {
                wb1.Sheets().Item(n2).Cells(r, c).Interior().SetColor(s.gHighlightColor);
                log.painted(1, n2, cell);
            }
        }
        // True for rows 1, 21, 41 and so on, so even the smallest rectangle has a progress point.
        if (r % 20 == 1) {
            // The cast drops the fraction: with 21 rows, row 1 gives 1665 / 21 = 79.3 and so 79,
            // and row 21 gives the full 1665.
            window.setProgressWidth(static_cast<int>(double(r) / double(rows) * 1665));
            // Handlers run here can change the settings that s refers to, and the next row is then
            // compared by the new ones. The width must be told first, as the window's log is
            // checked in order.
            window.processPendingEvents();
        }
    }
    window.setProgressWidth(0);
}

// The cells painted cell by cell, each with the number of things the window had been
// told by then: the comparison may paint the cells between two progress points in any
// order, but no cell at another progress point.
class PaintsBetweenPoints : public engine::PaintListener {
public:
    explicit PaintsBetweenPoints(const FakeMainWindow& window) : window_(window) {}
    struct Entry {
        std::size_t told;
        Painting cell;
        // The count leads the key, so sorting can reorder cells inside one stretch but cannot
        // carry a cell across a progress point.
        bool operator<(const Entry& o) const {
            return std::tie(told, cell.workbook, cell.sheet, cell.row, cell.col) <
                   std::tie(o.told, o.cell.workbook, o.cell.sheet, o.cell.row, o.cell.col);
        }
        bool operator==(const Entry& o) const { return told == o.told && cell == o.cell; }
    };
    std::vector<Entry> entries;
    // Sorting loses the order of arrival, so the very first painted cell is kept apart and can be
    // checked by itself.
    std::optional<Painting> first;

    void painted(int workbook, int sheet, const excel::PaintRect& cells) override {
        if (!first) first = Painting{workbook, sheet, cells.firstRow, cells.firstCol};
        // A wide run and the same cells painted singly yield the same entries. Nothing is merged,
        // so a cell painted twice stays in the list twice and shows up as a mismatch.
        for (std::uint32_t r = cells.firstRow; r <= cells.lastRow; ++r)
            for (std::uint32_t c = cells.firstCol; c <= cells.lastCol; ++c)
                entries.push_back({window_.log.size(), Painting{workbook, sheet, r, c}});
    }
    std::vector<Entry> sorted() const {
        auto out = entries;
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    const FakeMainWindow& window_;
};

// Small random sheets in which equal texts of different kinds, fonts that differ in one
// attribute, rich texts, row and column formats and the workbook's default font all come
// up often.
class RandomBook {
public:
    // The seed settles all draws, so two books built from the same seed and sheet count have the
    // same content. A draw added or moved shifts the ones after it.
    RandomBook(std::uint32_t seed, int sheets) : rng_(seed), builder_("/books/r" + std::to_string(seed) + ".xlsx") {
        // The default font is the font of every cell without a format of its own.
        excel::Font& standard = builder_.data().styles.fonts[0];
        switch (pick(0, 5)) {
        case 0: standard.name = "ＭＳ Ｐゴシック"; break;
        case 1: standard.size = 12; break;
        case 2: standard.bold = true; break;
        default: break;
        }
        // At least one format is made, because format() picks an index from 0 to size - 1 and an
        // empty list would give it an invalid range.
        const int formats = pick(1, 6);
        for (int i = 0; i < formats; ++i) {
            excel::Font f;
            f.name = pick(0, 3) == 0 ? "Arial" : "Calibri";
            f.size = std::vector<double>{11, 11, 11.5, 12}[pick(0, 3)];
            f.bold = pick(0, 2) == 0;
            formats_.push_back(builder_.format(f, pick(0, 4) == 0 ? 14 : 0));
        }
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (int i = 0; i < sheets; ++i) fill(builder_.sheet("S" + std::to_string(i + 1)));
        SORONEA_GCC_FALSE_POSITIVE_END
    }
    WorkbookBuilder& builder() { return builder_; }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::uint32_t format() { return pick(0, 2) == 0 ? 0 : formats_[std::size_t(pick(0, int(formats_.size()) - 1))]; }
    std::optional<double> maybeSize() {
        const int k = pick(0, 3);
        return k == 0 ? std::optional<double>(12) : k == 1 ? std::optional<double>(11) : std::nullopt;
    }
    std::optional<bool> maybeBold() {
        const int k = pick(0, 3);
        return k == 0 ? std::optional<bool>(true) : k == 1 ? std::optional<bool>(false) : std::nullopt;
    }

    void fill(excel::Sheet& s) {
        const int rows = pick(1, 45), cols = pick(1, 12);
        const int cells = pick(0, rows * cols / 2);
        for (int i = 0; i < cells; ++i) {
            excel::CellEntry c;
            c.row = std::uint32_t(pick(1, rows));
            c.col = std::uint32_t(pick(1, cols));
            c.format = format();
            switch (pick(0, 9)) {
            case 0: c.kind = excel::ValueKind::Empty; break;
            case 1:
            case 2:
                c.kind = excel::ValueKind::Number;
                // 0.3 and 0.1 + 0.2 are different doubles that agree to 15 digits, and 46378 is
                // also the serial number used for dates below.
                c.number = std::vector<double>{1, 2, 0.3, 0.1 + 0.2, 46378}[pick(0, 4)];
                break;
            case 3:
            case 4:
                c.kind = excel::ValueKind::Text;
                // Several of these texts equal the text form of another kind: 1 for the number,
                // True for a boolean, 2026/12/22 for the date 46378 and Error 2007 for #DIV/0!.
                c.string = builder_.data().strings.add(
                    std::vector<std::string>{"1", "a", "A", "", "True", "2026/12/22", "Error 2007"}[pick(0, 6)]);
                break;
            case 5:
                c.kind = excel::ValueKind::Boolean;
                c.number = pick(0, 1);
                break;
            case 6:
                c.kind = excel::ValueKind::Date;
                c.number = pick(0, 1) ? 46378 : 46378.5;
                break;
            case 7:
                c.kind = excel::ValueKind::Error;
                c.error = pick(0, 1) ? excel::kErrDiv0 : excel::kErrNA;
                break;
            default: {
                c.kind = excel::ValueKind::Text;
                std::vector<excel::RunFont> runs;
                for (int k = pick(1, 3); k > 0; --k)
                    runs.push_back(excel::RunFont{pick(0, 3) == 0 ? std::optional<std::string>("Arial") : std::nullopt,
                                                  maybeSize(), maybeBold()});
                // Rich cells all read "a", the same as one of the plain texts, so such cells can
                // match by value and still differ by font.
                c.string = builder_.data().strings.addRich("a", std::move(runs));
                break;
            }
            }
            s.addCell(c);
        }
        for (int i = pick(0, 4); i > 0; --i) {
            const bool withFormat = pick(0, 3) != 0;
            s.addRow(excel::RowInfo{std::uint32_t(pick(1, rows + 2)),
                                    withFormat ? std::optional<std::uint32_t>(format()) : std::nullopt, 15.0});
        }
        for (int i = pick(0, 4); i > 0; --i) {
            // Overlapping runs too: the walk must read them as Sheet::colFormat does.
            const auto first = std::uint32_t(pick(1, cols + 2));
            const auto last = first + std::uint32_t(pick(0, 5));
            s.addCols(excel::ColInfo{first, last,
                                     pick(0, 3) != 0 ? std::optional<std::uint32_t>(format()) : std::nullopt, 9.0});
        }
    }

    std::mt19937 rng_;
    WorkbookBuilder builder_;
    std::vector<std::uint32_t> formats_;
};

struct Outcome {
    std::optional<Painting> first;
    std::vector<PaintsBetweenPoints::Entry> paintings;
    std::vector<std::string> windowLog;
    std::vector<std::vector<std::pair<excel::CellAt, excel::Rgb>>> paint;  // per sheet of both books
};

// Every painted cell with its colour, in reading order.
std::vector<std::pair<excel::CellAt, excel::Rgb>> sortedPaint(const excel::Sheet& s) {
    std::vector<std::pair<excel::CellAt, excel::Rgb>> out;
    // The dereference relies on marks() yielding only cells for which painted() holds a colour.
    for (auto at = s.marks().first(); at; at = s.marks().next(*at)) out.emplace_back(*at, *s.painted(at->row, at->col));
    return out;
}

// Settings flip at progress points as a user confirming the options dialog would.
Outcome run(std::uint32_t seed, bool fast) {
    // This generator is separate from the ones inside the books. Nothing drawn from it depends on
    // fast, so both runs of a seed get the same books, settings, sheet numbers and flips.
    std::mt19937 rng(seed * 7919u + 1);
    const bool sameFile = rng() % 3 == 0;
    RandomBook a(seed, 2);
    // A same-file run builds the second book from the same seed and so with the same content.
    // Otherwise the offset keeps its seed clear of the seeds 1 to 600 that the test uses.
    RandomBook b(sameFile ? seed : seed + 100000, 2);
    OpenPair pair(a.builder(), b.builder());
    ComparisonSettings s;
    s.gCompareText = rng() % 2;
    s.gCompareSize = rng() % 2;
    s.gCompareBold = rng() % 2;
    s.gCompareFont = rng() % 2;
    const int n1 = int(rng() % 2) + 1, n2 = int(rng() % 2) + 1;
    const std::uint32_t flips = rng();
    FakeMainWindow window;
    window.onEvents = [&](int round) {
        // Each round takes one of the eight groups of four bits in flips: round 1 shifts by 4,
        // round 7 by 28, round 8 by 0. The modulo keeps the shift below 32, the width at which it
        // would become undefined.
        const std::uint32_t f = flips >> (round % 8 * 4);
        if (f & 1) s.gCompareText = !s.gCompareText;
        if (f & 2) s.gCompareSize = !s.gCompareSize;
        if (f & 4) s.gCompareBold = !s.gCompareBold;
        if (f & 8) s.gHighlightColor = s.gHighlightColor == engine::kColorRed ? engine::kColorGreen : engine::kColorRed;
    };
    PaintsBetweenPoints log(window);
    if (fast)
        engine::CompareSheets(*pair.book1, *pair.book2, n1, n2, s, window, &log,
                              sameFile ? engine::SameFile::Yes : engine::SameFile::No);
    else
        referenceCompare(*pair.book1, *pair.book2, n1, n2, s, sameFile, window, log);
    Outcome out{log.first, log.sorted(), window.log, {}};
    // The colours are read back from the sheets as well, so a painting that was reported but not
    // made, or the reverse, is noticed.
    for (auto* book : {pair.book1, pair.book2})
        for (int i = 1; i <= book->Sheets().Count(); ++i) out.paint.push_back(sortedPaint(book->Sheets().Item(i).data()));
    return out;
}

}  // namespace

TEST(CompareSheetsAgainstEveryCellVisit, SameMarksOrderAndProgressOnRandomSheets) {
    int painted = 0;
    for (std::uint32_t seed = 1; seed <= 600; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each run builds its own books, so the marks of the first cannot reach the second.
        const Outcome expected = run(seed, false);
        const Outcome actual = run(seed, true);
        ASSERT_EQ(actual.first, expected.first);
        ASSERT_EQ(actual.paintings, expected.paintings);
        ASSERT_EQ(actual.windowLog, expected.windowLog);
        ASSERT_EQ(actual.paint, expected.paint);
        painted += !expected.paintings.empty();
    }
    // The sheets are alike often enough and unlike often enough to say something.
    EXPECT_GT(painted, 300);
    // Staying below 600 means that at least one seed paints nothing, so the case of no difference
    // is covered as well.
    EXPECT_LT(painted, 600);
}
