/*
 * Turns what a comparison found into a report as JSON, CSV or plain text, or only counts it.
 * writeReport drives a ReportWriter in a fixed order: begin once, then for each pair beginPair,
 * its notes, its differences and endPair, and end last. The writers depend on that order, since
 * they carry settings, separator counters and held notes from one call to the next. Their output
 * gathers in an Output, which passes it on to a stream or a string. Through textsWanted the writer
 * also decides how much writeReport prepares for each difference.
 */
#include "engine/difference_report.h"

#include <cinttypes>
#include <string_view>

#include "engine/list_texts.h"
#include "engine/terminal_text.h"
#include "engine/text_form.h"
#include "excel/cell_reference.h"
#include "excel/gcc_false_positive.h"
#include "excel/utf8.h"

namespace soronea::engine {
namespace {

using Kind = ReportDifference::Kind;

// A criterion's text of one cell; empty where the attribute varies inside the text.
const AttrText& textOf(const CellTexts& t, const Criterion& c) { return t[c.id]; }

// The JSON and CSV reports both print these names, so a changed name changes both formats for
// their readers.
const char* kindName(Kind k) {
    switch (k) {
    case Kind::Cell: return "cell";
    case Kind::RowInserted: return "row_inserted";
    case Kind::RowDeleted: return "row_deleted";
    case Kind::ColumnInserted: return "column_inserted";
    case Kind::ColumnDeleted: return "column_deleted";
    case Kind::RowsMoved: return "rows_moved";
    }
    return "cell";
}

// Bytes on their way to a stream, or to a string that is written whole later.
class Output {
public:
    // Each constructor sets one of f_ and into_, and flush chooses its way by that. The target is
    // held by pointer and not owned; the destructor still writes to it, so it must outlive the
    // Output.
    explicit Output(std::FILE& f) : f_(&f) {}
    explicit Output(std::string& into) : into_(&into) {}
    ~Output() { flush(); }
    Output& operator<<(std::string_view s) {
        buf_.append(s);
        // The limit of 65,536 bytes is tested after the append, so the many short pieces of a
        // report share one write and a long piece goes out whole.
        if (buf_.size() > (1u << 16)) flush();
        return *this;
    }
    Output& operator<<(std::uint64_t n) { return *this << std::string_view(std::to_string(n)); }
    // A JSON string of s, quoted and escaped in place.
    Output& json(std::string_view s);
    void flush() {
        if (into_)
            into_->append(buf_);
        else if (!buf_.empty())
            std::fwrite(buf_.data(), 1, buf_.size(), f_);
        buf_.clear();
    }

private:
    std::FILE* f_ = nullptr;
    std::string* into_ = nullptr;
    std::string buf_;
};

void appendUnicodeEscape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Every control character escaped, DEL and the C1 controls too (which JSON allows raw), so
// that a report shown on a terminal is only shown. A file name need not be UTF-8: each byte
// that belongs to no well-formed UTF-8 sequence is written as U+FFFD, so that the report is
// always valid JSON of valid Unicode.
void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t plain = i;
        // Finds the longest run of bytes that need no escape, to copy it in one append. Bytes from
        // 0x7F up end the run too, so that multi-byte characters are judged one at a time below.
        while (plain < s.size()) {
            const auto c = static_cast<unsigned char>(s[plain]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F) break;
            ++plain;
        }
        out.append(s, i, plain - i);
        i = plain;
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x80) {
                appendUnicodeEscape(out, c);
                break;
            }
            // A length of 0 means that no well-formed sequence starts here. Only this one byte is
            // replaced and the scan goes on at the next, so two stray bytes give two U+FFFD.
            if (const std::size_t len = excel::utf8SequenceAt(s, i); len == 0) {
                appendUnicodeEscape(out, 0xFFFD);
            } else if (c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
                appendUnicodeEscape(out, static_cast<unsigned char>(s[i + 1]));
                ++i;
            } else {
                out.append(s, i, len);
                // One less than the length, because the loop's own step adds the last: a
                // three-byte character moves i by 2 here and 1 below.
                i += len - 1;
            }
        }
        ++i;
    }
    out += '"';
}

std::string jsonString(std::string_view s) {
    std::string out;
    appendJsonString(out, s);
    return out;
}

