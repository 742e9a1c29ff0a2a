#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "engine/comparison_request.h"
#include "engine/comparison_settings.h"
#include "engine/run_passwords.h"
#include "engine/run_progress.h"
#include "engine/side.h"
#include "ui/compare/comparison_results.h"

namespace soronea::excel {
class ApplicationObserver;
}

class QLabel;
class QListWidget;
class QPushButton;
class QAction;
class QMenu;
class QScrollArea;

namespace soronea::ui {

class FileChooser;
class PathBox;
class frmop;

// The main window: two path boxes with browse buttons, the two sheet lists, the
// select-all and compare buttons, the status line and the progress bar. A comparison
// run reports to it as its progress and asks it for passwords.
class FrmMain : public QMainWindow, public engine::RunProgress, public engine::RunPasswords {
    Q_OBJECT
public:
    // Builds the window and runs its load steps, which put `settings` to their defaults.
    explicit FrmMain(engine::ComparisonSettings& settings = engine::processSettings(), QWidget* parent = nullptr);
    ~FrmMain() override;

    // What a run is asked from: the path boxes' texts (UTF-8) and the lists' rows.
    std::string pathText(engine::Side side) const;
    int listRowCount(engine::Side side) const;
    std::string listRowText(engine::Side side, int row) const;  // rows from 0
    bool listRowSelected(engine::Side side, int row) const;
    // The two paths and the selected sheets, paired in selection order, or by name where the
    // settings say so: row r shows sheet r + 1. Selected sheets left out are listed.
    engine::ComparisonRequest comparisonRequest() const;

    // engine::RunProgress
    void setStatusText(const std::string& text) override;
    // The bar as wide as its share of the full width, in twips.
    void setProgress(engine::ProgressShare share) override;
    void processPendingEvents() override;
    bool stopRequested() const override;

    // engine::RunPasswords
    // Asks with the password dialog, unless a password this window was given for the path
    // is still to be tried; remembers what the user types, for the run after the list.
    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, engine::Side side,
                                                     bool wrongBefore) override;

    // A run in progress: the commands are disabled while true. The run itself works on a
    // thread of its own (compare()); the window stays live and answers at once.
    void setRunning(bool running);
    // Who is told when a run shows its workbooks; may be null.
    excel::ApplicationObserver* instanceObserver() const;

    // Who is told when a run shows its workbooks; not owned, may be null.
    void setInstanceObserver(excel::ApplicationObserver* observer);
    // Given what each run that ends shown found, for its comparison window.
    void setResultsShower(std::function<void(ComparisonResults)> shower) { showResults_ = std::move(shower); }
    // Replaces the open-file dialog (tests).
    void setFileChooser(std::unique_ptr<FileChooser> chooser);

    // Fills the side's list with the sheet names of the workbook its path box names
    // and puts the status line back to "待機中". A failed open leaves the list as it
    // was (emptied where the password dialog was cancelled) and says why on the status
    // line. True when the list was filled.
    bool LoadSheetList(engine::Side side);
    // As LoadSheetList when a file matches `path`; otherwise says that the file is
    // missing and empties the side's list.
    void CheckAndLoadSheetList(const QString& path, engine::Side side);
    // Puts the first two paths (side 1 first) in the path boxes and loads each side's
    // list as a file chosen with its browse button is loaded; a missing file says so as
    // a typed one does, and the status line names any paths past the second, which are
    // left out. The settings keep their defaults.
    void openPaths(const QStringList& paths);
    // The path chosen in the open-file dialog, or empty.
    QString ChooseFile(const QString& initialDir);

    // The open-file dialog's filter, in Qt's form.
    static QString fileFilter();

    // State of the file selection, for tests.
    const QString& lastDir() const { return mLastDir; }
    const QString& focusText(engine::Side side) const { return mFocusText[index(side)]; }
    int progressWidthTwips() const { return progressTwips_; }
    bool isRunning() const { return running_; }

signals:
    // The status line and the bar as they change, in order (a run's thread posts them).
    void statusChanged(const QString& text);
    void progressChanged(int twips);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    // The design's size where the screen has room for it, else as much as it has.
    void fitToScreen();
    void load();

    void compare();
    // The run's thread has ended: what it found is shown, or what it failed at said.
    void runFinished();
    void chooseAll();
    // "名前で組にする": from now on each selected sheet of side 1 pairs with its namesake on
    // side 2, which is selected in its list; sheets left without a partner are said.
    void pairByName();
    void openOptions();
    void showAbout();
    void browse(engine::Side side);
    void pathBoxGotFocus(engine::Side side);
    void pathBoxLostFocus(engine::Side side);
    void pathBoxEntered(engine::Side side);

    static int index(engine::Side side) { return engine::number(side) - 1; }
    PathBox* pathBox(engine::Side side) const;
    QListWidget* list(engine::Side side) const;

    engine::ComparisonSettings& settings_;
    // Passwords given for each path, in memory only, wiped when the window goes.
    std::map<std::string, excel::crypto::Secret> passwords_;
    excel::ApplicationObserver* observer_ = nullptr;
    std::function<void(ComparisonResults)> showResults_;
    std::unique_ptr<FileChooser> chooser_;
    QPointer<frmop> options_;  // the open options dialog, if any

    QString mLastDir;
    std::array<QString, 2> mFocusText;
    int progressTwips_ = 0;
    bool running_ = false;
    std::atomic<bool> stopRequested_ = false;  // read by the run's thread
    struct Run;
    std::unique_ptr<Run> run_;  // the run in progress, if any
    bool closing_ = false;      // the window is being destroyed: a run that ends shows nothing
    bool passwordRefused_ = false;
    bool idleHeld_ = false;  // the run ended saying "待機中", not shown before its results are  // the password dialog was cancelled during the last list load

    QScrollArea* clientArea_ = nullptr;
    PathBox* txtfilename1_ = nullptr;
    PathBox* txtfilename2_ = nullptr;
    QPushButton* cmddialog1_ = nullptr;
    QPushButton* cmddialog2_ = nullptr;
    QListWidget* lst1_ = nullptr;
    QListWidget* lst2_ = nullptr;
    QPushButton* cmdchooseall_ = nullptr;
    QPushButton* cmdpairbyname_ = nullptr;
    QPushButton* cmdhikaku_ = nullptr;
    QLabel* lblmsg_ = nullptr;
    QLabel* lblprog_ = nullptr;
    QAction* menuop_ = nullptr;
};

}  // namespace soronea::ui
