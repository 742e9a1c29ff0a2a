/*
 * Turns the shared string items into pool indices in file order, so that the index stored in a
 * cell picks its text by position in the returned table.
 */
#include <algorithm>

#include "excel/sheet_builder.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/xlsb/xlsb_parts.h"
#include "excel/xlsb/xlsb_rich_text.h"

namespace soronea::excel::xlsb {

std::vector<std::uint32_t> readSharedStrings(Bytes part, const std::string& path, const std::string& partName,
                                             const StyleTable& styles, StringPool& pool) {
    std::vector<std::uint32_t> table;
    RecordReader rr(part, path, partName);
    Record r;
    std::string text;
    std::vector<RunFont> runs;
    while (rr.next(r)) {
        if (r.type == rec::BeginSst) {
            Fields f(r.body);
            std::uint32_t total = 0, unique = 0;
            // a hint only, bounded by what the part could hold
            if (f.u32(total) && f.u32(unique)) table.reserve(std::min<std::size_t>(unique, part.size() / 8));
        } else if (r.type == rec::SstItem) {
            Fields f(r.body);
            // `text` and `runs` are buffers reused from item to item.
            if (!readRichStr(f, styles, text, runs)) rr.fail(r, "bad shared string");
            requireTextFits(text.size(), path, partName + ": shared string " + std::to_string(table.size()));
            // Exactly one entry goes in per item; skipping one would shift the text of every later
            // index.
            table.push_back(runs.empty() ? pool.add(text) : pool.addRich(text, runs));
        }
    }
    return table;
}

}  // namespace soronea::excel::xlsb
