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

class PaintLog : public engine::PaintListener {
public:
    std::vector<Painting> all;
    void painted(int workbook, int sheet, std::uint32_t row, std::uint32_t col) override {
        all.push_back({workbook, sheet, row, col});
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
    return log.all;
}

}  // namespace soronea::test
