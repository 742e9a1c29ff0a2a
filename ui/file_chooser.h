#pragma once
#include <QString>

#include <memory>

class QWidget;

namespace soronea::ui {

// The open-file dialog behind the browse buttons; tests put a double in its place.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Shows a modal open-file dialog; the chosen file's full path, empty on cancel.
    // `filter` is in Qt's syntax ("Description (*.ext);;..."); the dialog shows each
    // entry's description without the patterns of its last parentheses.
    virtual QString chooseOpenFile(QWidget* parent, const QString& initialDir, const QString& filter) = 0;
};

// The toolkit's own QFileDialog.
std::unique_ptr<FileChooser> makeDialogFileChooser();

// Turns a filter list in the form "Description|pattern;pattern|Description|pattern|"
// into Qt's "Description (pattern pattern);;..." form, every description followed by
// its patterns. "*.*" becomes "*", which Qt's dialog needs to show files whose names
// have no dot.
QString qtFilterFromBarList(const QString& barList);

}  // namespace soronea::ui
