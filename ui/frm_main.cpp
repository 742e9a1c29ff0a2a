#include "ui/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/pair_marks.h"
#include "engine/path_helpers.h"
#include "engine/run_comparison.h"
#include "engine/sheet_list.h"
#include "engine/status_texts.h"
#include "excel/open_error.h"
#include "ui/file_chooser.h"
#include "ui/folder/folder_window.h"
#include "ui/frmop.h"
#include "ui/japanese_fonts.h"
#include "ui/password_dialog.h"
#include "ui/path_box.h"
#include "ui/system_colors.h"
#include "ui/twips.h"
#include "ui/window_frame.h"

namespace soronea::ui {

using engine::Side;

namespace {

// Patterns are matched without regard to case: "BOOK.XLSX" is an Excel book too.
const QString kFilterBarList = QStringLiteral(
    "すべての対応ファイル|*.xlsx;*.xlsm;*.xltx;*.xlsb;*.xls;*.ods;*.fods;*.xml;*.csv;*.tsv;*.txt|"
    "Excel ブック (*.xlsx *.xlsm *.xltx *.xlsb)|*.xlsx;*.xlsm;*.xltx;*.xlsb|"
    "エクセル ファイル (*.xls)|*.xls|"
    "OpenDocument スプレッドシート (*.ods *.fods)|*.ods;*.fods|"
    "XML スプレッドシート 2003 (*.xml)|*.xml|"
    "カンマ区切り ファイル (*.csv)|*.csv|"
    "全てのファイル(*.*)|*.*|");

const QString kAboutText = QStringLiteral("ソロネア 1.02") + QChar(10) + QChar(13) +
                           QStringLiteral("Copyright (C) 2026 Soronea 開発チーム");

constexpr int kClientWidth = 9945;
constexpr int kClientHeight = 7560;

void paint(QWidget* w, QPalette::ColorRole background, const QColor& bg, QPalette::ColorRole text, const QColor& fg) {
    QPalette p = w->palette();
    p.setColor(background, bg);
    p.setColor(text, fg);
    w->setPalette(p);
}

}  // namespace

FrmMain::FrmMain(engine::ComparisonSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), chooser_(makeDialogFileChooser()) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("ソロネア"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(gothicFont());
    buildControls();
    buildMenus();
    fitToScreen();
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - rect().center());
        // A window made smaller than its design is placed so that all of it is seen.
        if (width() < maximumWidth() || height() < maximumHeight()) move(area.topLeft());
    }
    load();
}

FrmMain::~FrmMain() = default;

