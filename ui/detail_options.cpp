/*
 * Lets the user edit the detailed comparison settings on a working copy, which reaches the
 * caller's settings only through OK. showWorking() fills the controls from mWorking and collect()
 * reads them back into it; store() then copies mWorking to mPending. Saving to a file goes through
 * collect() and loading from one through showWorking(), so neither touches mPending. The check
 * boxes are built from the engine's criteria table, and one box above the format criteria sums
 * them up and switches them together.
 */
#include "ui/detail_options.h"

#include <algorithm>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/settings_file.h"
#include "ui/japanese_fonts.h"
#include "ui/noise_options_box.h"

namespace soronea::ui {

// Copies just what this dialog edits; criteria placed elsewhere keep their values in the target. A
// setting added to the dialog outside the criteria table needs a line here too.
void copyDetailCriteria(const engine::ComparisonSettings& from, engine::ComparisonSettings& to) {
    for (const engine::Criterion& c : engine::kCriteria)
        if (c.place == engine::CriterionPlace::Details) to.*(c.setting) = from.*(c.setting);
    to.noise = from.noise;
    to.keyColumns = from.keyColumns;
    to.pairSheetsByName = from.pairSheetsByName;
}

namespace {

QString askSettingsFile(QWidget* parent, DetailOptionsDialog::FileUse use) {
    const QString filter = QStringLiteral("設定ファイル (*.json);;全てのファイル (*)");
    if (use == DetailOptionsDialog::FileUse::Load)
        return QFileDialog::getOpenFileName(parent, QStringLiteral("設定を読み込む"), QString(), filter);
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("設定を保存"), QStringLiteral("比較の設定.json"),
                                                filter);
    // A name typed without an extension gets one: rules becomes rules.json, while rules.txt is
    // kept as typed.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    return path;
}

// Stands in keyColumns in place of a column list when the keys are to be chosen automatically;
// collect() writes it and showWorking() recognises it.
constexpr const char* kAutoKeys = "auto";

}  // namespace

