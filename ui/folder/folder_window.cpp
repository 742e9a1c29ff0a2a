/*
 * Compares the workbooks of two folders pair by pair while the window stays usable. compare()
 * checks the input, fixes the folder names and starts one worker thread, which lists and pairs the
 * files and hands the pairs to the engine. The worker's own code touches no widget: started(),
 * progressed(), lineDone() and ended() reach the window's thread as queued calls and fill the list
 * and lines_ there, row for row. The atomic stop_ carries the request to end early the other way.
 * ended() joins the thread and unlocks the controls; openRow() and saveList() work from lines_ and
 * the folders of that run.
 */
#include "ui/folder/folder_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "engine/folder_pair_compare.h"
#include "engine/folder_pair_runner.h"
#include "engine/folder_pairing.h"
#include "excel/writer/painted_copy.h"

namespace soronea::ui {
namespace {

namespace fs = std::filesystem;

// A pair's run on a worker thread: it asks no password (a dialog belongs to the window's
// thread; such a pair says it is protected and opens, asking, by a double-click) and
// stops when the window says so.
class WorkerProgress : public engine::NoProgress {
public:
    // Holds a reference, not a copy, so that a stop set after the pair has begun is still seen;
    // the flag must outlive this object.
    explicit WorkerProgress(const std::atomic<bool>& stop) : stop_(stop) {}
    bool stopRequested() const override { return stop_.load(); }

private:
    const std::atomic<bool>& stop_;
};

// The three engine colours get their names, any other a hex code. The lowest byte is red: 0x0080FF
// gives r = ff, g = 80, b = 00, shown as "#ff8000".
QString colorName(std::int32_t c) {
    if (c == engine::kColorRed) return QStringLiteral("赤");
    if (c == engine::kColorGreen) return QStringLiteral("緑");
    if (c == engine::kColorBlue) return QStringLiteral("青");
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3").arg(r, 2, 16, QLatin1Char('0')).arg(g, 2, 16, QLatin1Char('0')).arg(b, 2, 16, QLatin1Char('0'));
}

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

FolderWindow::FolderWindow(const engine::ComparisonSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
    // Closing only hides the window: a worker still running holds `this`, and its queued calls
    // need a live receiver.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("フォルダー比較"));
    setObjectName(QStringLiteral("FolderWindow"));
    chooseFolder_ = [](QWidget* p, const QString& initial) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("フォルダーの選択"), initial);
    };
    saveFileName_ = [](QWidget* p, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(p, QStringLiteral("一覧を保存"), proposed, filter);
    };
    build();
    showSettings();
    resize(760, 520);
}

// The flag goes first so that the join does not wait for the whole run. The join must come before
// the members go: the worker reads stop_ through `this`, and destroying a joinable std::thread
// terminates the program.
FolderWindow::~FolderWindow() {
    stop_ = true;
    joinWorker();
}

