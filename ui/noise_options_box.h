#pragma once
#include <QGroupBox>

#include <optional>
#include <string>

#include "engine/noise_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace soronea::ui {

// "相違とみなさないもの": the detail dialog's part for what a comparison does not count as
// a difference, each control named as the command line's option reads (txttolerance,
// chkignorecase, ...).
class NoiseOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit NoiseOptionsBox(QWidget* parent);

    void showOptions(const engine::NoiseOptions& options);
    // The options as the controls stand, or nothing with what is wrong in `error`.
    std::optional<engine::NoiseOptions> read(std::string& error) const;

private:
    QLineEdit* txttolerance;
    QLineEdit* txtrelative;
    QCheckBox* chkignorecase;
    QCheckBox* chkignorespace;
    QComboBox* cmbspace;
    QCheckBox* chkignorewidth;
    QCheckBox* chkignorekana;
    QLineEdit* txtignore;
    QCheckBox* chkignorehidden;
};

}  // namespace soronea::ui
