#include "ui/detail_options.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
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
    auto* formats = new QGroupBox(QStringLiteral("書式"), this);
    auto* formatGrid = new QGridLayout(formats);
    mAllFormats = new QCheckBox(QStringLiteral("書式すべて"), formats);
    mAllFormats->setObjectName(QStringLiteral("chkallformats"));
    formatGrid->addWidget(mAllFormats, 0, 0, 1, 2);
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
        mBoxes.push_back({&c, check});
    }
    layout->addWidget(formats);
    showAllFormats();
    // A click on the partly checked box checks them all; on the checked one, clears them all.
    connect(mAllFormats, &QCheckBox::clicked, this, [this] {
        const bool all = std::all_of(mBoxes.begin(), mBoxes.end(),
                                     [](const Box& b) { return !b.criterion->isFormat || b.check->isChecked(); });
        for (const Box& b : mBoxes)
            if (b.criterion->isFormat) b.check->setChecked(!all);
        showAllFormats();
    });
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

void DetailOptionsDialog::showAllFormats() {
    int on = 0, all = 0;
    for (const Box& b : mBoxes)
        if (b.criterion->isFormat) {
            ++all;
            on += b.check->isChecked() ? 1 : 0;
        }
    const QSignalBlocker quiet(mAllFormats);
    mAllFormats->setCheckState(on == 0 ? Qt::Unchecked : on == all ? Qt::Checked : Qt::PartiallyChecked);
}

void DetailOptionsDialog::store() {
    for (const Box& b : mBoxes) mPending.*(b.criterion->setting) = b.check->checkState() != Qt::Unchecked;
}

}  // namespace soronea::ui
