#pragma once
#include <QDialog>

#include <functional>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/criteria_table.h"

class QCheckBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace soronea::ui {

class NoiseOptionsBox;

// "比較の詳細設定": the criteria that sit outside the options dialog's own four, one check
// box each in the table's order (named "chk" + the criterion's key); the format criteria
// in a group of their own under "書式すべて" (chkallformats), which checks or clears them all
// and shows whether all, some or none are checked. It edits the options
// dialog's working copy, and only on "OK": the settings themselves change when the options
// dialog's "実行(&Y)" stores that copy. Below the criteria, what is not counted as a
// difference; "設定を保存..." and "設定を読み込む..." write and read the whole copy as a file.
class DetailOptionsDialog : public QDialog {
    Q_OBJECT
public:
    DetailOptionsDialog(engine::ComparisonSettings& pending, QWidget* parent);

    // Asks for the settings file to save (Save) or read; empty on cancel. Tests put a double
    // in the file dialog's place.
    enum class FileUse { Save, Load };
    using AskFile = std::function<QString(QWidget* parent, FileUse use)>;
    void setAskFile(AskFile ask) { mAskFile = std::move(ask); }

private:
    void store();
    // The working copy with the controls as they stand; false, saying why, when one is wrong.
    bool collect();
    void showWorking();
    void saveFile();
    void loadFile();
    QGroupBox* matchingGroup();
    void showAllFormats();

    struct Box {
        const engine::Criterion* criterion;
        QCheckBox* check;
    };
    engine::ComparisonSettings& mPending;
    engine::ComparisonSettings mWorking;
    std::vector<Box> mBoxes;
    AskFile mAskFile;
    NoiseOptionsBox* grpnoise;
    QLabel* lblsettings;  // what a save or a load did, or why it could not
    QPushButton* cmdsave;
    QPushButton* cmdload;
    // How rows and sheets are matched: key columns, chosen or given, and sheets by name.
    QLineEdit* txtkeys;
    QCheckBox* chkautokeys;
    QCheckBox* chkpairbyname;
    QCheckBox* mAllFormats;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
};

// The settings the detail dialog holds copied from `from` into `to`: its criteria, what is
// not counted as a difference, the key columns and the pairing of sheets.
void copyDetailCriteria(const engine::ComparisonSettings& from, engine::ComparisonSettings& to);

}  // namespace soronea::ui