void FolderWindow::build() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    auto* boxes = new QGridLayout;
    const char* labels[] = {"フォルダー&1:", "フォルダー&2:"};
    for (int k = 0; k < 2; ++k) {
        auto* box = new QLineEdit(client);
        box->setObjectName(QStringLiteral("folder%1").arg(k + 1));
        auto* label = new QLabel(QString::fromUtf8(labels[k]), client);
        label->setBuddy(box);
        auto* browseButton = new QPushButton(QStringLiteral("..."), client);
        browseButton->setObjectName(QStringLiteral("browse%1").arg(k + 1));
        browseButton->setMaximumWidth(32);
        connect(browseButton, &QPushButton::clicked, this, [this, box] { browse(box); });
        boxes->addWidget(label, k, 0);
        boxes->addWidget(box, k, 1);
        boxes->addWidget(browseButton, k, 2);
        (k == 0 ? folder1_ : folder2_) = box;
    }
    layout->addLayout(boxes);

    similar_ = new QCheckBox(QStringLiteral("片方だけのブックを似た名前のブックと組にする(&N)"), client);
    similar_->setObjectName(QStringLiteral("similarNames"));
    layout->addWidget(similar_);
    settingsText_ = new QLabel(client);
    settingsText_->setObjectName(QStringLiteral("settingsText"));
    layout->addWidget(settingsText_);

    auto* buttons = new QHBoxLayout;
    compare_ = new QPushButton(QStringLiteral("比較(&C)"), client);
    compare_->setObjectName(QStringLiteral("compare"));
    stopButton_ = new QPushButton(QStringLiteral("中止(&S)"), client);
    stopButton_->setObjectName(QStringLiteral("stop"));
    stopButton_->setEnabled(false);
    save_ = new QPushButton(QStringLiteral("一覧を保存(&L)..."), client);
    save_->setObjectName(QStringLiteral("saveList"));
    save_->setEnabled(false);
    connect(compare_, &QPushButton::clicked, this, [this] { compare(); });
    connect(stopButton_, &QPushButton::clicked, this, &FolderWindow::stop);
    connect(save_, &QPushButton::clicked, this, [this] { saveList(); });
    buttons->addWidget(compare_);
    buttons->addWidget(stopButton_);
    buttons->addStretch();
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    list_ = new QTreeWidget(client);
    list_->setObjectName(QStringLiteral("pairs"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("パス"), QStringLiteral("状態"), QStringLiteral("相違数")});
    list_->header()->setSectionResizeMode(PathColumn, QHeaderView::Stretch);
    // Otherwise the count column would stretch as well and take room from the path.
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(StateColumn, 220);
    list_->setColumnWidth(CountColumn, 70);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { openRow(list_->indexOfTopLevelItem(item)); });
    layout->addWidget(list_, 1);

    progress_ = new QProgressBar(client);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(QStringLiteral("%v / %m"));
    progress_->setValue(0);
    progress_->setTextVisible(false);  // counts once a run has them
    layout->addWidget(progress_);
    setCentralWidget(client);
    statusBar()->showMessage(QStringLiteral("待機中"));
}

void FolderWindow::setFolders(const QString& folder1, const QString& folder2) {
    folder1_->setText(folder1);
    folder2_->setText(folder2);
}

// A cancelled dialog leaves the box as it was. The path is shown with the platform's separators;
// compare() turns them back.
void FolderWindow::browse(QLineEdit* box) {
    const QString chosen = chooseFolder_(this, box->text());
    if (!chosen.isEmpty()) box->setText(QDir::toNativeSeparators(chosen));
}

// Called once on construction and again by compare(), since settings_ refers to the main window's
// settings, which may have changed in between. With text and bold on, the criteria read "値・太さ".
void FolderWindow::showSettings() {
    QStringList criteria;
    if (settings_.gCompareText) criteria << QStringLiteral("値");
    if (settings_.gCompareSize) criteria << QStringLiteral("サイズ");
    if (settings_.gCompareBold) criteria << QStringLiteral("太さ");
    if (settings_.gCompareFont) criteria << QStringLiteral("フォント");
    QString text = QStringLiteral("比較する項目：%1　塗りつぶしの色：%2")
                       .arg(criteria.join(QStringLiteral("・")), colorName(settings_.gHighlightColor));
    if (settings_.alignRowsAndColumns) text += QStringLiteral("　行と列の挿入・削除を揃える");
    settingsText_->setText(text);
}

// Switches every control that depends on a run together. Saving needs at least one line, so lines_
// must be up to date before this is called.
void FolderWindow::setRunning(bool running) {
    running_ = running;
    compare_->setEnabled(!running);
    stopButton_->setEnabled(running);
    save_->setEnabled(!running && !lines_.empty());
    folder1_->setEnabled(!running);
    folder2_->setEnabled(!running);
    similar_->setEnabled(!running);
}

