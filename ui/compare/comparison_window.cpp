#include "ui/compare/comparison_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

#include "engine/compare_sheets.h"
#include "engine/copy_steps.h"
#include "engine/difference_report.h"
#include "engine/last_used.h"
#include "engine/report_file.h"
#include "excel/source.h"
#include "excel/writer/edited_save.h"
#include "excel/writer/painted_copy.h"
#include "ui/compare/copy_command.h"
#include "ui/compare/difference_list_model.h"
#include "ui/compare/facing_line_sizes.h"
#include "ui/compare/facing_sheet_model.h"
#include "ui/count_texts.h"
#include "ui/readable_colors.h"
#include "ui/viewer/cell_delegate.h"
#include "ui/viewer/grid_metrics.h"
#include "ui/viewer/grid_view.h"
#include "ui/viewer/merged_spans.h"

namespace soronea::ui {
namespace {

// Empty lines added after the last shown one, and the least size of a grid; gridLines puts them
// together.
constexpr std::uint32_t kMarginRows = 30;
constexpr std::uint32_t kMarginCols = 5;
constexpr std::uint32_t kMinRows = 100;
constexpr std::uint32_t kMinCols = 26;

// Draws the frame of the current difference over the cell.
class FramedCellDelegate : public CellDelegate {
public:
    using CellDelegate::CellDelegate;
    // FrameRole gives the cell's share of the frame as bits: 1 left, 2 top, 4 right, 8 bottom. A
    // corner cell at the top left has 3, a cell inside the framed area 0. The base class paints
    // first, so that the lines lie over its fill and text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        CellDelegate::paint(painter, option, index);
        const int sides = index.data(FacingSheetModel::FrameRole).toInt();
        if (!sides) return;
        painter->save();
        // the frame must not vanish into a mark of its own colour (blue on blue)
        const QVariant fill = index.data(Qt::BackgroundRole);
        // A cell without a fill of its own shows the palette's base colour, so the frame's colour
        // is chosen against that.
        const QColor under = fill.isValid() ? fill.value<QBrush>().color() : option.palette.color(QPalette::Base);
        painter->setPen(QPen(frameColorOn(under, QColor(0, 0, 160)), 2));
        // The pen is 2 wide and centred on its line; drawn one pixel inside the cell's edges it is
        // not cut by the painting of the neighbouring cells.
        const QRect r = option.rect.adjusted(1, 1, -1, -1);
        if (sides & 1) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (sides & 2) painter->drawLine(r.topLeft(), r.topRight());
        if (sides & 4) painter->drawLine(r.topRight(), r.bottomRight());
        if (sides & 8) painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

// The last line that holds a cell, a format or a mark.
std::uint32_t lastShown(const excel::Sheet& s, engine::Orientation lines) {
    // A mark can lie beyond the last used line, so the larger of the two counts.
    return std::max(engine::lastUsed(s, lines),
                    lines == engine::Orientation::Row ? s.marks().lastRow() : s.marks().lastCol());
}

// With the row values, 250 used lines give 280 and 10 used lines give 100, the least. The limit is
// applied last, so that neither margin nor minimum takes a grid past the sheet's greatest size.
int gridLines(std::uint32_t used, std::uint32_t margin, std::uint32_t least, std::uint32_t most) {
    return static_cast<int>(std::min(most, std::max(least, used + margin)));
}

// The two sides' lines of one alignment, 1-based, 0 where the other side's line faces a gap.
std::pair<LineLayout, LineLayout> layoutsOf(const std::vector<engine::AlignmentStep>& steps) {
    // Both lists get one entry for each step, so they have the same length and one grid line means
    // the same step on both sides. The steps (0,0), (1,unpaired), (2,1) give 1,2,3 for the first
    // side and 1,0,2 for the second.
    std::vector<std::uint32_t> one, two;
    one.reserve(steps.size());
    two.reserve(steps.size());
    for (const engine::AlignmentStep& s : steps) {
        one.push_back(s.first == engine::kUnpaired ? 0 : static_cast<std::uint32_t>(s.first + 1));
        two.push_back(s.second == engine::kUnpaired ? 0 : static_cast<std::uint32_t>(s.second + 1));
    }
    return {LineLayout(std::move(one)), LineLayout(std::move(two))};
}

QString fileName(const excel::Workbook& book) { return QFileInfo(QString::fromStdString(book.FullName())).fileName(); }

}  // namespace

// Builds the widgets first, then the connections, and shows a pair only at the end, when the
// grids, labels and list that showPair writes to exist. The two dialogs are held as callables, so
// the code below asks through them and does not call the dialogs directly.
ComparisonWindow::ComparisonWindow(ComparisonResults results, std::function<void(excel::Workbook&)> raiseViewer,
                                   QWidget* parent)
    : QMainWindow(parent), results_(std::move(results)), raiseViewer_(std::move(raiseViewer)),
      saveFileName_([](QWidget* parent, const QString& proposed, const QString& filter) {
          // A cancelled dialog gives an empty path, which saveList takes as no save.
          return QFileDialog::getSaveFileName(parent, QStringLiteral("相違一覧を保存"), proposed, filter);
      }),
      askToSave_([](QWidget* parent, const QString& question) {
          return QMessageBox::question(parent, QStringLiteral("比較結果"), question,
                                       QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                       QMessageBox::Save);
      }) {
    // A close that closeEvent accepts also deletes the window, so a pointer to it must be dropped
    // when goingAway is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ComparisonWindow"));
    undo_ = new QUndoStack(this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* bar = new QHBoxLayout;
    auto* pairLabel = new QLabel(QStringLiteral("比較するシート(&S)："), central);
    pairs_ = new QComboBox(central);
    pairs_->setObjectName(QStringLiteral("pairSwitcher"));
    // Filled before its signal is connected: the first item added to an empty box becomes current
    // and emits currentIndexChanged, which would call showPair before the models and the list are
    // there. The items stand in the order of results_.pairs, so that an index of the box is a
    // pair's index.
    for (const engine::SheetPair& p : results_.pairs)
        pairs_->addItem(QStringLiteral("%1 / %2").arg(QString::fromStdString(p.sheet1.name),
                                                      QString::fromStdString(p.sheet2.name)));
    pairLabel->setBuddy(pairs_);
    auto* filterLabel = new QLabel(QStringLiteral("相違の種類(&K)："), central);
    filter_ = new QComboBox(central);
    filter_->setObjectName(QStringLiteral("differenceFilter"));
    // The same order as differenceFilters(), because the handler below looks the chosen filter up
    // by the box's index.
    for (const auto& [text, kept] : differenceFilters()) filter_->addItem(text);
    filterLabel->setBuddy(filter_);
    bar->addWidget(pairLabel);
    bar->addWidget(pairs_, 1);
    layout->addLayout(bar);
    notes_ = new QLabel(central);
    notes_->setObjectName(QStringLiteral("runNotes"));
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_->hide();
    layout->addWidget(notes_);

    auto* split = new QSplitter(Qt::Vertical, central);
    auto* sides = new QWidget(split);
    auto* sidesLayout = new QHBoxLayout(sides);
    sidesLayout->setContentsMargins(0, 0, 0, 0);
    for (const engine::Side side : {engine::Side::One, engine::Side::Two}) {
        auto* column = new QVBoxLayout;
        auto* header = new QLabel(sides);
        header->setObjectName(QStringLiteral("header%1").arg(engine::number(side)));
        QTableView* grid = makeGrid();
        // makeGrid returns a view without a parent; from here the pane owns it.
        grid->setParent(sides);
        column->addWidget(header);
        column->addWidget(grid, 1);
        sidesLayout->addLayout(column, 1);
        (side == engine::Side::One ? header1_ : header2_) = header;
        (side == engine::Side::One ? grid1_ : grid2_) = grid;
    }
    connect(grid1_, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) { cellClicked(engine::Side::One, at); });
    connect(grid2_, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) { cellClicked(engine::Side::Two, at); });
    // Both grids hold the same lines at the same sizes, so one scroll position serves both.
    for (auto [from, to] : {std::pair{grid1_, grid2_}, std::pair{grid2_, grid1_}}) {
        // Joined in both directions without an endless loop: setValue emits valueChanged only when
        // the value differs, so the answer from the other bar ends there.
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(), &QScrollBar::setValue);
        connect(from->horizontalScrollBar(), &QScrollBar::valueChanged, to->horizontalScrollBar(),
                &QScrollBar::setValue);
    }

