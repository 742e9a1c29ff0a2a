#include "engine/xlsx_report.h"

#include <algorithm>
#include <vector>

#include "excel/cell_reference.h"

namespace soronea::engine {
namespace {

// Columns are as wide as their longest text, a wide character counting twice.
double widthOf(const std::string& s) {
    double w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        w += c >= 0xE0 ? 2 : 1;
    }
    return w;
}

std::string columnLetters(std::uint32_t col) {
    std::string r = excel::cellReference(1, col);
    r.pop_back();
    return r;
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
        ++row_;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (widths_.size() <= k) widths_.push_back(0);
            widths_[k] = std::max(widths_[k], widthOf(texts[k]));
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
    void finish(bool filtered) {
        for (std::size_t k = 0; k < widths_.size(); ++k) {
            excel::ColInfo info;
            info.first = info.last = static_cast<std::uint32_t>(k + 1);
            info.width = std::min(80.0, widths_[k] + 2);
            sheet_.addCols(info);
        }
        if (filtered && !widths_.empty()) {
            sheet_.frozenRows = 1;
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

// The texts of one side of a difference: of each criterion that differs.
std::string textsOf(const DifferenceTexts& d, const CellTexts& c) {
    std::vector<std::string> parts;
    for (const Criterion& k : kCriteria)
        if (d[k.id]) parts.push_back(c[k.id].value_or(""));
    return joined(parts, " ・ ");
}

class WorkbookReport : public ReportWriter {
public:
    WorkbookReport(excel::WorkbookData& book, std::uint32_t bold) : book_(book), bold_(bold) {}

    void begin(const std::vector<std::string>&, const ComparisonSettings&, bool) override {}
    void beginPair(const ReportPair& pair) override {
        excel::Sheet& sheet = book_.addSheet("組" + std::to_string(++pairs_));
        current_ = std::make_unique<SheetFiller>(book_, sheet);
        current_->row({"ブック1 のシート", "ブック2 のシート", "ブック1 のセル", "ブック2 のセル", "相違",
                       "ブック1 の内容", "ブック2 の内容"},
                      bold_);
        (void)pair;
    }
    void difference(const ReportPair& p, const ReportDifference& d) override {
        using K = ReportDifference::Kind;
        std::string cell1 = d.cell1, cell2 = d.cell2, what;
        const std::string line = std::to_string(d.line);
        switch (d.kind) {
        case K::RowDeleted: cell1 = line + " 行"; what = "削除"; break;
        case K::ColumnDeleted: cell1 = columnLetters(d.line) + " 列"; what = "削除"; break;
        case K::RowInserted: cell2 = line + " 行"; what = "挿入"; break;
        case K::ColumnInserted: cell2 = columnLetters(d.line) + " 列"; what = "挿入"; break;
        case K::RowsMoved:
            cell1 = movedRowsText(d.cell1);
            cell2 = movedRowsText(d.cell2);
            what = "移動";
            break;
        case K::Cell: {
            std::vector<std::string> parts;
            for (const Criterion& c : kCriteria)
                if (d.texts[c.id]) parts.emplace_back(c.label);
            what = joined(parts, "・");
        }
        }
        const bool cell = d.kind == K::Cell;
        current_->row({p.sheet1, p.sheet2, cell1, cell2, what, cell ? textsOf(d.texts, d.texts.one) : "",
                       cell ? textsOf(d.texts, d.texts.two) : ""});
    }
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
    excel::Font boldFont;
    boldFont.bold = true;
    book->styles.fonts.push_back(boldFont);
    excel::CellFormat boldFormat;
    boldFormat.font = static_cast<std::uint32_t>(book->styles.fonts.size() - 1);
    book->styles.formats.push_back(boldFormat);
    const auto bold = static_cast<std::uint32_t>(book->styles.formats.size() - 1);

    excel::Sheet& summary = book->addSheet("概要");
    WorkbookReport pairs(*book, bold);
    const std::uint64_t total = writeReport(pairs, in);

    SheetFiller s(*book, summary);
    s.row({"項目", "内容"}, bold);
    for (std::size_t k = 0; k < in.files.size(); ++k) s.row({"ファイル" + std::to_string(k + 1), in.files[k]});
    std::vector<std::string> criteria;
    for (const Criterion& c : kCriteria)
        if (isOn(in.settings, c)) criteria.emplace_back(c.label);
    s.row({"比較した項目", joined(criteria, "・")});
    s.row({"行と列の挿入・削除を揃える", in.settings.alignRowsAndColumns ? "オン" : "オフ"});
    s.row({"日時", when});
    const std::size_t n = in.pairs ? in.pairs->size() : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const SheetPair& p = (*in.pairs)[k];
        s.row({"組" + std::to_string(k + 1), p.sheet1.name + " / " + p.sheet2.name + "：相違 " +
                                                 std::to_string((*in.results)[k].found.size()) + " 件"});
    }
    s.row({"相違", std::to_string(total) + " 件"});
    s.finish(false);
    return book;
}

}  // namespace soronea::engine
