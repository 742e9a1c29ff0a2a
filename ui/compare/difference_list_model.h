#pragma once
#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/difference_texts.h"
#include "ui/compare/comparison_results.h"

namespace soronea::ui {

// What a filter of the list keeps: every difference, the cells that differ by one
// criterion, or the rows and columns inserted or deleted.
struct DifferenceFilter {
    enum class Keep { All, Criterion, Inserted, Deleted };
    Keep keep = Keep::All;
    engine::CriterionId criterion = engine::CriterionId::Value;
};

// The filter box's entries in their order, each with its text.
std::vector<std::pair<QString, DifferenceFilter>> differenceFilters();

// The list of a run's differences, one row for each thing the comparison found: a cell
// (or a run of cells that differ alike) or a row or column only one sheet has. Rows hold
// two numbers; their texts are made as they are drawn, so a million differences cost
// no more than their numbers.
class DifferenceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Entry {
        std::uint32_t pair = 0;
        std::uint32_t found = 0;  // into the pair's PairResult::found
    };
    enum Column { PairColumn, Cell1Column, Cell2Column, WhatColumn, Text1Column, Text2Column, ColumnCount };

    explicit DifferenceListModel(const ComparisonResults& results, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setFilter(DifferenceFilter filter);
    const DifferenceFilter& filter() const { return filter_; }
    const Entry& entry(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const engine::Found& found(int row) const;
    // The first row of a pair, at or after the row a pair's rows begin; -1 when it has none shown.
    int firstRowOf(std::size_t pair) const;
    // Differences shown of one pair.
    std::uint64_t shownInPair(std::size_t pair) const;

    // "値", "サイズ・太さ", "挿入", ... for a difference.
    QString whatText(const engine::Found& f, const engine::DifferenceTexts& texts) const;
    engine::DifferenceTexts textsOf(std::size_t pair, const engine::Found& f) const;

private:
    bool keeps(std::size_t pair, const engine::Found& f) const;

    const ComparisonResults& results_;
    DifferenceFilter filter_;
    std::vector<Entry> rows_;
    std::vector<std::uint64_t> perPair_;
    // The texts of the row drawn last: a view asks for its columns one by one.
    mutable int cachedRow_ = -1;
    mutable engine::DifferenceTexts cached_;
};

// The compared texts of one side of a difference, in words (criterion_texts.h): of each
// criterion that differs, in the order value, size, bold, font.
QString differingTexts(const engine::DifferenceTexts& texts, engine::Side side);

}  // namespace soronea::ui