    differences_ = new DifferenceListModel(results_, this);
    // The filter sits over the list it narrows; beside the sheet box the row would not fit
    // a small screen.
    auto* listPane = new QWidget(split);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterBar = new QHBoxLayout;
    filterBar->addWidget(filterLabel);
    filterBar->addWidget(filter_);
    filterBar->addStretch(1);
    listLayout->addLayout(filterBar);
    // The model is set before the selection model is used below. A later setModel would give the
    // list a new selection model and leave the connection to currentRowChanged on the old one.
    list_ = new QTableView(listPane);
    list_->setObjectName(QStringLiteral("differenceList"));
    list_->setModel(differences_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // several differences are copied at once
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(DifferenceListModel::PairColumn, 140);
    list_->setColumnWidth(DifferenceListModel::Text1Column, 200);
    split->addWidget(sides);
    listLayout->addWidget(list_, 1);
    split->addWidget(listPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    setCentralWidget(central);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("differenceCount"));
    // The counts never widen the window past a small screen: cut short, they are in the tooltip.
    count_->setMinimumWidth(1);
    // kept apart from a message shown beside it ("保存しました：…")
    count_->setContentsMargins(fontMetrics().horizontalAdvance(QChar(0x3000)), 0, 0, 0);
    // A permanent widget stays visible while showMessage shows its text, so the counts are not
    // covered by a message.
    statusBar()->addPermanentWidget(count_);

    // The one place where a change of the current row reaches the grids; the other methods move
    // the list's current index and leave the rest to this signal.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) showRow(current.row());
            });
    // Runs for a choice of the user and also when showPair sets the box itself. In the second case
    // pair_ already has the new value and the call of showPair here returns at once.
    connect(pairs_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        showPair(static_cast<std::size_t>(index));
        // the list follows to the pair's first difference
        const int row = differences_->firstRowOf(pair_);
        const QModelIndex at = differences_->index(row, 0);
        // When the pair changed because a row of the list was chosen, that row is already current
        // and belongs to the pair. It must stay; otherwise choosing the third difference of a pair
        // would jump back to its first.
        if (row >= 0 && list_->currentIndex().isValid() &&
            differences_->entry(list_->currentIndex().row()).pair == pair_)
            return;
        if (row >= 0) list_->setCurrentIndex(at);
    });
    // The list moves to the first difference the filter leaves in the pair shown. Where it leaves
    // none there, no row is chosen here and the grids keep their pair.
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        differences_->setFilter(differenceFilters().at(static_cast<std::size_t>(index)).second);
        updateCount();
        const int row = differences_->firstRowOf(pair_);
        if (row >= 0) list_->setCurrentIndex(differences_->index(row, 0));
    });

    buildMenus();
    // Called before a pair is shown, so that a window without pairs gets its title too.
    updateTitles();
    resize(1100, 760);
    // The pair comes first, because showRow needs the models it creates. If the first difference
    // belongs to a later pair, choosing it in the list then switches to that pair.
    if (!results_.pairs.empty()) showPair(0);
    if (differences_->rowCount() > 0) list_->setCurrentIndex(differences_->index(0, 0));
}

