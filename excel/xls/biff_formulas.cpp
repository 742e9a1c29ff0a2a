/*
 * Turns the formula records of an XLS workbook into text, in two stages. The first collects the
 * workbook's tables of other books, sheet references and defined names, whose entries formulas
 * name by position, so record order matters. tokenNames then wraps these tables in lookup
 * functions for turning tokens into text. The second stage decodes each cell's tokens as they
 * arrive, but a cell that only points to a shared, array or table definition waits in a list,
 * because the definition comes after it. finish settles the waiting cells once the sheet's records
 * are read.
 */
#include "excel/xls/biff_formulas.h"

#include <algorithm>

#include "excel/formula_text.h"
#include "excel/utf8.h"
#include "excel/cell_reference.h"

namespace soronea::excel::xls {
namespace {

// Characters of a BIFF8 string without its count: a flag byte, then 8- or 16-bit ones.
std::string flaggedChars(std::span<const unsigned char> d, std::size_t at, std::size_t cch) {
    // Truncated data isn't an error: reading stops at the end of the span and the characters found
    // so far are returned, so the result can be shorter than cch.
    std::string out;
    if (at >= d.size()) return out;
    const bool high = d[at] & 1;
    ++at;
    for (std::size_t i = 0; i < cch; ++i) {
        if (high) {
            if (at + 2 > d.size()) break;
            appendUtf8(out, static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8)));
            at += 2;
        } else {
            if (at >= d.size()) break;
            appendUtf8(out, d[at++]);
        }
    }
    return out;
}

// Indexed by the character code that a built-in name stores in place of its text, so the order is
// fixed: code 6 gives Print_Area.
constexpr const char* kBuiltinNames[] = {
    "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database", "Criteria", "Print_Area",
    "Print_Titles", "Recorder", "Data_Form", "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase",
};

}  // namespace

// Each record adds one book, the workbook itself and the add-ins included, because the entries of
// readExternSheet refer to books by position in this list.
void BiffFormulaNames::readSupBook(const Record& r) {
    lastWasLegacy_ = false;
    SupBook book;
    const std::uint16_t ctab = r.u16at(0), cch = r.u16at(2);
    if (cch == 0x0401) {
        book.self = true;
    } else if (cch != 0x3A01) {  // 0x3A01: the add-in functions, which only have names
        // Only other workbooks take a number, so own-book and add-in records between them leave no
        // gaps in the numbering.
        book.number = ++others_;
        // the book's path, then its sheets' names, each an XLUnicodeString
        std::size_t at = 4 + 1 + std::size_t(cch) * ((r.data.size() > 4 && (r.data[4] & 1)) ? 2 : 1);
        // The loop needs three readable bytes, a name's count and its flag byte. A 6-character
        // name then moves the position by 3 + 6 = 9 bytes in 8-bit form, or 3 + 12 = 15 in 16-bit
        // form.
        for (std::uint16_t i = 0; i < ctab && at + 3 <= r.data.size(); ++i) {
            const std::uint16_t n = r.u16at(at);
            const bool high = r.data[at + 2] & 1;
            book.sheets.push_back(flaggedChars(r.data, at + 2, n));
            at += 3 + std::size_t(n) * (high ? 2 : 1);
        }
    }
    books_.push_back(std::move(book));
}

// The record doesn't say which book it belongs to: the name goes to the book or sheet entry read
// last, so records must be passed in stream order.
void BiffFormulaNames::readExternName(const Record& r, bool biff8) {
    // option flags, reserved bytes, then the name's count and characters: BIFF8 with a
    // flag byte, BIFF5 in 8 bits without one
    if (r.data.size() < 7) return;
    const std::uint8_t cch = r.data[6];
    std::string name;
    if (biff8) name = flaggedChars(r.data, 7, cch);
    else
        for (std::size_t i = 7; i < r.data.size() && i < 7 + std::size_t(cch); ++i) appendUtf8(name, r.data[i]);
    // For BIFF5 the name is kept only if the latest book-level record was a legacy one;
    // readSupBook clears that flag.
    if (!biff8 && lastWasLegacy_ && !legacy_.empty()) legacy_.back().names.push_back(std::move(name));
    else if (biff8 && !books_.empty()) books_.back().names.push_back(std::move(name));
}

