#include "excel/sheet_builder.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/xlsb/xlsb_parts.h"

namespace soronea::excel::xlsb {
namespace {

// A sheet entry: its visibility, its tab id, its relationship id and its name. Excel
// 2007's beta wrote four bytes more before the tab id; a body that only fits that
// layout is read by it.
bool readBundleSheet(std::span<const unsigned char> body, std::size_t gap, SheetEntry& e) {
    Fields f(body);
    std::uint32_t state = 0, tab = 0;
    if (!f.u32(state) || !f.skip(gap) || !f.u32(tab) || !f.nullableWideString(e.relId) || !f.wideString(e.name))
        return false;
    if (f.left() != 0) return false;
    e.hidden = (state & 3) != 0;
    return true;
}

}  // namespace

WorkbookPart readWorkbookPart(Bytes part, const std::string& path, const std::string& partName) {
    WorkbookPart book;
    RecordReader rr(part, path, partName);
    Record r;
    while (rr.next(r)) {
        if (r.type == rec::WbProp) {
            Fields f(r.body);
            std::uint32_t flags = 0;
            if (f.u32(flags)) book.date1904 = flags & 1;
        } else if (r.type == rec::BundleSh) {
            SheetEntry e;
            if (!readBundleSheet(r.body, 0, e) && !readBundleSheet(r.body, 4, e)) rr.fail(r, "bad sheet entry");
            requireSheetCount(book.sheets.size() + 1, path, partName);
            book.sheets.push_back(std::move(e));
        }
    }
    return book;
}

}  // namespace soronea::excel::xlsb
