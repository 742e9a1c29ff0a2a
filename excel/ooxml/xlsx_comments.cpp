/*
 * Reads the notes of a sheet from the comment parts of a workbook, both the plain and the threaded
 * kind. readComments adds each note to the sheet as its element ends. readThreadedComments gathers
 * the whole part first, because replies must be hung on their thread's first comment before that
 * is handed over. It takes its authors' names from the map readPersons makes, so the persons must
 * be read before it.
 */
#include "excel/ooxml/xlsx_comments.h"

#include <vector>

#include "excel/cell_reference.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/sheet_builder.h"
#include "excel/xlsx/xlsx_rich_text.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {
namespace {

using Event = xml::XmlReader::Event;

// The cell a comment's ref names (its first cell, for the rare range); none when it names none.
bool placeOf(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
    if (const auto colon = ref.find(':'); colon != std::string_view::npos) ref = ref.substr(0, colon);
    return parseCellRef(ref, row, col) && rowInGrid(row) && colInGrid(col);
}

// Texts the office suite writes with carriage returns read with line feeds alone.
std::string lineFeeds(std::string text) {
    // A CR LF pair gives one line feed and a lone CR gives one too: "a\r\nb\rc" becomes "a\nb\nc".
    // The result is never longer than the input, so a length checked before still holds.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Maps a person's id to the display name. When an id occurs twice the later name wins.
Persons readPersons(const std::string& xml, const std::string& path, const std::string& part) {
    Persons out;
    xml::XmlReader r(xml, path, part);
    for (auto e = r.next(); e != Event::Eof; e = r.next())
        if (e == Event::Start && r.name() == "person" && r.has("id")) out[r.attr("id")] = r.attr("displayName");
    return out;
}

void readComments(const std::string& xml, const std::string& path, const std::string& part, Sheet& sheet) {
    // authorId is a position in this list, so even an empty author takes an entry, and the authors
    // have to come before the comments that name them.
    std::vector<std::string> authors;
    xml::XmlReader r(xml, path, part);
    std::string text;
    std::vector<RunFont> runs;
    std::uint64_t count = 0;
    Note note;
    bool inComment = false;
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        if (e == Event::End) {
            if (r.name() == "comment" && inComment) {
                inComment = false;
                requireNoteCount(++count, path, part);
                sheet.addNote(std::move(note));
                note = Note{};
            }
            continue;
        }
        if (e != Event::Start) continue;
        const auto n = r.name();
        if (n == "author") {
            authors.emplace_back(r.elementText());
        } else if (n == "comment") {
            note = Note{};
            inComment = placeOf(r.raw("ref"), note.row, note.col);
            // Skipping the whole element keeps the text of a comment without a place from being
            // read.
            if (!inComment) {
                r.skipElement();
                continue;
            }
            // A malformed or too large index leaves the author empty rather than failing.
            if (const auto a = parseIndex(r.raw("authorId")); a && *a < authors.size()) note.author = authors[*a];
        } else if (n == "text" && inComment) {
            // Only the characters go into the note; the fonts in runs are not kept.
            readRichText(r, text, runs);
            requireTextFits(text.size(), path, part + ": a comment's text");
            note.text = lineFeeds(text);
        }
    }
}

void readThreadedComments(const std::string& xml, const std::string& path, const std::string& part,
                          const Persons& persons, Sheet& sheet) {
    struct Comment {
        Note note;
        std::string id, parent;
    };
    // Kept in the order of the part, replies included, until the threads can be put together.
    std::vector<Comment> comments;
    xml::XmlReader r(xml, path, part);
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        if (e != Event::Start) continue;
        if (r.name() == "threadedComment") {
            Comment c;
            // Skipped whole, as its text element would otherwise overwrite the text of the comment
            // before it.
            if (!placeOf(r.raw("ref"), c.note.row, c.note.col)) {
                r.skipElement();
                continue;
            }
            // Replies count towards the limit as well, and the check comes before the comment is
            // stored.
            requireNoteCount(comments.size() + 1, path, part);
            c.note.kind = Note::Kind::Threaded;
            c.id = r.attr("id");
            c.parent = r.attr("parentId");
            if (const auto p = persons.find(r.attr("personId")); p != persons.end()) c.note.author = p->second;
            comments.push_back(std::move(c));
        } else if (r.name() == "text" && !comments.empty()) {
            const std::string_view t = r.elementText();
            requireTextFits(t.size(), path, part + ": a comment's text");
            comments.back().note.text = lineFeeds(std::string(t));
        } else if (r.name() == "mentions" || r.name() == "extLst") {
            r.skipElement();
        }
    }
    // Replies name their thread's first comment; the part lists them after it.
    std::unordered_map<std::string, std::size_t> firstById;
    // Only comments without a parent can head a thread, and emplace keeps the first of those
    // sharing an id.
    for (std::size_t i = 0; i < comments.size(); ++i)
        if (comments[i].parent.empty() && !comments[i].id.empty()) firstById.emplace(comments[i].id, i);
    for (Comment& c : comments) {
        if (c.parent.empty()) continue;
        // Replies join in the order of the part. One whose parent heads no thread is left out,
        // since the loop below adds only comments without a parent.
        if (const auto it = firstById.find(c.parent); it != firstById.end())
            comments[it->second].note.replies.push_back({std::move(c.note.author), std::move(c.note.text)});
    }
    // Has to follow the loop above: the notes are moved out here, and must have their replies by
    // then.
    for (Comment& c : comments)
        if (c.parent.empty()) sheet.addNote(std::move(c.note));
}

}  // namespace soronea::excel::xlsx
