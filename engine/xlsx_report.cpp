/*
 * Builds the report workbook in memory. The summary sheet is added first, so that it leads the
 * workbook, but filled last, because its total is what writeReport returns. In between,
 * writeReport drives WorkbookReport, which opens a sheet for a pair, appends a row per difference
 * and finishes the sheet when the pair ends. SheetFiller does the writing for both kinds of sheet:
 * it tracks the current row and the column widths, and puts texts in the string pool the whole
 * workbook shares.
 */
#include "engine/xlsx_report.h"

#include <algorithm>
#include <vector>

#include "engine/list_report.h"
#include "engine/list_texts.h"
#include "engine/report_bold.h"
#include "excel/cell_reference.h"

namespace soronea::engine {
namespace {

// Columns are as wide as their longest text, a wide character counting twice.
double widthOf(const std::string& s) {
    double w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // UTF-8 continuation bytes are passed over, so a character counts once, at its lead byte.
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte from 0xE0 up starts a sequence of three or four bytes, taken as wide: "A概"
        // gives 1 + 2 = 3.
        w += c >= 0xE0 ? 2 : 1;
    }
    return w;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

class SheetFiller {
public:
    SheetFiller(excel::WorkbookData& book, excel::Sheet& sheet) : book_(book), sheet_(sheet) {}
    void row(const std::vector<std::string>& texts, std::uint32_t format = 0) {
        // Advances even for an empty list, which is how a blank row is made.
        ++row_;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (widths_.size() <= k) widths_.push_back(0);
            widths_[k] = std::max(widths_[k], widthOf(texts[k]));
            // An empty text gets no cell, but its column already has a width entry.
            if (texts[k].empty()) continue;
            excel::CellEntry c;
            c.row = row_;
            c.col = static_cast<std::uint32_t>(k + 1);
            c.format = format;
            c.kind = excel::ValueKind::Text;
            c.string = book_.strings.add(texts[k]);
            sheet_.addCell(c);
        }
    }
    // A count is stored as a number, so that the office suite sums and sorts it.
    void count(const std::string& label, const std::string& pair, std::uint64_t n) {
        // Writes columns 1 and 2 and moves to the new row, so the number below lands beside them
        // in column 3.
        row({label, pair});
        excel::CellEntry c;
        c.row = row_;
        c.col = 3;
        c.kind = excel::ValueKind::Number;
        c.number = static_cast<double>(n);
        sheet_.addCell(c);
        // Two texts make only two width entries; the third must exist before it is read.
        if (widths_.size() < 3) widths_.resize(3, 0);
        widths_[2] = std::max(widths_[2], widthOf(std::to_string(n)));
    }
    void finish(bool filtered) {
        for (std::size_t k = 0; k < widths_.size(); ++k) {
            excel::ColInfo info;
            info.first = info.last = static_cast<std::uint32_t>(k + 1);
            // Two units of padding, capped at 80: a longest text of 10 gives 12, one of 100 gives
            // 80.
            info.width = std::min(80.0, widths_[k] + 2);
            sheet_.addCols(info);
        }
        if (filtered && !widths_.empty()) {
            sheet_.frozenRows = 1;
            // The range runs from the header to the last row written: 5 rows of 3 columns give
            // "A1:C5".
            sheet_.autoFilter = "A1:" + excel::cellReference(std::max<std::uint32_t>(row_, 1), widths_.size());
        }
        sheet_.finish();
    }

private:
    excel::WorkbookData& book_;
    excel::Sheet& sheet_;
    std::uint32_t row_ = 0;
    std::vector<double> widths_;
};

// Takes the report's events and holds one filler at a time, alive from beginPair to endPair, so
// differences must come between the two. The begin and end events write nothing, as the summary is
// filled in reportWorkbook.
class WorkbookReport : public ReportWriter {
public:
    WorkbookReport(excel::WorkbookData& book, std::uint32_t bold) : book_(book), bold_(bold) {}

    void begin(const std::vector<std::string>&, const ComparisonSettings&, bool) override {}
    void beginPair(const ReportPair&) override {
        excel::Sheet& sheet = book_.addSheet("比較" + std::to_string(++pairs_));
        current_ = std::make_unique<SheetFiller>(book_, sheet);
        current_->row(listHeaders(), bold_);
    }
    // Each difference as the window's list shows it.
    void difference(const ReportPair& p, const ReportDifference& d) override { current_->row(listRow(p, d)); }
    void endPair(const ReportPair& pair, std::uint64_t, std::uint64_t) override {
        current_->finish(true);
        current_.reset();
        (void)pair;
    }
    void end(const std::vector<std::string>&, const std::vector<std::string>&, std::uint64_t) override {}

private:
    excel::WorkbookData& book_;
    std::uint32_t bold_;
    int pairs_ = 0;
    std::unique_ptr<SheetFiller> current_;
};

}  // namespace

std::unique_ptr<excel::WorkbookData> reportWorkbook(const ReportInput& in, const std::string& when) {
    auto book = std::make_unique<excel::WorkbookData>();
    const std::uint32_t bold = addBoldFormat(*book);

    // This reference is used again after the pair sheets are added, so addSheet must not move
    // earlier sheets.
    excel::Sheet& summary = book->addSheet("概要");
    WorkbookReport pairs(*book, bold);
    const std::uint64_t total = writeReport(pairs, in);

    SheetFiller s(*book, summary);
    s.row({"項目", "内容"}, bold);
    for (std::size_t k = 0; k < in.files.size(); ++k) s.row({"ファイル" + std::to_string(k + 1), in.files[k]});
    std::vector<std::string> criteria;
    for (const Criterion& c : kCriteria)
        if (isOn(in.settings, c)) criteria.emplace_back(c.label);
    s.row({"比較対象", joined(criteria, "・")});
    s.row({"比較方法", in.settings.alignRowsAndColumns ? "挿入・削除された行と列を揃えて比較する" : "同じ位置のセルどうしを比較する"});
    s.row({"比較日時", when});
    s.row({});
    s.row({"比較", "シート", "相違件数"}, bold);
    // No pair list counts as zero pairs. Otherwise the results are read at the same index, so
    // there must be one for each pair.
    const std::size_t n = in.pairs ? in.pairs->size() : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const SheetPair& p = (*in.pairs)[k];
        s.count("比較" + std::to_string(k + 1), p.sheet1.name + " / " + p.sheet2.name, (*in.results)[k].found.size());
    }
    s.count("合計", "", total);
    // Sets the widths only: the summary stacks two tables, and a filter from A1 would span both.
    s.finish(false);
    return book;
}

}  // namespace soronea::engine