// Emitted in the destructor's body, while the members and the child widgets still exist; the base
// class removes the children afterwards.
ComparisonWindow::~ComparisonWindow() { emit goingAway(this); }

// Returns a view without a parent, which the caller has to place. The delegate belongs to the
// view.
QTableView* ComparisonWindow::makeGrid() {
    auto* view = new QTableView;
    view->setItemDelegate(new FramedCellDelegate(view));
    setUpSheetView(view);
    const GridMetrics metrics(logicalDpiX(), logicalDpiY());
    view->horizontalHeader()->setDefaultSectionSize(metrics.defaultColumnPixels());
    view->verticalHeader()->setDefaultSectionSize(metrics.defaultRowPixels());
    // Fixed sections cannot be dragged by the user, which would put the two sides' lines out of
    // step; code can still size them, as applyFacingLineSizes does.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return view;
}

// Needs undo_ and results_, but no pair: the actions read the current state when they are
// triggered. The object names let an action be found without its shown text.
void ComparisonWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* save = file->addAction(QStringLiteral("相違一覧を保存(&L)..."), this, &ComparisonWindow::saveList);
    save->setObjectName(QStringLiteral("saveList"));
    // A workbook compared with its own copy has one side to change: the copy is gone.
    const bool twoBooks = results_.book1 != results_.book2;
    for (const engine::Side side : {engine::Side::One, engine::Side::Two}) {
        // arg replaces each place where %1 stands, so side one gives "ブック1を保存(&1)" with the digit
        // as its access key.
        QAction* a = file->addAction(QStringLiteral("ブック%1を保存(&%1)").arg(engine::number(side)), this,
                                     [this, side] { this->save(side); });
        a->setObjectName(QStringLiteral("saveBook%1").arg(engine::number(side)));
        a->setEnabled(twoBooks);
    }
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("閉じる(&C)"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    // Actions made by the stack are enabled and disabled by it, as there is something to undo or
    // redo.
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("元に戻す(&U)"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setObjectName(QStringLiteral("undo"));
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("やり直し(&R)"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo->setObjectName(QStringLiteral("redo"));
    edit->addAction(undo);
    edit->addAction(redo);
    QMenu* merge = menuBar()->addMenu(QStringLiteral("マージ(&M)"));
    QAction* toTwo = merge->addAction(QStringLiteral("ブック2へコピー(&R)"), this, [this] { copyTo(engine::Side::Two); });
    toTwo->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    toTwo->setObjectName(QStringLiteral("copyToTwo"));
    QAction* toOne = merge->addAction(QStringLiteral("ブック1へコピー(&L)"), this, [this] { copyTo(engine::Side::One); });
    toOne->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    toOne->setObjectName(QStringLiteral("copyToOne"));
    for (QAction* a : {toTwo, toOne}) {
        a->setEnabled(twoBooks);
        // the grids and the list take the arrows otherwise
        a->setShortcutContext(Qt::WindowShortcut);
    }

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    QAction* next = view->addAction(QStringLiteral("次の相違(&N)"), this, &ComparisonWindow::nextDifference);
    next->setShortcut(Qt::Key_F8);
    next->setObjectName(QStringLiteral("nextDifference"));
    QAction* previous = view->addAction(QStringLiteral("前の相違(&P)"), this, &ComparisonWindow::previousDifference);
    previous->setShortcut(Qt::SHIFT | Qt::Key_F8);
    previous->setObjectName(QStringLiteral("previousDifference"));
    view->addSeparator();
    // One entry for each workbook, so a file compared with itself is listed once.
    std::vector<excel::Workbook*> books{results_.book1};
    if (results_.book2 != results_.book1) books.push_back(results_.book2);
    for (std::size_t k = 0; k < books.size(); ++k) {
        excel::Workbook* book = books[k];
        QAction* a = view->addAction(QStringLiteral("ファイル%1 - %2").arg(k + 1).arg(fileName(*book)), this,
                                     [this, book] {
                                         // The callback may be empty, and calling an empty
                                         // std::function throws.
                                         if (raiseViewer_) raiseViewer_(*book);
                                     });
        a->setObjectName(QStringLiteral("viewer%1").arg(k + 1));
    }
}

// Compared by address: it asks for this very workbook object, not for one with the same file name.
bool ComparisonWindow::shows(const excel::Workbook& workbook) const {
    return results_.book1 == &workbook || results_.book2 == &workbook;
}

// Builds new models for the pair and replaces those of the grids. A pair out of range or already
// shown is left alone, which also ends the round trip through the sheet box; whoever needs the
// same pair drawn anew has to reset pair_ first, as copyApplied does.
void ComparisonWindow::showPair(std::size_t pair) {
    if (pair >= results_.pairs.size() || pair == pair_) return;
    pair_ = pair;
    // After pair_ is set, because the box's signal calls showPair again and has to find the pair
    // already shown.
    if (pairs_->currentIndex() != static_cast<int>(pair)) pairs_->setCurrentIndex(static_cast<int>(pair));
    const excel::Sheet& s1 = results_.sheet1(pair);
    const excel::Sheet& s2 = results_.sheet2(pair);
    LineLayout rows1, rows2, cols1, cols2;
    using engine::Orientation;
    // The larger of both sides, so that both grids get the same number of lines and their scroll
    // bars the same range.
    std::uint32_t usedRows = std::max(lastShown(s1, Orientation::Row), lastShown(s2, Orientation::Row));
    std::uint32_t usedCols = std::max(lastShown(s1, Orientation::Column), lastShown(s2, Orientation::Column));
    const std::optional<engine::SheetAlignment>& aligned = results_.pairResults[pair].alignment;
    if (aligned) {
        std::tie(rows1, rows2) = layoutsOf(aligned->rows);
        std::tie(cols1, cols2) = layoutsOf(aligned->cols);
        // An alignment can list more lines than either sheet holds: 10 rows against 8 with 6 of
        // them paired make 6 + 4 + 2 = 12. Asking the first side is enough, since layoutsOf gives
        // both the same length.
        usedRows = std::max<std::uint32_t>(usedRows, rows1.listed());
        usedCols = std::max<std::uint32_t>(usedCols, cols1.listed());
    }
    const int rows = gridLines(usedRows, kMarginRows, kMinRows, excel::kMaxRows);
    const int cols = gridLines(usedCols, kMarginCols, kMinCols, excel::kMaxCols);
    auto* m1 = new FacingSheetModel(results_.book1->data(), s1, rows1, cols1, rows, cols, this);
    auto* m2 = new FacingSheetModel(results_.book2->data(), s2, rows2, cols2, rows, cols, this);
    // The views change to the new models before the old ones are deleted below. setModel neither
    // takes ownership of a model nor deletes the one before it.
    grid1_->setModel(m1);
    grid2_->setModel(m2);
    // After setModel, since a header has sections to size only once it has a model with lines.
    applyFacingLineSizes(grid1_, grid2_, {s1, s2, rows1, rows2, cols1, cols2}, rows, cols,
                         GridMetrics(logicalDpiX(), logicalDpiY()));
    // Spans belong to the view and not to the model, so those of the pair shown before are removed
    // here.
    grid1_->clearSpans();
    grid2_->clearSpans();
    // Merged areas show as one cell where the grid shows the sheet as it stands; aligned, a
    // gap may run through an area, and its cells are shown one by one.
    if (!aligned) {
        MergedSpans(grid1_, s1).showWithin(rows, cols);
        MergedSpans(grid2_, s2).showWithin(rows, cols);
    }
    // Null the first time, where delete does nothing.
    delete model1_;
    delete model2_;
    model1_ = m1;
    model2_ = m2;
    // Moved runs: one colour in the row headers of both sides, the move's text in their tooltips.
    std::vector<FacingSheetModel::MovedBand> bands1, bands2;
    // Each move adds one band to both lists at once, so that equal positions in them mean the same
    // move. A run of rows 5 to 7 passes "5:7" to movedRowsText.
    for (const engine::Found& f : results_.pairResults[pair].found) {
        if (f.kind != engine::Found::Kind::Moved) continue;
        const QString text = QString::fromStdString(engine::movedRowsText(std::to_string(f.cells1.firstRow) + ":" +
                                                                          std::to_string(f.cells1.lastRow)) +
                                                    " → " +
                                                    engine::movedRowsText(std::to_string(f.cells2.firstRow) + ":" +
                                                                          std::to_string(f.cells2.lastRow)) +
                                                    " 移動");
        bands1.push_back({f.cells1.firstRow, f.cells1.lastRow, text});
        bands2.push_back({f.cells2.firstRow, f.cells2.lastRow, text});
    }
    m1->setMovedBands(std::move(bands1));
    m2->setMovedBands(std::move(bands2));
    // The run's own notes come first and stay the same for each pair; the alignment's notes belong
    // to this pair. With neither, the label is hidden and takes no room.
    QStringList notes;
    for (const std::string& n : results_.notes) notes << QString::fromStdString(n);
    if (aligned)
        for (const std::string& n : aligned->notes) notes << QString::fromStdString(n);
    notes_->setText(notes.join(QLatin1Char('\n')));
    notes_->setVisible(!notes.isEmpty());
    updateTitles();
    updateCount();
}

// Brings one difference into view on both sides: changes to its pair if needed, works out what to
// frame and where it lies in the grids, then scrolls there.
void ComparisonWindow::showRow(int row) {
    if (row < 0 || row >= differences_->rowCount()) return;
    const DifferenceListModel::Entry& e = differences_->entry(row);
    // Before model1_ and model2_ are used, since a change of pair replaces both.
    showPair(e.pair);
    const engine::Found& f = differences_->found(row);
    std::optional<excel::PaintRect> one, two;
    QModelIndex at1, at2;
    // A line that one side alone has. Its own side's model finds the grid position, and the same
    // position is taken on the other side, where the line faces a gap. Row 7 of the first sheet
    // frames row 7 over its whole width there and nothing in the second grid.
    if (f.kind == engine::Found::Kind::Line) {
        // Inside this block `row` tells whether the line is a row and hides the list row passed
        // in.
        const bool row = f.line == engine::Orientation::Row;
        FacingSheetModel* model = f.side == engine::Side::One ? model1_ : model2_;
        const QModelIndex line = row ? model->indexOfCell(f.number, 1) : model->indexOfCell(1, f.number);
        at1 = model1_->index(line.row(), line.column());
        at2 = model2_->index(line.row(), line.column());
        const excel::PaintRect lineRect = row ? excel::PaintRect{f.number, f.number, 1, excel::kMaxCols}
                                              : excel::PaintRect{1, excel::kMaxRows, f.number, f.number};
        (f.side == engine::Side::One ? one : two) = lineRect;
    } else {
        one = f.cells1;
        two = f.cells2;
        at1 = model1_->indexOfCell(f.cells1.firstRow, f.cells1.firstCol);
        at2 = model2_->indexOfCell(f.cells2.firstRow, f.cells2.firstCol);
    }
    // Set on both sides even where there is nothing to frame: an empty value takes away the frame
    // of the difference shown before.
    model1_->setFramed(one);
    model2_->setFramed(two);
    // After a click the cell is already under the pointer, so the grids move no more than needed;
    // a choice from the list or the menu puts the difference in the middle.
    const auto hint = choosingByClick_ ? QAbstractItemView::EnsureVisible : QAbstractItemView::PositionAtCenter;
    grid1_->scrollTo(at1, hint);
    grid2_->scrollTo(at2, hint);
    // Setting the current index does not emit clicked, so this does not lead back into
    // cellClicked.
    grid1_->setCurrentIndex(at1);
    grid2_->setCurrentIndex(at2);
}

// Takes a cell of the sheet, counted from 1, and gives the first list row of the shown pair that
// covers it, or -1. It searches the rows the filter leaves, so a hidden difference is not found,
// and where several cover the cell the first in the list's order wins.
int ComparisonWindow::listRowAt(engine::Side side, std::uint32_t row, std::uint32_t col) const {
    const int n = differences_->rowCount();
    for (int r = 0; r < n; ++r) {
        if (differences_->entry(r).pair != pair_) continue;
        const engine::Found& f = differences_->found(r);
        if (f.kind == engine::Found::Kind::Line) {
            // The side is compared too, because the number counts lines of that side alone: row 7
            // missing from the second sheet must not match a click on the second sheet's own row
            // 7. Within its side the line matches at whatever column or row the cell has.
            if (f.side == side && f.number == (f.line == engine::Orientation::Row ? row : col)) return r;
            continue;
        }
        const excel::PaintRect& c = side == engine::Side::One ? f.cells1 : f.cells2;
        if (c.firstRow <= row && row <= c.lastRow && c.firstCol <= col && col <= c.lastCol) return r;
    }
    return -1;
}

// Writes both sides' contents to the status bar, then chooses the difference under the cell, if
// the list shows one. The models are null until a pair has been shown.
void ComparisonWindow::cellClicked(engine::Side side, const QModelIndex& at) {
    if (!at.isValid() || !model1_ || !model2_) return;
    // What both sides hold there, in full: a "####" or a cut text is read here.
    QStringList texts;
    for (int s = 1; s <= 2; ++s) {
        const FacingSheetModel* m = s == 1 ? model1_ : model2_;
        // The same grid position is read through each side's own layout, so after an inserted row
        // it can mean row 12 on one side and row 11 on the other.
        const std::uint32_t row = m->rows().sheetLine(static_cast<std::uint32_t>(at.row()));
        const std::uint32_t col = m->cols().sheetLine(static_cast<std::uint32_t>(at.column()));
        if (row == 0 || col == 0) {
            texts << QStringLiteral("ファイル%1：なし").arg(s);
            continue;
        }
        const excel::Workbook& book = s == 1 ? *results_.book1 : *results_.book2;
        QString text = cellValueText(book.data(), s == 1 ? results_.sheet1(pair_) : results_.sheet2(pair_), row, col);
        // The status bar is one line, so a line break within the cell is shown as a sign.
        text.replace(QLatin1Char('\n'), QChar(0x21B5));
        if (const auto formula = m->sheet().formulaAt(row, col))
            text += QStringLiteral(" ") + QString::fromStdString(*formula);
        // The address and the text are put in by one call of arg, so a "%2" or "%3" inside a
        // cell's text stays as it is.
        texts << QStringLiteral("ファイル%1 %2：%3").arg(s).arg(cellAddress(row, col), text);
    }
    statusBar()->showMessage(texts.join(QStringLiteral("　")));
    const FacingSheetModel* clicked = side == engine::Side::One ? model1_ : model2_;
    const std::uint32_t row = clicked->rows().sheetLine(static_cast<std::uint32_t>(at.row()));
    const std::uint32_t col = clicked->cols().sheetLine(static_cast<std::uint32_t>(at.column()));
    // A gap has no cell to look up, so clicking one shows the texts and leaves the list alone.
    const int listRow = row && col ? listRowAt(side, row, col) : -1;
    if (listRow < 0) return;
    // Holds for the calls below, which reach showRow before they return, and is taken back at the
    // end so that later choices are centred again.
    choosingByClick_ = true;
    // Making the current row current again emits no signal, so showRow has to be called directly,
    // for instance when the user has scrolled away and clicks the same difference.
    if (list_->currentIndex().row() == listRow)
        showRow(listRow);
    else
        list_->setCurrentIndex(differences_->index(listRow, 0));
    choosingByClick_ = false;
}

void ComparisonWindow::nextDifference() {
    const int n = differences_->rowCount();
    if (n == 0) return;
    const QModelIndex current = list_->currentIndex();
    // Goes round at the end: of 5 rows, row 4 is followed by row 0. Without a current row it
    // starts at the first.
    const int row = current.isValid() ? (current.row() + 1) % n : 0;
    list_->setCurrentIndex(differences_->index(row, 0));
}

void ComparisonWindow::previousDifference() {
    const int n = differences_->rowCount();
    if (n == 0) return;
    const QModelIndex current = list_->currentIndex();
    // Adding n keeps the value from going below zero, where % would give -1: of 5 rows, row 0 goes
    // to (0 + 5 - 1) % 5 = 4. Without a current row it starts at the last.
    const int row = current.isValid() ? (current.row() + n - 1) % n : n - 1;
    list_->setCurrentIndex(differences_->index(row, 0));
}

// False both when the user cancels and when writing fails; a failure is told in the status bar.
bool ComparisonWindow::saveList() {
    const QFileInfo first(QString::fromStdString(results_.book1->FullName()));
    const QString path = saveFileName_(this, first.dir().filePath(QStringLiteral("相違一覧.xlsx")),
                                 QStringLiteral("Excel ブック (*.xlsx);;CSV UTF-8 (カンマ区切り) (*.csv)"));
    if (path.isEmpty()) return false;
    const engine::ReportFile file = engine::reportFileFor(QFile::encodeName(path).toStdString());
    // Takes the whole of pairs and pairResults, whatever the filter hides. After a copy
    // compareAgain has already renewed the results, so the saved list tells the workbooks' present
    // state.
    const engine::ReportInput input{{results_.book1->FullName(), results_.book2->FullName()},
                                    results_.settings,
                                    &results_.pairs,
                                    &results_.pairResults,
                                    results_.book1,
                                    results_.book2,
                                    {},
                                    {}};
    // An empty return value means the report was written.
    const bool written = engine::saveReport(input, file).empty();
    const QString shown = QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(file.path)));
    statusBar()->showMessage(written ? QStringLiteral("「%1」を保存しました。").arg(shown)
                                     : QStringLiteral("「%1」を保存できませんでした。").arg(shown),
                             8000);
    return written;
}

