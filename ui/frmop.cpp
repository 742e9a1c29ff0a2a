#include "ui/frmop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include "ui/detail_options.h"
#include "ui/japanese_fonts.h"
#include "ui/twips.h"

namespace soronea::ui {

// Qt takes text typed into the box for a choice of the list: when editing finishes
// (Enter, or the focus leaving) with a text equal to an item, it selects that item and
// reports it as activated. Here only a real choice from the list (popup, arrow keys,
// wheel) may change the working colour, so the box says when an activation comes from
// finishing the typed text.
class ColorComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    bool takingUpTypedText() const { return mTakingUpTypedText; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool finishes = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool outer = mTakingUpTypedText;
        if (finishes) mTakingUpTypedText = true;
        QComboBox::keyPressEvent(event);
        mTakingUpTypedText = outer;
    }
    void focusOutEvent(QFocusEvent* event) override {
        const bool outer = mTakingUpTypedText;
        mTakingUpTypedText = true;
        QComboBox::focusOutEvent(event);
        mTakingUpTypedText = outer;
    }

private:
    bool mTakingUpTypedText = false;
};

namespace {

// A check box of the design answers a click anywhere in its rectangle, not only on the
// mark and the caption: "サイズ" is a short caption in a wide box.
class WholeAreaCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

struct ColorName {
    const char* text;
    std::int32_t color;
};
// The order of the tests on a text or a colour: red, green, blue. The list shows them
// in another order (red, blue, green).
constexpr ColorName kColorTests[] = {
    {"赤", engine::kColorRed},
    {"緑", engine::kColorGreen},
    {"青", engine::kColorBlue},
};

}  // namespace

frmop::frmop(engine::ComparisonSettings& settings) : QWidget(nullptr, Qt::Dialog), mSettings(settings) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmop"));
    setWindowTitle(QStringLiteral("オプション"));
    setFont(gothicFont());

    const Twips twips(*this);
    const auto place = [&twips](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(twips.rect(left, top, width, height));
    };

    // Created in focus order, so the Tab chain runs as listed.
    cmbcolor = new ColorComboBox(this);
    place(cmbcolor, "cmbcolor", 1080, 480, 1215, 300);
    cmbcolor->setEditable(true);
    cmbcolor->setInsertPolicy(QComboBox::NoInsert);
    cmbcolor->setCompleter(nullptr);
    cmbcolor->addItems({QStringLiteral("赤"), QStringLiteral("青"), QStringLiteral("緑")});

    const QFont buttonFont = proportionalGothicFont();
    cmdok = new QPushButton(QStringLiteral("実行(&Y)"), this);
    place(cmdok, "cmdok", 2280, 4320, 855, 375);
    cmdcancel = new QPushButton(QStringLiteral("キャンセル(&N)"), this);
    place(cmdcancel, "cmdcancel", 3120, 4320, 1335, 375);
    for (QPushButton* button : {cmdok, cmdcancel}) {
        button->setFont(buttonFont);
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    chktext = new WholeAreaCheckBox(QStringLiteral("テキスト"), this);
    place(chktext, "chktext", 1080, 1560, 2055, 255);
    chksize = new WholeAreaCheckBox(QStringLiteral("サイズ"), this);
    place(chksize, "chksize", 1080, 1920, 2175, 375);
    chkbold = new WholeAreaCheckBox(QStringLiteral("太さ"), this);
    place(chkbold, "chkbold", 1080, 2400, 2175, 375);
    chkfont = new WholeAreaCheckBox(QStringLiteral("フォント"), this);
    place(chkfont, "chkfont", 1080, 2880, 2295, 255);
    // Below the four criteria, under its own heading: it changes how cells are paired, not
    // what is compared.
    chkalign = new WholeAreaCheckBox(QStringLiteral("挿入・削除された行と列を揃える"), this);
    place(chkalign, "chkalign", 1080, 3600, 3375, 375);
    // Left of 実行, on the buttons' line: the further criteria, in a dialog of their own.
    cmddetail = new QPushButton(QStringLiteral("詳細(&D)..."), this);
    place(cmddetail, "cmddetail", 360, 4320, 1335, 375);
    cmddetail->setFont(buttonFont);
    cmddetail->setAutoDefault(false);
    cmddetail->setDefault(false);

    Label7 = new QLabel(QStringLiteral("比較色："), this);
    place(Label7, "Label7", 360, 480, 975, 255);
    Label1 = new QLabel(QStringLiteral("比較対象"), this);
    place(Label1, "Label1", 360, 1200, 1215, 255);
    lblmethod = new QLabel(QStringLiteral("比較方法"), this);
    place(lblmethod, "lblmethod", 360, 3240, 1215, 255);
    for (QLabel* label : {Label7, Label1, lblmethod}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Label7 reaches under the colour box; the box must stay on top to be clicked.
    cmbcolor->raise();

    QWidget::setTabOrder(cmbcolor, cmdok);
    QWidget::setTabOrder(cmdok, cmdcancel);
    QWidget::setTabOrder(cmdcancel, chktext);
    QWidget::setTabOrder(chktext, chksize);
    QWidget::setTabOrder(chksize, chkbold);
    QWidget::setTabOrder(chkbold, chkfont);
    QWidget::setTabOrder(chkfont, chkalign);
    QWidget::setTabOrder(chkalign, cmddetail);

    setFixedSize(twips.x(4530), twips.y(4935));
    // No owner to centre on: the screen takes its place.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());

    connect(cmbcolor, &QComboBox::activated, this, [this] {
        if (!cmbcolor->takingUpTypedText()) colorChosen();
    });
    connect(cmdok, &QPushButton::clicked, this, &frmop::commit);
    connect(cmdcancel, &QPushButton::clicked, this, &QWidget::close);
    connect(cmddetail, &QPushButton::clicked, this, &frmop::openDetails);
    // Escape cancels; Enter presses the focused button, or else runs 実行, as a dialog's keys do.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cmdcancel, [this] { cmdcancel->animateClick(); });
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            (focused ? focused : cmdok)->animateClick();
        });
    }

    load();
    cmbcolor->setFocus(Qt::OtherFocusReason);
}

