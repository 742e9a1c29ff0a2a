#include "ui/file_chooser.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTreeView>

#include "ui/window_frame.h"

namespace soronea::ui {
namespace {

// Qt's dialog writes the files' dates in the system locale's form ("1 Jan 2027" under C);
// the windows are Japanese everywhere, so the dates are too ("2027/01/01 5:58").
class JapaneseDates : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    static constexpr int kDateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale(QLocale::Japanese, QLocale::Japan)
                    .toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QSortFilterProxyModel::data(index, role);
    }
};

constexpr QSize kDialogSize(880, 540);

class DialogFileChooser : public FileChooser {
public:
    QString chooseOpenFile(QWidget* parent, const QString& initialDir, const QString& filter) override {
        QFileDialog dialog(parent, QString(), initialDir, filter);
        // The descriptions say what the user is to read; Qt's own "(patterns)" would
        // repeat them, or show "*" where the description says "*.*".
        dialog.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setProxyModel(new JapaneseDates(&dialog));
        // Room for the names and dates of the files, where the screen has it.
        QSize size = kDialogSize;
        if (const QScreen* s = parent ? parent->screen() : dialog.screen())
            size = size.boundedTo(s->availableGeometry().size() - frameAllowance());
        dialog.resize(size);
        // The size, type and date as wide as what they show; the name takes the rest.
        if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* header = details->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column <= JapaneseDates::kDateColumn; ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedFiles().value(0);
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
