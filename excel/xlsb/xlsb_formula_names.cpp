/*
 * Collects the books, sheet ranges and defined names of a workbook part, then serves them to
 * formula text through callbacks. A formula's index picks a range, the range picks a book, and the
 * book supplies the sheet names. All three lists are addressed by position, so they must keep the
 * order of the records.
 */
#include "excel/xlsb/xlsb_formula_names.h"

#include "excel/formula_text.h"

namespace soronea::excel::xlsb {
namespace {

namespace id {
constexpr std::uint32_t Name = 0x0027;
constexpr std::uint32_t SupBookSrc = 0x0163;
constexpr std::uint32_t SupSelf = 0x0165;
constexpr std::uint32_t SupSame = 0x0166;
constexpr std::uint32_t SupTabs = 0x0167;
constexpr std::uint32_t ExternSheet = 0x016A;
constexpr std::uint32_t SupAddin = 0x029B;
}  // namespace id

}  // namespace

XlsbFormulaNames::XlsbFormulaNames(Bytes part, const std::string& path, const std::string& partName) {
    RecordReader rr(part, path, partName);
    Record r;
    std::uint32_t others = 0;
    while (rr.next(r)) {
        Fields f(r.body);
        switch (r.type) {
        case id::SupSelf:
        case id::SupSame: books_.push_back({true, {}, 0}); break;
        // An add-in book has no sheets but still takes a slot, because ranges refer to books by
        // position.
        case id::SupAddin: books_.push_back({}); break;
        // Only these books are numbered, from 1: after a self book and an add-in, the first one
        // sits at position 2 with number 1.
        case id::SupBookSrc: books_.push_back({false, {}, ++others}); break;
        case id::SupTabs: {
            std::uint32_t n = 0;
            // Sheet names belong to the book added last, so a list that comes before any book is
            // ignored.
            if (books_.empty() || !f.u32(n)) break;
            std::string name;
            for (std::uint32_t i = 0; i < n && f.wideString(name); ++i) books_.back().sheets.push_back(name);
            break;
        }
        case id::ExternSheet: {
            std::uint32_t n = 0;
            if (!f.u32(n)) break;
            Xti x{};
            for (std::uint32_t i = 0; i < n && f.u32(x.book) && f.u32(x.first) && f.u32(x.last); ++i) xtis_.push_back(x);
            break;
        }
        case id::Name: {
            std::uint32_t flags = 0, itab = 0;
            std::uint8_t key = 0;
            std::string name;
            // An unreadable name is stored as empty instead of being skipped, which would shift
            // the index of every later name.
            if (!f.u32(flags) || !f.u8(key) || !f.u32(itab) || !f.wideString(name)) name.clear();
            if (name.starts_with("_xlnm.")) name.erase(0, 6);  // the built-in names show without it
            names_.push_back(std::move(name));
            break;
        }
        default: break;
        }
    }
}

TokenNames XlsbFormulaNames::tokenNames(const std::vector<std::string>& sheets) const {
    TokenNames t;
    // The sheet list is copied into the callback, but this object is captured by pointer and must
    // outlive the returned TokenNames.
    t.sheets = [this, sheets](std::uint32_t ixti) -> std::string {
        if (ixti >= xtis_.size()) return {};
        const Xti& x = xtis_[ixti];
        if (x.book >= books_.size()) return {};
        const Book& book = books_[x.book];
        const std::vector<std::string>& list = book.self ? sheets : book.sheets;
        if (x.first >= list.size()) return "#REF";
        // With three sheets, first 0 and last 2 name a range; a last of 5 is out of bounds, and
        // only the first sheet is shown.
        const bool range = x.last != x.first && x.last < list.size();
        return sheetsInFormula(book.self ? std::nullopt : std::optional<std::uint32_t>(book.number), list[x.first],
                               range ? std::string_view(list[x.last]) : std::string_view());
    };
    t.name = [this](std::uint32_t index) -> std::string {
        // 1-based, as in .xls
        if (index == 0 || index > names_.size()) return {};
        return names_[index - 1];
    };
    t.externalName = [this](std::uint32_t, std::uint32_t index) -> std::string {
        if (index == 0 || index > names_.size()) return {};
        return names_[index - 1];
    };
    return t;
}

}  // namespace soronea::excel::xlsb