void BiffFormulaNames::readLegacyExternSheet(const Record& r,
                                             const std::function<std::string(std::string_view)>& decode) {
    // A count and the characters of an encoded document name: its first character says
    // whose sheet it is (0x02, 0x03: this book's, the sheet's name following; 0x01: another
    // book's path, "[file]sheet" at its end; ':' alone: the add-ins).
    lastWasLegacy_ = true;
    LegacySheet entry;
    const std::size_t cch = r.data.empty() ? 0 : r.data[0];
    // The count byte is clamped to the bytes that follow it, so a count that is too large can't
    // reach past the record. An empty record gives an empty view.
    const std::string_view raw(reinterpret_cast<const char*>(r.data.data()) + std::min<std::size_t>(1, r.data.size()),
                               std::min(cch, r.data.size() > 0 ? r.data.size() - 1 : 0));
    if (!raw.empty() && (raw[0] == 0x02 || raw[0] == 0x03)) {
        entry.self = true;
        entry.sheet = decode(raw.substr(1));
    } else if (!raw.empty() && raw[0] != ':' && raw[0] != 0x04) {
        std::string_view doc = raw[0] == 0x01 ? raw.substr(1) : raw;
        std::string_view sheet;
        // For "[Book2.xls]Sheet1" the last ']' splits off "Sheet1" and leaves "[Book2.xls". The
        // leftover bracket does no harm, since this part serves only as a key to recognise the
        // same book again. Without a ']' the sheet stays empty.
        if (const auto close = doc.rfind(']'); close != std::string_view::npos) {
            sheet = doc.substr(close + 1);
            doc = doc.substr(0, close);
        }
        // each other book numbered once, in the order its first sheet is named
        const std::string book = decode(doc);
        // A book not found gives the list's size, which is the position it is then added at.
        // Naming books A, B, A in turn gives the numbers 1, 2, 1.
        const auto at = std::size_t(std::find(legacyBooks_.begin(), legacyBooks_.end(), book) - legacyBooks_.begin());
        if (at == legacyBooks_.size()) legacyBooks_.push_back(book);
        entry.number = static_cast<std::uint32_t>(at + 1);
        entry.sheet = decode(sheet);
    }
    // Added even when nothing was recognised, since formulas refer to these entries by one-based
    // position and a skipped one would shift the rest.
    legacy_.push_back(std::move(entry));
}

// Entries are appended, so a further record continues the numbering. The record's size limits the
// count: with n = 3 but 14 bytes, the ends 8 and 14 fit, 20 doesn't, and two entries are read.
void BiffFormulaNames::readExternSheet(const Record& r) {
    const std::uint16_t n = r.u16at(0);
    for (std::size_t i = 0; i < n && 2 + 6 * (i + 1) <= r.data.size(); ++i)
        xtis_.push_back({r.u16at(2 + 6 * i), r.u16at(4 + 6 * i), r.u16at(6 + 6 * i)});
}

void BiffFormulaNames::readName(const Record& r, bool biff8) {
    if (r.data.size() < 15) {
        // An empty name holds the place of an unreadable record, because formulas refer to names
        // by one-based position.
        names_.emplace_back();
        return;
    }
    const std::uint16_t flags = r.u16at(0);
    const std::uint8_t cch = r.data[3];
    std::string name;
    if (biff8) {
        name = flaggedChars(r.data, 14, cch);
    } else {  // 8-bit characters without a flag byte
        for (std::size_t i = 14; i < r.data.size() && i < 14 + std::size_t(cch); ++i) appendUtf8(name, r.data[i]);
    }
    // Flag 0x20 marks a built-in name, whose first character is a code into kBuiltinNames. A code
    // past the table leaves the name as it was read.
    if ((flags & 0x20) && !name.empty()) {
        const auto code = static_cast<unsigned char>(name[0]);
        name = code < std::size(kBuiltinNames) ? kBuiltinNames[code] : name;
    }
    names_.push_back(std::move(name));
}