void FrmMain::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    const Twips tw(*client);
    client->setFixedSize(tw.x(kClientWidth), tw.y(kClientHeight));
    client->setAutoFillBackground(true);
    paint(client, QPalette::Window, system_color::activeBorder(), QPalette::WindowText, system_color::windowText());
    // The controls keep their places; a screen too small for them scrolls them.
    clientArea_ = new QScrollArea(this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    clientArea_->setFrameShape(QFrame::NoFrame);
    clientArea_->setFocusPolicy(Qt::NoFocus);  // no stop in the Tab order; it follows the focus
    clientArea_->setWidget(client);
    setCentralWidget(clientArea_);

    auto place = [&](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(tw.rect(left, top, width, height));
    };
    auto caption = [&](const char* name, const char* text, int left, int top, int width, int height) {
        auto* l = new QLabel(QString::fromUtf8(text), client);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setAutoFillBackground(true);
        paint(l, QPalette::Window, system_color::buttonFace(), QPalette::WindowText, system_color::buttonText());
        place(l, name, left, top, width, height);
        return l;
    };
    auto button = [&](const char* name, const char* text, int left, int top, int width, int height) {
        auto* b = new QPushButton(QString::fromUtf8(text), client);
        b->setAutoDefault(false);
        b->setDefault(false);
        place(b, name, left, top, width, height);
        return b;
    };
    auto sheetList = [&](const char* name, int left) {
        auto* l = new QListWidget(client);
        l->setSelectionMode(QAbstractItemView::MultiSelection);
        l->setSortingEnabled(false);
        place(l, name, left, 1560, 4455, 5100);
        return l;
    };

    caption("Label3", "比較ファイル選択", 240, 120, 1815, 255);
    caption("Label1", "ファイル1", 600, 480, 975, 255);
    txtfilename1_ = new PathBox(client);
    place(txtfilename1_, "txtfilename1", 1680, 480, 7215, 270);
    cmddialog1_ = button("cmddialog1", "...", 8880, 480, 495, 255);
    caption("Label2", "ファイル2", 600, 840, 975, 255);
    txtfilename2_ = new PathBox(client);
    place(txtfilename2_, "txtfilename2", 1680, 840, 7215, 270);
    cmddialog2_ = button("cmddialog2", "...", 8880, 840, 495, 255);
    caption("Label4", "ファイル１-シート詳細", 720, 1320, 2895, 255);
    caption("Label5", "ファイル２-シート詳細", 5280, 1320, 2295, 255);
    lst1_ = sheetList("lst1", 600);
    lst2_ = sheetList("lst2", 5160);
    cmdchooseall_ = button("cmdchooseall", "全て選択(&A)", 5520, 6720, 1935, 375);
    cmdhikaku_ = button("cmdhikaku", "比較実行(&Z)", 7440, 6720, 1815, 375);
    {
        // Only the face: the caption keeps the style's colours, greyed when disabled.
        QPalette p = cmdhikaku_->palette();
        p.setColor(QPalette::Button, QColor(255, 128, 128));
        cmdhikaku_->setPalette(p);
    }

    lblmsg_ = new QLabel(client);
    lblmsg_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblmsg_->setLineWidth(1);
    lblmsg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblmsg_->setAutoFillBackground(true);
    paint(lblmsg_, QPalette::Window, system_color::activeBorder(), QPalette::WindowText, system_color::windowText());
    place(lblmsg_, "lblmsg", 0, 7200, 8295, 255);

    auto* frame = new QLabel(client);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->setAutoFillBackground(true);
    paint(frame, QPalette::Window, system_color::activeBorder(), QPalette::WindowText, system_color::windowText());
    place(frame, "Label6", 8280, 7200, 1695, 255);

    // Made after its frame so that it is drawn over it.
    lblprog_ = new QLabel(client);
    lblprog_->setAutoFillBackground(true);
    paint(lblprog_, QPalette::Window, QColor(0, 0, 128), QPalette::WindowText, system_color::windowText());
    place(lblprog_, "lblprog", 8280, 7230, 0, 210);

    setTabOrder(cmdhikaku_, txtfilename1_);
    setTabOrder(txtfilename1_, txtfilename2_);
    setTabOrder(txtfilename2_, cmddialog1_);
    setTabOrder(cmddialog1_, cmddialog2_);
    setTabOrder(cmddialog2_, lst2_);
    setTabOrder(lst2_, lst1_);
    setTabOrder(lst1_, cmdchooseall_);
    cmdhikaku_->setFocus();

    connect(cmdhikaku_, &QPushButton::clicked, this, &FrmMain::compare);
    connect(cmdchooseall_, &QPushButton::clicked, this, &FrmMain::chooseAll);
    connect(cmddialog1_, &QPushButton::clicked, this, [this] { browse(Side::One); });
    connect(cmddialog2_, &QPushButton::clicked, this, [this] { browse(Side::Two); });
    connect(txtfilename1_, &PathBox::gotFocus, this, [this] { pathBoxGotFocus(Side::One); });
    connect(txtfilename2_, &PathBox::gotFocus, this, [this] { pathBoxGotFocus(Side::Two); });
    connect(txtfilename1_, &PathBox::lostFocus, this, [this] { pathBoxLostFocus(Side::One); });
    connect(txtfilename2_, &PathBox::lostFocus, this, [this] { pathBoxLostFocus(Side::Two); });
    connect(txtfilename1_, &QLineEdit::returnPressed, this, [this] { pathBoxEntered(Side::One); });
    connect(txtfilename2_, &QLineEdit::returnPressed, this, [this] { pathBoxEntered(Side::Two); });
}

