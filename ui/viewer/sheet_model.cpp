/*
 * Serves one sheet to a table view, turning Qt's 0-based indexes into the sheet's 1-based rows and
 * columns. A view asks many roles of the same cell in a row, so data() goes through look(), which
 * keeps the last cell found, and lookWithText(), which adds its text only when needed. Fonts,
 * number format codes and the General test are kept per format and filled on first use. The grid
 * starts a little larger than its contents and grows through fetchMore() and ensureReaches().
 */
#include "ui/viewer/sheet_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

#include "engine/drawn_borders.h"
#include "engine/format_texts.h"
#include "engine/text_form.h"
#include "excel/display_text.h"
#include "ui/readable_colors.h"
#include "ui/viewer/cell_delegate.h"

namespace soronea::ui {
namespace {

constexpr int kMarginRows = 30;
constexpr int kMarginCols = 5;
constexpr int kMinRows = 100;
constexpr int kMinCols = 26;
constexpr int kFetchRows = 500;

}  // namespace

// Letters have no zero digit, so 1 is taken off before each division. For 28 the remainder is 1
// (B) and 1 is left, which gives A: "AB". Column 0 gives an empty string.
QString columnLetters(std::uint32_t col) {
    QString s;
    while (col > 0) {
        const std::uint32_t r = (col - 1) % 26;
        s.prepend(QChar('A' + static_cast<int>(r)));
        col = (col - 1) / 26;
    }
    return s;
}

QString cellAddress(std::uint32_t row, std::uint32_t col) { return columnLetters(col) + QString::number(row); }

// Takes the value without the cell's number format, unlike DisplayRole; a position without a cell
// gives an empty string.
QString cellValueText(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const excel::Cell* cell = sheet.find(row, col);
    return cell ? QString::fromStdString(engine::shownText(book.value(*cell))) : QString();
}

// Red is in the lowest byte: 0xFF8000 is red 0, green 128, blue 255.
QColor toQColor(excel::Rgb rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

namespace {

// The office suite's alignment: under General, numbers right, logical values and errors
// centred, text left; always at the bottom unless the format says otherwise.
int alignmentOf(excel::ValueKind kind, const excel::Alignment& a) {
    using H = excel::HorizontalAlignment;
    // Holds the horizontal flag alone; the vertical one is joined to it at the end, as Qt takes
    // both in one value.
    int h = Qt::AlignLeft;
    switch (a.horizontal) {
    case H::General:
        switch (kind) {
        case excel::ValueKind::Number:
        case excel::ValueKind::Date: h = Qt::AlignRight; break;
        case excel::ValueKind::Boolean:
        case excel::ValueKind::Error: h = Qt::AlignHCenter; break;
        default: h = Qt::AlignLeft; break;
        }
        break;
    case H::Center:
    case H::CenterContinuous: h = Qt::AlignHCenter; break;
    case H::Right: h = Qt::AlignRight; break;
    case H::Justify:
    case H::Distributed: h = Qt::AlignJustify; break;
    default: h = Qt::AlignLeft; break;
    }
    using V = excel::VerticalAlignment;
    const int v = a.vertical == V::Top ? Qt::AlignTop : a.vertical == V::Center ? Qt::AlignVCenter : Qt::AlignBottom;
    return h | v;
}

// Looks through the format table once, at construction, so that a workbook without borders costs
// no border lookup per cell. Diagonals are tested separately from the edges.
bool anyEdges(const excel::StyleTable& styles) {
    for (const excel::CellFormat& f : styles.formats)
        if (engine::hasEdges(f.borders) || f.borders.diagonalUp.style != excel::BorderStyle::None ||
            f.borders.diagonalDown.style != excel::BorderStyle::None)
            return true;
    return false;
}

}  // namespace

SheetModel::SheetModel(const excel::WorkbookData& workbook, const excel::Sheet& sheet, QObject* parent)
    : QAbstractTableModel(parent), workbook_(workbook), sheet_(sheet), fonts_(workbook.styles.formats.size()), codes_(workbook.styles.formats.size()),
      general_(workbook.styles.formats.size()), anyBorders_(anyEdges(workbook.styles)) {
    // Zero stands for a sheet without contents, and the minimum size then applies.
    std::uint32_t lastRow = 0, lastCol = 0;
    if (!sheet.extent().empty) {
        lastRow = sheet.extent().lastRow;
        lastCol = sheet.extent().lastCol;
    }
    // Paint can lie beyond the last cell, and the grid has to reach it too.
    lastRow = std::max(lastRow, sheet.marks().lastRow());
    lastCol = std::max(lastCol, sheet.marks().lastCol());
    // Contents ending in row 80 give 80 + 30 = 110 rows; ending in row 40 they give the minimum of
    // 100. The sheet limit caps both.
    rows_ = static_cast<int>(std::min<std::uint32_t>(excel::kMaxRows, std::max<std::uint32_t>(kMinRows, lastRow + kMarginRows)));
    cols_ = static_cast<int>(std::min<std::uint32_t>(excel::kMaxCols, std::max<std::uint32_t>(kMinCols, lastCol + kMarginCols)));
}

// A table's cells have no children, so a valid parent has no rows or columns.
int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

// Only rows are fetched while scrolling; columns grow through ensureReaches() alone.
bool SheetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && rows_ < static_cast<int>(excel::kMaxRows);
}

void SheetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const int more = std::min(kFetchRows, static_cast<int>(excel::kMaxRows) - rows_);
    // The last index is inclusive: from 110 rows a batch of 500 inserts 110 to 609. The count must
    // change between the begin and end calls, or the views attached would disagree with the model.
    beginInsertRows({}, rows_, rows_ + more - 1);
    rows_ += more;
    endInsertRows();
}

