#include "ui/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/path_helpers.h"
#include "engine/run_comparison.h"
#include "engine/sheet_list.h"
#include "engine/status_texts.h"
#include "excel/open_error.h"
#include "ui/enter_presses_button.h"
#include "ui/file_chooser.h"
#include "ui/folder/folder_window.h"
#include "ui/frmop.h"
#include "ui/japanese_fonts.h"
#include "ui/password_dialog.h"
#include "ui/path_box.h"
#include "ui/run_relay.h"
#include "ui/system_colors.h"
#include "ui/twips.h"
#include "ui/window_frame.h"

namespace soronea::ui {

using engine::Side;

namespace {

// What a run says when it ends: each compared pair's notes on its keys ("[売上] キー列を自動で
// 選びました：社員番号。"), then the selected sheets that no pair held.
std::vector<std::string> runNotes(const engine::ComparisonRequest& request,
                                  const std::vector<engine::PairResult>& results) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < results.size() && k < request.pairs.size(); ++k)
        if (results[k].alignment)
            for (const std::string& n : results[k].alignment->notes)
                out.push_back("[" + request.pairs[k].sheet1.name + "] " + n);
    for (const engine::UnpairedSheet& u : request.unpaired) out.push_back(engine::unpairedText(u));
    return out;
}

// The progress bar at its full width; a step of the run's progress is one twip of it.
constexpr int kProgressFullTwips = engine::kProgressSteps;

// Patterns are matched without regard to case: "BOOK.XLSX" is an Excel book too.
const QString kFilterBarList = QStringLiteral(
    "全ての対応ファイル|*.xlsx;*.xlsm;*.xltx;*.xlsb;*.xls;*.ods;*.fods;*.xml;*.csv;*.tsv;*.txt|"
    "Excel ブック (*.xlsx *.xlsm *.xltx *.xlsb)|*.xlsx;*.xlsm;*.xltx;*.xlsb|"
    "エクセル ファイル (*.xls)|*.xls|"
    "OpenDocument スプレッドシート (*.ods *.fods)|*.ods;*.fods|"
    "XML スプレッドシート 2003 (*.xml)|*.xml|"
    "カンマ区切り ファイル (*.csv)|*.csv|"
    "テキスト ファイル (*.txt *.tsv)|*.txt;*.tsv|"
    "全てのファイル(*.*)|*.*|");

const QString kAboutText = QStringLiteral("ソロネア 1.02") + QChar(10) + QChar(13) +
                           QStringLiteral("Copyright (C) 2026 ソロネア開発チーム");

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

// A run's thread, and what it works with until it ends.
struct FrmMain::Run {
    Run(FrmMain& window, engine::ComparisonRequest r)
        : request(std::move(r)), relay(window, window, window, window.observer_, window.stopRequested_) {}
    engine::ComparisonRequest request;
    RunRelay relay;
    engine::RunResult result;
    std::atomic<bool> ended = false;
    std::thread thread;
};