// The lookups hold this object's address but their own copy of the sheet list, so the object must
// outlive them and stay in place. Call this after the workbook's records are read: whether the
// legacy lookups are installed is decided here, once.
TokenNames BiffFormulaNames::tokenNames(const std::vector<std::string>& sheets) const {
    TokenNames t;
    t.sheets = [this, sheets](std::uint32_t ixti) -> std::string {
        // An index outside the tables gives an empty string, while a known entry whose first sheet
        // can't be found gives "#REF".
        if (ixti >= xtis_.size()) return {};
        const Xti& x = xtis_[ixti];
        if (x.book >= books_.size()) return {};
        const SupBook& book = books_[x.book];
        const std::vector<std::string>& list = book.self ? sheets : book.sheets;
        if (x.first == 0xFFFE || x.first == 0xFFFF || x.first >= list.size()) return "#REF";
        // With three sheets, first 0 and last 2 name a range. A last sheet equal to the first or
        // outside the list leaves the first one alone.
        const bool range = x.last != x.first && x.last < list.size();
        return sheetsInFormula(book.self ? std::nullopt : std::optional<std::uint32_t>(book.number), list[x.first],
                               range ? std::string_view(list[x.last]) : std::string_view());
    };
    t.name = [this](std::uint32_t index) -> std::string {
        if (index == 0 || index > names_.size()) return {};
        return names_[index - 1];
    };
    // Any legacy entry switches to BIFF5 lookups, which index legacy_ instead of the xtis_ and
    // books_ tables.
    if (!legacy_.empty()) {
        t.legacySheets = [this, sheets](std::int32_t externSheet, std::uint32_t first, std::uint32_t last) -> std::string {
            // The sign picks the table: a negative number means this workbook's sheets, with first
            // and last as zero-based positions, and a positive one is a one-based entry in
            // legacy_.
            if (externSheet < 0) {
                if (first == 0xFFFF || first >= sheets.size()) return "#REF";
                const bool range = last != first && last < sheets.size();
                return sheetsInFormula(std::nullopt, sheets[first], range ? std::string_view(sheets[last]) : std::string_view());
            }
            if (externSheet == 0 || std::size_t(externSheet) > legacy_.size()) return {};
            const LegacySheet& e = legacy_[std::size_t(externSheet) - 1];
            if (e.sheet.empty()) return {};
            return sheetsInFormula(e.self ? std::nullopt : std::optional<std::uint32_t>(e.number), e.sheet);
        };
        t.externalName = [this](std::uint32_t externSheet, std::uint32_t index) -> std::string {
            if (externSheet == 0 || externSheet > legacy_.size()) return {};
            // An entry for this workbook takes the name from its own defined names; any other uses
            // the names that readExternName attached to that entry.
            const LegacySheet& e = legacy_[externSheet - 1];
            return e.self ? (index >= 1 && index <= names_.size() ? names_[index - 1] : std::string())
                          : externalNameText(false, e.number, index, e.names);
        };
        return t;
    }
    t.externalName = [this](std::uint32_t ixti, std::uint32_t index) -> std::string {
        if (ixti >= xtis_.size() || xtis_[ixti].book >= books_.size()) return {};
        const SupBook& book = books_[xtis_[ixti].book];
        return externalNameText(book.self, book.number, index, book.self ? names_ : book.names);
    };
    return t;
}

std::string BiffFormulaNames::externalNameText(bool self, std::uint32_t number, std::uint32_t index,
                                               const std::vector<std::string>& names) const {
    // The index is one-based. The empty names that readName leaves as placeholders count as not
    // found.
    if (index == 0 || index > names.size() || names[index - 1].empty()) return {};
    // A name of another book is written after it, "[1]!Rate"; an add-in function (book 0)
    // by its name alone.
    if (self || number == 0) return names[index - 1];
    std::string text = "[";  // appended: a literal before a temporary sets off GCC 12's false -Wrestrict
    text += std::to_string(number);
    text += "]!";
    text += names[index - 1];
    return text;
}