// Grows the grid until it holds this 1-based position, for a jump past what has been fetched. A
// 1-based row is also the number of rows needed; the grid never shrinks here, and a position past
// the sheet limit is cut to it.
void SheetModel::ensureReaches(std::uint32_t row, std::uint32_t col) {
    const int wantRows = static_cast<int>(std::min<std::uint32_t>(excel::kMaxRows, row));
    const int wantCols = static_cast<int>(std::min<std::uint32_t>(excel::kMaxCols, col));
    if (wantRows > rows_) {
        beginInsertRows({}, rows_, wantRows - 1);
        rows_ = wantRows;
        endInsertRows();
    }
    if (wantCols > cols_) {
        beginInsertColumns({}, cols_, wantCols - 1);
        cols_ = wantCols;
        endInsertColumns();
    }
}

QFont SheetModel::fontOf(std::uint32_t format) const {
    // An unknown format number is read as format 0, here as in codeOf() and isGeneral(), so the
    // style table needs at least one format.
    if (format >= fonts_.size()) format = 0;
    auto& cached = fonts_[format];
    if (!cached) {
        const excel::Font& f = workbook_.styles.fontOf(format);
        QFont font(QString::fromStdString(f.name));
        // Qt accepts only point sizes above 0; without one the font keeps its default size.
        if (f.size > 0) font.setPointSizeF(f.size);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline != excel::Underline::None);
        font.setStrikeOut(f.strike);
        cached = font;
    }
    return *cached;
}

// Returns the single kept entry, so the reference shows another cell's data after the next call
// for a different position. The address and count of the cell array are part of the key: cells
// added, removed or moved in memory cause a new search, but a value changed in place would not.
const SheetModel::CellLook& SheetModel::look(std::uint32_t row, std::uint32_t col) const {
    const auto cells = sheet_.cells();
    if (last_.row == row && last_.col == col && lastCells_ == cells.data() && lastCount_ == cells.size()) return last_;
    last_.row = row;
    last_.col = col;
    last_.cell = sheet_.find(row, col);
    // A position without a cell still has a format, which its fill and font come from.
    last_.format = last_.cell ? last_.cell->format() : sheet_.effectiveFormat(row, col);
    // Without this reset the previous cell's text would be shown for this one.
    last_.hasText = false;
    lastCells_ = cells.data();
    lastCount_ = cells.size();
    return last_;
}

const SheetModel::CellLook& SheetModel::lookWithText(std::uint32_t row, std::uint32_t col) const {
    look(row, col);
    // Without a cell the text fields keep what an earlier cell left there, so callers must test
    // `cell` before reading them.
    if (last_.cell && !last_.hasText) {
        last_.text = excel::displayText(workbook_.value(*last_.cell), codeOf(last_.cell->format()));
        last_.shown = QString::fromStdString(last_.text);
        last_.hasText = true;
    }
    return last_;
}

// The reference points into the cache, which must therefore not be resized while a caller holds
// it.
const std::string& SheetModel::codeOf(std::uint32_t format) const {
    const std::uint32_t f = format < codes_.size() ? format : 0;
    if (!codes_[f]) codes_[f] = workbook_.styles.numFmtCode(workbook_.styles.format(f).numFmt);
    return *codes_[f];
}

