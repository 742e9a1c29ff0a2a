#include "ui/count_texts.h"

#include <QLocale>

namespace soronea::ui {

QString groupedNumber(std::uint64_t n) { return QLocale(QLocale::English).toString(qulonglong(n)); }

QString differenceCountText(const engine::DifferenceCount& count) {
    return QStringLiteral("相違%1件（塗りつぶしたセル ファイル1：%2、ファイル2：%3）")
        .arg(groupedNumber(count.differences), groupedNumber(count.cells1), groupedNumber(count.cells2));
}

QString paintedCellsText(std::uint64_t cells) {
    return QStringLiteral("塗りつぶしたセル%1").arg(groupedNumber(cells));
}

}  // namespace soronea::ui
