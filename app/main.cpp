#include <QApplication>

#include "ui/frm_main.h"
#include "ui/japanese_fonts.h"
#include "ui/viewer/viewer_manager.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    soronea::ui::installFontSubstitutes();
    // The painted workbooks of a run stay on screen after the main window has gone;
    // the program ends when the last window closes.
    soronea::ui::ViewerManager viewers;
    soronea::ui::FrmMain window;
    window.setInstanceObserver(&viewers);
    window.show();
    return app.exec();
}
