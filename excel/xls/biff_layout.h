#pragma once
#include <algorithm>
#include <cstdint>

#include "excel/sheet.h"
#include "excel/xls/biff_records.h"

// Row and column records as BIFF3 and later store them: formats and sizes.
namespace soronea::excel::xls {

namespace rec {
constexpr std::uint16_t DefaultRowHeight = 0x0225;
}

// ROW: the row's own format (when it has one) and its height when set by hand; a
// hidden row is 0 high. `formatOf` maps an XF index to the model's format.
template <class FormatOf>
void readRowRecord(const Record& r, Sheet& sheet, FormatOf formatOf) {
    if (r.size() < 16) return;
    const std::uint16_t flags = r.u16at(12);
    const bool formatted = flags & 0x80, customHeight = flags & 0x40, hidden = flags & 0x20;
    if (!formatted && !customHeight && !hidden) return;
    RowInfo info;
    info.row = r.u16at(0) + 1u;
    if (formatted) info.format = formatOf(r.u16at(14) & 0x0FFF);
    if (hidden) info.height = 0;
    else if (customHeight) info.height = (r.u16at(6) & 0x7FFF) / 20.0;
    sheet.addRow(info);
    if (hidden) sheet.hideRows(info.row, info.row);
}

// COLINFO: a run of columns with a format and a width (in characters); hidden ones are 0 wide.
template <class FormatOf>
void readColInfoRecord(const Record& r, Sheet& sheet, FormatOf formatOf) {
    if (r.size() < 10) return;
    const std::uint32_t first = r.u16at(0), last = std::min<std::uint32_t>(r.u16at(2), 255);
    if (first > last) return;
    ColInfo info;
    info.first = first + 1;
    info.last = last + 1;
    info.format = formatOf(r.u16at(6));
    const bool hidden = r.u16at(8) & 0x0001;
    info.width = hidden ? 0.0 : r.u16at(4) / 256.0;
    sheet.addCols(info);
    if (hidden) sheet.hideCols(info.first, info.last);
}

// DEFAULTROWHEIGHT: the height of rows without one of their own, in points.
inline void readDefaultRowHeight(const Record& r, Sheet& sheet) {
    if (r.size() >= 4 && !(r.u16at(0) & 0x0002)) sheet.defaultRowHeight = r.u16at(2) / 20.0;
}

}  // namespace soronea::excel::xls
