/*
 * Applies a three-way merge to the OURS workbook in memory and lets the user settle the conflicts
 * before it is written. open() loads the three books, merges them and hands OURS to the window,
 * whose constructor applies the merge's own edits at once. From then on each choice edits the same
 * workbook data and appends its step to unsaved_, so the data and the steps to write must change
 * together. A conflict's list row, its entry in merged_.conflicts and its entry in undoTheirs_
 * share one index. Closing asks about saving while changed_ is set.
 */
#include "ui/compare/merge_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

#include "engine/text_form.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/value.h"
#include "excel/writer/edited_save.h"
#include "excel/writer/painted_copy.h"
#include "ui/count_texts.h"
#include "ui/viewer/sheet_model.h"

namespace soronea::ui {
namespace {

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

QString shownPath(const std::string& path) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
}

// What a cell holds, as the list shows it: its formula, else its value.
QString contentText(const excel::CellContent& c) {
    // A formula stored without its equals sign gets one: A1+B1 is shown as =A1+B1, while =A1+B1
    // stays as it is.
    if (!c.formula.empty()) return fromUtf8(c.formula.front() == '=' ? c.formula : "=" + c.formula);
    switch (c.kind) {
    case excel::ValueKind::Empty: return QStringLiteral("（空）");
    case excel::ValueKind::Number: return fromUtf8(engine::numberText(c.number));
    case excel::ValueKind::Text: return fromUtf8(c.text);
    case excel::ValueKind::Boolean: return fromUtf8(engine::boolText(c.number != 0));
    case excel::ValueKind::Date: return fromUtf8(engine::dateText(c.number));
    case excel::ValueKind::Error: return fromUtf8(std::string(excel::errorTextFromCode(c.errorCode)));
    }
    return {};
}

QString placeText(const engine::MergeConflict& c) {
    switch (c.kind) {
    case engine::MergeConflict::Kind::Cell: return cellAddress(c.row, c.col);
    case engine::MergeConflict::Kind::RowDeleted:
        // OURS deleted it: the row is named where the base had it
        return c.row ? QStringLiteral("%1行目").arg(c.row) : QStringLiteral("元の%1行目").arg(c.rowBase);
    case engine::MergeConflict::Kind::Sheet: return QStringLiteral("シート全体");
    }
    return {};
}

}  // namespace