bool FolderWindow::compare() {
    if (running_ || folder1_->text().isEmpty() || folder2_->text().isEmpty()) return false;
    // Assigning to a std::thread that is still joinable terminates the program, so worker_ is made
    // free before it is set below.
    joinWorker();
    showSettings();
    lines_.clear();
    list_->clear();
    progress_->setRange(0, 1);
    progress_->setValue(0);
    // Cleared here and nowhere else: an earlier stop or a close leaves it set, and the new run
    // would end at once.
    stop_ = false;
    // Kept for the whole life of the list: the boxes can be edited once the run is over, while
    // openRow() and saveList() still need the folders the lines came from.
    runFolder1_ = QDir::fromNativeSeparators(folder1_->text());
    runFolder2_ = QDir::fromNativeSeparators(folder2_->text());
    setRunning(true);
    statusBar()->showMessage(QStringLiteral("フォルダーを読んでいます"));

    engine::FolderPairOptions options{settings_, engine::ReportFormat::Text, false, {}};
    // Whatever comes from a widget is read here, on the window's thread, and captured by value.
    const std::string root1 = utf8(runFolder1_), root2 = utf8(runFolder2_);
    const engine::NamePairing pairing =
        similar_->isChecked() ? engine::NamePairing::SimilarNames : engine::NamePairing::SamePath;
    // The worker tells the window through queued calls; the window joins it before it goes,
    // and a call queued for a window gone is dropped with it.
    worker_ = std::thread([this, options, root1, root2, pairing] {
        const engine::FolderListing side1 = engine::listFolder(root1);
        const engine::FolderListing side2 = engine::listFolder(root2);
        // Both folders are read before either is judged; if both fail, the first one's reason is
        // shown. The run then ends without started(), leaving the list empty.
        const std::string failure = !side1.failure.empty() ? side1.failure : side2.failure;
        if (!failure.empty()) {
            QMetaObject::invokeMethod(this, [this, failure] { ended(qt(failure)); }, Qt::QueuedConnection);
            return;
        }
        const std::vector<engine::FolderEntry> lines = engine::pairFolders(side1, side2, pairing);
        QMetaObject::invokeMethod(this, [this, n = lines.size()] { started(n); }, Qt::QueuedConnection);
        auto comparePair = [&](const engine::FolderEntry& line) {
            WorkerProgress progress(stop_);
            // pairedWith is filled when the partner has another path; empty means the same
            // relative path on both sides. "sub/a.xlsx" with an empty pairedWith is compared with
            // "sub/a.xlsx" below the second root.
            const fs::path two = fs::path(root2) / (line.pairedWith.empty() ? line.path : line.pairedWith);
            return engine::compareFolderPair((fs::path(root1) / line.path).string(), two.string(), options, progress);
        };
        auto write = [this](std::size_t, const engine::FolderEntry& entry, engine::PairOutcome&& outcome) {
            // The outcome is moved into the queued call, and the lambda is mutable so that
            // lineDone() can move it on instead of copying it.
            QMetaObject::invokeMethod(
                this, [this, line = engine::FolderLine{entry, std::move(outcome)}]() mutable { lineDone(std::move(line)); },
                Qt::QueuedConnection);
        };
        auto progress = [this](std::size_t done, std::size_t total) {
            QMetaObject::invokeMethod(this, [this, done, total] { progressed(done, total); }, Qt::QueuedConnection);
        };
        // hardware_concurrency() may return 0 when the number is unknown; one is used then.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        engine::runFolderPairs(lines, static_cast<int>(cores), comparePair, write, progress, &stop_);
        // Posted last: queued calls to one object arrive in the order they were posted, so the
        // lines already posted are in the list before ended() counts them.
        QMetaObject::invokeMethod(this, [this] { ended({}); }, Qt::QueuedConnection);
    });
    return true;
}

void FolderWindow::started(std::size_t total) {
    progress_->setTextVisible(true);
    // A range of 0 to 0 would turn the bar into a busy indicator, so a run without pairs gets 0 to
    // 1.
    progress_->setRange(0, static_cast<int>(std::max<std::size_t>(total, 1)));
    progress_->setValue(0);
    statusBar()->showMessage(QStringLiteral("比較中"));
}

void FolderWindow::progressed(std::size_t done, std::size_t total) {
    progress_->setRange(0, static_cast<int>(std::max<std::size_t>(total, 1)));
    progress_->setValue(static_cast<int>(done));
}

