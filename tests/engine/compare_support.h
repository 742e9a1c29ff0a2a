#pragma once
#include <memory>
#include <ostream>
#include <vector>

#include "engine/compare_sheets.h"
#include "excel/application.h"
#include "tests/engine/fake_main_window.h"
#include "tests/support/workbook_builder.h"

namespace soronea::test {

struct Painting {
    int workbook, sheet;
    std::uint32_t row, col;
    bool operator==(const Painting&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Painting& p) {
    return os << "(wb" << p.workbook << " sheet" << p.sheet << " R" << p.row << "C" << p.col << ")";
}

// The runs painted as the comparison told them; cells() takes them cell by cell: a run
// told for workbook 1, then 2 (then the same file's second sheet) goes through those
// sheets in turn at each cell, as a visit of every cell paints it.
class PaintLog : public engine::PaintListener {
public:
    struct Told {
        int workbook, sheet;
        excel::PaintRect cells;
    };
    std::vector<Told> runs;

    void painted(int workbook, int sheet, const excel::PaintRect& cells) override {
        runs.push_back({workbook, sheet, cells});
    }
    std::vector<Painting> cells() const {
        std::vector<Painting> all;
        for (std::size_t i = 0; i < runs.size();) {
            std::size_t end = i + 1;
            while (end < runs.size() && end - i < 3 && runs[end].cells == runs[i].cells) ++end;
            const excel::PaintRect& r = runs[i].cells;
            for (std::uint32_t row = r.firstRow; row <= r.lastRow; ++row)
                for (std::uint32_t col = r.firstCol; col <= r.lastCol; ++col)
                    for (std::size_t k = i; k < end; ++k) all.push_back({runs[k].workbook, runs[k].sheet, row, col});
            i = end;
        }
        return all;
    }
};

// Settings that compare by exactly the criteria given.
inline engine::ComparisonSettings only(bool text, bool size, bool bold, bool font) {
    engine::ComparisonSettings s;
    s.gCompareText = text;
    s.gCompareSize = size;
    s.gCompareBold = bold;
    s.gCompareFont = font;
    return s;
}

// Two workbooks held by one instance, as a run holds them.
struct OpenPair {
    std::shared_ptr<excel::Application> app = excel::Application::Create();
    excel::Workbook* book1 = nullptr;
    excel::Workbook* book2 = nullptr;

    OpenPair(WorkbookBuilder& a, WorkbookBuilder& b) {
        book1 = &app->Workbooks().Add(a.take());
        book2 = &app->Workbooks().Add(b.take());
    }
};

// The paintings of one compare; the window's record stays in `window`.
inline std::vector<Painting> comparePaintings(OpenPair& pair, int n1, int n2, const engine::ComparisonSettings& s,
                                              FakeMainWindow& window,
                                              engine::SameFile sameFile = engine::SameFile::No) {
    PaintLog log;
    engine::CompareSheets(*pair.book1, *pair.book2, n1, n2, s, window, &log, sameFile);
    return log.cells();
}

}  // namespace soronea::test