void FrmMain::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("menufile"));
    file->menuAction()->setObjectName(QStringLiteral("menufile"));
    QAction* folders = file->addAction(QStringLiteral("フォルダーを比較(&D)..."));
    folders->setObjectName(QStringLiteral("menufolders"));
    connect(folders, &QAction::triggered, this, [this] {
        // One folder window beside the main one; a pair opened from it runs here, every sheet
        // of both workbooks chosen, as a run started from this window.
        auto* window = findChild<FolderWindow*>();
        if (!window) {
            window = new FolderWindow(settings_, this);
            window->setPairOpener([this](const QString& file1, const QString& file2) {
                if (running_) return;
                openPaths({file1, file2});
                bool all = true;
                for (const Side side : {Side::One, Side::Two})
                    for (int row = 0; row < listRowCount(side); ++row) all = all && listRowSelected(side, row);
                if (!all) chooseAll();
                compare();
            });
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
    QAction* exit = file->addAction(QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("menuexit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // Top-level items without a drop-down run their command when chosen.
    menuop_ = menuBar()->addAction(QStringLiteral("オプション(&O)"));
    menuop_->setObjectName(QStringLiteral("menuop"));
    connect(menuop_, &QAction::triggered, this, &FrmMain::openOptions);
    QAction* help = menuBar()->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuhelp"));
    connect(help, &QAction::triggered, this, &FrmMain::showAbout);
}

void FrmMain::fitToScreen() {
    const QWidget* client = clientArea_->widget();
    const QSize design(client->width(), menuBar()->sizeHint().height() + client->height());
    QSize room = design;
    if (const QScreen* s = screen()) room = s->availableGeometry().size() - frameAllowance();
    if (design.width() <= room.width() && design.height() <= room.height()) {
        setFixedSize(design);
        return;
    }
    // Never larger than the design, however wide the user drags it.
    setMinimumSize(QSize(1, 1));
    setMaximumSize(design);
    resize(design.boundedTo(room));
}

void FrmMain::load() {
    txtfilename1_->clear();
    txtfilename2_->clear();
    setProgressWidth(0);
    settings_.resetToDefaults();
    setStatusText(engine::kIdleText);
}

// --- what a run is asked from ---

std::string FrmMain::pathText(Side side) const { return pathBox(side)->text().toStdString(); }

int FrmMain::listRowCount(Side side) const { return list(side)->count(); }

std::string FrmMain::listRowText(Side side, int row) const {
    const QListWidgetItem* item = list(side)->item(row);
    return item ? item->text().toStdString() : std::string();
}

bool FrmMain::listRowSelected(Side side, int row) const {
    const QListWidgetItem* item = list(side)->item(row);
    return item && item->isSelected();
}

engine::ComparisonRequest FrmMain::comparisonRequest() const {
    std::vector<engine::ListedSheet> selected[2];
    for (const Side side : {Side::One, Side::Two}) {
        const int rows = listRowCount(side);
        for (int r = 0; r < rows; ++r)
            if (listRowSelected(side, r)) selected[index(side)].push_back({r + 1, listRowText(side, r)});
    }
    engine::ComparisonRequest request{pathText(Side::One), pathText(Side::Two),
                                      engine::pairBySelectionOrder(selected[0], selected[1])};
    request.checkListedNames = true;  // the lists hold what the files named their sheets
    return request;
}

// --- engine::RunProgress ---

void FrmMain::setStatusText(const std::string& text) {
    lblmsg_->setText(QString::fromStdString(text));
    // A run opens its files without letting events through: the line it clears at
    // its start must reach the screen before the wait.
    if (running_ && lblmsg_->isVisible()) lblmsg_->repaint();
}

void FrmMain::setProgressWidth(int twips) {
    progressTwips_ = std::clamp(twips, 0, engine::kProgressFullWidth);
    const Twips tw(*lblprog_);
    lblprog_->resize(tw.x(progressTwips_), lblprog_->height());
}

void FrmMain::processPendingEvents() { QCoreApplication::processEvents(); }

void FrmMain::setRunning(bool running) {
    running_ = running;
    if (running) stopRequested_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdhikaku_, cmddialog1_, cmddialog2_, txtfilename1_,
                                                      txtfilename2_, lst1_, lst2_, cmdchooseall_})
        w->setEnabled(!running);
    menuop_->setEnabled(!running);
    if (running && isVisible()) repaint();
}

bool FrmMain::stopRequested() const { return stopRequested_; }

std::optional<excel::crypto::Secret> FrmMain::passwordFor(const std::string& path, Side, bool wrongBefore) {
    const auto known = passwords_.find(path);
    if (!wrongBefore && known != passwords_.end()) return known->second;
    const QString name = QString::fromStdString(std::filesystem::path(path).filename().string());
    auto given = PasswordDialog::ask(name, wrongBefore, this);
    if (!given) {
        passwords_.erase(path);
        // the status line says the file is protected, as when no password was asked for
        throw excel::OpenError(excel::OpenFailure::Encrypted, path, "no password given");
    }
    passwords_.insert_or_assign(path, *given);
    return given;
}

excel::ApplicationObserver* FrmMain::instanceObserver() const { return observer_; }

// --- configuration ---

void FrmMain::setInstanceObserver(excel::ApplicationObserver* observer) { observer_ = observer; }

void FrmMain::setFileChooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

// --- commands ---

void FrmMain::compare() {
    if (running_) return;
    // An access key clicks without moving the focus; a typed path is taken up first,
    // as leaving its box by a click would.
    if (QWidget* f = focusWidget(); f == txtfilename1_ || f == txtfilename2_) cmdhikaku_->setFocus(Qt::ShortcutFocusReason);
    const engine::ComparisonRequest request = comparisonRequest();
    setRunning(true);
    // The run tells its own failures on the status line; what it shows belongs to the observer.
    engine::MarksCollector found(request.pairs, settings_.gAlignRowsAndColumns);
    const engine::RunResult result =
        engine::RunComparison(request, settings_, *this, {.shownTo = observer_, .painted = &found});
    setRunning(false);
    if (result.end == engine::RunEnd::Shown && result.shown && showResults_ &&
        result.shown->Workbooks().Count() >= (result.gSameFile ? 1 : 2)) {
        ComparisonResults shown;
        shown.app = result.shown;
        shown.book1 = &result.shown->Workbooks().Item(1);
        // A same-file run's copy is closed by then; its sheets are the file's own.
        shown.book2 = result.gSameFile ? shown.book1 : &result.shown->Workbooks().Item(2);
        shown.pairs = request.pairs;
        shown.marks = found.marks();
        shown.settings = settings_;
        showResults_(std::move(shown));
    }
    // A list that no longer describes its file is read again; where that fails, the load
    // says why instead.
    if (result.staleList && LoadSheetList(*result.staleList)) setStatusText(result.failure);
}

void FrmMain::chooseAll() {
    bool all = true;
    for (const QListWidget* l : {lst1_, lst2_}) {
        const int n = l->count();
        for (int i = 0; i < n; ++i)
            if (!l->item(i)->isSelected()) all = false;
    }
    for (QListWidget* l : {lst1_, lst2_}) {
        const int n = l->count();
        if (n == 0) continue;
        const QItemSelection rows(l->model()->index(0, 0), l->model()->index(n - 1, 0));
        l->selectionModel()->select(rows, all ? QItemSelectionModel::Deselect : QItemSelectionModel::Select);
    }
}

void FrmMain::openOptions() {
    if (running_) return;
    setEnabled(false);
    // A fresh dialog each time, without an owner; it deletes itself when it closes.
    auto* dialog = new frmop(settings_);
    connect(dialog, &frmop::closed, this, [this] { setEnabled(true); });
    // The window system keeps a transient above the window it belongs to, so a click on
    // the disabled main window does not bury the dialog that is waiting for an answer.
    dialog->winId();
    if (QWindow* handle = dialog->windowHandle()) handle->setTransientParent(windowHandle());
    options_ = dialog;
    dialog->show();
}

void FrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Where the window system raises the main window all the same, the dialog comes back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && options_ && options_->isVisible()) {
        options_->raise();
        options_->activateWindow();
    }
}

