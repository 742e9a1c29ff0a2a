#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/compare/merge_window.h"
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

struct Arguments {
    QStringList paths;
    bool merge = false;  // paths are BASE, OURS and THEIRS
    QString out;
};

// The workbooks named on the command line, absolute so that the path boxes show where
// they are (the window takes the first two and says what it left out). --help and
// --version print and end the program here.
Arguments commandArguments(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("2つのブックをシートごと、セルごとに比較します。"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption merge(QStringLiteral("merge"),
                                   QStringLiteral("BASE OURS THEIRS の3方向マージを開き、衝突を選んで OURS に保存します。"));
    const QCommandLineOption out(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("--merge の結果を OURS ではなくこのファイルに保存します。"),
                                 QStringLiteral("OUT"));
    parser.addOption(merge);
    parser.addOption(out);
    parser.addPositionalArgument(QStringLiteral("FILE1"), QStringLiteral("ファイル1として開くブック"), QStringLiteral("[FILE1"));
    parser.addPositionalArgument(QStringLiteral("FILE2"), QStringLiteral("ファイル2として開くブック"), QStringLiteral("[FILE2]]"));
    parser.process(app);
    Arguments a;
    a.merge = parser.isSet(merge);
    if (parser.isSet(out)) a.out = QFileInfo(parser.value(out)).absoluteFilePath();
    for (const QString& p : parser.positionalArguments()) a.paths << QFileInfo(p).absoluteFilePath();
    return a;
}

// `soronea --merge BASE OURS THEIRS [-o OUT]`: 0 once the merge was saved, 1 when the
// window closed without it, 2 when the workbooks cannot be merged (git's mergetool reads
// the status).
int runMerge(const Arguments& a) {
    if (a.paths.size() != 3) {
        std::fputs("soronea: --merge には BASE OURS THEIRS の3つのブックを指定してください。\n", stderr);
        return 2;
    }
    const auto local = [](const QString& p) { return QFile::encodeName(p).toStdString(); };
    QString error;
    std::unique_ptr<soronea::ui::MergeWindow> window = soronea::ui::MergeWindow::open(
        {local(a.paths[0]), local(a.paths[1]), local(a.paths[2]), a.out.isEmpty() ? std::string() : local(a.out)},
        error);
    if (!window) {
        std::fprintf(stderr, "soronea: %s\n", error.toUtf8().constData());
        return 2;
    }
    // The window deletes itself on close; what it did is read as it goes.
    soronea::ui::MergeWindow* shown = window.release();
    bool saved = false;
    QObject::connect(shown, &soronea::ui::MergeWindow::closing, [&saved](bool everSaved) { saved = everSaved; });
    shown->show();
    QApplication::exec();
    return saved ? 0 : 1;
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
        commandArguments(app);
        return 1;
    }
    // A desktop's own file dialog (GTK's, a portal's) speaks the session's language, not
    // Japanese: Qt's dialogs, which the translations reach, stand in for it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    describe(app);
    const Arguments arguments = commandArguments(app);
    const QStringList& paths = arguments.paths;
    soronea::ui::installFontSubstitutes();
    if (arguments.merge) return runMerge(arguments);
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
