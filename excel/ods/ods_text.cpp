/*
 * Turns the markup inside a cell into text with the fonts of its spans, and an annotation into a
 * note. CellTextReader::read sends each paragraph through beginParagraph and characters, with
 * paragraph and element walking the nested markup where there is some. The cell's text goes
 * through emit, which holds it to the length limit. White space characters are not written when
 * met: atStart_ and pendingSpace_ carry them from one piece of text to the next, so a run split
 * across spans still gives one space.
 */
#include "excel/ods/ods_text.h"

#include <algorithm>

#include "excel/sheet_builder.h"
#include "excel/ods/ods_values.h"

namespace soronea::excel::ods {
namespace {

using Event = PullParser::Event;

// emit opens a new run only when one of these three differs, so neighbouring spans with equal
// values share a run.
bool sameRun(const RunFont& a, const RunFont& b) {
    return a.name == b.name && a.size == b.size && a.bold == b.bold;
}

bool collapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Inside a paragraph: these hold no character content of it.
bool leftOut(std::string_view name) {
    return name == "office:annotation" || name == "text:note" || name == "text:ruby-text" ||
           name.starts_with("draw:");
}

bool paragraphContainer(std::string_view name) {
    return name == "text:list" || name == "text:list-item" || name == "text:list-header" || name == "text:section";
}

}  // namespace

// Unlike a cell's own text, white space is kept as written here. Children other than dc:creator
// and text:p are skipped whole, but elements nested in those two, such as spans, are entered and
// their text counts.
void readAnnotation(PullParser& p, Note& note) {
    note.author.clear();
    note.text.clear();
    bool firstParagraph = true;
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        const std::string_view name = p.name();
        const bool creator = name == "dc:creator";
        if (!creator && name != "text:p") {
            p.skip();
            continue;
        }
        std::string& out = creator ? note.author : note.text;
        // A flag rather than a test for empty text, so that an empty first paragraph still gets
        // its line feed.
        if (!creator && !firstParagraph) out += '\n';
        if (!creator) firstParagraph = false;
        const std::size_t inner = p.depth();
        for (;;) {
            const Event e = p.next();
            if (e == Event::Text) {
                out += p.text();
            } else if (e == Event::Start) {
                const std::string_view n = p.name();
                // The count can be huge, so one element adds at most 1024 spaces before the length
                // check below runs.
                if (n == "text:s") out.append(static_cast<std::size_t>(std::min<std::uint64_t>(parseRepeat(p.attr("text:c")), 1024)), ' ');
                else if (n == "text:tab") out += '\t';
                else if (n == "text:line-break") out += '\n';
                if (n == "text:s" || n == "text:tab" || n == "text:line-break") p.skip();
            } else if (e == Event::End) {
                if (p.depth() < inner) break;
            } else {
                p.fail("unexpected end of document");
            }
            if (!textFits(out.size())) p.fail(OpenFailure::TooLarge, "annotation longer than a cell holds");
        }
    }
}

const CellText& CellTextReader::read(PullParser& p, const Font& cellFont) {
    // Without this a cell that has no annotation would report the one of the cell before it.
    note_.reset();
    p_ = &p;
    cellFont_ = &cellFont;
    out_.text.clear();
    out_.runs.clear();
    out_.rich = false;
    out_.hasParagraph = false;
    current_ = RunFont{};
    atStart_ = true;
    pendingSpace_ = false;
    const std::size_t cellDepth = p.depth();
    std::string_view plain;
    // The short road, for paragraphs the parser hands over as one piece of characters. At the
    // first that is not so plain the events below take over from there, with the same collapsing.
    while (p.plainParagraph(plain)) {
        static const RunFont kNone{};
        beginParagraph();
        characters(plain, kNone);
        pendingSpace_ = false;
    }
    // List and section elements are neither read nor skipped, so the loop goes on to the
    // paragraphs inside them.
    while (p.nextChild(cellDepth)) {
        const std::string_view name = p.name();
        if (name == "text:p" || name == "text:h") {
            paragraph();
        } else if (name == "office:annotation") {
            readAnnotation(p, note_.emplace());
        } else if (!paragraphContainer(name))
            p.skip();  // annotations, frames, anything else: not the cell's text
    }
    return out_;
}

