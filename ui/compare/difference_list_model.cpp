/*
 * Presents the differences of a run as a table for Qt's views. setFilter() walks the differences
 * found in each pair and stores the pair and position of those keeps() accepts; data() turns such
 * an entry back into a difference and has its texts made. The model refers to results_ and stores
 * positions into it, so after the results change setFilter() has to run again, even with the same
 * filter, before rows are read.
 */
#include "ui/compare/difference_list_model.h"

#include "engine/difference_report.h"
#include "engine/list_texts.h"
#include "ui/viewer/sheet_model.h"

#include <QStringList>

namespace soronea::ui {
namespace {

bool isLine(const engine::Found& f) { return f.kind == engine::Found::Kind::Line; }
bool isMove(const engine::Found& f) { return f.kind == engine::Found::Kind::Moved; }

// "15～18行目", the rows a moved run spans on one side.
QString movedText(const excel::PaintRect& rows) {
    // The span goes to the engine as "first:last": rows 15 to 18 are passed as "15:18".
    return QString::fromStdString(
        engine::movedRowsText(std::to_string(rows.firstRow) + ":" + std::to_string(rows.lastRow)));
}

QString lineText(const engine::Found& f) { return QString::fromStdString(engine::lineText(f.line, f.number)); }

QString header(engine::ListColumn column) {
    const std::string_view h = engine::listHeader(column);
    return QString::fromUtf8(h.data(), qsizetype(h.size()));
}

}  // namespace

QString label(const engine::Criterion& c) { return QString::fromUtf8(c.label.data(), qsizetype(c.label.size())); }

std::vector<std::pair<QString, DifferenceFilter>> differenceFilters() {
    using Keep = DifferenceFilter::Keep;
    // With n criteria the box gets n + 3 entries. Entries given only a Keep leave the criterion at
    // its default, which keeps() reads for Keep::Criterion alone.
    std::vector<std::pair<QString, DifferenceFilter>> out{{QStringLiteral("全て"), {Keep::All}}};
    for (const engine::Criterion& c : engine::kCriteria) out.push_back({label(c), {Keep::Criterion, c.id}});
    out.push_back({QStringLiteral("行・列の挿入"), {Keep::Inserted}});
    out.push_back({QStringLiteral("行・列の削除"), {Keep::Deleted}});
    return out;
}

QString differingTexts(const engine::DifferenceTexts& d, engine::Side side) {
    return QString::fromStdString(engine::differingTexts(d, side));
}

DifferenceListModel::DifferenceListModel(const ComparisonResults& results, QObject* parent)
    : QAbstractTableModel(parent), results_(results) {
    setFilter({});
}

void DifferenceListModel::setFilter(DifferenceFilter filter) {
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    perPair_.assign(results_.pairResults.size(), 0);
    // The cache is keyed by row number only. Row 3 may be another difference under the new filter,
    // so the old texts must not survive the rebuild.
    cachedRow_ = -1;
    for (std::size_t p = 0; p < results_.pairResults.size(); ++p) {
        const auto& found = results_.pairResults[p].found;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (!keeps(p, found[k])) continue;
            // Entries are added pair by pair, so the rows of one pair are consecutive and
            // firstRowOf() finds where its block begins.
            rows_.push_back({static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(k)});
            ++perPair_[p];
        }
    }
    endResetModel();
}

bool DifferenceListModel::keeps(std::size_t pair, const engine::Found& f) const {
    using Keep = DifferenceFilter::Keep;
    switch (filter_.keep) {
    case Keep::All: return true;
    // The change is read from sheet 1 to sheet 2: a line only side Two has was inserted, one only
    // side One has was deleted.
    case Keep::Inserted: return isLine(f) && f.side == engine::Side::Two;
    case Keep::Deleted: return isLine(f) && f.side == engine::Side::One;
    case Keep::Criterion: break;
    }
    // Lines are turned away before any texts are made. For the others the texts are built just to
    // test one criterion, so this filter costs more than the rest on a long list.
    return !isLine(f) && textsOf(pair, f)[filter_.criterion];
}

engine::DifferenceTexts DifferenceListModel::textsOf(std::size_t pair, const engine::Found& f) const {
    return engine::textsOf(f, results_.book1->data(), results_.sheet1(pair), results_.book2->data(),
                           results_.sheet2(pair), results_.settings);
}

QString DifferenceListModel::whatText(const engine::Found& f, const engine::DifferenceTexts& t) const {
    if (isLine(f)) {
        const std::string_view change = engine::lineChangeText(f.side);
        return QString::fromUtf8(change.data(), qsizetype(change.size()));
    }
    if (isMove(f)) return QStringLiteral("移動");
    return QString::fromStdString(engine::whatText(t));
}

const engine::Found& DifferenceListModel::found(int row) const {
    const Entry& e = entry(row);
    return results_.pairResults[e.pair].found[e.found];
}

int DifferenceListModel::firstRowOf(std::size_t pair) const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].pair == pair) return static_cast<int>(r);
    return -1;
}

std::uint64_t DifferenceListModel::shownInPair(std::size_t pair) const {
    // A pair number beyond the counts, such as size_t(-1), gives 0 instead of reading past the
    // vector.
    return pair < perPair_.size() ? perPair_[pair] : 0;
}

int DifferenceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DifferenceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DifferenceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const Entry& e = entry(index.row());
    const engine::Found& f = found(index.row());
    const engine::SheetPair& pair = results_.pairs[e.pair];
    switch (index.column()) {
    case PairColumn:
        return QString::fromStdString(engine::pairText(pair.sheet1.name, pair.sheet2.name));
    case Cell1Column:
        // A line stands on one side only, so the other side's column stays blank.
        if (isLine(f)) return f.side == engine::Side::One ? lineText(f) : QString();
        if (isMove(f)) return movedText(f.cells1);
        return QString::fromStdString(engine::rangeText(f.cells1));
    case Cell2Column:
        if (isLine(f)) return f.side == engine::Side::Two ? lineText(f) : QString();
        if (isMove(f)) return movedText(f.cells2);
        return QString::fromStdString(engine::rangeText(f.cells2));
    default: break;
    }
    // Only the last three columns get this far; the pair and cell columns have returned without
    // making texts. Asking for those three of one row in turn calls textsOf() once.
    if (cachedRow_ != index.row()) {
        cached_ = textsOf(e.pair, f);
        cachedRow_ = index.row();
    }
    switch (index.column()) {
    case WhatColumn: return whatText(f, cached_);
    // The ui:: is needed: engine::differingTexts takes the same arguments, and argument-dependent
    // lookup would bring it in beside the one defined above.
    case Text1Column: return isLine(f) ? QString() : ui::differingTexts(cached_, engine::Side::One);
    case Text2Column: return isLine(f) ? QString() : ui::differingTexts(cached_, engine::Side::Two);
    default: return {};
    }
}

QVariant DifferenceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
    case PairColumn: return header(engine::ListColumn::Pair);
    case Cell1Column: return header(engine::ListColumn::Cell1);
    case Cell2Column: return header(engine::ListColumn::Cell2);
    case WhatColumn: return header(engine::ListColumn::What);
    case Text1Column: return header(engine::ListColumn::Text1);
    case Text2Column: return header(engine::ListColumn::Text2);
    default: return {};
    }
}

}  // namespace soronea::ui