void ComparisonWindow::updateCount() {
    if (pair_ >= results_.pairResults.size()) return;
    // The counts are the run's; a filter that hides some says how many it leaves.
    QString text = QStringLiteral("このシート：%1　全体：%2")
                       .arg(differenceCountText(engine::countOf(results_.pairResults[pair_])),
                            differenceCountText(engine::countOf(results_.pairResults)));
    // Compared as numbers: with 12 differences and 5 rows in the list the added text appears, and
    // with a filter that happens to hide nothing it does not.
    if (differences_->rowCount() != static_cast<int>(engine::countOf(results_.pairResults).differences))
        text += QStringLiteral("　表示中：このシート%1件、全体%2件")
                    .arg(groupedNumber(differences_->shownInPair(pair_)), groupedNumber(differences_->rowCount()));
    count_->setText(text);
    count_->setToolTip(text);
}

// The star on a name comes from changed(), so this has to run after each step that alters it: a
// copy, an undo, a redo or a save.
void ComparisonWindow::updateTitles() {
    const auto shownName = [this](engine::Side side) {
        QString name = fileName(book(side));
        if (changed(side)) name += QLatin1Char('*');
        return name;
    };
    // Several runs' windows may be open at once: the title says which pair each one shows.
    setWindowTitle(QStringLiteral("比較結果 - %1 ↔ %2").arg(shownName(engine::Side::One), shownName(engine::Side::Two)));
    // Without a shown pair there is no sheet to name, so the headers stay as they are.
    if (pair_ >= results_.pairs.size()) return;
    header1_->setText(QStringLiteral("ファイル1：%1［%2］").arg(shownName(engine::Side::One),
                                                       QString::fromStdString(results_.pairs[pair_].sheet1.name)));
    header2_->setText(QStringLiteral("ファイル2：%1［%2］").arg(shownName(engine::Side::Two),
                                                       QString::fromStdString(results_.pairs[pair_].sheet2.name)));
}