DetailOptionsDialog::DetailOptionsDialog(engine::ComparisonSettings& pending, QWidget* parent)
    : QDialog(parent), mPending(pending), mWorking(pending), mAskFile(askSettingsFile) {
    setObjectName(QStringLiteral("frmdetail"));
    setWindowTitle(QStringLiteral("比較の詳細設定"));
    setFont(gothicFont());

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("比較対象"), this);
    caption->setObjectName(QStringLiteral("lbldetail"));
    layout->addWidget(caption);
    auto* formats = new QGroupBox(QStringLiteral("書式"), this);
    auto* formatGrid = new QGridLayout(formats);
    mAllFormats = new QCheckBox(QStringLiteral("書式すべて"), formats);
    mAllFormats->setObjectName(QStringLiteral("chkallformats"));
    formatGrid->addWidget(mAllFormats, 0, 0, 1, 2);
    // Counts format boxes only, to place the next one: with 3 placed it goes to row 1 + 3 / 2 = 2,
    // column 3 % 2 = 1. Row 0 belongs to mAllFormats.
    int formatBoxes = 0;
    for (const engine::Criterion& c : engine::kCriteria) {
        if (c.place != engine::CriterionPlace::Details) continue;
        QWidget* holder = c.isFormat ? static_cast<QWidget*>(formats) : this;
        auto* check = new QCheckBox(QString::fromUtf8(c.label.data(), qsizetype(c.label.size())), holder);
        check->setObjectName(QStringLiteral("chk") + QString::fromLatin1(c.key.data(), qsizetype(c.key.size())));
        check->setChecked(mPending.*(c.setting));
        if (c.isFormat) {
            // two columns, the table's order read across
            formatGrid->addWidget(check, 1 + formatBoxes / 2, formatBoxes % 2);
            ++formatBoxes;
            connect(check, &QCheckBox::toggled, this, &DetailOptionsDialog::showAllFormats);
        } else {
            layout->addWidget(check);
        }
        // Holds a pointer into the criteria table, through which collect() and showWorking() reach
        // the matching setting.
        mBoxes.push_back({&c, check});
    }
    layout->addWidget(formats);
    // The boxes got their first state before they were connected, so the summary has to be set
    // once by hand.
    showAllFormats();
    // A click on the partly checked box checks them all; on the checked one, clears them all.
    connect(mAllFormats, &QCheckBox::clicked, this, [this] {
        // Goes by the format boxes, as the click has already changed the state of mAllFormats
        // itself. With 2 of 5 checked this is false and all get checked; the next click finds it
        // true and clears them.
        const bool all = std::all_of(mBoxes.begin(), mBoxes.end(),
                                     [](const Box& b) { return !b.criterion->isFormat || b.check->isChecked(); });
        for (const Box& b : mBoxes)
            if (b.criterion->isFormat) b.check->setChecked(!all);
        showAllFormats();
    });
    layout->addWidget(matchingGroup());
    grpnoise = new NoiseOptionsBox(this);
    layout->addWidget(grpnoise);
    auto* files = new QHBoxLayout;
    cmdsave = new QPushButton(QStringLiteral("設定を保存..."), this);
    cmdsave->setObjectName(QStringLiteral("cmdsave"));
    cmdload = new QPushButton(QStringLiteral("設定を読み込む..."), this);
    cmdload->setObjectName(QStringLiteral("cmdload"));
    for (QPushButton* button : {cmdsave, cmdload}) {
        // Without this, Enter would press one of these buttons while it has the focus, instead of
        // the default OK.
        button->setAutoDefault(false);
        files->addWidget(button);
    }
    files->addStretch();
    layout->addLayout(files);
    lblsettings = new QLabel(this);
    lblsettings->setObjectName(QStringLiteral("lblsettings"));
    lblsettings->setWordWrap(true);
    layout->addWidget(lblsettings);
    layout->addStretch();
    // Needs the criterion boxes, the matching group and the noise box to exist, so it comes after
    // all of them.
    showWorking();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const QFont buttonFont = proportionalGothicFont();
    cmdok = new QPushButton(QStringLiteral("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdcancel = new QPushButton(QStringLiteral("キャンセル(&N)"), this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    for (QPushButton* button : {cmdok, cmdcancel}) {
        button->setFont(buttonFont);
        buttons->addWidget(button);
    }
    cmdok->setDefault(true);
    layout->addLayout(buttons);

    connect(cmdok, &QPushButton::clicked, this, [this] {
        // Input that cannot be read keeps the dialog open, with the error in lblsettings. The
        // settings are stored before accept(), so they are in place when exec() returns or
        // accepted() is emitted.
        if (!collect()) return;
        store();
        accept();
    });
    connect(cmdsave, &QPushButton::clicked, this, &DetailOptionsDialog::saveFile);
    connect(cmdload, &QPushButton::clicked, this, &DetailOptionsDialog::loadFile);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
}

QGroupBox* DetailOptionsDialog::matchingGroup() {
    auto* group = new QGroupBox(QStringLiteral("行とシートの組み合わせ"), this);
    group->setObjectName(QStringLiteral("grpmatching"));
    auto* form = new QFormLayout(group);
    txtkeys = new QLineEdit(group);
    txtkeys->setObjectName(QStringLiteral("txtkeys"));
    txtkeys->setPlaceholderText(QStringLiteral("例：A　社員番号,部署"));
    txtkeys->setToolTip(QStringLiteral("列の文字か1行目の見出しを、カンマで区切って指定します。空欄：キー列なし。"));
    auto* keysLabel = new QLabel(QStringLiteral("キー列(&K)："), group);
    keysLabel->setBuddy(txtkeys);
    form->addRow(keysLabel, txtkeys);
    chkautokeys = new QCheckBox(QStringLiteral("キー列を自動で選ぶ"), group);
    chkautokeys->setObjectName(QStringLiteral("chkautokeys"));
    form->addRow(chkautokeys);
    chkpairbyname = new QCheckBox(QStringLiteral("同じ名前のシートを比較"), group);
    chkpairbyname->setObjectName(QStringLiteral("chkpairbyname"));
    form->addRow(chkpairbyname);
    // Chosen keys leave nothing to type.
    connect(chkautokeys, &QCheckBox::toggled, txtkeys, [this](bool on) { txtkeys->setEnabled(!on); });
    return group;
}