void CellTextReader::beginParagraph() {
    // The line feed takes the font last written, so after text it opens no run of its own. Empty
    // paragraphs count: "a", "", "b" gives two line feeds between the letters.
    if (out_.hasParagraph) emit("\n", current_);
    out_.hasParagraph = true;
    // Leading and trailing white space of a paragraph is dropped; inner runs of it
    // become one space.
    atStart_ = true;
    pendingSpace_ = false;
}

void CellTextReader::paragraph() {
    beginParagraph();
    // A stack of one font per open element, the paragraph's own at the bottom. element either
    // pushes one or skips past the End, so each End popped here matches its Start.
    fonts_.assign(1, RunFont{});
    const std::size_t depth = p_->depth();
    for (;;) {
        const Event e = p_->next();
        if (e == Event::Text) {
            characters(p_->text(), fonts_.back());
        } else if (e == Event::End) {
            if (p_->depth() < depth) break;
            fonts_.pop_back();
        } else if (e == Event::Start) {
            element();
        } else {
            p_->fail("unexpected end of document");
        }
    }
    pendingSpace_ = false;
}

void CellTextReader::element() {
    const std::string_view name = p_->name();
    const RunFont font = fonts_.back();
    if (name == "text:s") {
        const std::uint64_t n = parseRepeat(p_->attr("text:c"));
        // White space held back before the element is now known to be inner, and must go out ahead
        // of the spaces counted here.
        flushSpace(font);
        // Tested before the string is built, as a saturated count would ask for an enormous
        // allocation.
        if (!textFits(n)) tooLong();
        emit(std::string(static_cast<std::size_t>(n), ' '), font);
        atStart_ = false;
        p_->skip();
    } else if (name == "text:tab" || name == "text:line-break") {
        flushSpace(font);
        emit(name == "text:tab" ? "\t" : "\n", font);
        atStart_ = false;
        p_->skip();
    } else if (leftOut(name)) {
        p_->skip();
    } else if (name == "text:span") {
        RunFont inner = font;
        const RunFont own = styles_.textRun(p_->attr("text:style-name"), *cellFont_);
        // Only what the style sets replaces the enclosing font: a span that sets a size inside a
        // bold one gives both.
        if (own.name) inner.name = own.name;
        if (own.size) inner.size = own.size;
        if (own.bold) inner.bold = own.bold;
        if (own.name || own.size || own.bold) out_.rich = true;
        fonts_.push_back(inner);
    } else {
        fonts_.push_back(font);  // links, fields, meta: their character data counts
    }
}

void CellTextReader::characters(std::string_view s, const RunFont& font) {
    chunk_.clear();
    for (const char c : s) {
        if (!textFits(chunk_.size())) tooLong();
        if (collapsible(c)) {
            if (!atStart_) pendingSpace_ = true;
            continue;
        }
        // A held space is written once a character follows, under that character's font. Of "  a
        // b " the leading spaces are dropped, the middle two become one, and the last is still
        // pending when the paragraph ends and clears it.
        if (pendingSpace_) {
            chunk_ += ' ';
            pendingSpace_ = false;
        }
        chunk_ += c;
        atStart_ = false;
    }
    if (!chunk_.empty()) emit(chunk_, font);
}

void CellTextReader::flushSpace(const RunFont& font) {
    if (pendingSpace_) emit(" ", font);
    pendingSpace_ = false;
}

void CellTextReader::emit(std::string_view s, const RunFont& font) {
    if (s.empty()) return;
    std::string& t = out_.text;
    if (!textFits(t.size() + s.size())) tooLong();
    t.append(s);
    if (out_.runs.empty() || !sameRun(out_.runs.back(), font)) out_.runs.push_back(font);
    current_ = font;
}

// Longer than any cell the office suite holds: refused as the other readers refuse it,
// rather than cut, which would lose text without a word.
void CellTextReader::tooLong() const { p_->fail(OpenFailure::TooLarge, "text longer than a cell holds"); }

}  // namespace soronea::excel::ods
