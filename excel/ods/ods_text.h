#pragma once
#include <optional>
#include <string>
#include <vector>

#include "excel/ods/ods_pull.h"
#include "excel/ods/ods_styles.h"
#include "excel/sheet.h"
#include "excel/string_pool.h"

namespace soronea::excel::ods {

// The text of a cell: its paragraphs joined by LF, white space collapsed as
// OpenDocument asks (text:s, text:tab and text:line-break are kept), annotations left
// out, and the fonts of its text:span runs.
struct CellText {
    std::string text;
    std::vector<RunFont> runs;  // one per stretch of text under one font
    bool rich = false;          // some span sets a font attribute
    bool hasParagraph = false;
};

// An office:annotation, just after its Start, through its End: its dc:creator and its
// paragraphs' text joined by LF. `note` keeps its place.
void readAnnotation(PullParser& p, Note& note);

// Reads the texts of cells one after another into buffers it keeps: most cells of a
// table hold a text, and each would otherwise cost allocations of its own.
class CellTextReader {
public:
    explicit CellTextReader(const OdsStyles& styles) : styles_(styles) {}
    // Called just after the Start of a cell element; reads up to and with its End. What
    // it gives lives until the next call.
    const CellText& read(PullParser& p, const Font& cellFont);
    // The annotation of the cell last read, if it had one.
    const std::optional<Note>& note() const { return note_; }

private:
    void beginParagraph();
    void paragraph();
    void element();
    void characters(std::string_view s, const RunFont& font);
    void flushSpace(const RunFont& font);
    void emit(std::string_view s, const RunFont& font);
    [[noreturn]] void tooLong() const;

    const OdsStyles& styles_;
    PullParser* p_ = nullptr;
    const Font* cellFont_ = nullptr;
    CellText out_;
    std::optional<Note> note_;
    RunFont current_;
    std::vector<RunFont> fonts_;
    std::string chunk_;
    bool atStart_ = true;
    bool pendingSpace_ = false;
};

}  // namespace soronea::excel::ods