Output& Output::json(std::string_view s) {
    appendJsonString(buf_, s);
    if (buf_.size() > (1u << 16)) flush();
    return *this;
}

// Builds a single JSON object piece by piece: begin opens the pairs array, beginPair a pair and
// its differences array, endPair closes those two and end the rest. The text is complete JSON only
// once end has run.
class JsonWriter : public ReportWriter {
public:
    template <class To>
    explicit JsonWriter(To& to) : out_(to) {}
    TextsWanted textsWanted() const override { return TextsWanted::Compared; }

    // Needs two names in files, as at() throws std::out_of_range for a missing one. The settings
    // are kept because texts must later pick the same criteria that are listed here.
    void begin(const std::vector<std::string>& files, const ComparisonSettings& s, bool align) override {
        settings_ = s;
        out_ << "{\"soronea\": 1, \"files\": [" << jsonString(files.at(0)) << ", " << jsonString(files.at(1))
             << "], \"criteria\": [";
        bool first = true;
        for (const auto& c : kCriteria) {
            if (!isOn(s, c)) continue;
            out_ << (first ? "" : ", ") << jsonString(c.key);
            first = false;
        }
        out_ << "], \"align\": " << (align ? "true" : "false") << ", \"pairs\": [";
    }
    void beginPair(const ReportPair& p) override {
        // A separator is written before an item, since it is not yet known whether another
        // follows: the first pair gets a line break, later ones a comma too. inPair_ does the same
        // for differences and restarts with each pair.
        out_ << (pairs_++ ? ",\n" : "\n") << "{\"sheet1\": " << jsonString(p.sheet1)
             << ", \"sheet2\": " << jsonString(p.sheet2) << ", \"index1\": " << std::uint64_t(p.index1)
             << ", \"index2\": " << std::uint64_t(p.index2) << ", \"differences\": [";
        inPair_ = 0;
    }
    // Every kind but Cell closes its object inside the switch and returns. A line that only the
    // second sheet has is given as row2 or col2, one that only the first has as row1 or col1.
    void difference(const ReportPair&, const ReportDifference& d) override {
        out_ << (inPair_++ ? ",\n " : "\n ") << "{\"kind\": \"" << kindName(d.kind) << "\"";
        switch (d.kind) {
        case Kind::Cell: break;
        case Kind::RowInserted: out_ << ", \"row2\": " << std::uint64_t(d.line) << "}"; return;
        case Kind::RowDeleted: out_ << ", \"row1\": " << std::uint64_t(d.line) << "}"; return;
        case Kind::ColumnInserted: out_ << ", \"col2\": " << std::uint64_t(d.line) << "}"; return;
        case Kind::ColumnDeleted: out_ << ", \"col1\": " << std::uint64_t(d.line) << "}"; return;
        case Kind::RowsMoved:
            out_ << ", \"rows1\": ";
            out_.json(d.cell1) << ", \"rows2\": ";
            out_.json(d.cell2) << "}";
            return;
        }
        out_ << ", \"cell1\": ";
        out_.json(d.cell1) << ", \"cell2\": ";
        out_.json(d.cell2) << ", \"what\": [";
        bool first = true;
        // Lists only the criteria that count as different, while the two objects after it hold
        // each compared criterion, whether its texts differ or not.
        for (const auto& c : kCriteria) {
            if (!d.texts[c.id]) continue;
            out_ << (first ? "\"" : ", \"") << c.key << "\"";
            first = false;
        }
        out_ << "], \"1\": ";
        texts(d.texts.one);
        out_ << ", \"2\": ";
        texts(d.texts.two);
        out_ << "}";
    }
    // A note arrives while the pair's differences array is still open and would land among its
    // items, so it waits for endPair.
    void note(const ReportPair&, const std::string& text) override { notes_.push_back(text); }
    void endPair(const ReportPair&, std::uint64_t cells1, std::uint64_t cells2) override {
        out_ << (inPair_ ? "\n" : "") << "], \"cells_painted\": [" << cells1 << ", " << cells2 << "]";
        if (!notes_.empty()) out_ << ", \"notes\": " << list(notes_);
        notes_.clear();
        out_ << "}";
    }
    void end(const std::vector<std::string>& only1, const std::vector<std::string>& only2,
             std::uint64_t differences) override {
        out_ << (pairs_ ? "\n" : "") << "], \"only_in_1\": " << list(only1) << ", \"only_in_2\": " << list(only2)
             << ", \"differences\": " << differences << "}\n";
        out_.flush();
    }

private:
    // One side's texts, with a key for each compared criterion. An attribute that varies inside
    // the cell's text is written as null, which keeps it apart from a text that is empty.
    void texts(const CellTexts& t) {
        out_ << "{";
        bool first = true;
        for (const auto& c : kCriteria) {
            if (!isOn(settings_, c)) continue;
            out_ << (first ? "\"" : ", \"") << c.key << "\": ";
            if (const AttrText& text = textOf(t, c))
                out_.json(*text);
            else
                out_ << "null";
            first = false;
        }
        out_ << "}";
    }
    static std::string list(const std::vector<std::string>& names) {
        std::string out = "[";
        for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + jsonString(names[i]);
        return out + "]";
    }

