/*
 * Turns the differences of a comparison into list rows and writes them as comma-separated text.
 * The writer puts the headers out once at begin, then passes each difference through listRow; the
 * pair and end callbacks add nothing, so no totals reach the text. Headers and rows both follow
 * the numeric order of ListColumn, which keeps them aligned.
 */
#include "engine/list_report.h"

#include "engine/list_texts.h"

namespace soronea::engine {
namespace {

using Kind = ReportDifference::Kind;

class ListCsvWriter : public ReportWriter {
public:
    explicit ListCsvWriter(std::string& into) : into_(into) {}

    void begin(const std::vector<std::string>&, const ComparisonSettings&, bool) override { line(listHeaders()); }
    void beginPair(const ReportPair&) override {}
    void difference(const ReportPair& pair, const ReportDifference& d) override { line(listRow(pair, d)); }
    void endPair(const ReportPair&, std::uint64_t, std::uint64_t) override {}
    void end(const std::vector<std::string>&, const std::vector<std::string>&, std::uint64_t) override {}

private:
    void line(const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k) into_ += ',';
            into_ += csvField(fields[k]);
        }
        into_ += "\n";
    }
    // Held by reference, so the caller's string must outlive the writer; text already in it stays
    // in front.
    std::string& into_;
};

}  // namespace

std::vector<std::string> listHeaders() {
    std::vector<std::string> out;
    for (int c = 0; c < kListColumnCount; ++c) out.emplace_back(listHeader(static_cast<ListColumn>(c)));
    return out;
}

std::vector<std::string> listRow(const ReportPair& pair, const ReportDifference& d) {
    // Columns that a kind of difference doesn't fill stay empty strings, so each row keeps its
    // full number of fields.
    std::vector<std::string> row(kListColumnCount);
    auto at = [&row](ListColumn c) -> std::string& { return row[static_cast<std::size_t>(c)]; };
    at(ListColumn::Pair) = pairText(pair.sheet1, pair.sheet2);
    if (d.kind == Kind::Cell) {
        at(ListColumn::Cell1) = d.cell1;
        at(ListColumn::Cell2) = d.cell2;
        at(ListColumn::What) = whatText(d.texts);
        at(ListColumn::Text1) = differingTexts(d.texts, Side::One);
        at(ListColumn::Text2) = differingTexts(d.texts, Side::Two);
        return row;
    }
    if (d.kind == Kind::RowsMoved) {
        at(ListColumn::Cell1) = movedRowsText(d.cell1);
        at(ListColumn::Cell2) = movedRowsText(d.cell2);
        at(ListColumn::What) = "移動";
        return row;
    }
    // What remains is a row or column of one side: deleted row 3 puts 3行目 under Cell1 and 削除 under
    // What, and Cell2 stays empty.
    const bool row1 = d.kind == Kind::RowDeleted || d.kind == Kind::RowInserted;
    const Side side = d.kind == Kind::RowDeleted || d.kind == Kind::ColumnDeleted ? Side::One : Side::Two;
    at(side == Side::One ? ListColumn::Cell1 : ListColumn::Cell2) =
        lineText(row1 ? Orientation::Row : Orientation::Column, d.line);
    at(ListColumn::What) = lineChangeText(side);
    return row;
}

std::unique_ptr<ReportWriter> makeListCsvWriter(std::string& into) { return std::make_unique<ListCsvWriter>(into); }

}  // namespace soronea::engine