void FrmMain::showAbout() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("著作情報"), kAboutText, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void FrmMain::closeEvent(QCloseEvent* event) {
    // A disabled window takes no input: the options dialog is open.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (running_) stopRequested_ = true;
    event->accept();
}

// --- sheet lists ---

bool FrmMain::LoadSheetList(Side side) {
    const engine::SheetList loaded = engine::loadSheetList(side, pathBox(side)->text().toStdString(), this);
    if (!loaded.failure.empty()) {
        setStatusText(loaded.failure);
        return false;
    }
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(loaded.names.size()));
    for (const auto& n : loaded.names) rows << QString::fromStdString(n);
    QListWidget* l = list(side);
    l->clear();
    l->addItems(rows);
    // What an earlier load or run said no longer holds once a file has loaded.
    setStatusText(engine::kIdleText);
    return true;
}

void FrmMain::CheckAndLoadSheetList(const QString& path, Side side) {
    if (engine::FileExists(path.toStdString())) {
        LoadSheetList(side);
        return;
    }
    setStatusText(engine::missingFileText(side));
    list(side)->clear();
}

// --- file selection ---

QString FrmMain::fileFilter() { return qtFilterFromBarList(kFilterBarList); }

QString FrmMain::ChooseFile(const QString& initialDir) { return chooser_->chooseOpenFile(this, initialDir, fileFilter()); }