// ours_ is only a reference into a workbook of app, so app_ is held to keep it alive. undoTheirs_
// takes its size from merged_, not from the moved-from parameter, which works because merged_ is
// declared before it.
MergeWindow::MergeWindow(std::shared_ptr<excel::Application> app, excel::Workbook& ours, engine::MergeResult merged,
                         std::string out, QWidget* parent)
    : QMainWindow(parent), app_(std::move(app)), ours_(ours), merged_(std::move(merged)),
      out_(out.empty() ? ours.FullName() : std::move(out)), undoTheirs_(merged_.conflicts.size()),
      askToSave_([](QWidget* parent, const QString& question) {
          return QMessageBox::question(parent, QStringLiteral("3方向マージ"), question,
                                       QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                       QMessageBox::Save);
      }) {
    // An accepted close deletes the window, so whoever holds the pointer from open() has to give
    // up ownership before that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MergeWindow"));
    setWindowTitle(QStringLiteral("3方向マージ - %1").arg(QFileInfo(fromUtf8(ours_.FullName())).fileName()));
    // THEIRS' changes that OURS lacks are in from the start; the conflicts hold OURS' side.
    excel::applyEdits(ours_.data(), merged_.edits);
    // The file on disk has none of the merge's edits yet, so they head the list of steps to write;
    // choose() appends after them.
    unsaved_ = merged_.edits;

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* files = new QLabel(central);
    files->setObjectName(QStringLiteral("mergeFiles"));
    files->setText(QStringLiteral("保存先：%1").arg(shownPath(out_)));
    layout->addWidget(files);
    list_ = new QTableWidget(central);
    list_->setObjectName(QStringLiteral("conflictList"));
    list_->setColumnCount(ColumnCount);
    list_->setHorizontalHeaderLabels({QStringLiteral("シート"), QStringLiteral("セル"), QStringLiteral("元"),
                                      QStringLiteral("自分"), QStringLiteral("相手"), QStringLiteral("採用")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setVisible(false);
    list_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* takeOurs = new QPushButton(QStringLiteral("自分を採用(&O)"), central);
    takeOurs->setObjectName(QStringLiteral("takeOurs"));
    auto* takeTheirs = new QPushButton(QStringLiteral("相手を採用(&T)"), central);
    takeTheirs->setObjectName(QStringLiteral("takeTheirs"));
    auto* saveButton = new QPushButton(QStringLiteral("保存(&S)"), central);
    saveButton->setObjectName(QStringLiteral("saveMerge"));
    connect(takeOurs, &QPushButton::clicked, this, [this] { choose(Choice::Ours); });
    connect(takeTheirs, &QPushButton::clicked, this, [this] { choose(Choice::Theirs); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(takeOurs);
    buttons->addWidget(takeTheirs);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* saveAction = file->addAction(QStringLiteral("保存(&S)"), this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("閉じる(&C)"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("conflictCount"));
    statusBar()->addPermanentWidget(count_);
    fill();
    // With a row selected from the start, the two buttons have something to act on at once.
    if (list_->rowCount() > 0) list_->selectRow(0);
    resize(900, 520);
}

std::unique_ptr<MergeWindow> MergeWindow::open(const MergeRequest& request, QString& error) {
    auto app = excel::Application::Create();
    // The order base, OURS, THEIRS is shared by paths, names and the call to mergeWorkbooks;
    // books[1] is the one the window goes on to edit.
    excel::Workbook* books[3] = {};
    const std::string* paths[3] = {&request.base, &request.ours, &request.theirs};
    const QString names[3] = {QStringLiteral("元"), QStringLiteral("自分"), QStringLiteral("相手")};
    for (int k = 0; k < 3; ++k) {
        try {
            books[k] = &app->Workbooks().Open(*paths[k]);
        } catch (const excel::OpenError& e) {
            error = QStringLiteral("%1のブック「%2」を開けません。%3。")
                        .arg(names[k], shownPath(*paths[k]), fromUtf8(excel::reasonText(e.failure())));
            return nullptr;
        }
    }
    engine::MergeResult merged;
    try {
        merged = engine::mergeWorkbooks(books[0]->data(), books[1]->data(), books[2]->data());
    } catch (const std::exception& e) {
        error = QStringLiteral("マージできません。%1。").arg(fromUtf8(e.what()));
        return nullptr;
    }
    // The window takes over app together with the reference to OURS; on the earlier returns app
    // goes out of scope and the opened books with it.
    return std::make_unique<MergeWindow>(std::move(app), *books[1], std::move(merged), request.out);
}

// Writes the list from merged_ and undoTheirs_. It runs again after each choice and reuses the
// items there, so the selection stays and the same rows can be switched back at once.
void MergeWindow::fill() {
    list_->setRowCount(static_cast<int>(merged_.conflicts.size()));
    for (std::size_t k = 0; k < merged_.conflicts.size(); ++k) {
        const engine::MergeConflict& c = merged_.conflicts[k];
        const bool cell = c.kind == engine::MergeConflict::Kind::Cell;
        // A conflict that is not about a single cell has no three contents to show, so its detail
        // text stands in the OURS column and the other two stay empty.
        const QString texts[ColumnCount] = {
            fromUtf8(c.sheetName),
            placeText(c),
            cell ? contentText(c.base) : QString(),
            cell ? contentText(c.ours) : fromUtf8(c.detail),
            cell ? contentText(c.theirs) : QString(),
            undoTheirs_[k] ? QStringLiteral("相手") : c.takeTheirs ? QStringLiteral("自分") : QStringLiteral("自分（選べません）"),
        };
        for (int col = 0; col < ColumnCount; ++col) {
            auto* item = list_->item(static_cast<int>(k), col);
            if (!item) {
                item = new QTableWidgetItem;
                list_->setItem(static_cast<int>(k), col, item);
            }
            item->setText(texts[col]);
        }
    }
    updateCount();
}

// Switches the selected conflicts to one side. Conflicts without a takeTheirs step, or already on
// the side asked for, are passed over, so repeating a choice adds no steps.
bool MergeWindow::choose(Choice choice) {
    std::set<int> rows;
    for (const QModelIndex& at : list_->selectionModel()->selectedRows()) rows.insert(at.row());
    bool any = false;
    for (const int row : rows) {
        const auto k = static_cast<std::size_t>(row);
        const engine::MergeConflict& c = merged_.conflicts[k];
        if (!c.takeTheirs) continue;
        if (choice == Choice::Theirs && !undoTheirs_[k]) {
            // The edit returns the step that reverses it. Its presence in undoTheirs_ is also the
            // mark that THEIRS is taken, which fill() and updateCount() read.
            undoTheirs_[k] = excel::applyEdit(ours_.data(), *c.takeTheirs);
            unsaved_.steps.push_back(*c.takeTheirs);
            any = true;
        } else if (choice == Choice::Ours && undoTheirs_[k]) {
            excel::applyEdit(ours_.data(), *undoTheirs_[k]);
            // Going back is appended as a step of its own, not done by removing the earlier one:
            // after a save in place unsaved_ was emptied and the file already holds THEIRS' side.
            // Taking THEIRS and then OURS without a save leaves two steps, in that order.
            unsaved_.steps.push_back(*undoTheirs_[k]);
            undoTheirs_[k].reset();
            any = true;
        }
    }
    changed_ = changed_ || any;
    // Reached when rows were selected but none changed; with nothing selected no message appears.
    if (!any && !rows.empty()) statusBar()->showMessage(QStringLiteral("選んだ衝突はそのままです。"), 8000);
    fill();
    return any;
}

bool MergeWindow::save() {
    excel::WorkbookData& data = ours_.data();
    // Worked out before the attempt so that a failure message can name the file; on success the
    // path returned by the save replaces it.
    std::string written = excel::editedSavePath(data, out_);
    try {
        written = excel::saveEditedWorkbook(data, unsaved_, out_);
    } catch (const excel::SaveError& e) {
        // A failure leaves unsaved_ and changed_ as they were, so the next attempt writes the same
        // steps and closing still asks.
        statusBar()->showMessage(QStringLiteral("「%1」を保存できませんでした。%2。")
                                     .arg(shownPath(written), fromUtf8(excel::saveReasonText(e.failure()))));
        return false;
    } catch (const std::exception& e) {
        statusBar()->showMessage(
            QStringLiteral("「%1」を保存できませんでした。%2。").arg(shownPath(written), fromUtf8(e.what())));
        return false;
    }
    // Saved over OURS, the file holds every step: a later save patches it with what follows.
    if (written == data.path) {
        try {
            // The file has just been rewritten, so the stamp taken earlier no longer describes it.
            // After a save to another path both the stamp and unsaved_ stay, because the file at
            // data.path still lacks those steps.
            data.stamp = excel::MappedFile(written).stamp();
        } catch (const std::exception&) {
            data.stamp = {};
        }
        unsaved_ = {};
    }
    everSaved_ = true;
    changed_ = false;
    statusBar()->showMessage(QStringLiteral("「%1」を保存しました。").arg(shownPath(written)), 8000);
    return true;
}

void MergeWindow::updateCount() {
    std::size_t theirs = 0;
    // An entry with a value counts as 1: of three conflicts with one switched to THEIRS, the label
    // shows 3 and 1.
    for (const auto& u : undoTheirs_) theirs += u.has_value();
    count_->setText(QStringLiteral("衝突：%1件　相手を採用：%2件")
                        .arg(groupedNumber(merged_.conflicts.size()), groupedNumber(theirs)));
}

void MergeWindow::closeEvent(QCloseEvent* event) {
    // Never saved, or changed since: the merge is lost unless it is saved now.
    if (changed_) {
        const QString question =
            QStringLiteral("マージの結果は「%1」に保存されていません。保存しますか。").arg(shownPath(out_));
        const QMessageBox::StandardButton answer = askToSave_(this, question);
        // Save is tried only when it was the answer, and a failed one keeps the window open with
        // the reason in the status line. Discard goes on to close.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save())) {
            event->ignore();
            return;
        }
    }
    // Reports any earlier save, so it is true even when later choices were just discarded.
    emit closing(everSaved_);
    QMainWindow::closeEvent(event);
}

}  // namespace soronea::ui