// Compares the copies in effect with those at the last save, rather than keeping a flag. After
// saving with copies A and B, undoing B makes the side changed, and redoing B makes it unchanged
// again.
bool ComparisonWindow::changed(engine::Side side) const {
    const SideEdits& e = edits(side);
    return e.inEffect != e.atSave;
}

// The list rows that a copy takes, each once and in ascending order, which the set sees to. A
// range in the grid with the focus goes before the list's selection.
std::vector<int> ComparisonWindow::chosenRows() const {
    std::set<int> rows;
    QTableView* grid = grid1_->hasFocus() ? grid1_ : grid2_->hasFocus() ? grid2_ : nullptr;
    const QModelIndexList cells = grid ? grid->selectionModel()->selectedIndexes() : QModelIndexList();
    // A single cell is not a range: showRow sets a current cell in both grids by itself, so one
    // cell tells nothing of what the user wants to copy.
    if (grid && cells.size() > 1) {
        // a range chosen in a grid: every difference of the pair shown that has a cell in it
        const engine::Side side = grid == grid1_ ? engine::Side::One : engine::Side::Two;
        const FacingSheetModel* m = side == engine::Side::One ? model1_ : model2_;
        for (const QModelIndex& at : cells) {
            const std::uint32_t row = m->rows().sheetLine(static_cast<std::uint32_t>(at.row()));
            const std::uint32_t col = m->cols().sheetLine(static_cast<std::uint32_t>(at.column()));
            if (row == 0 || col == 0) continue;
            if (const int r = listRowAt(side, row, col); r >= 0) rows.insert(r);
        }
        // Returned even when empty: a range without differences copies nothing and does not fall
        // back on the list.
        return {rows.begin(), rows.end()};
    }
    for (const QModelIndex& at : list_->selectionModel()->selectedRows()) rows.insert(at.row());
    if (rows.empty() && list_->currentIndex().isValid()) rows.insert(list_->currentIndex().row());
    return {rows.begin(), rows.end()};
}