FrmMain::~FrmMain() {
    if (!run_) return;
    // The program is ending during a run: it stops at its next progress point, while what
    // it asks of this thread is still answered.
    stopRequested_ = true;
    closing_ = true;  // nothing is shown from here on
    while (!run_->ended) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    run_->thread.join();
    // Shown all the same (it ended before the stop): the viewer is told directly from now on.
    if (run_->result.shown) run_->result.shown->setObserver(observer_);
}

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
    // Below the first list, ending with it, in the row of the buttons that act on the lists.
    cmdpairbyname_ = button("cmdpairbyname", "名前で組にする", 3120, 6720, 1935, 375);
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
    setTabOrder(cmdchooseall_, cmdpairbyname_);
    cmdhikaku_->setFocus();

    for (QPushButton* b : {cmdhikaku_, cmdchooseall_, cmddialog1_, cmddialog2_, cmdpairbyname_}) letEnterPress(b);
    connect(cmdpairbyname_, &QPushButton::clicked, this, &FrmMain::pairByName);
    connect(cmdhikaku_, &QPushButton::clicked, this, &FrmMain::compare);
    // Once both sides have a sheet selected, the request to select them no longer holds.
    for (QListWidget* l : {lst1_, lst2_})
        connect(l, &QListWidget::itemSelectionChanged, this, [this] {
            if (lblmsg_->text().toStdString() == engine::kSelectSheetsText && !lst1_->selectedItems().isEmpty() &&
                !lst2_->selectedItems().isEmpty())
                setStatusText(engine::kIdleText);
        });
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
    // A scroll bar along one side takes room from the other: where the screen has that
    // room, the window takes it too, so that the other scroll bar is not needed.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, clientArea_);
    QSize most = design;
    if (design.height() > room.height()) most.rwidth() += bar;
    if (design.width() > room.width()) most.rheight() += bar;
    // Never larger than that, however wide the user drags it.
    setMinimumSize(QSize(1, 1));
    setMaximumSize(most);
    resize(most.boundedTo(room));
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
    std::vector<engine::SheetPair> pairs;
    if (settings_.pairSheetsByName) {
        std::vector<engine::ListedSheet> listed2;
        for (int r = 0; r < listRowCount(Side::Two); ++r) listed2.push_back({r + 1, listRowText(Side::Two, r)});
        pairs = engine::pairByName(selected[0], listed2);
    } else {
        pairs = engine::pairBySelectionOrder(selected[0], selected[1]);
    }
    engine::ComparisonRequest request{pathText(Side::One), pathText(Side::Two), std::move(pairs)};
    request.checkListedNames = true;  // the lists hold what the files named their sheets
    request.unpaired = engine::unpairedSheets(selected[0], selected[1], request.pairs);
    return request;
}

// --- engine::RunProgress ---

void FrmMain::setStatusText(const std::string& text) {
    // A run that ends says "待機中" before its results are on the screen; the window says it
    // once they are (compare()).
    idleHeld_ = running_ && text == engine::kIdleText;
    if (idleHeld_) return;
    lblmsg_->setText(QString::fromStdString(text));
    emit statusChanged(lblmsg_->text());
    // A run opens its files without letting events through: the line it clears at
    // its start must reach the screen before the wait.
    if (running_ && lblmsg_->isVisible()) lblmsg_->repaint();
}

void FrmMain::setProgress(engine::ProgressShare share) {
    progressTwips_ = std::clamp(share.in(kProgressFullTwips), 0, kProgressFullTwips);
    const Twips tw(*lblprog_);
    lblprog_->resize(tw.x(progressTwips_), lblprog_->height());
    emit progressChanged(progressTwips_);
}

void FrmMain::processPendingEvents() { QCoreApplication::processEvents(); }

void FrmMain::setRunning(bool running) {
    running_ = running;
    if (running) stopRequested_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdhikaku_, cmddialog1_, cmddialog2_, txtfilename1_,
                                                      txtfilename2_, lst1_, lst2_, cmdchooseall_, cmdpairbyname_})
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
        passwordRefused_ = true;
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
    setRunning(true);
    run_ = std::make_unique<Run>(*this, comparisonRequest());
    // The run tells its own failures on the status line; what it shows belongs to the observer.
    run_->thread = std::thread([this, run = run_.get()] {
        run->result = engine::RunComparison(run->request, settings_, run->relay,
                                            {.shownTo = observer_ ? &run->relay : nullptr}, &run->relay);
        run->ended = true;
        // after everything the run posted before
        QMetaObject::invokeMethod(this, &FrmMain::runFinished, Qt::QueuedConnection);
    });
}

