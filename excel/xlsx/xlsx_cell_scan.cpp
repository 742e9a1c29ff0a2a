#include "excel/xlsx/xlsx_cell_scan.h"

#include <atomic>
#include <charconv>
#include <cstring>

namespace soronea::excel::xlsx {
namespace {

std::atomic<bool> scanOn{true};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the tokeniser takes as the end of an element's name.
bool endsName(char c) { return isSpace(c) || c == '>' || c == '/'; }

class Bytes {
public:
    Bytes(std::string_view bytes, std::string_view prefix) : b_(bytes), prefix_(prefix) {}

    std::size_t at() const { return p_; }
    bool more() const { return p_ < b_.size(); }
    char peek() const { return b_[p_]; }

    void skipSpace() {
        while (p_ < b_.size() && isSpace(b_[p_])) ++p_;
    }
    // "<" + prefix + name, and nothing of the name after it.
    bool startTag(std::string_view name) {
        const std::size_t n = 1 + prefix_.size() + name.size();
        if (p_ + n >= b_.size() || b_[p_] != '<' || !equalAt(p_ + 1, prefix_) || !equalAt(p_ + 1 + prefix_.size(), name) ||
            !endsName(b_[p_ + n]))
            return false;
        p_ += n;
        return true;
    }
    // "</" + prefix + name + ">" exactly.
    bool endTag(std::string_view name) {
        const std::size_t n = 2 + prefix_.size() + name.size();
        if (p_ + n >= b_.size() || b_[p_] != '<' || b_[p_ + 1] != '/' || !equalAt(p_ + 2, prefix_) ||
            !equalAt(p_ + 2 + prefix_.size(), name) || b_[p_ + n] != '>')
            return false;
        p_ += n + 1;
        return true;
    }
    bool literal(std::string_view s) {
        if (p_ + s.size() > b_.size() || !equalAt(p_, s)) return false;
        p_ += s.size();
        return true;
    }
    // Character data up to the next '<', which must be there; `needsDecoding` when it
    // holds a reference or a CR.
    bool plainText(std::string_view& text, bool& needsDecoding) {
        // memchr rather than a loop of our own: a text may be long, and a search the
        // library does is not slowed by instrumenting each byte compared.
        const std::size_t end = b_.find('<', p_);
        if (end == std::string_view::npos) return false;
        text = b_.substr(p_, end - p_);
        needsDecoding = text.find('&') != std::string_view::npos || text.find('\r') != std::string_view::npos;
        p_ = end;
        return true;
    }

    // The attributes of a start tag whose name was read, as the tokeniser takes them, up
    // to its '>' or "/>". `take(name, value)` says whether the attribute is one the plain
    // shape may have. False for anything else (or too many attributes for the shape).
    template <class Take>
    bool attributes(bool& selfClosing, std::size_t most, Take&& take) {
        for (std::size_t count = 0;; ++count) {
            skipSpace();
            if (p_ >= b_.size()) return false;
            if (b_[p_] == '>') {
                ++p_;
                selfClosing = false;
                return true;
            }
            if (b_[p_] == '/') {
                if (p_ + 1 >= b_.size() || b_[p_ + 1] != '>') return false;
                p_ += 2;
                selfClosing = true;
                return true;
            }
            if (count == most) return false;
            const std::size_t nameStart = p_;
            while (p_ < b_.size() && b_[p_] != '=' && !endsName(b_[p_]) && b_[p_] != ':') ++p_;
            if (p_ + 1 >= b_.size() || p_ == nameStart || b_[p_] != '=') return false;
            const std::string_view name = b_.substr(nameStart, p_ - nameStart);
            const char quote = b_[p_ + 1];
            if (quote != '"' && quote != '\'') return false;
            const std::size_t valueStart = p_ + 2;
            std::size_t valueEnd = valueStart;
            while (valueEnd < b_.size() && b_[valueEnd] != quote) {
                if (b_[valueEnd] == '<') return false;
                ++valueEnd;
            }
            if (valueEnd >= b_.size()) return false;
            if (!take(name, b_.substr(valueStart, valueEnd - valueStart))) return false;
            p_ = valueEnd + 1;
        }
    }

private:
    // Written out: the names compared are a few bytes, a million times a sheet.
    bool equalAt(std::size_t at, std::string_view s) const {
        for (std::size_t i = 0; i < s.size(); ++i)
            if (b_[at + i] != s[i]) return false;
        return true;
    }

