#include "ui/file_chooser.h"

#include <QFileDialog>
#include <QStringList>

namespace soronea::ui {
namespace {

class DialogFileChooser : public FileChooser {
public:
    QString chooseOpenFile(QWidget* parent, const QString& initialDir, const QString& filter) override {
        // The descriptions say what the user is to read; Qt's own "(patterns)" would
        // repeat them, or show "*" where the description says "*.*".
        return QFileDialog::getOpenFileName(parent, QString(), initialDir, filter, nullptr,
                                            QFileDialog::HideNameFilterDetails);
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
        // Qt reads the patterns from the last parentheses, and with the details hidden
        // shows what stands before them: the description, whatever it ends with.
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace soronea::ui
