#pragma once
#include <QDialog>

#include <vector>

#include "engine/comparison_settings.h"
#include "engine/criteria_table.h"

class QCheckBox;
class QPushButton;

namespace soronea::ui {

// "比較の詳細設定": the criteria that sit outside the options dialog's own four, one check
// box each in the table's order (named "chk" + the criterion's key); the format criteria
// in a group of their own under "書式すべて" (chkallformats), which checks or clears them all
// and shows whether all, some or none are checked. It edits the options
// dialog's working copy, and only on "OK": the settings themselves change when the options
// dialog's "実行(&Y)" stores that copy.
class DetailOptionsDialog : public QDialog {
    Q_OBJECT
public:
    DetailOptionsDialog(engine::ComparisonSettings& pending, QWidget* parent);

private:
    void store();
    void showAllFormats();

    struct Box {
        const engine::Criterion* criterion;
        QCheckBox* check;
    };
    engine::ComparisonSettings& mPending;
    std::vector<Box> mBoxes;
    QCheckBox* mAllFormats;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
};

// The settings of the detail dialog's criteria copied from `from` into `to`.
void copyDetailCriteria(const engine::ComparisonSettings& from, engine::ComparisonSettings& to);

}  // namespace soronea::ui