void FrmMain::browse(Side side) {
    const QString file = ChooseFile(mLastDir);
    if (file.isEmpty()) return;
    mLastDir = QString::fromStdString(engine::DirectoryOf(file.toStdString()));
    pathBox(side)->setText(file);
    LoadSheetList(side);
}

void FrmMain::openPaths(const QStringList& paths) {
    // A list that loads clears the status line; what the other side's load said must
    // stay, or a missing file 1 would go unreported once file 2 has loaded.
    const QString idle = QString::fromStdString(engine::kIdleText);
    QString firstFailure;
    for (const Side side : {Side::One, Side::Two}) {
        if (index(side) >= paths.size()) break;
        const QString& path = paths[index(side)];
        pathBox(side)->setText(path);
        if (engine::FileExists(path.toStdString()))
            mLastDir = QString::fromStdString(engine::DirectoryOf(path.toStdString()));
        CheckAndLoadSheetList(path, side);
        if (firstFailure.isEmpty() && lblmsg_->text() != idle) firstFailure = lblmsg_->text();
    }
    if (!firstFailure.isEmpty()) lblmsg_->setText(firstFailure);
}

void FrmMain::pathBoxGotFocus(Side side) { mFocusText[index(side)] = pathBox(side)->text(); }

void FrmMain::pathBoxLostFocus(Side side) {
    const QString current = pathBox(side)->text();
    if (current == mFocusText[index(side)]) return;
    CheckAndLoadSheetList(current, side);
}

void FrmMain::pathBoxEntered(Side side) {
    const QString current = pathBox(side)->text();
    if (current == mFocusText[index(side)]) return;
    // Taken up now: leaving the box later has nothing new to take up, unless edited again.
    mFocusText[index(side)] = current;
    CheckAndLoadSheetList(current, side);
}

PathBox* FrmMain::pathBox(Side side) const { return side == Side::One ? txtfilename1_ : txtfilename2_; }

QListWidget* FrmMain::list(Side side) const { return side == Side::One ? lst1_ : lst2_; }

}  // namespace soronea::ui
