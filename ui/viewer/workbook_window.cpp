/*
 * Shows one workbook in a window with a tab and a grid for each sheet, steps through its painted
 * differences and writes painted copies of it. The constructor builds a model and a view per sheet
 * in sheet order, so a single 0-based index names a sheet, its tab and its model throughout, while
 * rows and columns are 1-based outside Qt's own indexes. Changes of tab or current cell end in
 * updateCellLabel(), which writes the status line. Saving and opening elsewhere both go through
 * writeCopy(). The workbook is only borrowed: detach() must run before it goes, and what reads it
 * afterwards is stopped by detached_ or a disabled action.
 */
#include "ui/viewer/workbook_window.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <climits>
#include <cmath>

#include "excel/application.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/writer/painted_copy.h"
#include "ui/count_texts.h"
#include "ui/viewer/cell_delegate.h"
#include "ui/viewer/external_copies.h"
#include "ui/viewer/hidden_lines.h"
#include "ui/viewer/merged_spans.h"
#include "ui/viewer/grid_metrics.h"
#include "ui/viewer/grid_view.h"
#include "ui/viewer/sheet_model.h"

namespace soronea::ui {
namespace {

// Why a painted cell of an aligned comparison is painted when its whole row or column is
// in one workbook only; empty for any other cell.
QString lineChangeText(const excel::Workbook& workbook, const CellPosition& at) {
    // The sheet number is 0-based and may be -1, the tab widget's index when it has no tab, so it
    // is checked before it is used as an index.
    const auto& sheets = workbook.data().sheets;
    if (at.sheet < 0 || static_cast<std::size_t>(at.sheet) >= sheets.size()) return {};
    const excel::Sheet& sheet = *sheets[static_cast<std::size_t>(at.sheet)];
    // A row or column can be marked as changed while this cell in it carries no paint. Only a
    // painted cell is explained.
    if (!sheet.painted(at.row, at.col)) return {};
    using Change = excel::Sheet::LineChange;
    // The row is asked first: a painted cell where an inserted row crosses an inserted column is
    // described by its row.
    if (const auto c = sheet.rowChange(at.row))
        return *c == Change::Inserted ? QStringLiteral("挿入された行") : QStringLiteral("削除された行");
    if (const auto c = sheet.colChange(at.col))
        return *c == Change::Inserted ? QStringLiteral("挿入された列") : QStringLiteral("削除された列");
    return {};
}

// A copy the model rebuilt holds what the window shows, not the original's every part:
// the user learns so once it is written, the type list being too narrow to say it.
QString savedText(const excel::WorkbookData& workbook, const QString& path) {
    // Two different names can appear in the longer message: first the path written, then the file
    // the workbook was read from.
    const QString shown = QDir::toNativeSeparators(path);
    if (!excel::copiedThroughModel(workbook)) return QStringLiteral("「%1」を保存しました。").arg(shown);
    return QStringLiteral("「%1」を保存しました。「%2」の内容から新しい .xlsx ブックとして作成しました。")
        .arg(shown, QFileInfo(QString::fromStdString(workbook.path)).fileName());
}


// The filter follows the kind of copy that will be written, not the original's name: a workbook
// rebuilt from the model is offered as .xlsx alone, whatever it was read from.
QString filterFor(const excel::WorkbookData& workbook) {
    if (excel::copiedThroughModel(workbook))
        return QStringLiteral("Excel ブック (*.xlsx)");
    return excel::paintedCopyExtension(workbook) == ".xlsm" ? QStringLiteral("Excel マクロ有効ブック (*.xlsm)")
                                                            : QStringLiteral("Excel ブック (*.xlsx)");
}

// "ファイル1 - a.xlsx - /home/user": the side a workbook was compared on, its name and its
// folder, so that two files of one name are told apart.
QString titleOf(excel::Workbook& workbook) {
    // The constructor asks for this once, so the number in the title is the workbook's place in
    // its instance at the time the window was made.
    const QFileInfo file(QString::fromStdString(workbook.FullName()));
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    auto& books = workbook.Parent().Workbooks();
    // The workbook is found by address, not by name, since two may share one. Name and folder are
    // put in by a single arg call: a file name that itself contains "%3" is then left as it is.
    for (int i = 1; i <= books.Count(); ++i)
        if (&books.Item(i) == &workbook)
            return QStringLiteral("ファイル%1 - %2 - %3").arg(i).arg(QString::fromStdString(workbook.Name()), folder);
    // A workbook its instance does not list gets a title without a number.
    return QStringLiteral("%1 - %2").arg(QString::fromStdString(workbook.Name()), folder);
}

}  // namespace

// The differences are gathered before the body runs because the tab tooltips, the count label and
// the menu actions all read them. The tabs come before the labels, so updateCellLabel() has to
// cope with a label not yet made.
WorkbookWindow::WorkbookWindow(excel::Workbook& workbook, const ViewerDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), workbook_(&workbook), dialogs_(dialogs), differences_(workbook.data()) {
    // Closing the window deletes it. ViewerManager relies on this when it calls close() on a
    // workbook's window and never deletes it itself there.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WorkbookWindow"));
    setWindowTitle(titleOf(workbook));
    resize(960, 640);

    tabs_ = new QTabWidget(this);
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    const auto& sheets = workbook.data().sheets;
    // Each makeView() call appends one model to models_, so this order is what keeps tab i, sheet
    // i and models_[i] together. showCell(), cellsChanged() and updateCellLabel() index by it.
    for (int i = 0; i < static_cast<int>(sheets.size()); ++i) {
        const auto& sheet = *sheets[static_cast<std::size_t>(i)];
        tabs_->addTab(makeView(i), QString::fromStdString(sheet.name));
        if (const auto n = differences_.countInSheet(i); n > 0) tabs_->setTabToolTip(i, paintedCellsText(n));
        // A hidden sheet still gets a tab, in the greyed text colour. Its tooltip replaces the one
        // set just above, so the painted count is written into it again.
        if (sheet.hidden) {
            tabs_->tabBar()->setTabTextColor(i, palette().color(QPalette::Disabled, QPalette::WindowText));
            tabs_->setTabToolTip(i, QStringLiteral("非表示のシート") +
                                        (differences_.countInSheet(i) ? QStringLiteral("　") + paintedCellsText(differences_.countInSheet(i)) : QString()));
        }
    }
    setCentralWidget(tabs_);
    // Connected after the tabs are in place: adding the first tab makes it current, and that
    // signal need not reach the label.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { updateCellLabel(); });

    cellLabel_ = new QLabel(this);
    cellLabel_->setObjectName(QStringLiteral("cellLabel"));
    countLabel_ = new QLabel(paintedCellsText(differences_.count()), this);
    countLabel_->setObjectName(QStringLiteral("differenceCount"));
    statusBar()->addWidget(cellLabel_, 1);
    statusBar()->addPermanentWidget(countLabel_);
    buildMenus();
    updateCellLabel();
}

WorkbookWindow::~WorkbookWindow() = default;

// Replaces the text the constructor made from the workbook's own marks. The differences are the
// whole run's, while the cells are this workbook's share, or both sides' sum when a workbook was
// compared with itself. A run with 3 differences and 5 cells painted here shows 3, then the text
// for 5.
void WorkbookWindow::showRunCount(std::uint64_t differences, std::uint64_t paintedCells) {
    countLabel_->setText(QStringLiteral("相違%1件（%2）").arg(groupedNumber(differences), paintedCellsText(paintedCells)));
}

// The menu actions are kept in members so that detach() can switch off those that need the
// workbook. Close stays enabled.
void WorkbookWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    saveAs_ = file->addAction(QStringLiteral("名前を付けて保存(&A)..."), this, &WorkbookWindow::saveAs);
    // Named outright: the platform's SaveAs key is empty on some desktops.
    saveAs_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    openExternally_ = file->addAction(QStringLiteral("表計算ソフトで開く(&O)"), this, &WorkbookWindow::openExternally);
    file->addSeparator();
    close_ = file->addAction(QStringLiteral("閉じる(&C)"), this, &QWidget::close);
    close_->setShortcut(QKeySequence::Close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    next_ = view->addAction(QStringLiteral("次の相違(&N)"), this, &WorkbookWindow::nextDifference);
    next_->setShortcut(QKeySequence(Qt::Key_F8));
    previous_ = view->addAction(QStringLiteral("前の相違(&P)"), this, &WorkbookWindow::previousDifference);
    previous_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    next_->setEnabled(differences_.count() > 0);
    previous_->setEnabled(differences_.count() > 0);
    view->addSeparator();
    // A comparison window closed is only hidden: this brings it back.
    showComparison_ = view->addAction(QStringLiteral("比較結果を表示(&R)"), this, [this] { emit comparisonWanted(this); });
    showComparison_->setObjectName(QStringLiteral("showComparison"));
    // Off until ViewerManager finds a comparison window for this workbook. It switches the action
    // through showComparisonAction() when it opens this window and whenever its list of
    // comparisons changes.
    showComparison_->setEnabled(false);

    // as in a spreadsheet program: Ctrl+PageDown and Ctrl+PageUp change sheets, Ctrl+C copies
    auto* nextSheet = new QAction(this);
    nextSheet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    connect(nextSheet, &QAction::triggered, this, [this] {
        if (tabs_->currentIndex() + 1 < tabs_->count()) tabs_->setCurrentIndex(tabs_->currentIndex() + 1);
    });
    auto* previousSheet = new QAction(this);
    previousSheet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    connect(previousSheet, &QAction::triggered, this, [this] {
        if (tabs_->currentIndex() > 0) tabs_->setCurrentIndex(tabs_->currentIndex() - 1);
    });
    // Ctrl+End goes to the last used cell, as a spreadsheet's does, not to the end of the
    // rows and columns the grid adds beyond it.
    auto* lastCell = new QAction(this);
    lastCell->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(lastCell, &QAction::triggered, this, [this] {
        if (detached_ || currentSheet() < 0) return;
        const excel::Sheet& sheet = *workbook_->data().sheets[static_cast<std::size_t>(currentSheet())];
        const excel::Extent& used = sheet.extent();
        // Paint can lie beyond the last used cell, so the further of the two is taken, for row and
        // column separately: used up to C10 and painted at A12 gives C12, which may itself be
        // empty. An empty sheet counts as 1, so the target is never before A1.
        showCell({currentSheet(), std::max(used.empty ? 1u : used.lastRow, sheet.marks().lastRow()),
                  std::max(used.empty ? 1u : used.lastCol, sheet.marks().lastCol())});
    });
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &WorkbookWindow::copySelection);
    // These four have no menu entry. A shortcut works only while some widget holds its action, so
    // the window takes them.
    addActions({nextSheet, previousSheet, lastCell, copy});
}

