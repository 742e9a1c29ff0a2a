#include "ui/japanese_fonts.h"

#include <QString>
#include <QStringList>

namespace soronea::ui {
namespace {
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
}  // namespace

void installFontSubstitutes() {
    // Qt consults substitutes only when the requested family is missing, so a machine
    // with the real fonts keeps them.
    if (!QFont::substitutes(kGothic).contains(QStringLiteral("IPAGothic")))
        QFont::insertSubstitution(kGothic, QStringLiteral("IPAGothic"));
    if (!QFont::substitutes(kProportionalGothic).contains(QStringLiteral("IPAPGothic")))
        QFont::insertSubstitution(kProportionalGothic, QStringLiteral("IPAPGothic"));
}

QFont gothicFont() {
    installFontSubstitutes();
    QFont f(kGothic, 9);
    f.setWeight(QFont::Normal);
    return f;
}

QFont proportionalGothicFont() {
    installFontSubstitutes();
    QFont f(kProportionalGothic, 9);
    f.setWeight(QFont::Normal);
    return f;
}

}  // namespace soronea::ui
