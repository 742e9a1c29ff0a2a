/*
 * Turns a formula's binary tokens, in one of three BIFF layouts, back into the text a user would
 * read. The tokens come in postfix order: operands are pushed on a stack as text, and an operator
 * or function pops its arguments and pushes the joined result, so a well-formed formula ends with
 * one entry. Array constants and some other data lie in a second byte run, read in step with the
 * tokens. Names and sheets come from callbacks. Broken input throws a Failure, which the decoder's
 * run turns into a result marked bad; a shared or table formula ends decoding early with the cell
 * it refers to.
 */
#include "excel/formula_tokens.h"

#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include "excel/biff_cells.h"
#include "excel/formula_functions.h"
#include "excel/utf8.h"
#include "excel/value.h"

namespace soronea::excel {
namespace {

// How tightly an operator binds, as the suite parses a formula; an operand that binds
// less tightly than the operator around it is put in parentheses (a file without its
// PtgParen tokens, as hand-made writers leave them out).
enum Binding : int {
    // Ordered from loosest to tightest, and compared as numbers, so the order is the rule.
    // Negation stands above the power: a negated 2^2 must read "-(2^2)", because "-2^2" would be
    // parsed as (-2)^2.
    kCompare = 1, kConcat, kAdd, kMultiply, kPower, kPercent, kNegate, kUnion, kIntersect, kRange, kAtom
};

// A finished piece of formula text with the binding of its outermost operator. kAtom, the default,
// is for pieces that need no parentheses around them, such as constants, calls and text already in
// parentheses.
struct Operand {
    std::string text;
    int binding = kAtom;
};

// Thrown from anywhere below Decoder::run and caught there; `why` becomes the text of the bad
// result, so it is worded to be read on its own.
struct Failure {
    std::string why;
};

// A forward cursor over little-endian bytes. Every read checks its length through need() first, so
// at_ does not pass the end and the subtractions of sizes here cannot wrap.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : b_(bytes) {}
    bool atEnd() const { return at_ >= b_.size(); }
    std::size_t left() const { return b_.size() - at_; }
    std::size_t at() const { return at_; }
    void need(std::size_t n) const {
        if (b_.size() - at_ < n) throw Failure{"ends inside a token at byte " + std::to_string(at_)};
    }
    std::uint8_t u8() {
        need(1);
        return b_[at_++];
    }
    std::uint16_t u16() {
        need(2);
        const std::uint16_t v = static_cast<std::uint16_t>(b_[at_] | (b_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        // Starts with the highest byte, so the shift of each round moves it up: 01 02 00 00 gives
        // 0x0201.
        for (int i = 3; i >= 0; --i) v = (v << 8) | b_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return v;
    }
    double f64() {
        need(8);
        double v;
        // Copied rather than read through a pointer, since a number may start at any byte and need
        // not be aligned for a double.
        std::memcpy(&v, b_.data() + at_, 8);
        at_ += 8;
        return v;
    }
    void skip(std::size_t n) {
        need(n);
        at_ += n;
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        need(n);
        const auto s = b_.subspan(at_, n);
        at_ += n;
        return s;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t at_ = 0;
};

std::string columnLetters(std::uint32_t col) {  // 1-based
    std::string letters;
    while (col > 0) {
        // There is no zero digit, so 1 is taken off at each step: 703 gives "A" and leaves 27,
        // then "A" and 1, then "A", so "AAA".
        letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
        col = (col - 1) / 26;
    }
    return letters;
}

std::string numberText(double v) {
    // The shortest text that reads back as the same number, as the suite shows a
    // constant: in plain digits, but for the very large and very small.
    char buf[400];
    const double a = v < 0 ? -v : v;
    // Zero and sizes from 1e-15 up to, but not including, 1e21 are written out: 1e20 becomes a 1
    // with twenty zeros, 1e21 becomes "1E+21". The sign is set aside just for this test.
    const bool plain = a == 0 || (a >= 1e-15 && a < 1e21);
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    if (const auto e = s.find("e+"); e != std::string::npos) s.replace(e, 2, "E+");
    else if (const auto m = s.find("e-"); m != std::string::npos) s.replace(m, 2, "E-");
    return s;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Narrow text holds one byte per character, and that byte is the code point. Wide text holds
// little-endian 16-bit units, and a surrogate pair is joined: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. A surrogate without its partner is passed on as it is.
void appendUtf16(std::string& out, std::span<const std::uint8_t> bytes, bool wide) {
    if (!wide) {
        for (const std::uint8_t c : bytes) appendUtf8(out, c);
        return;
    }
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u = bytes[i] | (bytes[i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t lo = bytes[i + 2] | (bytes[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, u);
    }
}

// Decodes one formula and is then done: the cursors, the stack and the pending spaces are not
// reset. It keeps views of both byte runs and a reference to `names`, which must outlive it.
class Decoder {
public:
    Decoder(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb, std::uint32_t row, std::uint32_t col,
            TokenForm form, const TokenNames& names)
        : in_(rgce), extra_(rgcb), row_(row), col_(col), form_(form), names_(names) {}

    DecodedFormula run() {
        DecodedFormula out;
        try {
            while (!in_.atEnd()) {
                // A shared or table token stands for the whole formula, so its result is returned
                // at once, without the check of the stack.
                if (token(out)) return out;
            }
            if (stack_.size() != 1) throw Failure{"leaves " + std::to_string(stack_.size()) + " operands"};
            out.kind = DecodedFormula::Kind::Text;
            // Spaces with no token after them are still in space_ and go at the end. The text
            // carries no "="; lead_ holds what was typed right after it.
            out.text = lead_ + std::move(stack_.back().text) + space_;
        } catch (const Failure& f) {
            out.kind = DecodedFormula::Kind::Bad;
            out.text = f.why;
        }
        return out;
    }

private:
    bool wide() const { return form_ == TokenForm::Biff12; }
    // BIFF5 books have 16,384 rows: a whole column there is rows 1 to 16384
    std::uint32_t maxRow() const {
        return form_ == TokenForm::Biff12 ? 1048576 : form_ == TokenForm::Biff8 ? 65536 : 16384;
    }
    // Both limits are powers of two in each layout. resolveOffsets depends on that when it uses
    // limit - 1 as a mask.
    std::uint32_t maxCol() const { return form_ == TokenForm::Biff12 ? 16384 : 256; }

    Operand pop() {
        if (stack_.empty()) throw Failure{"an operator without its operand at byte " + std::to_string(in_.at())};
        Operand o = std::move(stack_.back());
        stack_.pop_back();
        return o;
    }
    void push(std::string text, int binding = kAtom) { stack_.push_back({std::move(text), binding}); }
    // The spaces and line breaks the file keeps before the next token, and before the
    // parentheses of the next one that has them; taken once shown.
    std::string takeSpace() { return std::exchange(space_, {}); }
    std::string takeOpenSpace() { return std::exchange(openSpace_, {}); }
    std::string takeCloseSpace() { return std::exchange(closeSpace_, {}); }
    // Parentheses appear where the text would otherwise be read back differently. With `a` and the
    // result of b-c under a minus, the right side binds equally and becomes "a-(b-c)"; (a-b)-c
    // needs none. The reference operators leave an equal right side bare. Parentheses the file
    // itself holds arrive as kAtom, so they are not doubled.
    static std::string bound(const Operand& o, int binding, bool right) {
        if (o.binding < binding || (right && o.binding == binding && binding < kUnion)) return "(" + o.text + ")";
        return o.text;
    }

    // A row and column field pair: the numbers and whether each is relative.
    struct Place {
        std::uint32_t row;  // 0-based as stored
        std::uint32_t col;
        bool rowRel, colRel;
    };
    std::uint32_t readRow() { return wide() ? in_.u32() : (form_ == TokenForm::Biff8 ? in_.u16() : in_.u16()); }
    Place readPlace() {
        Place p{};
        if (form_ == TokenForm::Biff5) {
            // This layout keeps both flags in the top bits of the row and has 14 bits left for the
            // row and one byte for the column. The other two keep the flags in the column field,
            // so there 0xC002 is column index 2 with both parts relative.
            const std::uint16_t rw = in_.u16();
            p.row = rw & 0x3FFF;
            p.rowRel = rw & 0x8000;
            p.colRel = rw & 0x4000;
            p.col = in_.u8();
            return p;
        }
        p.row = readRow();
        const std::uint16_t c = in_.u16();
        p.col = c & 0x3FFF;
        p.colRel = c & 0x4000;
        p.rowRel = c & 0x8000;
        return p;
    }
    struct Area {
        Place first, last;
    };
    Area readArea() {
        Area a{};
        if (form_ == TokenForm::Biff5) {
            // Both rows are stored before both columns, so an area is not two places in a row and
            // cannot be read with two calls of readPlace.
            const std::uint16_t r1 = in_.u16(), r2 = in_.u16();
            const std::uint8_t c1 = in_.u8(), c2 = in_.u8();
            a.first = {static_cast<std::uint32_t>(r1 & 0x3FFF), c1, bool(r1 & 0x8000), bool(r1 & 0x4000)};
            a.last = {static_cast<std::uint32_t>(r2 & 0x3FFF), c2, bool(r2 & 0x8000), bool(r2 & 0x4000)};
            return a;
        }
        const std::uint32_t r1 = readRow(), r2 = readRow();
        const std::uint16_t c1 = in_.u16(), c2 = in_.u16();
        a.first = {r1, static_cast<std::uint32_t>(c1 & 0x3FFF), bool(c1 & 0x8000), bool(c1 & 0x4000)};
        a.last = {r2, static_cast<std::uint32_t>(c2 & 0x3FFF), bool(c2 & 0x8000), bool(c2 & 0x4000)};
        return a;
    }
    // A place of a shared formula's token: relative parts are offsets from the cell, kept
    // within the grid as the file's field widths wrap them.
    Place resolveOffsets(Place p) const {
        if (p.rowRel) {
            const std::uint32_t mask = maxRow() - 1;
            // The offset is sign-extended from the width its layout stores: 32 or 16 bits, or 14
            // bits in BIFF5, where 0x3FFF shifted left by two is -4 as a 16-bit number and shifts
            // back to -1.
            const std::int64_t off = form_ == TokenForm::Biff12 ? static_cast<std::int32_t>(p.row)
                                     : form_ == TokenForm::Biff8 ? static_cast<std::int16_t>(p.row)
                                                                 : static_cast<std::int16_t>(p.row << 2) >> 2;
            // row_ is 1-based and stored rows are 0-based, hence the - 1. The mask wraps past
            // either edge: in a BIFF8 sheet, offset -1 from row 1 is -1 & 65535 = 65535, shown as
            // row 65536.
            p.row = static_cast<std::uint32_t>((static_cast<std::int64_t>(row_ - 1) + off) & mask);
        }
        if (p.colRel) {
            const std::uint32_t mask = maxCol() - 1;
            // Columns are sign-extended likewise, from 14 bits in BIFF12 and from the low byte in
            // the older layouts.
            const std::int64_t off = form_ == TokenForm::Biff12 ? (static_cast<std::int32_t>(p.col << 18) >> 18)
                                                                : static_cast<std::int8_t>(p.col & 0xFF);
            p.col = static_cast<std::uint32_t>((static_cast<std::int64_t>(col_ - 1) + off) & mask);
        }
        return p;
    }
    // Built piece by piece: a literal before a temporary sets off GCC 12's false -Wrestrict.
    std::string rowText(const Place& p) const {
        std::string t = p.rowRel ? "" : "$";
        t += std::to_string(p.row + 1);
        return t;
    }
    std::string colText(const Place& p) const {
        std::string t = p.colRel ? "" : "$";
        t += columnLetters(p.col + 1);
        return t;
    }
    std::string cellText(const Place& p) const {
        std::string t = colText(p);
        t += rowText(p);
        return t;
    }
    std::string areaText(const Area& a) const {
        // An area over every row is written as columns, "A:C", and one over every column as rows,
        // "1:3". Rows are tested first, so an area covering the whole sheet reads as columns. The
        // "$" signs stay with the parts that are written.
        if (a.first.row == 0 && a.last.row == maxRow() - 1) return colText(a.first) + ":" + colText(a.last);
        if (a.first.col == 0 && a.last.col == maxCol() - 1) return rowText(a.first) + ":" + rowText(a.last);
        return cellText(a.first) + ":" + cellText(a.last);
    }
    std::string sheetsOf(std::uint32_t ixti) const {
        // An absent callback and an empty answer both mean the entry is unknown, which fails the
        // formula. The answer is used as it comes with "!" added, so it must already have the
        // quotes it needs.
        std::string s = names_.sheets ? names_.sheets(ixti) : std::string();
        if (s.empty()) throw Failure{"a reference to sheet entry " + std::to_string(ixti) + " the book does not list"};
        return s + "!";
    }

    // BIFF5's form: its EXTERNSHEET entry, reserved bytes, then the first and last sheet.
    std::string legacySheetsOf() {
        // Read as signed, because the entry may be negative. All 14 bytes are consumed here, which
        // leaves the cursor at the row and column fields that follow.
        const auto externSheet = static_cast<std::int16_t>(in_.u16());
        in_.skip(8);
        const std::uint16_t first = in_.u16(), last = in_.u16();
        std::string s = names_.legacySheets ? names_.legacySheets(externSheet, first, last) : std::string();
        if (s.empty()) throw Failure{"a reference to sheet entry " + std::to_string(externSheet) + " the book does not list"};
        return s + "!";
    }

    std::string stringToken() {
        std::string s;
        if (form_ == TokenForm::Biff12) {
            // The count is of 16-bit units, so twice as many bytes are taken. BIFF8 has a flag
            // byte after its count instead, whose lowest bit tells whether the characters take two
            // bytes or one.
            const std::uint16_t cch = in_.u16();
            appendUtf16(s, in_.take(std::size_t(cch) * 2), true);
        } else if (form_ == TokenForm::Biff8) {
            const std::uint8_t cch = in_.u8();
            const bool high = in_.u8() & 1;
            appendUtf16(s, in_.take(std::size_t(cch) * (high ? 2 : 1)), high);
        } else {
            const std::uint8_t cch = in_.u8();
            appendUtf16(s, in_.take(cch), false);
        }
        return s;
    }

    std::string arrayConstant() {
        // The values lie in the second byte run. A separate cursor reads them, and extraAt_ moves
        // on once the whole array has been read, so that the next array starts where this one
        // ended.
        Reader x = extraReader();
        std::uint32_t cols, rows;
        if (form_ == TokenForm::Biff12) {
            // BIFF12 stores the full counts, rows first; the older layouts store columns first and
            // each count less one, so the bytes 01 02 00 mean 2 columns and 3 rows.
            rows = x.u32();
            cols = x.u32();
        } else {
            cols = x.u8() + 1u;
            rows = x.u16() + 1u;
            if (form_ == TokenForm::Biff5 && cols == 257) cols = 256;
        }
        // each value takes a byte at least: a size past the data is a broken one
        if (rows == 0 || cols == 0 || std::uint64_t(rows) * cols > x.left())
            throw Failure{"an array constant of " + std::to_string(rows) + " by " + std::to_string(cols) +
                          " values past its data"};
        // Values are stored row by row: two rows of two come out as "{1,2;3,4}".
        std::string out = "{";
        for (std::uint32_t r = 0; r < rows; ++r) {
            if (r) out += ';';
            for (std::uint32_t c = 0; c < cols; ++c) {
                if (c) out += ',';
                out += arrayValue(x);
            }
        }
        commitExtra(x);
        return out + "}";
    }
    std::string arrayValue(Reader& x) {
        const std::uint8_t type = x.u8();
        if (form_ == TokenForm::Biff12) {
            switch (type) {
            case 0x00: return numberText(x.f64());
            case 0x01: {
                const std::uint16_t cch = x.u16();
                std::string s;
                appendUtf16(s, x.take(std::size_t(cch) * 2), true);
                return quoted(s);
            }
            case 0x02: return x.u8() ? "TRUE" : "FALSE";
            case 0x04: {
                const std::uint8_t e = x.u8();
                // The error code is followed by three bytes that are stepped over, or the next
                // value's type would be read from them.
                x.skip(3);
                return errorText(e);
            }
            default: throw Failure{"an array value of unknown type " + std::to_string(type)};
            }
        }
        switch (type) {
        // In the older layouts every value but a string fills eight bytes after its type, whatever
        // it uses of them; hence this skip and the seven bytes after a truth value or an error. An
        // empty value gives empty text between its separators.
        case 0x00: x.skip(8); return "";
        case 0x01: return numberText(x.f64());
        case 0x02: {
            std::string s;
            if (form_ == TokenForm::Biff8) {
                const std::uint16_t cch = x.u16();
                const bool high = x.u8() & 1;
                appendUtf16(s, x.take(std::size_t(cch) * (high ? 2 : 1)), high);
            } else {
                const std::uint8_t cch = x.u8();
                appendUtf16(s, x.take(cch), false);
            }
            return quoted(s);
        }
        case 0x04: {
            const bool v = x.u8();
            x.skip(7);
            return v ? "TRUE" : "FALSE";
        }
        case 0x10: {
            const std::uint8_t e = x.u8();
            x.skip(7);
            return errorText(e);
        }
        default: throw Failure{"an array value of unknown type " + std::to_string(type)};
        }
    }
    static std::string errorText(std::uint8_t code) {
        // A code outside this list fails the formula before it reaches the conversion.
        static constexpr std::uint8_t kKnown[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x2B};
        for (const std::uint8_t k : kKnown)
            if (k == code) return std::string(errorTextFromCode(xls::errorCodeOf(code)));
        throw Failure{"an unknown error value " + std::to_string(code)};
    }
    // Starts at the first byte not yet used. The min keeps subspan within its bounds should
    // extraAt_ lie past the end.
    Reader extraReader() const { return Reader(extra_.subspan(std::min(extraAt_, extra_.size()))); }
    // x.at() counts from where extraReader started, so `x` must come from there with no other
    // commit in between.
    void commitExtra(const Reader& x) { extraAt_ += x.at(); }

    void function(std::uint32_t index, int argc) {
        // `argc` includes the name here: with 3 operands, MYFN, 1 and 2, the result is
        // "MYFN(1,2)". The last argument is on top of the stack, so the array is filled from its
        // end.
        if (index == 255) {  // a function named by its first argument: add-in, macro, newer
            if (argc < 1) throw Failure{"a named function without its name"};
            std::vector<Operand> args(static_cast<std::size_t>(argc));
            for (int i = argc - 1; i >= 0; --i) args[static_cast<std::size_t>(i)] = pop();
            std::string text = takeSpace() + args[0].text + takeOpenSpace() + "(";
            for (std::size_t i = 1; i < args.size(); ++i) text += (i > 1 ? "," : "") + args[i].text;
            push(text + takeCloseSpace() + ")");
            return;
        }
        const FunctionInfo* f = builtinFunction(index);
        if (!f) throw Failure{"function " + std::to_string(index) + " is past the table"};
        // A negative count means the token had none and the function table must supply it. If the
        // table has none either, the number of operands to pop is unknown and the formula fails.
        if (argc < 0) argc = f->argc;
        if (argc < 0) throw Failure{"function " + std::string(f->name) + " without its count of arguments"};
        if (static_cast<std::size_t>(argc) > stack_.size()) throw Failure{"function " + std::string(f->name) + " without its arguments"};
        // Built from the closing parenthesis backwards, as the last argument is popped first: ")"
        // then "b)" then "a,b)". The stack was checked above, so these pops find their operands.
        std::string text = takeCloseSpace() + ")";
        for (int i = 0; i < argc; ++i) {
            Operand a = pop();
            text = (i ? a.text + "," : a.text) + text;
        }
        push(takeSpace() + std::string(f->name) + takeOpenSpace() + "(" + text);
    }

    // Reads one token; true when the formula is a shared or table cell (`out` says which).
    bool token(DecodedFormula& out) {
        const std::uint8_t ptg = in_.u8();
        if (ptg == 0x01 || ptg == 0x02) {  // PtgExp, PtgTbl
            std::uint32_t r, c;
            if (form_ == TokenForm::Biff12) {
                r = in_.u32();
                // BIFF12 keeps the column in the second byte run. The cursor is not committed,
                // because decoding ends with this token.
                Reader x = extraReader();
                c = x.u32();
            } else {
                r = in_.u16();
                c = form_ == TokenForm::Biff8 ? in_.u16() : in_.u16();
            }
            out.kind = ptg == 0x01 ? DecodedFormula::Kind::Shared : DecodedFormula::Kind::Table;
            out.row = r + 1;
            out.col = c + 1;
            return true;
        }
        // Two parallel tables indexed by token number less 3; an entry added or moved in one must
        // be matched in the other. The " " is the intersection operator and "," the union.
        static constexpr const char* kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
        static constexpr int kBinding[] = {kAdd, kAdd, kMultiply, kMultiply, kPower, kConcat, kCompare, kCompare,
                                           kCompare, kCompare, kCompare, kCompare, kIntersect, kUnion, kRange};
        if (ptg >= 0x03 && ptg <= 0x11) {
            // The right operand was pushed last, so it is popped first. The pending space goes
            // before the operator's sign, between the two operands.
            const Operand b = pop(), a = pop();
            const int binding = kBinding[ptg - 3];
            push(bound(a, binding, false) + takeSpace() + kBinary[ptg - 3] + bound(b, binding, true), binding);
            return false;
        }
        switch (ptg) {
        // An operand that binds equally is not wrapped, so two minus signs in a row read "--A1".
        case 0x12: push(takeSpace() + "+" + bound(pop(), kNegate, false), kNegate); return false;
        case 0x13: push(takeSpace() + "-" + bound(pop(), kNegate, false), kNegate); return false;
        case 0x14: push(bound(pop(), kPercent, false) + takeSpace() + "%", kPercent); return false;
        case 0x15: {
            // The operand's own binding is dropped and the result pushed as an atom, so an
            // operator around it adds no second pair.
            const std::string inner = pop().text;
            push(takeSpace() + takeOpenSpace() + "(" + inner + takeCloseSpace() + ")");
            return false;
        }
        // Still pushed, though it may be empty: in IF(A1,,2) the call pops three operands, and the
        // gap must be one of them.
        case 0x16: push(takeSpace()); return false;  // a missing argument
        case 0x17: push(takeSpace() + quoted(stringToken())); return false;
        case 0x19: attribute(); return false;
        case 0x1C: push(takeSpace() + errorText(in_.u8())); return false;
        case 0x1D: push(takeSpace() + (in_.u8() ? "TRUE" : "FALSE")); return false;
        case 0x1E: push(takeSpace() + std::to_string(in_.u16())); return false;
        case 0x1F: push(takeSpace() + numberText(in_.f64())); return false;
        default: break;
        }
        // From 0x20 up, the low five bits name the token and the bits above them its operand
        // class, which does not affect the text: 0x24, 0x44 and 0x64 are the same cell reference.
        if (ptg < 0x20) throw Failure{"unknown token 0x" + hex(ptg) + " at byte " + std::to_string(in_.at() - 1)};
        operandToken(ptg & 0x1F, ptg);
        return false;
    }

    void attribute() {
        const std::uint8_t kind = in_.u8();
        // The flags are tested one after another, and each case consumes a different number of
        // bytes. The jump table holds one offset more than the count says, hence n + 1.
        if (kind & 0x04) {  // CHOOSE's jump table
            const std::uint16_t n = in_.u16();
            in_.skip((std::size_t(n) + 1) * 2);
            return;
        }
        if (kind & 0x10) {  // SUM of one argument
            in_.skip(2);
            // This short form replaces a call and takes its one argument straight from the stack.
            const std::string arg = pop().text;
            push(takeSpace() + "SUM" + takeOpenSpace() + "(" + arg + takeCloseSpace() + ")");
            return;
        }
        if (kind & 0x40) {  // spaces or line breaks the formula was typed with
            // Odd types are line breaks and even ones spaces; each pair of types has its place: 0
            // and 1 before the next token, 2 and 3 before its opening parenthesis, 4 and 5 before
            // its closing one. Type 1 with count 2 is two line breaks before the next token. Runs
            // are added up, since several may precede one token.
            const std::uint8_t type = in_.u8(), count = in_.u8();
            const std::string run(count, type % 2 ? '\n' : ' ');
            if (type <= 1) space_ += run;
            else if (type <= 3) openSpace_ += run;
            else if (type <= 5) closeSpace_ += run;
            else lead_ += run;  // after the "="
            return;
        }
        in_.skip(2);  // IF, GOTO, volatile: nothing shown
    }

    static std::string hex(std::uint8_t v) {
        static constexpr char d[] = "0123456789ABCDEF";
        return {d[v >> 4], d[v & 15]};
    }

    void operandToken(std::uint8_t base, std::uint8_t ptg) {
        const bool biff5 = form_ == TokenForm::Biff5;
        switch (base) {
        case 0x00:  // PtgArray
            // The token holds filler bytes where the array would be; the values themselves come
            // from the second byte run.
            in_.skip(form_ == TokenForm::Biff12 ? 14 : 7);
            push(takeSpace() + arrayConstant());
            return;
        case 0x01: {  // PtgFunc
            const std::uint16_t index = form_ == TokenForm::Biff5 ? in_.u16() : in_.u16();
            // This token stores no count of arguments; -1 has function() take it from the table.
            function(index, -1);
            return;
        }
        case 0x02: {  // PtgFuncVar
            const std::uint8_t argc = in_.u8();
            const std::uint16_t tab = in_.u16();
            if (tab & 0x8000) throw Failure{"a macro command function " + std::to_string(tab & 0x7FFF)};
            // Just the low seven bits are the count; the top bit is dropped.
            function(tab, argc & 0x7F);
            return;
        }
        case 0x03: {  // PtgName
            const std::uint32_t index = form_ == TokenForm::Biff12 ? in_.u32() : in_.u16();
            // BIFF8 and BIFF5 follow the index with bytes that do not matter to the text but must
            // be consumed to reach the next token.
            in_.skip(form_ == TokenForm::Biff8 ? 2 : biff5 ? 12 : 0);
            const std::string n = names_.name ? names_.name(index) : std::string();
            if (n.empty()) throw Failure{"name " + std::to_string(index) + " the book does not list"};
            push(takeSpace() + n);
            return;
        }
        case 0x04: push(takeSpace() + cellText(readPlace())); return;                   // PtgRef
        case 0x05: push(takeSpace() + areaText(readArea()), kRange); return;            // PtgArea
        case 0x06:                                                         // PtgMemArea
            // The memory tokens push nothing: the tokens of the reference expression follow in the
            // same run and build the operand. This one also has data in the second run, which must
            // be passed over or a later array constant would start in the wrong place.
            in_.skip(6);
            skipMemExtra();
            return;
        case 0x07: in_.skip(6); return;                                    // PtgMemErr
        case 0x08: in_.skip(6); return;                                    // PtgMemNoMem
        case 0x09: in_.skip(2); return;                                    // PtgMemFunc
        // A deleted reference keeps the space of a live one: 2 + 1 bytes in BIFF5, 4 + 2 in
        // BIFF12, 2 + 2 in BIFF8. The area below takes twice that.
        case 0x0A: in_.skip(biff5 ? 3 : wide() ? 6 : 4); push(takeSpace() + "#REF!"); return;    // PtgRefErr
        case 0x0B: in_.skip(biff5 ? 6 : wide() ? 12 : 8); push(takeSpace() + "#REF!"); return;   // PtgAreaErr
        // The N tokens, found in shared formulas, hold offsets for their relative parts, so they
        // are resolved against row_ and col_ before being written.
        case 0x0C: push(takeSpace() + cellText(resolveOffsets(readPlace()))); return;  // PtgRefN
        case 0x0D: {                                                       // PtgAreaN
            Area a = readArea();
            a.first = resolveOffsets(a.first);
            a.last = resolveOffsets(a.last);
            push(takeSpace() + areaText(a), kRange);
            return;
        }
        case 0x19: {  // PtgNameX
            if (biff5) {
                // its EXTERNSHEET entry (negative: the book's own names), reserved, the
                // name's index, reserved
                const auto externSheet = static_cast<std::int16_t>(in_.u16());
                in_.skip(8);
                const std::uint16_t index = in_.u16();
                in_.skip(12);
                // A negative entry means a name of this book, looked up as an ordinary name is;
                // another entry goes to the callback for external names.
                const std::string n = externSheet < 0 ? (names_.name ? names_.name(index) : std::string())
                                      : names_.externalName
                                          ? names_.externalName(static_cast<std::uint32_t>(externSheet), index)
                                          : std::string();
                if (n.empty()) throw Failure{"external name " + std::to_string(index) + " the book does not list"};
                push(takeSpace() + n);
                return;
            }
            const std::uint16_t ixti = in_.u16();
            const std::uint32_t index = wide() ? in_.u32() : in_.u16();
            // BIFF8 has a 16-bit index with two filler bytes after it; BIFF12 uses all four bytes
            // for the index.
            if (!wide()) in_.skip(2);
            const std::string n = names_.externalName ? names_.externalName(ixti, index) : std::string();
            if (n.empty()) throw Failure{"external name " + std::to_string(index) + " the book does not list"};
            push(takeSpace() + n);
            return;
        }
        case 0x1A: case 0x1B: case 0x1C: case 0x1D: {  // PtgRef3d, PtgArea3d, and their #REF! forms
            // The sheet entry comes before the row and column fields, so it must be read first.
            // The pending space stands before the sheet name, not after the "!".
            const std::string sheets = takeSpace() + (biff5 ? legacySheetsOf() : sheetsOf(in_.u16()));
            if (base == 0x1A) push(sheets + cellText(readPlace()));
            else if (base == 0x1B) push(sheets + areaText(readArea()), kRange);
            else {
                in_.skip(base == 0x1C ? (biff5 ? 3 : wide() ? 6 : 4) : (biff5 ? 6 : wide() ? 12 : 8));
                push(sheets + "#REF!");
            }
            return;
        }
        default:
            throw Failure{"unknown token 0x" + hex(ptg) + " at byte " + std::to_string(in_.at() - 1)};
        }
    }

    void skipMemExtra() {
        Reader x = extraReader();
        if (x.atEnd()) return;  // written without it
        const std::uint32_t n = wide() ? x.u32() : x.u16();
        // A count, then that many rectangles of four fields: 16 bytes each in BIFF12 and 8 in the
        // older layouts.
        x.skip(std::size_t(n) * (wide() ? 16 : 8));
        commitExtra(x);
    }

    Reader in_;
    std::span<const std::uint8_t> extra_;
    // How much of extra_ the tokens so far have used; nothing in the token run points into it, so
    // the order of reading is what keeps the two together.
    std::size_t extraAt_ = 0;
    // The cell that holds the formula, 1-based, while rows and columns in the tokens are 0-based.
    std::uint32_t row_, col_;
    TokenForm form_;
    const TokenNames& names_;
    std::vector<Operand> stack_;
    // Whitespace waiting for the token it belongs to. The first three are emptied when used, so a
    // run is shown once; lead_ is kept for the start of the finished text.
    std::string space_, openSpace_, closeSpace_, lead_;
};

}  // namespace

DecodedFormula decodeFormula(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb, std::uint32_t row,
                             std::uint32_t col, TokenForm form, const TokenNames& names) {
    // A formula without tokens gets a reason of its own here; the decoder would report it as
    // leaving 0 operands.
    if (rgce.empty()) return {DecodedFormula::Kind::Bad, "no tokens", 0, 0};
    return Decoder(rgce, rgcb, row, col, form, names).run();
}

}  // namespace soronea::excel
