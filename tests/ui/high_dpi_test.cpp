// The main window on a screen that may be too small for it: ctest runs this class at a
// scale factor of 2 on the offscreen platform's 800 × 800 screen, where the window's
// 663 × 504 client area at 96 dpi needs more than the screen's 400 × 400.
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include <memory>

#include "engine/comparison_settings.h"
#include "tests/ui/registry.h"
#include "ui/frm_main.h"

using soronea::engine::ComparisonSettings;
using soronea::ui::FrmMain;

class HighDpiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    std::unique_ptr<FrmMain> window;

    template <class T = QWidget>
    T* child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }

private slots:
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        window = std::make_unique<FrmMain>(*settings);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        settings.reset();
    }

    void theScaleAskedForIsTheOneInForce() {
        bool given = false;
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
        if (!given) QSKIP("no QT_SCALE_FACTOR: the class runs at the screen's own scale");
        QCOMPARE(window->devicePixelRatioF(), scale);
    }

    // The design's geometry at 96 dpi in the window's own pixels, whatever the scale.
    void theControlsKeepTheirPlaces() {
        if (window->logicalDpiX() != 96 || window->logicalDpiY() != 96) QSKIP("pixel table assumes 96 DPI");
        QCOMPARE(child("client")->size(), QSize(663, 504));
        QCOMPARE(child("cmdhikaku")->geometry(), QRect(496, 448, 121, 25));
        QCOMPARE(child("txtfilename1")->geometry(), QRect(112, 32, 481, 18));
        QCOMPARE(child("lblmsg")->geometry(), QRect(0, 480, 553, 17));
    }

    void theWholeWindowIsOnTheScreen() {
        const QRect area = window->screen()->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                                .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                                .arg(area.width()).arg(area.height())));
        auto* scroll = child<QScrollArea>("clientArea");
        QWidget* client = child("client");
        const QSize design(client->width(), client->height() + window->menuBar()->height());
        if (design.width() + 8 <= area.width() && design.height() + 32 <= area.height()) {
            // room for the design: exactly its size, fixed, nothing to scroll
            QCOMPARE(window->size(), design);
            QCOMPARE(window->minimumSize(), window->maximumSize());
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            return;
        }
        QVERIFY(window->width() < design.width() || window->height() < design.height());
        QVERIFY(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible());
        // never larger than the design and the one scroll bar it needs, which takes its room
        // from the window, not from the controls: no second scroll bar for want of it
        const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        const bool narrow = design.width() + 8 > area.width(), low = design.height() + 32 > area.height();
        QCOMPARE(window->maximumSize(), design + QSize(low ? bar : 0, narrow ? bar : 0));
        if (!narrow) QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        if (!low) QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // The Tab key brings every control into view; the compare button still answers.
        const QRect viewport = scroll->viewport()->rect();
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            const QRect shown(f->mapTo(scroll->viewport(), QPoint(0, 0)), f->size());
            if (f->width() <= viewport.width() && f->height() <= viewport.height())
                QVERIFY2(viewport.contains(shown), qPrintable(f->objectName()));
            else
                QVERIFY2(viewport.intersects(shown), qPrintable(f->objectName()));
        }
        QCOMPARE(QApplication::focusWidget(), child("cmdhikaku"));
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::AltModifier);
        QTRY_COMPARE(child<QLabel>("lblmsg")->text(), QStringLiteral("比較ファイルを指定してください。"));
        if (const QString shots = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !shots.isEmpty())
            window->grab().save(shots + "/main-window-scaled.png");
    }
};

SORONEA_UI_TEST_WITH_ENVIRONMENT(HighDpiTest, "QT_SCALE_FACTOR=2");

// The same at a scale factor of 2 on a 1600 × 1000 screen: 800 × 500 to the window, wide
// enough for its design and too low for it.
class HighDpiLowScreenTest : public HighDpiTest {
    Q_OBJECT
};

SORONEA_UI_TEST_WITH_ENVIRONMENT(HighDpiLowScreenTest, "QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen:configfile="
                                                       SORONEA_SOURCE_DIR "/tests/ui/screens/1600x1000.json");
#include "high_dpi_test.moc"
