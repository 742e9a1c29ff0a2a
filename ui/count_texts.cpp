/*
 * Turns counts into the words the windows show, taking digit grouping and difference texts from
 * the engine and converting them to QString.
 */
#include "ui/count_texts.h"

#include "engine/list_texts.h"

namespace soronea::ui {

QString groupedNumber(std::uint64_t n) { return QString::fromStdString(engine::groupedNumber(n)); }

QString differenceCountText(const engine::DifferenceCount& count) {
    return QString::fromStdString(engine::differenceCountText(count));
}

QString paintedCellsText(std::uint64_t cells) {
    return QStringLiteral("塗りつぶしたセル%1").arg(groupedNumber(cells));
}

}  // namespace soronea::ui