void FrmMain::runFinished() {
    if (!run_ || closing_) return;
    run_->thread.join();
    const std::unique_ptr<Run> run = std::move(run_);
    const engine::RunResult& result = run->result;
    // The stand-in goes with the run: the viewer is told directly from now on, on this thread.
    if (result.shown) result.shown->setObserver(observer_);
    const engine::ComparisonRequest& request = run->request;
    setRunning(false);
    const bool showing = result.end == engine::RunEnd::Shown && result.shown && showResults_ &&
                         result.shown->Workbooks().Count() >= (result.sameFile ? 1 : 2);
    // What the run leaves to say in place of "待機中": the keys each pair was matched by and
    // the selected sheets no pair held.
    const std::vector<std::string> notes = runNotes(request, result.pairs);
    std::string noteLine;
    for (const std::string& n : notes) noteLine += (noteLine.empty() ? "" : "　") + n;
    // Sheets paired by name but none found beside them: the sheets are said, not the request
    // to select some.
    const bool saysNothingElse =
        idleHeld_ || lblmsg_->text().toStdString() == engine::kIdleText ||
        (settings_.pairSheetsByName && request.pairs.empty() && lblmsg_->text().toStdString() == engine::kSelectSheetsText);
    const std::string endText = noteLine.empty() || !saysNothingElse ? std::string(engine::kIdleText) : noteLine;
    if ((idleHeld_ || (saysNothingElse && !noteLine.empty())) && !showing) setStatusText(endText);
    idleHeld_ = false;
    if (showing) {
        // Building the comparison window takes a while for a large pair: the line says so
        // until the windows are shown, which happens from the event loop after this.
        const QString showingText = QStringLiteral("比較結果を表示中");
        lblmsg_->setText(showingText);
        if (lblmsg_->isVisible()) lblmsg_->repaint();
        QTimer::singleShot(0, this, [this, showingText, endText] {
            if (lblmsg_->text() == showingText) setStatusText(endText);
        });
        ComparisonResults shown;
        shown.app = result.shown;
        shown.book1 = &result.shown->Workbooks().Item(1);
        // A same-file run's copy is closed by then; its sheets are the file's own.
        shown.book2 = result.sameFile ? shown.book1 : &result.shown->Workbooks().Item(2);
        shown.pairs = request.pairs;
        shown.pairResults = std::move(run->result.pairs);
        shown.settings = settings_;
        for (const engine::UnpairedSheet& u : request.unpaired) shown.notes.push_back(engine::unpairedText(u));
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

void FrmMain::pairByName() {
    if (running_) return;
    settings_.pairSheetsByName = true;
    lst2_->clearSelection();
    for (const engine::SheetPair& p : comparisonRequest().pairs)
        if (QListWidgetItem* item = lst2_->item(p.sheet2.number - 1)) item->setSelected(true);
    // Side 2 now holds the partners alone: what is left out is side 1's.
    const engine::ComparisonRequest request = comparisonRequest();
    std::string line;
    for (const engine::UnpairedSheet& u : request.unpaired) line += (line.empty() ? "" : "　") + engine::unpairedText(u);
    if (line.empty()) line = "シートを名前で組にしました（" + std::to_string(request.pairs.size()) + "組）。";
    setStatusText(line);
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
    // Opened without a loop of its own: a run lets events through while it goes, and a box
    // waiting inside one of them would hold the run until it is closed.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("著作情報"), kAboutText, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::PlainText);
    box->open();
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
    passwordRefused_ = false;
    const engine::SheetList loaded = engine::loadSheetList(side, pathBox(side)->text().toStdString(), this);
    if (!loaded.failure.empty()) {
        setStatusText(loaded.failure);
        // The user turned this file down: a list of the file before would be taken for its
        // sheets, and a run would stop on it.
        if (passwordRefused_) list(side)->clear();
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
    // One message for each cause, whichever test finds it: nothing at the path (a pattern
    // opens no file, whatever it matches), or something there that is no file.
    const std::string typed = path.toStdString();
    if (engine::FileExists(typed)) {
        if (LoadSheetList(side) || lblmsg_->text().toStdString() != engine::openFailedText(side, excel::OpenFailure::NotFound))
            return;
    } else if (std::error_code ec; !typed.empty() && std::filesystem::exists(engine::ResolvePath(typed), ec) &&
                                   !std::filesystem::is_regular_file(engine::ResolvePath(typed), ec)) {
        setStatusText(engine::openFailedText(side, excel::OpenFailure::NotAFile));
        list(side)->clear();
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
    // A file manager hands over every file selected: the first two are compared, and the
    // user is told which were not taken.
    QStringList leftOut;
    for (qsizetype k = 2; k < paths.size(); ++k)
        leftOut << QStringLiteral("「%1」").arg(QFileInfo(paths[k]).fileName());
    const QString rest = leftOut.isEmpty() ? QString()
                                           : QStringLiteral("ファイルは2つまでです。%1は開いていません。")
                                                 .arg(leftOut.join(QStringLiteral("、")));
    if (!firstFailure.isEmpty())
        lblmsg_->setText(rest.isEmpty() ? firstFailure : firstFailure + QStringLiteral("　") + rest);
    else if (!rest.isEmpty())
        lblmsg_->setText(rest);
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
