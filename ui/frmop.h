#pragma once
#include <QWidget>

#include <cstdint>

#include "engine/comparison_settings.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPushButton;

namespace soronea::ui {

class ColorComboBox;

// The options dialog. Build a new one for every opening and show it modeless and
// without a parent; it deletes itself when closed. It shows the settings as they
// stand at construction and writes them only when "実行(&Y)" is pressed.
//
// The options command of the main window uses it like this:
//     setEnabled(false);
//     auto* dialog = new frmop(settings);
//     connect(dialog, &frmop::closed, this, [this] { setEnabled(true); });
//     dialog->show();
class frmop : public QWidget {
    Q_OBJECT
public:
    explicit frmop(engine::ComparisonSettings& settings);
    ~frmop() override;

    // The working colour: what "実行(&Y)" would store as the highlight colour.
    std::int32_t pendingColor() const { return mPendingColor; }

signals:
    // Emitted once, however the dialog goes away: "実行(&Y)", "キャンセル(&N)",
    // the close box, or being deleted without a close.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    // This dialog's own choices: shown from `settings`, stored into them.
    void showOwn(const engine::ComparisonSettings& settings);
    void storeOwn(engine::ComparisonSettings& settings) const;
    void colorChosen();
    void openDetails();
    void commit();
    void notifyClosed();

    engine::ComparisonSettings& mSettings;
    std::int32_t mPendingColor = engine::kColorRed;
    // The detail dialog's criteria as it last stored them: what "実行(&Y)" stores beside
    // this dialog's own boxes.
    engine::ComparisonSettings mPendingDetails;
    bool mClosedSent = false;

    ColorComboBox* cmbcolor;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
    QCheckBox* chktext;
    QCheckBox* chksize;
    QCheckBox* chkbold;
    QCheckBox* chkfont;
    QCheckBox* chkalign;
    QPushButton* cmddetail;
    QLabel* Label7;
    QLabel* Label1;
    QLabel* lblmethod;  // heading of chkalign, which is no criterion
};

}  // namespace soronea::ui