frmop::~frmop() {
    // Deleted without a close: whoever waits for the dialog must still hear of it.
    notifyClosed();
}

void frmop::load() {
    showOwn(mSettings);
    mPendingDetails = mSettings;
}

void frmop::showOwn(const engine::ComparisonSettings& settings) {
    mPendingColor = settings.gHighlightColor;
    QString text = QStringLiteral("赤");
    for (const ColorName& c : kColorTests) {
        if (c.color == mPendingColor) {
            text = QString::fromUtf8(c.text);
            break;
        }
    }
    cmbcolor->setCurrentIndex(cmbcolor->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    chktext->setChecked(settings.gCompareText);
    chksize->setChecked(settings.gCompareSize);
    chkbold->setChecked(settings.gCompareBold);
    chkfont->setChecked(settings.gCompareFont);
    chkalign->setChecked(settings.alignRowsAndColumns);
}

void frmop::storeOwn(engine::ComparisonSettings& settings) const {
    settings.gHighlightColor = mPendingColor;
    settings.gCompareText = chktext->checkState() != Qt::Unchecked;
    settings.gCompareSize = chksize->checkState() != Qt::Unchecked;
    settings.gCompareBold = chkbold->checkState() != Qt::Unchecked;
    settings.gCompareFont = chkfont->checkState() != Qt::Unchecked;
    settings.alignRowsAndColumns = chkalign->checkState() != Qt::Unchecked;
}

void frmop::openDetails() {
    // Modal to this dialog only, and without blocking: the main window is disabled already.
    // A settings file the dialog saves holds this dialog's choices too, and one it reads sets them.
    storeOwn(mPendingDetails);
    auto* details = new DetailOptionsDialog(mPendingDetails, this);
    details->setAttribute(Qt::WA_DeleteOnClose);
    connect(details, &QDialog::accepted, this, [this] { showOwn(mPendingDetails); });
    details->open();
}

void frmop::colorChosen() {
    const QString text = cmbcolor->currentText();
    for (const ColorName& c : kColorTests) {
        if (text == QString::fromUtf8(c.text)) {
            mPendingColor = c.color;
            return;
        }
    }
}

void frmop::commit() {
    storeOwn(mSettings);
    copyDetailCriteria(mPendingDetails, mSettings);
    close();
}

void frmop::closeEvent(QCloseEvent* event) {
    event->accept();
    notifyClosed();
}

void frmop::notifyClosed() {
    if (mClosedSent) return;
    mClosedSent = true;
    emit closed();
}

}  // namespace soronea::ui