    std::string_view b_;
    std::string_view prefix_;
    std::size_t p_ = 0;
};

// <f ...>text</f> or <f .../>: t, si and ref as the tokeniser's first of each name gives
// them; any other unprefixed attribute (ca, aca, bx) changes nothing the reader keeps.
bool scanFormula(Bytes& b, ScannedCell& cell) {
    bool type = false, si = false, ref = false, selfClosing = false;
    const bool ok = b.attributes(selfClosing, 8, [&](std::string_view name, std::string_view value) {
        if (name == "t" && !type) {
            type = true;
            cell.formulaType = value;
        } else if (name == "si" && !si) {
            si = true;
            cell.formulaSi = value;
        } else if (name == "ref" && !ref) {
            ref = true;
            cell.formulaRef = value;
        }
        return true;
    });
    // A data table's text comes from attributes the plain shape leaves to the tokeniser.
    if (!ok || cell.formulaType == "dataTable") return false;
    cell.hasFormula = true;
    cell.formulaText = {};
    cell.formulaNeedsDecoding = false;
    if (selfClosing) return true;
    return b.plainText(cell.formulaText, cell.formulaNeedsDecoding) && b.endTag("f");
}

// <is><t>text</t></is>, the text plain, its <t> bare or preserving space.
bool scanInline(Bytes& b, ScannedCell& cell) {
    if (!b.literal(">")) return false;
    if (!b.startTag("t")) return false;
    if (!b.literal(">") && !b.literal(" xml:space=\"preserve\">")) return false;
    bool needsDecoding = false;
    if (!b.plainText(cell.inlineText, needsDecoding) || needsDecoding) return false;
    if (!b.endTag("t") || !b.endTag("is")) return false;
    cell.hasInline = true;
    return true;
}

}  // namespace

bool scanCell(std::string_view bytes, std::string_view prefix, ScannedCell& cell) {
    Bytes b(bytes, prefix);
    if (!b.startTag("c")) return false;
    cell.ref = cell.style = cell.type = {};
    cell.hasValue = cell.hasInline = cell.hasFormula = false;
    cell.formulaType = cell.formulaSi = cell.formulaRef = {};
    bool selfClosing = false;
    // Of two attributes of one name the tokeniser's reader of cells keeps the last.
    const bool ok = b.attributes(selfClosing, 3, [&](std::string_view name, std::string_view value) {
        if (name.size() != 1) return false;
        if (name[0] == 'r') cell.ref = value;
        else if (name[0] == 's') cell.style = value;
        else if (name[0] == 't') cell.type = value;
        else return false;
        return true;
    });
    if (!ok) return false;
    if (!selfClosing) {
        for (;;) {
            b.skipSpace();
            if (b.endTag("c")) break;
            if (b.startTag("v")) {
                bool needsDecoding = false;
                if (!b.literal(">") || !b.plainText(cell.value, needsDecoding) || needsDecoding || !b.endTag("v"))
                    return false;
                cell.hasValue = true;
            } else if (b.startTag("f")) {
                if (!scanFormula(b, cell)) return false;
            } else if (b.startTag("is")) {
                if (!scanInline(b, cell)) return false;
            } else {
                return false;
            }
        }
    }
    cell.end = b.at();
    return true;
}

bool scanPlainItem(std::string_view bytes, std::string_view prefix, std::string_view& text, std::size_t& end) {
    Bytes b(bytes, prefix);
    if (!b.startTag("si") || !b.literal(">") || !b.startTag("t")) return false;
    if (!b.literal(">") && !b.literal(" xml:space=\"preserve\">")) return false;
    bool needsDecoding = false;
    if (!b.plainText(text, needsDecoding) || needsDecoding || !b.endTag("t") || !b.endTag("si")) return false;
    end = b.at();
    return true;
}

void NextReference::startRow(std::uint32_t row) {
    row_ = row;
    col_ = 1;
    rowSize_ = static_cast<std::size_t>(std::to_chars(rowDigits_, rowDigits_ + sizeof rowDigits_, row).ptr - rowDigits_);
    spell();
}

void NextReference::after(std::uint32_t col) {
    const std::uint32_t next = col + 1;
    if (next == col_ + 1 && col_ < 16384) {
        // The column after the one expected: its letters counted on by one.
        col_ = next;
        std::size_t letters = size_ - rowSize_;
        std::size_t i = letters;
        while (i > 0 && text_[i - 1] == 'Z') text_[--i] = 'A';
        if (i > 0) {
            ++text_[i - 1];
        } else {
            std::memmove(text_ + 1, text_, letters);
            text_[0] = 'A';
            ++letters;
        }
        std::memcpy(text_ + letters, rowDigits_, rowSize_);
        size_ = letters + rowSize_;
        return;
    }
    col_ = next;
    spell();
}

void NextReference::spell() {
    char letters[8];
    std::size_t n = 0;
    for (std::uint32_t c = col_; c > 0 && n < sizeof letters; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    for (std::size_t i = 0; i < n; ++i) text_[i] = letters[n - 1 - i];
    std::memcpy(text_ + n, rowDigits_, rowSize_);
    size_ = n + rowSize_;
}

bool cellScanOn() { return scanOn.load(std::memory_order_relaxed); }
void setCellScan(bool on) { scanOn.store(on, std::memory_order_relaxed); }

}  // namespace soronea::excel::xlsx
