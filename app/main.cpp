#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>

#include <cstring>

#include "ui/frm_main.h"
#include "ui/japanese_fonts.h"
#include "ui/qt_japanese_texts.h"
#include "ui/viewer/external_copies.h"
#include "ui/viewer/viewer_manager.h"

namespace {

void describe(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("soronea"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORONEA_VERSION));
    soronea::ui::installQtJapaneseTexts(&app);
    // Dates and sizes in Qt's dialogs follow the Japanese windows too.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

// The workbooks named on the command line, absolute so that the path boxes show where
// they are (the window takes the first two and says what it left out). --help and
// --version print and end the program here.
QStringList workbookArguments(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("2つのブックをシートごと、セルごとに比較します。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE1"), QStringLiteral("ファイル1として開くブック"), QStringLiteral("[FILE1"));
    parser.addPositionalArgument(QStringLiteral("FILE2"), QStringLiteral("ファイル2として開くブック"), QStringLiteral("[FILE2]]"));
    parser.process(app);
    const QStringList given = parser.positionalArguments();
    QStringList paths;
    for (const QString& p : given) paths << QFileInfo(p).absoluteFilePath();
    return paths;
}

// Help and version are text only: they must print in a terminal without a display.
bool asksForTextOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        describe(app);
        workbookArguments(app);
        return 1;
    }
    // A desktop's own file dialog (GTK's, a portal's) speaks the session's language, not
    // Japanese: Qt's dialogs, which the translations reach, stand in for it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    describe(app);
    const QStringList paths = workbookArguments(app);
    soronea::ui::installFontSubstitutes();
    // Copies opened elsewhere by a run of the program that was killed.
    soronea::ui::removeStaleExternalCopies();
    // The painted workbooks of a run stay on screen after the main window has gone;
    // the program ends when the last window closes.
    soronea::ui::ViewerManager viewers;
    soronea::ui::FrmMain window;
    window.setInstanceObserver(&viewers);
    window.setResultsShower([&viewers](soronea::ui::ComparisonResults r) { viewers.showComparison(std::move(r)); });
    window.openPaths(paths);
    window.show();
    const int status = app.exec();
    soronea::ui::removeExternalCopies();
    return status;
}