    Output out_;
    ComparisonSettings settings_;
    std::uint64_t pairs_ = 0, inPair_ = 0;
    std::vector<std::string> notes_;  // the pair's, written at its end
};

// "[Sheet1] C3：テキスト "abc" → "abd"", one line a difference, and a summary line.
class TextWriter : public ReportWriter {
public:
    template <class To>
    explicit TextWriter(To& to) : out_(to) {}
    TextsWanted textsWanted() const override { return TextsWanted::Compared; }

    void begin(const std::vector<std::string>&, const ComparisonSettings& s, bool) override { settings_ = s; }
    void beginPair(const ReportPair&) override {}
    void note(const ReportPair& p, const std::string& text) override {
        std::string where = "[";
        appendTerminalText(where, p.sheet1);
        out_ << where << "] " << terminalText(text) << "\n";
    }
    void difference(const ReportPair& p, const ReportDifference& d) override {
        std::string where = "[";
        appendTerminalText(where, p.sheet1);
        // The second name is added only when it differs, as in "[Old ↔ New]". The cell addresses
        // further down follow the same rule.
        if (p.sheet1 != p.sheet2) {
            where += " ↔ ";
            appendTerminalText(where, p.sheet2);
        }
        where += "] ";
        switch (d.kind) {
        case Kind::RowInserted: out_ << where << std::uint64_t(d.line) << "行目：挿入された行\n"; return;
        case Kind::RowDeleted: out_ << where << std::uint64_t(d.line) << "行目：削除された行\n"; return;
        case Kind::ColumnInserted: out_ << where << excel::columnLetters(d.line) << "列：挿入された列\n"; return;
        case Kind::ColumnDeleted: out_ << where << excel::columnLetters(d.line) << "列：削除された列\n"; return;
        case Kind::RowsMoved: out_ << where << movedRowsText(d.cell1) << " → " << movedRowsText(d.cell2) << " 移動\n"; return;
        case Kind::Cell: break;
        }
        out_ << where << (d.cell1 == d.cell2 ? d.cell1 : d.cell1 + " ↔ " + d.cell2) << "：";
        bool first = true;
        for (const auto& c : kCriteria) {
            if (!d.texts[c.id]) continue;
            out_ << (first ? "" : "、") << c.label << " ";
            // For an unquoted format criterion changeText words the whole change from both texts
            // at once. The others are written as two texts with an arrow between them.
            if (c.isFormat && !c.quoted)
                out_ << terminalText(changeText(c.id, textOf(d.texts.one, c), textOf(d.texts.two, c)));
            else
                out_ << shown(d.texts.one, c) << " → " << shown(d.texts.two, c);
            first = false;
        }
        out_ << "\n";
    }
    void endPair(const ReportPair&, std::uint64_t, std::uint64_t) override { ++pairs_; }
    void end(const std::vector<std::string>& only1, const std::vector<std::string>& only2,
             std::uint64_t differences) override {
        for (const auto& n : only1) out_ << "シート「" << terminalText(n) << "」はファイル1だけにあります。\n";
        for (const auto& n : only2) out_ << "シート「" << terminalText(n) << "」はファイル2だけにあります。\n";
        // Must be tested before the number of differences: with no pair compared that number is 0
        // too, and the report would say that nothing differs.
        if (pairs_ == 0)
            out_ << "同じ名前のシートがないため、比較していません。\n";
        else if (differences == 0)
            // a sheet on one side only still differs: the compared ones alone are alike
            out_ << (only1.empty() && only2.empty() ? "相違はありません（" : "組にしたシートに相違はありません（")
                 << pairs_ << "組のシートを比較）。\n";
        else
            out_ << "相違が" << differences << "件あります（" << pairs_ << "組のシートを比較）。\n";
        out_.flush();
    }

private:
    // A value appears in the form meant for people, shownValue, and not as the text that was
    // compared. The other criteria show their compared text.
    static std::string shown(const CellTexts& t, const Criterion& c) {
        return shown(c.id == CriterionId::Value ? AttrText(t.shownValue) : textOf(t, c), c);
    }
    static std::string shown(const AttrText& text, const Criterion& c) {
        if (!text) return "（混在）";
        if (c.id == CriterionId::Bold) return shownBold(*text);
        if (!c.quoted) return terminalText(*text);
        std::string quoted = "\"";
        appendTerminalText(quoted, *text);
        return quoted += '"';
    }

