#pragma once
#include <QMainWindow>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/folder_report.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace soronea::ui {

// The window "フォルダー比較": two folders, every workbook below them compared in pairs on
// worker threads with the main window's settings, the list filled in path order as pairs
// finish. Double-clicking a compared pair opens it as a run of the main window does.
class FolderWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens one pair's comparison: the paths of workbook 1 and workbook 2.
    using PairOpener = std::function<void(const QString& file1, const QString& file2)>;
    // A folder chosen with a "..." button (initial folder given), empty on cancel.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& initial)>;
    // The save dialog's path, empty on cancel.
    using SaveFileName = std::function<QString(QWidget* parent, const QString& proposed, const QString& filter)>;

    // `settings` are the main window's, read as each run starts.
    explicit FolderWindow(const engine::ComparisonSettings& settings, QWidget* parent = nullptr);
    ~FolderWindow() override;

    void setPairOpener(PairOpener opener) { opener_ = std::move(opener); }
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    void setSaveFileName(SaveFileName ask) { saveFileName_ = std::move(ask); }
    void setFolders(const QString& folder1, const QString& folder2);

    // Starts comparing the two folders; false when a run is going or a folder box is empty.
    bool compare();
    // Asks the run to stop: the pairs being compared end, no other begins.
    void stop();
    // Writes the list as .xlsx or .csv (by the chosen name); true when written.
    bool saveList();
    // Opens the pair of the list's row; false when the row is no compared pair.
    bool openRow(int row);

    bool isRunning() const { return running_; }
    QTreeWidget* list() const { return list_; }
    const std::vector<engine::FolderLine>& lines() const { return lines_; }

    enum Column { PathColumn, StateColumn, CountColumn, ColumnCount };

signals:
    // The run ended, finished or stopped.
    void runEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void browse(QLineEdit* box);
    void showSettings();
    void setRunning(bool running);
    void started(std::size_t total);
    void lineDone(engine::FolderLine line);
    void progressed(std::size_t done, std::size_t total);
    void ended(const QString& failure);
    void joinWorker();

    const engine::ComparisonSettings& settings_;
    PairOpener opener_;
    FolderChooser chooseFolder_;
    SaveFileName saveFileName_;
    std::vector<engine::FolderLine> lines_;
    QString runFolder1_, runFolder2_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;

    QLineEdit* folder1_ = nullptr;
    QLineEdit* folder2_ = nullptr;
    QCheckBox* similar_ = nullptr;
    QLabel* settingsText_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* save_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

}  // namespace soronea::ui