// Adds one row to the list and one element to lines_. The two must stay in step, as openRow() uses
// the row number as the index into lines_; sorting the list or adding to only one of them would
// open the wrong pair.
void FolderWindow::lineDone(engine::FolderLine line) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(PathColumn, qt(engine::folderPathText(line.entry)));
    item->setText(StateColumn, qt(engine::folderStateText(line.outcome)));
    item->setToolTip(StateColumn, item->text(StateColumn));  // a reason is longer than its column
    const bool compared =
        line.outcome.state == engine::FolderState::Same || line.outcome.state == engine::FolderState::Different;
    // Other states leave the cell blank, so that a pair that was not compared does not look like
    // one with no differences.
    if (compared) item->setText(CountColumn, QString::number(line.outcome.differences));
    item->setTextAlignment(CountColumn, Qt::AlignRight | Qt::AlignVCenter);
    lines_.push_back(std::move(line));
}

// Runs on the window's thread as the worker's last queued call, so the join is short. setRunning()
// follows it, and runEnded() comes last, when a listener may start another run.
void FolderWindow::ended(const QString& failure) {
    joinWorker();
    setRunning(false);
    if (!failure.isEmpty())
        statusBar()->showMessage(failure);
    else
        statusBar()->showMessage(stop_ ? QStringLiteral("中止しました（%1 件）").arg(lines_.size())
                                       : QStringLiteral("比較が終わりました（%1 件）").arg(lines_.size()));
    emit runEnded();
}

// Only sets the flag and returns; the controls stay locked until ended() arrives.
void FolderWindow::stop() {
    if (running_) stop_ = true;
}

void FolderWindow::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

// Only the kind of the line counts, not its outcome, so a pair the run could not read, such as a
// protected one, can be opened too. Lines with a file on one side only are refused, as is any row
// while no opener is set.
bool FolderWindow::openRow(int row) {
    if (row < 0 || row >= static_cast<int>(lines_.size()) || !opener_) return false;
    const engine::FolderLine& l = lines_[static_cast<std::size_t>(row)];
    if (l.entry.kind != engine::FolderEntry::Kind::Pair) return false;
    const QString two = l.entry.pairedWith.empty() ? qt(l.entry.path) : qt(l.entry.pairedWith);
    opener_(QDir::toNativeSeparators(QDir(runFolder1_).filePath(qt(l.entry.path))),
            QDir::toNativeSeparators(QDir(runFolder2_).filePath(two)));
    return true;
}

bool FolderWindow::saveList() {
    if (lines_.empty()) return false;
    QString path = saveFileName_(this, QDir(runFolder1_).filePath(QStringLiteral("フォルダー比較.xlsx")),
                                 QStringLiteral("Excel ブック (*.xlsx);;CSV（UTF-8、BOM 付き） (*.csv)"));
    if (path.isEmpty()) return false;
    // The suffix decides the format: "list" becomes "list.xlsx", "list.CSV" is written as CSV, and
    // any other suffix gets workbook content under the name as given.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xlsx");
    const bool csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    bool written = false;
    if (csv) {
        // Binary mode keeps the line ends as the engine wrote them on every platform.
        if (std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb")) {
            // the byte order mark makes the office suite read the file as UTF-8, Japanese included
            std::string text = "\xEF\xBB\xBF" + engine::folderCsvHeader();
            for (const engine::FolderLine& l : lines_) text += engine::folderCsvRow(l.entry, l.outcome);
            written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
            // fclose() stands first so that the file is closed even after a short write. Its
            // result counts as well, because buffered data may fail to reach the disk only then.
            written = std::fclose(out) == 0 && written;
        }
    } else {
        // The workbook writer reports failure by throwing, which is turned into the same flag the
        // CSV branch sets.
        try {
            excel::saveModelCopy(*engine::folderListWorkbook(utf8(runFolder1_), utf8(runFolder2_), lines_), utf8(path));
            written = true;
        } catch (const excel::SaveError&) {
            written = false;
        }
    }
    statusBar()->showMessage(written ? QStringLiteral("保存しました：%1").arg(QDir::toNativeSeparators(path))
                                     : QStringLiteral("保存できません：%1").arg(QDir::toNativeSeparators(path)),
                             8000);
    return written;
}

// Asks a run to stop but does not wait for it; the window lives on, so ended() still arrives and
// joins the worker. With no run going the flag does no harm, as compare() clears it.
void FolderWindow::closeEvent(QCloseEvent* event) {
    stop_ = true;
    QMainWindow::closeEvent(event);
}

}  // namespace soronea::ui