// Gives the smallest rectangle around the selection, not just the selected cells: with B2 and D3
// selected, the text has rows 2 and 3 with columns B to D, six cells in all. Every row ends in a
// newline, the last one too.
QString WorkbookWindow::selectionText() const {
    QTableView* v = view(currentSheet());
    if (!v || !v->selectionModel()) return {};
    const QModelIndexList cells = v->selectionModel()->selectedIndexes();
    if (cells.isEmpty()) return {};
    // The first selected cell replaces all four starting values, which is why an empty selection
    // has to return before this.
    int top = INT_MAX, left = INT_MAX, bottom = 0, right = 0;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        left = std::min(left, i.column());
        bottom = std::max(bottom, i.row());
        right = std::max(right, i.column());
    }
    // what a spreadsheet puts on the clipboard: rows of tab-separated shown texts
    QString out;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) out += QLatin1Char('\t');
            out += v->model()->index(r, c).data(Qt::DisplayRole).toString();
        }
        out += QLatin1Char('\n');
    }
    return out;
}

void WorkbookWindow::copySelection() {
    const QString text = selectionText();
    // With nothing selected the clipboard keeps what it held.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// Makes the model and grid of one sheet. The order matters: default sizes, then stated sizes, then
// hidden lines, and the connections that do the same for lines the grid gains later. The view has
// no parent here; addTab() takes it over.
QTableView* WorkbookWindow::makeView(int index) {
    const excel::WorkbookData& data = workbook_->data();
    const excel::Sheet& sheet = *data.sheets[static_cast<std::size_t>(index)];
    auto* model = new SheetModel(data, sheet, this);
    models_.push_back(model);

    auto* view = new QTableView;
    view->setModel(model);
    setUpSheetView(view);
    view->setCornerButtonEnabled(true);

    const GridMetrics metrics(logicalDpiX(), logicalDpiY());
    QHeaderView* h = view->horizontalHeader();
    QHeaderView* v = view->verticalHeader();
    // Qt's own minimum section size could keep a very narrow column or low row from taking the
    // size the sheet states.
    h->setMinimumSectionSize(0);
    v->setMinimumSectionSize(0);
    h->setHighlightSections(true);
    v->setHighlightSections(true);
    const int defaultCol = sheet.defaultColWidth ? metrics.columnPixels(*sheet.defaultColWidth)
                                                 : metrics.defaultColumnPixels();
    const int defaultRow = sheet.defaultRowHeight ? metrics.rowPixels(*sheet.defaultRowHeight) : metrics.defaultRowPixels();
    h->setDefaultSectionSize(defaultCol);
    v->setDefaultSectionSize(defaultRow);
    for (const auto& c : sheet.cols()) {
        if (!c.width) continue;
        const int px = metrics.columnPixels(*c.width);
        // Column ranges are 1-based and inclusive and can reach far past the grid, so they are cut
        // at its edge: a range from 3 to 16384 on a grid of 30 columns sets sections 2 to 29.
        const int last = std::min<int>(static_cast<int>(c.last), model->columnCount());
        for (int col = static_cast<int>(c.first); col <= last; ++col)
            if (px != defaultCol) h->resizeSection(col - 1, px);
    }
    // Rows are applied as the grid reaches them; only those that differ from the default.
    auto applyRowHeights = [&sheet, v, metrics, defaultRow](int fromRow, int toRow) {
        const auto& rows = sheet.rows();
        // Needs the sheet's rows sorted by number. The search starts at the first stated row not
        // before fromRow, so growing the grid does not walk the earlier ones again: with rows 2, 5
        // and 40 stated, a call for 6 to 30 lands on 40 and stops at once.
        auto it = std::lower_bound(rows.begin(), rows.end(), static_cast<std::uint32_t>(fromRow),
                                   [](const excel::RowInfo& r, std::uint32_t x) { return r.row < x; });
        for (; it != rows.end() && static_cast<int>(it->row) <= toRow; ++it) {
            if (!it->height) continue;
            const int px = metrics.rowPixels(*it->height);
            if (px != defaultRow) v->resizeSection(static_cast<int>(it->row) - 1, px);
        }
    };
    const auto sectionOf = [](std::uint32_t n) { return static_cast<int>(n) - 1; };
    // Comes after the widths: a hidden column can state a width too, and setting that later would
    // open it again. The rows below keep the same order.
    narrowHiddenLines(h, sheet, false, 1, static_cast<std::uint32_t>(model->columnCount()), sectionOf);
    // Holds the sheet by reference, so it must not run once the workbook is gone. Its connection
    // ends with the model, which detach() deletes.
    const auto grownRows = [&sheet, v, applyRowHeights, sectionOf](int fromRow, int toRow) {
        applyRowHeights(fromRow, toRow);
        narrowHiddenLines(v, sheet, true, static_cast<std::uint32_t>(fromRow), static_cast<std::uint32_t>(toRow),
                          sectionOf);
    };
    grownRows(1, model->rowCount());
    // The signal gives 0-based first and last rows, both included, while the sheet counts from 1:
    // sections 200 to 299 become rows 201 to 300.
    connect(model, &QAbstractItemModel::rowsInserted, view,
            [grownRows](const QModelIndex&, int first, int last) { grownRows(first + 1, last + 1); });
    // Shared by the two connections below, whose lambdas hold it; it lives as long as they do and
    // needs no member.
    auto spans = std::make_shared<MergedSpans>(view, sheet);
    spans->showWithin(model->rowCount(), model->columnCount());
    const auto grown = [spans, model] { spans->showWithin(model->rowCount(), model->columnCount()); };
    connect(model, &QAbstractItemModel::rowsInserted, view, grown);
    connect(model, &QAbstractItemModel::columnsInserted, view, grown);
    // setModel() gives the view a new selection model, so this connection can only be made after
    // it.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateCellLabel(); });
    return view;
}

int WorkbookWindow::sheetCount() const { return tabs_->count(); }
int WorkbookWindow::currentSheet() const { return tabs_->currentIndex(); }

// The models keep no copy of the cells, so a repaint is enough to show new values. The grid is
// extended first because a change can move the sheet's last used cell outward.
void WorkbookWindow::cellsChanged() {
    if (detached_) return;
    for (std::size_t k = 0; k < models_.size(); ++k) {
        const excel::Extent& e = models_[k]->sheet().extent();
        if (!e.empty) models_[k]->ensureReaches(e.lastRow, e.lastCol);
        if (QTableView* v = view(static_cast<int>(k))) v->viewport()->update();
    }
    updateCellLabel();
}

// Takes the 0-based index, so callers holding a sheet's number subtract one: sheet 3 is tab 2. An
// index without a tab is ignored.
void WorkbookWindow::showSheet(int sheet) {
    if (sheet >= 0 && sheet < tabs_->count()) tabs_->setCurrentIndex(sheet);
}

// Null for an index without a tab, -1 included. Callers that have not checked the index test the
// result.
QTableView* WorkbookWindow::view(int sheet) const { return qobject_cast<QTableView*>(tabs_->widget(sheet)); }

// Empty until a cell is current in the shown sheet. Qt's indexes count from 0: row 2, column 1
// there is row 3, column 2 here, shown as B3.
std::optional<CellPosition> WorkbookWindow::currentCell() const {
    const int sheet = currentSheet();
    QTableView* v = view(sheet);
    if (!v || !v->currentIndex().isValid()) return std::nullopt;
    const QModelIndex i = v->currentIndex();
    return CellPosition{sheet, static_cast<std::uint32_t>(i.row() + 1), static_cast<std::uint32_t>(i.column() + 1)};
}

void WorkbookWindow::showCell(const CellPosition& p) {
    if (detached_ || p.sheet < 0 || p.sheet >= sheetCount()) return;
    tabs_->setCurrentIndex(p.sheet);
    SheetModel* model = models_[static_cast<std::size_t>(p.sheet)];
    // Must come before index(): a position outside the grid gives an invalid index, and nothing
    // would be selected or scrolled to.
    model->ensureReaches(p.row, p.col);
    QTableView* v = view(p.sheet);
    const QModelIndex index = model->index(static_cast<int>(p.row) - 1, static_cast<int>(p.col) - 1);
    v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    v->scrollTo(index, QAbstractItemView::EnsureVisible);
    v->setFocus();
    // Called outright because a cell that was already current sends no currentChanged signal.
    updateCellLabel();
}

// Searches from the current cell, or from A1 of the current sheet when there is none; the max
// covers a window without tabs. navigated_ is set only by a jump that found something and stays
// set, so a fruitless search changes nothing.
void WorkbookWindow::nextDifference() {
    const auto here = currentCell();
    const auto p = differences_.next(here.value_or(CellPosition{std::max(0, currentSheet()), 1, 1}), !navigated_ || !here);
    if (!p) return;
    navigated_ = true;
    showCell(*p);
}

// Shares navigated_ with nextDifference(): the first jump in either direction counts for both.
void WorkbookWindow::previousDifference() {
    const auto here = currentCell();
    const auto p =
        differences_.previous(here.value_or(CellPosition{std::max(0, currentSheet()), 1, 1}), !navigated_ || !here);
    if (!p) return;
    navigated_ = true;
    showCell(*p);
}

void WorkbookWindow::updateCellLabel() {
    // The views are connected to this method before the constructor makes the label.
    if (!cellLabel_) return;
    const auto here = currentCell();
    // detach() sets its flag before it takes the models away, so a signal sent on the way ends
    // here, before the workbook is read.
    if (!here || detached_) {
        cellLabel_->clear();
        return;
    }
    const std::uint64_t inSheet = differences_.countInSheet(here->sheet);
    QString text = cellAddress(here->row, here->col);
    if (inSheet > 0) text += QStringLiteral("　（このシートの%1）").arg(paintedCellsText(inSheet));
    if (const QString why = lineChangeText(*workbook_, *here); !why.isEmpty()) text += QStringLiteral("　") + why;
    // the cell's value in full, as a formula bar shows it and as the list of differences does
    QString value = cellValueText(workbook_->data(), *workbook_->data().sheets[static_cast<std::size_t>(here->sheet)],
                                  here->row, here->col);
    // The status line is one line high, so a line break inside a cell is shown as a return arrow.
    value.replace(QLatin1Char('\n'), QChar(0x21B5));
    // The value and the formula are each cut at 600 pixels, so that a long value leaves room for
    // the formula behind it.
    if (!value.isEmpty())
        text += QStringLiteral("　") + fontMetrics().elidedText(value, Qt::ElideRight, 600);
    // and what it computes, as the formula bar shows it
    const excel::Sheet& sheet = models_[static_cast<std::size_t>(here->sheet)]->sheet();
    if (const auto formula = sheet.formulaAt(here->row, here->col))
        text += QStringLiteral("　数式 ") +
                fontMetrics().elidedText(QString::fromStdString(*formula), Qt::ElideRight, 600);
    cellLabel_->setText(text);
}

// Only the last suffix is dropped: "a.b.xlsx" gives "a.b_比較結果" plus the extension. That extension
// is the one of the copy to be written and can differ from the original's. Empty once detached.
QString WorkbookWindow::proposedSavePath() const {
    if (!workbook_) return {};
    const QFileInfo original(QString::fromStdString(workbook_->FullName()));
    const QString extension = QString::fromStdString(excel::paintedCopyExtension(workbook_->data()));
    return original.absoluteDir().filePath(original.completeBaseName() + QStringLiteral("_比較結果") + extension);
}

// Returns true when a copy was written, be it the painted package or the new workbook offered in
// its place. Each false return has already shown a warning, so callers add none.
bool WorkbookWindow::writeCopy(const QString& path, bool keepProtection) {
    try {
        // a million cells take a second: say that something is happening
        struct WaitCursor {
            // Tied to the try block: when the save throws, the cursor is restored before a handler
            // runs, so the questions and warnings below appear with the normal one.
            WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
        } wait;
        excel::savePaintedCopy(workbook_->data(), path.toStdString(), keepProtection);
        // Saved over its own original: that file is now the package a later save patches.
        const QFileInfo original(QString::fromStdString(workbook_->FullName()));
        // Both paths are resolved through links first, so the original is recognised under another
        // spelling of its path.
        if (!excel::copiedThroughModel(workbook_->data()) &&
            QFileInfo(path).canonicalFilePath() == original.canonicalFilePath()) {
            try {
                workbook_->data().stamp = excel::MappedFile(path.toStdString()).stamp();
            } catch (const excel::OpenError&) {
                // The save itself has succeeded by now. Failing to read the new stamp must not
                // reach the outer handlers, which would report the copy as not saved.
                workbook_->data().stamp = {};
            }
        }
    } catch (const excel::SaveError& e) {
        // The original package is gone or changed: what the window shows can still be kept.
        const bool source = e.failure() == excel::SaveFailure::SourceUnreadable ||
                            e.failure() == excel::SaveFailure::SourceChanged;
        // Only trouble with the original leads to this offer. Other failures, a refusal or a
        // missing ask function fall through to the warning with the first reason.
        if (source && dialogs_.ask &&
            dialogs_.ask(this, QStringLiteral("保存"),
                         (e.failure() == excel::SaveFailure::SourceChanged
                              ? QStringLiteral("元のファイル「%1」は開いた後に変更されています。")
                              : QStringLiteral("元のファイル「%1」を読み込めません。"))
                                 .arg(QDir::toNativeSeparators(QString::fromStdString(workbook_->FullName()))) +
                             QStringLiteral("\n表示している内容（値、書式、フォント、塗りつぶし）から新しいブックとして保存しますか？"))) {
            // Needs a try of its own: an exception thrown inside a handler is not caught by the
            // handlers beside it.
            try {
                // the new workbook carries no macros: an .xlsm name would not open
                excel::saveModelCopy(workbook_->data(), excel::modelCopyPath(path.toStdString()), keepProtection);
                return true;
            } catch (const excel::SaveError& again) {
                dialogs_.warn(this, QStringLiteral("保存できません"),
                              QStringLiteral("「%1」を保存できませんでした。%2。")
                                  .arg(QDir::toNativeSeparators(path),
                                       QString::fromStdString(excel::saveReasonText(again.failure()))));
                return false;
            }
        }
        dialogs_.warn(this, QStringLiteral("保存できません"),
                      QStringLiteral("「%1」を保存できませんでした。%2。")
                          .arg(QDir::toNativeSeparators(path), QString::fromStdString(excel::saveReasonText(e.failure()))));
        return false;
    } catch (const std::exception&) {
        // Whatever is not a SaveError carries no reason to show, so it is told as a failed write.
        dialogs_.warn(this, QStringLiteral("保存できません"),
                      QStringLiteral("「%1」を保存できませんでした。%2。")
                          .arg(QDir::toNativeSeparators(path),
                               QString::fromStdString(excel::saveReasonText(excel::SaveFailure::WriteFailed))));
        return false;
    }
    return true;
}

// Finds the workbook of this instance, this window's own included, whose file the path leads to.
// The files themselves are compared, not their names, so a link or another spelling is recognised.
// Errors go into ec instead of being thrown and count as no match.
const excel::Workbook* WorkbookWindow::comparedFileAt(const QString& path) const {
    std::error_code ec;
    const std::filesystem::path target = path.toStdString();
    if (!std::filesystem::exists(target, ec)) return nullptr;
    auto& books = workbook_->Parent().Workbooks();
    for (int i = 1; i <= books.Count(); ++i) {
        const excel::Workbook& book = books.Item(i);
        if (std::filesystem::equivalent(target, book.FullName(), ec)) return &book;
    }
    return nullptr;
}

// All questions come before anything is written, and cancelling the dialog or refusing an
// overwrite leaves the disk untouched. The path is settled first, since the later questions
// concern the file that will really be written.
bool WorkbookWindow::saveAs() {
    if (detached_) return false;
    const QString proposed = proposedSavePath();
    const QString extension = QString::fromStdString(excel::paintedCopyExtension(workbook_->data()));
    const QString chosen = dialogs_.saveFileName(this, proposed, filterFor(workbook_->data()));
    if (chosen.isEmpty()) return false;
    // Only a name without any suffix gets one here: "result" becomes "result.xlsx" when that is
    // the copy's extension, while "result.v2" already counts as having one.
    QString path = QFileInfo(chosen).suffix().isEmpty() ? chosen + extension : chosen;
    // A copy built from the model is an .xlsx package: under an .xls name it would
    // replace that file with one no reader of .xls opens.
    path = QString::fromStdString(excel::paintedCopyPath(workbook_->data(), path.toStdString()));
    // The dialog asked about replacing the name chosen, not this one.
    if (path != chosen && QFileInfo::exists(path) &&
        !(dialogs_.ask && dialogs_.ask(this, QStringLiteral("名前を付けて保存"),
                                       QStringLiteral("「%1」は既に存在します。上書きしますか？").arg(QDir::toNativeSeparators(path)))))
        return false;
    if (const excel::Workbook* input = comparedFileAt(path)) {
        // The variant that defaults to no is preferred, as a yes here loses the original's fills.
        const auto& confirm = dialogs_.askNoFirst ? dialogs_.askNoFirst : dialogs_.ask;
        // A line a sentence: a box that wraps Japanese breaks it anywhere, inside a word too.
        const QString text = QStringLiteral("比較したファイル「%1」を上書きします。\n元のセルの塗りつぶしは失われます。\nよろしいですか？")
                                 .arg(QString::fromStdString(input->Name()));
        // With neither dialog function set there is nobody to confirm, and a compared file is not
        // replaced.
        if (!(confirm && confirm(this, QStringLiteral("名前を付けて保存"), text))) return false;
    }
    // a protected workbook's copy is protected alike unless the user says otherwise
    const bool keepProtection =
        !workbook_->data().password || !dialogs_.ask ||
        dialogs_.ask(this, QStringLiteral("名前を付けて保存"),
                     QStringLiteral("「%1」はパスワードで保護されています。\nコピーも同じパスワードで保護しますか？")
                         .arg(QString::fromStdString(workbook_->Name())));
    // Saying no to the password question does not cancel: the copy is still written, with
    // keepProtection false.
    if (!writeCopy(path, keepProtection)) return false;
    statusBar()->showMessage(savedText(workbook_->data(), path), 8000);
    return true;
}

bool WorkbookWindow::openExternally() {
    if (detached_) return false;
    // The copy must outlive this window: the other program reads it after the window is
    // gone. It goes when the program ends.
    QString why;
    const QString folder = makeExternalCopyFolder(&why);
    if (folder.isEmpty()) {
        dialogs_.warn(this, QStringLiteral("表計算ソフトで開く"),
                      QStringLiteral("一時フォルダにファイルを作成できません。%1。").arg(why));
        return false;
    }
    const QFileInfo original(QString::fromStdString(workbook_->FullName()));
    const QString extension = QString::fromStdString(excel::paintedCopyExtension(workbook_->data()));
    // Keeps the original's plain name with no addition, since the copy has a folder of its own.
    const QString path = QDir(folder).filePath(original.completeBaseName() + extension);
    if (!writeCopy(path)) {
        // Nothing in it is of use to anyone.
        QDir(folder).removeRecursively();
        return false;
    }
    // On failure the copy is left in place, because the message tells the user where to find it.
    if (!dialogs_.openUrl(QUrl::fromLocalFile(path))) {
        dialogs_.warn(this, QStringLiteral("表計算ソフトで開く"),
                      QStringLiteral("拡張子 %1 のファイルを開くアプリケーションが設定されていません。\n相違を塗りつぶしたコピーは「%2」に保存されています。")
                          .arg(extension, QDir::toNativeSeparators(path)));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("「%1」を開きました。").arg(QDir::toNativeSeparators(path)), 8000);
    return true;
}

// Cuts the window off from its workbook; ViewerManager calls it before the workbook is closed. The
// views let go of the models before these are deleted, and the models go before workbook_ is
// cleared. The tabs remain, so currentSheet() still gives an index afterwards, which is why
// methods test detached_ instead. A second call does nothing.
void WorkbookWindow::detach() {
    if (detached_) return;
    detached_ = true;
    for (int i = 0; i < tabs_->count(); ++i)
        if (QTableView* v = view(i)) v->setModel(nullptr);
    for (SheetModel* m : models_) delete m;
    models_.clear();
    workbook_ = nullptr;
    saveAs_->setEnabled(false);
    openExternally_->setEnabled(false);
    next_->setEnabled(false);
    previous_->setEnabled(false);
    showComparison_->setEnabled(false);
}

// The signal makes ViewerManager forget and detach this window and then close the workbook. When
// the manager closes the window itself it has detached it first, so no signal is sent and the
// workbook is not closed a second time.
void WorkbookWindow::closeEvent(QCloseEvent* event) {
    // Closing keeps nothing: the painted workbooks were never meant to be saved unasked.
    if (!detached_) emit closedByUser(this);
    event->accept();
}

}  // namespace soronea::ui