// Plans the steps for the chosen differences, applies them to the target and puts them on the undo
// stack. True when something was copied, even if some of the chosen differences had to be left
// out; false leaves a message, except where both sides are one workbook.
bool ComparisonWindow::copyTo(engine::Side to) {
    if (results_.book1 == results_.book2) return false;
    const std::vector<int> rows = chosenRows();
    // the differences of each pair, in the list's order
    std::map<std::size_t, std::vector<engine::Found>> byPair;
    for (const int row : rows) byPair[differences_->entry(row).pair].push_back(differences_->found(row));
    std::vector<excel::EditStep> steps;
    std::size_t notCopied = 0;
    std::set<int> sheetsCopiedTo;
    for (const auto& [pair, found] : byPair) {
        const engine::SheetPair& p = results_.pairs[pair];
        // Each pair's steps hold against its sheets as read: a sheet paired twice takes the
        // differences of its first pair only.
        if (!sheetsCopiedTo.insert(to == engine::Side::One ? p.sheet1.number : p.sheet2.number).second) {
            notCopied += found.size();
            continue;
        }
        // Sheet numbers count from 1 and the index passed here from 0, so sheet 3 becomes 2.
        const engine::PairSheet one{&results_.book1->data(), &results_.sheet1(pair),
                                    static_cast<std::size_t>(p.sheet1.number - 1)};
        const engine::PairSheet two{&results_.book2->data(), &results_.sheet2(pair),
                                    static_cast<std::size_t>(p.sheet2.number - 1)};
        engine::CopyPlan plan = engine::copySteps(found, to, one, two, results_.pairResults[pair].alignment);
        notCopied += plan.notCopied;
        for (excel::EditStep& step : plan.steps) steps.push_back(std::move(step));
    }
    // Two cases end here: differences were chosen but none can be copied, or nothing was chosen.
    if (steps.empty()) {
        statusBar()->showMessage(notCopied ? QStringLiteral("選んだ相違はコピーできません。")
                                           : QStringLiteral("コピーする相違が選ばれていません。"),
                                 8000);
        return false;
    }
    excel::WorkbookData& target = book(to).data();
    std::vector<excel::EditStep> inverses;
    // Applied before the command is made, so that on an exception nothing is put on the undo stack
    // and the reason can be shown.
    try {
        inverses = CopyCommand::apply(target, steps);
    } catch (const std::exception& e) {
        statusBar()->showMessage(QStringLiteral("コピーできませんでした。%1。").arg(QString::fromStdString(e.what())), 8000);
        return false;
    }
    const QString text = to == engine::Side::Two ? QStringLiteral("ブック2へコピー") : QStringLiteral("ブック1へコピー");
    // The stack owns the command from here and drops the commands that had been undone. The
    // callback tells copyApplied whether the steps were done or taken back.
    undo_->push(new CopyCommand(text, to, target, std::move(steps), std::move(inverses),
                                [this](const CopyCommand& by, const std::vector<excel::EditStep>& applied,
                                       CopyCommand::Way way) { copyApplied(by, applied, way == CopyCommand::Way::Done); }));
    if (notCopied)
        statusBar()->showMessage(QStringLiteral("選んだ相違のうち%1件はコピーできません。").arg(groupedNumber(notCopied)), 8000);
    return true;
}

