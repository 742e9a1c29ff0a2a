/*
 * Turns a comments part into notes on the sheet, skipping comments whose first cell lies outside
 * the grid. Authors collect in a list that each comment indexes, so an author has to precede the
 * comments that name it. A comment's begin record starts a fresh note, its text record fills it
 * and its end record hands it over.
 */
#include <vector>

#include "excel/xlsb/xlsb_parts.h"

namespace soronea::excel::xlsb {

void readComments(Bytes part, const std::string& path, const std::string& partName, Sheet& sheet) {
    std::vector<std::string> authors;
    RecordReader rr(part, path, partName);
    Record r;
    Note note;
    bool inComment = false;  // a comment the grid can place
    std::uint64_t count = 0;
    while (rr.next(r)) {
        Fields f(r.body);
        switch (r.type) {
        case rec::CommentAuthor: {
            std::string name;
            if (!f.wideString(name)) rr.fail(r, "bad comment author");
            authors.push_back(std::move(name));
            break;
        }
        case rec::BeginComment: {
            std::uint32_t author = 0, firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
            if (!f.u32(author) || !f.u32(firstRow) || !f.u32(lastRow) || !f.u32(firstCol) || !f.u32(lastCol))
                rr.fail(r, "bad comment");
            note = Note{};
            // Stored positions count from 0 and the grid's from 1. Adding in 64 bits keeps
            // 0xFFFFFFFF from wrapping to 0 before the range check.
            inComment = rowInGrid(std::uint64_t(firstRow) + 1) && colInGrid(std::uint64_t(firstCol) + 1);
            note.row = firstRow + 1;
            note.col = firstCol + 1;
            if (author < authors.size()) note.author = authors[author];
            break;
        }
        case rec::CommentText: {
            // a RichStr: its flags, then the text
            std::uint8_t flags = 0;
            std::string text;
            if (!f.u8(flags) || !f.wideString(text)) rr.fail(r, "bad comment text");
            requireTextFits(text.size(), path, partName + ": a comment's text");
            // The size check above still counts these; dropping them leaves a CR LF break as a
            // single line feed.
            std::erase(text, '\r');
            note.text = std::move(text);
            break;
        }
        case rec::EndComment:
            if (inComment) {
                requireNoteCount(++count, path, partName);
                sheet.addNote(std::move(note));
                // Without this reset, a stray second end record would add the note that was just
                // moved from.
                inComment = false;
            }
            break;
        default: break;
        }
    }
}

}  // namespace soronea::excel::xlsb
