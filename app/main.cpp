#include <QApplication>

#include "ui/frm_main.h"
#include "ui/japanese_fonts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    soronea::ui::installFontSubstitutes();
    soronea::ui::FrmMain window;
    window.show();
    return app.exec();
}