    Output out_;
    ComparisonSettings settings_;
    std::uint64_t pairs_ = 0;
};

// In CSV a text that varies inside the cell becomes an empty field, just like an empty text. The
// view points into text and must not outlive it.
std::string_view orEmpty(const AttrText& text) { return text ? std::string_view(*text) : std::string_view(); }

}  // namespace

// An inner quote is doubled, so a"b becomes "a""b". A field without comma, quote, CR or LF is
// returned unchanged, an empty one included.
std::string csvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

// Writes a header and then one record for each difference. textsWanted stays at the base class's
// All, because a column can belong to a criterion that is not compared and still shows both cells'
// texts. Notes go to the base class's empty note and do not appear.
class CsvWriter : public ReportWriter {
public:
    template <class To>
    explicit CsvWriter(To& to) : out_(to) {}

    // The columns of the options dialog's criteria are always there, so that a reader of the
    // file finds them in their places; those of the detail dialog only when compared.
    void begin(const std::vector<std::string>&, const ComparisonSettings& s, bool) override {
        // Decided once, because the header and the records must agree on the columns; both ask
        // listed, which reads this array.
        for (const Criterion& c : kCriteria) columns_[indexOf(c.id)] = c.place == CriterionPlace::Options || isOn(s, c);
        out_ << "kind,sheet1,sheet2,cell1,cell2,what";
        for (const Criterion& c : kCriteria)
            if (listed(c)) out_ << "," << c.key << "1," << c.key << "2";
        out_ << "\n";
    }
    void beginPair(const ReportPair&) override {}
    void difference(const ReportPair& p, const ReportDifference& d) override {
        out_ << kindName(d.kind) << "," << csvField(p.sheet1) << "," << csvField(p.sheet2) << ",";
        if (d.kind != Kind::Cell) {
            const bool one = d.kind == Kind::RowDeleted || d.kind == Kind::ColumnDeleted;
            const std::string n = std::to_string(d.line);
            out_ << (one ? n : "") << "," << (one ? "" : n) << ",";  // and an empty what
            // Two empty fields for each listed criterion keep the record as wide as the header.
            for (const Criterion& c : kCriteria)
                if (listed(c)) out_ << ",,";
            out_ << "\n";
            return;
        }
        out_ << csvField(d.cell1) << "," << csvField(d.cell2) << ",";
        std::string what;
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (const auto& c : kCriteria)
            if (d.texts[c.id]) what += (what.empty() ? "" : " ") + std::string(c.key);
        SORONEA_GCC_FALSE_POSITIVE_END
        out_ << what;
        for (const auto& c : kCriteria)
            if (listed(c))
                out_ << "," << csvField(orEmpty(textOf(d.texts.one, c))) << ","
                     << csvField(orEmpty(textOf(d.texts.two, c)));
        out_ << "\n";
    }
    void endPair(const ReportPair&, std::uint64_t, std::uint64_t) override {}
    void end(const std::vector<std::string>&, const std::vector<std::string>&, std::uint64_t) override {
        out_.flush();
    }

private:
    bool listed(const Criterion& c) const { return columns_[indexOf(c.id)]; }

    Output out_;
    std::array<bool, kCriterionCount> columns_{};
};