bool SheetModel::isGeneral(std::uint32_t format) const {
    const std::uint32_t f = format < general_.size() ? format : 0;
    if (!general_[f])
        general_[f] = QString::fromStdString(codeOf(f)).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    return *general_[f];
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::uint32_t>(index.row() + 1);
    const auto col = static_cast<std::uint32_t>(index.column() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // a note shows as the office suite shows it when the pointer rests on its cell
        if (role == Qt::ToolTipRole && !sheet_.notes().empty())
            if (const excel::Note* note = sheet_.noteAt(row, col))
                return QString::fromStdString(engine::noteText(note));
        const CellLook& at = lookWithText(row, col);
        if (!at.cell) return {};
        // The length is in UTF-8 bytes: 39 Latin letters get no tooltip and 40 do, while Japanese
        // text at three bytes a character gets one from 14 characters (42 bytes).
        if (role == Qt::ToolTipRole && at.text.size() < 40) return {};
        return at.shown;
    }
    case Qt::FontRole: return fontOf(look(row, col).format);
    case Qt::BackgroundRole: {
        // painted() is asked each time: the paint is not part of the kept look
        if (auto p = sheet_.painted(row, col)) return QBrush(toQColor(*p));
        if (auto fill = workbook_.styles.format(look(row, col).format).fill) return QBrush(toQColor(*fill));
        return {};
    }
    case Qt::ForegroundRole: {
        const excel::Font& f = workbook_.styles.fontOf(look(row, col).format);
        // On a mark the text stays readable whatever colour was chosen (black on pure blue
        // is not); the painted copies keep the file's own font colours.
        if (auto p = sheet_.painted(row, col))
            return QBrush(readableTextOn(toQColor(*p), f.color ? toQColor(*f.color) : QColor(Qt::black)));
        if (f.color) return QBrush(toQColor(*f.color));
        // With no value the delegate falls back to the palette's text colour.
        return {};
    }
    case CellDelegate::GeneralNumberRole: {
        const excel::Cell* cell = look(row, col).cell;
        // Dates are a kind of their own and end here, so they are never shortened to fewer digits.
        if (!cell || cell->kind() != excel::ValueKind::Number) return {};
        if (!isGeneral(cell->format())) return {};
        return cell->number;
    }
    case CellDelegate::IsNumberRole: {
        const excel::Cell* cell = look(row, col).cell;
        return cell && (cell->kind() == excel::ValueKind::Number || cell->kind() == excel::ValueKind::Date);
    }
    case Qt::TextAlignmentRole: {
        const CellLook& at = look(row, col);
        if (!at.cell) return {};
        return alignmentOf(at.cell->kind(), workbook_.styles.format(at.format).alignment);
    }
    // Gathers the extras in one number, so the delegate asks once per cell and skips its extra
    // drawing when it is 0.
    case CellDelegate::LookRole: {
        const CellLook& at = look(row, col);
        int flags = 0;
        if (!sheet_.notes().empty() && sheet_.noteAt(row, col)) flags |= CellDelegate::HasNote;
        if (sheet_.rowHidden(row) || sheet_.colHidden(col)) flags |= CellDelegate::InHiddenLine;
        if (at.cell && workbook_.styles.format(at.format).alignment.wrap) flags |= CellDelegate::Wraps;
        // Set for every cell once any format in the workbook has a border; BordersRole then gives
        // the borders of the cell itself.
        if (anyBorders_) flags |= CellDelegate::MayHaveBorders;
        return flags;
    }
    case CellDelegate::HasTextRole: {
        const excel::Cell* cell = look(row, col).cell;
        if (!cell || cell->kind() == excel::ValueKind::Empty) return false;
        // Only a text can be present and yet blank, so its string is looked up; other kinds count
        // as something to show without being formatted. The delegate uses this to decide whether a
        // neighbour's text may run over the cell.
        return cell->kind() != excel::ValueKind::Text || !workbook_.strings.get(cell->string).empty();
    }
    case CellDelegate::BordersRole:
        if (!anyBorders_) return {};
        return QVariant::fromValue(engine::drawnBorders(workbook_, sheet_, row, col));
    default: return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::ToolTipRole) {
        // Sections count from 0 and sheet lines from 1, so section 27 is column 28, headed "AB".
        const auto n = static_cast<std::uint32_t>(section + 1);
        const bool hidden = orientation == Qt::Horizontal ? sheet_.colHidden(n) : sheet_.rowHidden(n);
        if (hidden) return orientation == Qt::Horizontal ? QStringLiteral("非表示の列") : QStringLiteral("非表示の行");
        return {};
    }
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? columnLetters(static_cast<std::uint32_t>(section + 1))
                                             : QVariant(section + 1);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

}  // namespace soronea::ui