// Follows each change of a workbook, whether copied, undone or redone. The order matters: the
// comparison renews results_ first, and the list and the grids are rebuilt from it afterwards.
void ComparisonWindow::copyApplied(const CopyCommand& by, const std::vector<excel::EditStep>& steps, bool done) {
    SideEdits& e = edits(by.side());
    // The steps of an undo are added as well and do not remove the earlier ones. If the copy has
    // been saved in between, the file needs the inverse steps to get back.
    for (const excel::EditStep& step : steps) e.unsaved.steps.push_back(step);
    // The copies of a side are taken back in reverse order, so the one undone is the last entry
    // here.
    if (done)
        e.inEffect.push_back(&by);
    else if (!e.inEffect.empty())
        e.inEffect.pop_back();
    std::set<std::size_t> sheets;
    for (const excel::EditStep& step : steps) sheets.insert(step.sheet);
    for (const std::size_t sheet : sheets) compareAgain(by.side(), sheet);
    // The list and the grids follow: the list keeps its place as near as it can.
    const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : 0;
    const std::size_t shown = pair_;
    differences_->setFilter(differences_->filter());
    // No valid index, so that showPair does not take the pair as already shown and builds its
    // models again.
    pair_ = static_cast<std::size_t>(-1);
    showPair(shown);
    const int n = differences_->rowCount();
    if (n > 0) {
        // The row number is kept, cut to the new length: row 7 with 6 rows left becomes 5. If that
        // row belongs to another pair, the first difference left in the shown pair is taken
        // instead; if the shown pair has none left, the row stands and the window changes to its
        // pair.
        const int inPair = differences_->firstRowOf(shown);
        const int row = std::min(current, n - 1);
        list_->setCurrentIndex(differences_->index(
            inPair >= 0 && differences_->entry(row).pair != shown ? inPair : row, 0));
    }
    updateTitles();
    updateCount();
    // Emitted last, when results, list and grids agree again.
    emit copied(by.side());
}