void BiffSheetFormulas::readFormula(const Record& r) {
    // Records count rows and columns from 0, the sheet from 1: row 4, column 2 becomes 5, 3, the
    // cell C5.
    const std::uint32_t row = r.u16at(0) + 1u, col = r.u16at(2) + 1u;
    if (r.data.size() < 22) {
        sheet_.addBadFormula(row, col, "FORMULA record without its tokens");
        return;
    }
    const std::uint16_t cce = r.u16at(20);
    if (22 + std::size_t(cce) > r.data.size()) {
        sheet_.addBadFormula(row, col, "tokens run past the FORMULA record");
        return;
    }
    // Whatever follows the cce token bytes goes along as extra data for the tokens.
    cellTokens(row, col, r.data.subspan(22, cce), r.data.subspan(22 + cce));
}

void BiffSheetFormulas::cellTokens(std::uint32_t row, std::uint32_t col, std::span<const std::uint8_t> rgce,
                                   std::span<const std::uint8_t> rgcb) {
    // Remembered for define, which ties a definition to the cell read just before it.
    lastCell_ = {row, col};
    DecodedFormula d = decodeFormula(rgce, rgcb, row, col, form_, names_);
    switch (d.kind) {
    case DecodedFormula::Kind::Text: sheet_.addFormula(row, col, d.text); break;
    case DecodedFormula::Kind::Bad: sheet_.addBadFormula(row, col, d.text); break;
    // These tokens only name the cell that holds the definition, in d.row and d.col, and its
    // record hasn't been read yet.
    case DecodedFormula::Kind::Shared:
    case DecodedFormula::Kind::Table: pending_.push_back({row, col, d.row, d.col, d.kind}); break;
    }
}

void BiffSheetFormulas::define(std::uint32_t row, std::uint32_t col, std::uint32_t lastRow, std::uint32_t lastCol,
                               std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb, bool array,
                               bool spills) {
    // The definition follows the cell that holds the formula, which the other cells name;
    // that cell need not be the first of the range (another formula may hold it).
    if (lastCell_.first >= row && lastCell_.first <= lastRow && lastCell_.second >= col && lastCell_.second <= lastCol) {
        // For a range A1:A10 that follows the formula of A3, the key becomes A3. If the last cell
        // lies outside the range, the range's first cell stays the key.
        row = lastCell_.first;
        col = lastCell_.second;
    }
    Definition d;
    d.array = array;
    d.spills = array && spills;
    // The tokens are copied because decoding waits until finish, while the spans only view the
    // caller's data.
    d.rgce.assign(rgce.begin(), rgce.end());
    d.rgcb.assign(rgcb.begin(), rgcb.end());
    definitions_[{row, col}] = std::move(d);
}

void BiffSheetFormulas::readSharedFormula(const Record& r) {
    // the range (rows 16-bit, columns 8-bit), reserved, use count, then cce and tokens
    if (r.data.size() < 10) return;
    // A record cut short is dropped here; cells waiting for it are then reported as bad in finish.
    const std::uint16_t cce = r.u16at(8);
    if (10 + std::size_t(cce) > r.data.size()) return;
    define(r.u16at(0) + 1u, r.data[4] + 1u, r.u16at(2) + 1u, r.data[5] + 1u, r.data.subspan(10, cce),
           r.data.subspan(10 + cce), false);
}

void BiffSheetFormulas::readArray(const Record& r) {
    // the range, flags, a cache word, then cce and tokens
    if (r.data.size() < 14) return;
    const std::uint16_t cce = r.u16at(12);
    if (14 + std::size_t(cce) > r.data.size()) return;
    define(r.u16at(0) + 1u, r.data[4] + 1u, r.u16at(2) + 1u, r.data[5] + 1u, r.data.subspan(14, cce),
           r.data.subspan(14 + cce), true);
}

void BiffSheetFormulas::readTable(const Record& r) {
    if (r.data.size() < 16) return;
    const std::uint16_t flags = r.u16at(6);
    const std::string first = cellReference(r.u16at(8) + 1u, r.u16at(10) + 1u);
    const std::string second = cellReference(r.u16at(12) + 1u, r.u16at(14) + 1u);
    // Flag 0x08 is tested first, so it wins when both bits are set. Unlike define, the key is the
    // table's first cell, whatever cell was read last.
    defineTable(r.u16at(0) + 1u, r.data[4] + 1u,
                (flags & 0x08) ? TableInputs::Both : (flags & 0x04) ? TableInputs::Row : TableInputs::Column, first,
                second);
}

