#include "ui/file_chooser.h"

#include <QFileDialog>
#include <QStringList>

namespace soronea::ui {
namespace {

class DialogFileChooser : public FileChooser {
public:
    QString chooseOpenFile(QWidget* parent, const QString& initialDir, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, QString(), initialDir, filter);
    }
};

}  // namespace

std::unique_ptr<FileChooser> makeDialogFileChooser() { return std::make_unique<DialogFileChooser>(); }

QString qtFilterFromBarList(const QString& barList) {
    QStringList parts = barList.split(QLatin1Char('|'));
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        const QString qtPatterns = patterns.join(QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses; a description that already
        // ends with exactly these patterns needs no second pair.
        if (description.endsWith(QLatin1Char('(') + qtPatterns + QLatin1Char(')')))
            entries << description;
        else
            entries << description + QStringLiteral(" (") + qtPatterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace soronea::ui
