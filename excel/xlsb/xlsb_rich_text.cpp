#include "excel/xlsb/xlsb_rich_text.h"

#include <algorithm>

namespace soronea::excel::xlsb {

bool readRichStr(Fields& f, const StyleTable& styles, std::string& text, std::vector<RunFont>& runs) {
    runs.clear();
    std::uint8_t flags = 0;
    std::uint32_t units = 0;
    if (!f.u8(flags) || !f.wideString(text, &units)) return false;
    if (!(flags & 1)) return true;
    std::uint32_t count = 0;
    if (!f.u32(count) || f.left() / 4 < count) return false;
    // Each run starts at a UTF-16 unit with a font of the styles part; the text before
    // the first run has the cell's own font, and a run that covers nothing does not count.
    std::uint32_t start = 0;
    RunFont current;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t at = 0, font = 0;
        f.u16(at);
        f.u16(font);
        const std::uint32_t pos = std::min<std::uint32_t>(at, units);
        if (pos > start) {
            runs.push_back(current);
            start = pos;
        }
        current = RunFont{};
        if (font < styles.fonts.size()) {
            const Font& ft = styles.fonts[font];
            current = RunFont{ft.name, ft.size, ft.bold};
        }
    }
    if (start < units) runs.push_back(current);
    if (runs.size() == 1 && !runs[0].name && !runs[0].size && !runs[0].bold) runs.clear();
    return true;
}

}  // namespace soronea::excel::xlsb