void DetailOptionsDialog::store() { mPending = mWorking; }

// Reads the controls into mWorking. The noise options come first because they alone can fail, and
// a failure then leaves mWorking untouched.
bool DetailOptionsDialog::collect() {
    std::string error;
    const auto noise = grpnoise->read(error);
    if (!noise) {
        lblsettings->setText(QString::fromStdString(error));
        return false;
    }
    for (const Box& b : mBoxes) mWorking.*(b.criterion->setting) = b.check->checkState() != Qt::Unchecked;
    mWorking.noise = *noise;
    mWorking.keyColumns =
        chkautokeys->isChecked() ? std::string(kAutoKeys) : txtkeys->text().trimmed().toStdString();
    // Only commas and spaces name no column: no keys.
    if (mWorking.keyColumns.find_first_not_of(" ,") == std::string::npos) mWorking.keyColumns.clear();
    mWorking.pairSheetsByName = chkpairbyname->isChecked();
    return true;
}

// Fills the controls from mWorking. Format boxes that change update the summary box through their
// toggled signal.
void DetailOptionsDialog::showWorking() {
    for (const Box& b : mBoxes) b.check->setChecked(mWorking.*(b.criterion->setting));
    grpnoise->showOptions(mWorking.noise);
    const bool automatic = mWorking.keyColumns == kAutoKeys;
    chkautokeys->setChecked(automatic);
    txtkeys->setText(automatic ? QString() : QString::fromStdString(mWorking.keyColumns));
    // Set directly as well, since toggled fires only on a change: a box that was already clear
    // would not enable the field.
    txtkeys->setEnabled(!automatic);
    chkpairbyname->setChecked(mWorking.pairSheetsByName);
}

void DetailOptionsDialog::saveFile() {
    // Collecting first makes the file hold what is on screen, even if OK was never pressed; a
    // later Cancel still leaves mPending as it was.
    if (!collect()) return;
    const QString path = mAskFile(this, FileUse::Save);
    if (path.isEmpty()) return;
    // The call returns the reason of a failure, and an empty string on success.
    const std::string failed = engine::saveSettingsFile(path.toStdString(), mWorking);
    lblsettings->setText(failed.empty() ? QStringLiteral("設定を保存しました。")
                                        : QStringLiteral("設定を保存できません。%1。").arg(QString::fromStdString(failed)));
}

void DetailOptionsDialog::loadFile() {
    const QString path = mAskFile(this, FileUse::Load);
    if (path.isEmpty()) return;
    std::string error;
    const auto loaded = engine::loadSettingsFile(path.toStdString(), error);
    if (!loaded) {
        lblsettings->setText(QString::fromStdString(error));
        return;
    }
    // Replaces the whole working copy, including settings that have no control here, and OK then
    // stores those too. A file that fails to load has already returned above, leaving the controls
    // as they were.
    mWorking = *loaded;
    showWorking();
    lblsettings->setText(QStringLiteral("設定を読み込みました。"));
}

// Sets the summary box from the format boxes: 0 of 5 gives unchecked, 5 of 5 checked, 2 of 5
// partly checked. Zero is tested first, so a table without format criteria gives unchecked.
void DetailOptionsDialog::showAllFormats() {
    int on = 0, all = 0;
    for (const Box& b : mBoxes)
        if (b.criterion->isFormat) {
            ++all;
            on += b.check->isChecked() ? 1 : 0;
        }
    // Keeps this update from being announced as a toggle. Qt makes a box tristate once it is set
    // partly checked, which is why the click handler does not rely on the state a click leaves.
    const QSignalBlocker quiet(mAllFormats);
    mAllFormats->setCheckState(on == 0 ? Qt::Unchecked : on == all ? Qt::Checked : Qt::PartiallyChecked);
}

}  // namespace soronea::ui