// Nothing at all: only the exit code says what was found.
class QuietWriter : public ReportWriter {
public:
    // With None, writeReport leaves out cell addresses and texts but still calls difference and
    // counts it, so the number it returns does not depend on the writer.
    TextsWanted textsWanted() const override { return TextsWanted::None; }
    void begin(const std::vector<std::string>&, const ComparisonSettings&, bool) override {}
    void beginPair(const ReportPair&) override {}
    void difference(const ReportPair&, const ReportDifference&) override {}
    void endPair(const ReportPair&, std::uint64_t, std::uint64_t) override {}
    void end(const std::vector<std::string>&, const std::vector<std::string>&, std::uint64_t) override {}
};

}  // namespace

namespace {

template <class To>
std::unique_ptr<ReportWriter> writerFor(ReportFormat format, To& out) {
    switch (format) {
    case ReportFormat::Json: return std::make_unique<JsonWriter>(out);
    case ReportFormat::Csv: return std::make_unique<CsvWriter>(out);
    case ReportFormat::Text: break;
    }
    return std::make_unique<TextWriter>(out);
}

}  // namespace

std::string movedRowsText(const std::string& rows) {
    const std::size_t colon = rows.find(':');
    if (colon == std::string::npos) return rows + "行目";
    const std::string first = rows.substr(0, colon), last = rows.substr(colon + 1);
    return (first == last ? first : first + "～" + last) + "行目";
}

std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::FILE* out) {
    if (!out) return std::make_unique<QuietWriter>();
    return writerFor(format, *out);
}

std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::string& into) {
    return writerFor(format, into);
}

// The number returned covers the entries found in the pairs; sheets that only one side has are
// passed to end without being counted.
std::uint64_t writeReport(ReportWriter& writer, const ReportInput& in) {
    writer.begin(in.files, in.settings, in.settings.alignRowsAndColumns);
    std::uint64_t differences = 0;
    const TextsWanted wanted = writer.textsWanted();
    // Each pair reads its sheets from both workbooks, so without either the loop is skipped, and
    // begin and end still write a whole report. results is read by the same index and is not
    // tested: it must hold an entry for each pair.
    const std::size_t pairs = in.pairs && in.book1 && in.book2 ? in.pairs->size() : 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        const SheetPair& pair = (*in.pairs)[k];
        const ReportPair shown{pair.sheet1.name, pair.sheet2.name, pair.sheet1.number, pair.sheet2.number};
        const PairResult& result = (*in.results)[k];
        writer.beginPair(shown);
        if (result.alignment)
            for (const std::string& n : result.alignment->notes) writer.note(shown, n);
        const excel::Sheet& s1 = in.book1->Sheets().Item(pair.sheet1.number).data();
        const excel::Sheet& s2 = in.book2->Sheets().Item(pair.sheet2.number).data();
        for (const Found& f : result.found) {
            ReportDifference d;
            if (f.kind == Found::Kind::Line) {
                using K = ReportDifference::Kind;
                // The first side counts as the earlier state: a column only it has becomes
                // ColumnDeleted, a row only the other side has becomes RowInserted.
                const bool deleted = f.side == Side::One;
                d.kind = f.line == Orientation::Row ? (deleted ? K::RowDeleted : K::RowInserted)
                                                    : (deleted ? K::ColumnDeleted : K::ColumnInserted);
                d.line = f.number;
            } else if (f.kind == Found::Kind::Moved) {
                d.kind = ReportDifference::Kind::RowsMoved;
                // The colon is there even for a single row, as movedRowsText splits at it: rows 15
                // to 18 give "15:18", row 15 alone "15:15".
                d.cell1 = std::to_string(f.cells1.firstRow) + ":" + std::to_string(f.cells1.lastRow);
                d.cell2 = std::to_string(f.cells2.firstRow) + ":" + std::to_string(f.cells2.lastRow);
            } else if (wanted != TextsWanted::None) {
                // Skipped when the writer wants no texts; the difference then goes out with its
                // default kind, Cell, and with empty addresses and texts.
                d.cell1 = rangeText(f.cells1);
                d.cell2 = rangeText(f.cells2);
                d.texts = textsOf(f, in.book1->data(), s1, in.book2->data(), s2, in.settings, wanted);
            }
            writer.difference(shown, d);
            ++differences;
        }
        writer.endPair(shown, result.cells1, result.cells2);
    }
    writer.end(in.onlyIn1, in.onlyIn2, differences);
    return differences;
}

}  // namespace soronea::engine