void BiffSheetFormulas::defineTable(std::uint32_t row, std::uint32_t col, TableInputs inputs, const std::string& first,
                                    const std::string& second) {
    // The comma shows which input is absent: with B1 as first and B2 as second, the three forms
    // are TABLE(B1,B2), TABLE(B1,) and TABLE(,B1). second is used only when there are two inputs.
    std::string text;
    if (inputs == TableInputs::Both) text = "TABLE(" + first + "," + second + ")";
    else if (inputs == TableInputs::Row) text = "TABLE(" + first + ",)";
    else text = "TABLE(," + first + ")";
    tables_[{row, col}] = std::move(text);
}

// Call this after the sheet's cells and definitions are read, since a waiting cell whose
// definition isn't known by now is recorded as bad.
void BiffSheetFormulas::finish() {
    SheetFormulas& formulas = sheet_.sheet().formulas();
    // The cells of one shared formula share its relative form, decoded once at its first cell.
    std::map<std::pair<std::uint32_t, std::uint32_t>, DecodedFormula> decoded;
    for (const Pending& p : pending_) {
        const std::pair<std::uint32_t, std::uint32_t> anchor{p.anchorRow, p.anchorCol};
        if (p.kind == DecodedFormula::Kind::Table) {
            if (const auto t = tables_.find(anchor); t != tables_.end()) sheet_.addArrayFormula(p.row, p.col, t->second);
            else sheet_.addBadFormula(p.row, p.col, "a data table cell without its TABLE record");
            continue;
        }
        const auto def = definitions_.find(anchor);
        if (def == definitions_.end()) {
            sheet_.addBadFormula(p.row, p.col, "a shared formula cell without its definition");
            continue;
        }
        if (def->second.array) {
            // A spilling array is written at its anchor alone; its other cells are passed over
            // without an error.
            if (def->second.spills && (p.row != p.anchorRow || p.col != p.anchorCol)) continue;
            auto [it, added] = decoded.try_emplace(anchor);
            // Decoded at the anchor, not at the waiting cell, so every cell of the array gets the
            // same text.
            if (added) it->second = decodeFormula(def->second.rgce, def->second.rgcb, p.anchorRow, p.anchorCol, form_, names_);
            if (it->second.kind == DecodedFormula::Kind::Text && def->second.spills)
                sheet_.addFormula(p.row, p.col, it->second.text);
            else if (it->second.kind == DecodedFormula::Kind::Text)
                sheet_.addArrayFormula(p.row, p.col, it->second.text);
            else sheet_.addBadFormula(p.row, p.col, it->second.kind == DecodedFormula::Kind::Bad ? it->second.text : "an array formula inside another");
            continue;
        }
        auto [it, added] = decoded.try_emplace(anchor);
        if (added) {
            it->second = decodeFormula(def->second.rgce, def->second.rgcb, p.anchorRow, p.anchorCol, form_, names_);
            if (it->second.kind == DecodedFormula::Kind::Text) {
                // From here on, row holds the number of the interned relative form, not a row.
                // Each cell then stores just that number, so A1*2 shared from B1 stands for A2*2
                // in B2.
                it->second.row = formulas.intern(relativeFormula(it->second.text, p.anchorRow, p.anchorCol));
            } else if (it->second.kind != DecodedFormula::Kind::Bad) {
                // Storing the failure in the cached entry gives the same message to the later
                // cells of this definition.
                it->second.kind = DecodedFormula::Kind::Bad;
                it->second.text = "a shared formula inside another";
            }
        }
        if (it->second.kind == DecodedFormula::Kind::Text) formulas.set(p.row, p.col, it->second.row);
        else sheet_.addBadFormula(p.row, p.col, it->second.text);
    }
    // Emptied so that a second call doesn't add these cells again.
    pending_.clear();
}

}  // namespace soronea::excel::xls
