#include "ui/detail_options.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/japanese_fonts.h"

namespace soronea::ui {

void copyDetailCriteria(const engine::ComparisonSettings& from, engine::ComparisonSettings& to) {
    for (const engine::Criterion& c : engine::kCriteria)
        if (c.place == engine::CriterionPlace::Details) to.*(c.setting) = from.*(c.setting);
}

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

void DetailOptionsDialog::store() {
    for (const Box& b : mBoxes) mPending.*(b.criterion->setting) = b.check->checkState() != Qt::Unchecked;
}

}  // namespace soronea::ui
