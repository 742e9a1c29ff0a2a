#include "ui/qt_japanese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace soronea::ui {
namespace {

// The command line's help, which Qt's Japanese translations leave English.
class CommandLineTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || std::strcmp(context, "QCommandLineParser") != 0 || !source) return {};
        static const struct {
            const char* english;
            const char* japanese;
        } texts[] = {
            {"Displays help on commandline options.", "このヘルプを表示します。"},
            {"Displays help including Qt specific options.", "Qt のオプションを含めたヘルプを表示します。"},
            {"Displays version information.", "バージョン情報を表示します。"},
            {"Usage: %1", "使い方：%1"},
            {"[options]", "[オプション]"},
            {"Options:", "オプション："},
            {"Arguments:", "引数："},
            {"Unknown option '%1'.", "不明なオプションです：%1。"},
            {"Unknown options: %1.", "不明なオプションです：%1。"},
            {"Missing value after '%1'.", "「%1」の後に値がありません。"},
            {"Unexpected value after '%1'.", "「%1」の後に値は付けられません。"},
        };
        for (const auto& t : texts)
            if (std::strcmp(source, t.english) == 0) return QString::fromUtf8(t.japanese);
        return {};
    }
};

}  // namespace

bool installQtJapaneseTexts(QObject* owner) {
    // Named outright rather than through the locale's UI languages: the windows are
    // Japanese on every machine, so Qt's dialogs inside them must be too.
    auto* translator = new QTranslator(owner);
    bool installed = translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (installed)
        installed = QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // Installed last, asked first: the help reads in one voice, not partly in Qt's.
    QCoreApplication::installTranslator(new CommandLineTexts(owner));
    return installed;
}

}  // namespace soronea::ui
