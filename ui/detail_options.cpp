#include "ui/detail_options.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/japanese_fonts.h"

namespace soronea::ui {

void copyDetailCriteria(const engine::ComparisonSettings& from, engine::ComparisonSettings& to) {
    for (const engine::Criterion& c : engine::kCriteria)
        if (c.place == engine::CriterionPlace::Details) to.*(c.setting) = from.*(c.setting);
    to.keyColumns = from.keyColumns;
    to.pairSheetsByName = from.pairSheetsByName;
}

namespace {
constexpr const char* kAutoKeys = "auto";
}  // namespace

DetailOptionsDialog::DetailOptionsDialog(engine::ComparisonSettings& pending, QWidget* parent)
    : QDialog(parent), mPending(pending) {
    setObjectName(QStringLiteral("frmdetail"));
    setWindowTitle(QStringLiteral("比較の詳細設定"));
    setFont(gothicFont());

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("比較対象"), this);
    caption->setObjectName(QStringLiteral("lbldetail"));
    layout->addWidget(caption);
    for (const engine::Criterion& c : engine::kCriteria) {
        if (c.place != engine::CriterionPlace::Details) continue;
        auto* check = new QCheckBox(QString::fromUtf8(c.label.data(), qsizetype(c.label.size())), this);
        check->setObjectName(QStringLiteral("chk") + QString::fromLatin1(c.key.data(), qsizetype(c.key.size())));
        check->setChecked(mPending.*(c.setting));
        layout->addWidget(check);
        mBoxes.push_back({&c, check});
    }
    layout->addWidget(matchingGroup());
    layout->addStretch();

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
        store();
        accept();
    });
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

    const bool automatic = mPending.keyColumns == kAutoKeys;
    chkautokeys->setChecked(automatic);
    txtkeys->setText(automatic ? QString() : QString::fromStdString(mPending.keyColumns));
    txtkeys->setEnabled(!automatic);
    chkpairbyname->setChecked(mPending.pairSheetsByName);
    // Chosen keys leave nothing to type.
    connect(chkautokeys, &QCheckBox::toggled, txtkeys, [this](bool on) { txtkeys->setEnabled(!on); });
    return group;
}

void DetailOptionsDialog::store() {
    for (const Box& b : mBoxes) mPending.*(b.criterion->setting) = b.check->checkState() != Qt::Unchecked;
    mPending.keyColumns =
        chkautokeys->isChecked() ? std::string(kAutoKeys) : txtkeys->text().trimmed().toStdString();
    // Only commas and spaces name no column: no keys.
    if (mPending.keyColumns.find_first_not_of(" ,") == std::string::npos) mPending.keyColumns.clear();
    mPending.pairSheetsByName = chkpairbyname->isChecked();
}

}  // namespace soronea::ui
