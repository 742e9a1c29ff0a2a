/*
 * Builds the controls for comparison noise and carries an options value in and out of them. The
 * constructor makes the controls and fills them from default options; showOptions overwrites them
 * all, and read goes the other way, checking the typed texts and returning either a complete set
 * of options or nothing. The controls hold the only state, so a change counts once a caller reads
 * it. A zero tolerance is an empty box in both directions.
 */
#include "ui/noise_options_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <charconv>
#include <cmath>

#include "engine/left_out_cells.h"

namespace soronea::ui {
namespace {

// 17 significant digits are enough for a double to come back as the same value when numberIn reads
// the text again.
QString numberText(double v) { return v == 0 ? QString() : QString::number(v, 'g', 17); }

// An empty box is no tolerance.
std::optional<double> numberIn(const QString& text, double most) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return 0.0;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be one number: "0.005x" stops early and "1e400" is out of range.
    // from_chars also accepts "inf" and "nan", and NaN would pass both range comparisons, hence
    // isfinite.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0 || v > most) return std::nullopt;
    return v;
}

}  // namespace

NoiseOptionsBox::NoiseOptionsBox(QWidget* parent) : QGroupBox(QStringLiteral("相違とみなさないもの"), parent) {
    setObjectName(QStringLiteral("grpnoise"));
    auto* grid = new QGridLayout(this);
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    grid->addWidget(new QLabel(QStringLiteral("数値の許容差："), this), 0, 0);
    txttolerance = static_cast<QLineEdit*>(named(new QLineEdit(this), "txttolerance"));
    txttolerance->setPlaceholderText(QStringLiteral("絶対（例 0.005）"));
    grid->addWidget(txttolerance, 0, 1);
    txtrelative = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtrelative"));
    txtrelative->setPlaceholderText(QStringLiteral("相対（例 1e-9）"));
    grid->addWidget(txtrelative, 0, 2);
    chkignorecase =
        static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("大文字と小文字を区別しない"), this), "chkignorecase"));
    grid->addWidget(chkignorecase, 1, 0, 1, 3);
    chkignorespace = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("空白を無視"), this), "chkignorespace"));
    grid->addWidget(chkignorespace, 2, 0);
    cmbspace = static_cast<QComboBox*>(named(new QComboBox(this), "cmbspace"));
    // The order matters: showOptions and read take index 0 as SpaceRule::Ends and index 1 as
    // SpaceRule::All.
    cmbspace->addItems({QStringLiteral("前後の空白"), QStringLiteral("全ての空白")});
    grid->addWidget(cmbspace, 2, 1, 1, 2);
    chkignorewidth =
        static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("全角と半角を区別しない"), this), "chkignorewidth"));
    grid->addWidget(chkignorewidth, 3, 0, 1, 3);
    chkignorekana = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("ひらがなとカタカナを区別しない"), this), "chkignorekana"));
    grid->addWidget(chkignorekana, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("比較しない範囲："), this), 5, 0);
    txtignore = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtignore"));
    txtignore->setPlaceholderText(QStringLiteral("例 Sheet1!A1:C10,売上!D:D,メモ"));
    grid->addWidget(txtignore, 5, 1, 1, 2);
    chkignorehidden = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("非表示の行と列を比較しない"), this), "chkignorehidden"));
    grid->addWidget(chkignorehidden, 6, 0, 1, 3);
    connect(chkignorespace, &QCheckBox::toggled, cmbspace, &QWidget::setEnabled);
    showOptions(engine::NoiseOptions{});
}

void NoiseOptionsBox::showOptions(const engine::NoiseOptions& o) {
    txttolerance->setText(numberText(o.tolerance));
    txtrelative->setText(numberText(o.relativeTolerance));
    chkignorecase->setChecked(o.ignoreCase);
    chkignorespace->setChecked(o.ignoreSpace != engine::SpaceRule::Keep);
    cmbspace->setCurrentIndex(o.ignoreSpace == engine::SpaceRule::All ? 1 : 0);
    // Set here as well as by the toggled signal, which is silent when the tick does not change: a
    // new box starts unticked, so showing Keep in it would leave the list enabled.
    cmbspace->setEnabled(o.ignoreSpace != engine::SpaceRule::Keep);
    chkignorewidth->setChecked(o.ignoreWidth);
    chkignorekana->setChecked(o.ignoreKana);
    txtignore->setText(QString::fromStdString(o.ignoredCells));
    chkignorehidden->setChecked(o.ignoreHidden);
}

std::optional<engine::NoiseOptions> NoiseOptionsBox::read(std::string& error) const {
    engine::NoiseOptions o;
    const auto absolute = numberIn(txttolerance->text(), 1e300);
    // The upper limit is 1, so "1.5" is refused while "1e-9" passes.
    const auto relative = numberIn(txtrelative->text(), 1);
    if (!absolute || !relative) {
        // When both are wrong, the absolute one is reported first.
        error = absolute ? "数値の許容差（相対）には 0 から 1 の数を入力してください。"
                         : "数値の許容差（絶対）には 0 以上の数を入力してください。";
        return std::nullopt;
    }
    o.tolerance = *absolute;
    o.relativeTolerance = *relative;
    o.ignoreCase = chkignorecase->isChecked();
    // The list counts only while the box is ticked; a choice left in the disabled list reads as
    // Keep.
    o.ignoreSpace = !chkignorespace->isChecked()    ? engine::SpaceRule::Keep
                    : cmbspace->currentIndex() == 1 ? engine::SpaceRule::All
                                                    : engine::SpaceRule::Ends;
    o.ignoreWidth = chkignorewidth->isChecked();
    o.ignoreKana = chkignorekana->isChecked();
    o.ignoredCells = txtignore->text().trimmed().toStdString();
    // The parse serves as a check only; the options keep the trimmed text itself.
    if (!engine::parseLeftOut(o.ignoredCells, error)) return std::nullopt;
    o.ignoreHidden = chkignorehidden->isChecked();
    return o;
}

}  // namespace soronea::ui