// Takes the sheet's index from 0, as the edit steps hold it, and compares again each pair linked
// to that sheet directly or through other pairs. Results keep their place in pairResults, so pair
// indexes stay valid.
void ComparisonWindow::compareAgain(engine::Side side, std::size_t sheetIndex) {
    // The pairs the sheet stands in, and the pairs their other sheets stand in: a sheet's
    // marks are those of all its pairs, so each is painted again from nothing.
    std::set<std::size_t> pairs;
    std::set<std::pair<int, int>> sheets{{engine::number(side), static_cast<int>(sheetIndex + 1)}};
    // Repeats until a pass adds nothing. With the pairs 1/1, 1/2, 3/2 and 4/4 and a change in
    // sheet 3 of the first workbook, the first pass adds 3/2, the second 1/2 through sheet 2, the
    // third 1/1 through sheet 1, and the fourth nothing; 4/4 is left alone.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t p = 0; p < results_.pairs.size(); ++p) {
            const std::pair<int, int> a{1, results_.pairs[p].sheet1.number}, b{2, results_.pairs[p].sheet2.number};
            if (pairs.count(p) || (!sheets.count(a) && !sheets.count(b))) continue;
            pairs.insert(p);
            sheets.insert(a);
            sheets.insert(b);
            grew = true;
        }
    }
    // The marks of the whole group are cleared before the first comparison. Clearing pair by pair
    // would wipe what an earlier pair had just painted on a shared sheet.
    for (const auto& [workbook, number] : sheets)
        book(workbook == 1 ? engine::Side::One : engine::Side::Two).Sheets().Item(number).data().clearMarks();
    engine::NoProgress headless;
    for (const std::size_t p : pairs) {
        engine::PairResult again;
        engine::comparePair(*results_.book1, *results_.book2, results_.pairs[p].sheet1.number,
                            results_.pairs[p].sheet2.number, results_.settings, headless, again);
        results_.pairResults[p] = std::move(again);
    }
}

// True only when the workbook was written; closeEvent relies on this to keep the window open after
// a failure.
bool ComparisonWindow::save(engine::Side side) {
    if (results_.book1 == results_.book2) return false;
    excel::WorkbookData& data = book(side).data();
    SideEdits& e = edits(side);
    // Worked out beforehand, so that the messages can name the file when saving throws and returns
    // no path.
    std::string written = excel::editedSavePath(data, data.path);
    const auto shown = [](const std::string& path) {
        return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
    };
    try {
        written = excel::saveEditedWorkbook(data, e.unsaved, data.path);
    } catch (const excel::SaveError& error) {
        statusBar()->showMessage(QStringLiteral("「%1」を保存できませんでした。%2。")
                                     .arg(shown(written), QString::fromStdString(excel::saveReasonText(error.failure()))));
        return false;
    } catch (const std::exception& error) {
        statusBar()->showMessage(
            QStringLiteral("「%1」を保存できませんでした。%2。").arg(shown(written), QString::fromStdString(error.what())));
        return false;
    }
    // The file now holds the copies: the next save patches it, and is refused only when
    // another program changes it after this one.
    if (written == data.path) {
        try {
            data.stamp = excel::MappedFile(written).stamp();
        } catch (const std::exception&) {
            data.stamp = {};
        }
        // Reached only when the workbook's own file was written. Saved under another path, the
        // file at data.path still lacks these steps, so they are kept for the next save.
        e.unsaved = {};
    }
    // Set for either path, so the star goes away and closing does not ask until the next copy,
    // undo or redo.
    e.atSave = e.inEffect;
    updateTitles();
    statusBar()->showMessage(QStringLiteral("「%1」を保存しました。").arg(shown(written)), 8000);
    return true;
}

// Asks for each changed side in turn. Cancel, or a save that fails, keeps the window open with its
// copies; Discard goes on to the next side. If the first side is saved and the second cancelled,
// the first stays saved.
void ComparisonWindow::closeEvent(QCloseEvent* event) {
    for (const engine::Side side : {engine::Side::One, engine::Side::Two}) {
        if (!changed(side)) continue;
        const QString question = QStringLiteral("ファイル%1「%2」へのコピーは保存されていません。保存しますか。")
                                     .arg(engine::number(side))
                                     .arg(fileName(book(side)));
        const QMessageBox::StandardButton answer = askToSave_(this, question);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save(side))) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

}  // namespace soronea::ui
