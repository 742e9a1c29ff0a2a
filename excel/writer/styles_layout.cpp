/*
 * Walks a styles part once, tag by tag, and notes the byte offsets of each known section and of
 * the items directly inside it. A depth counter decides what a tag can be: the root at depth 0, a
 * section at 1, an item at 2, so a deeper element with an item's name is passed over.
 */
#include "excel/writer/styles_layout.h"

#include "excel/writer/xml_splice.h"

namespace soronea::excel::writer {

StylesLayout scanStyles(std::string_view xml) {
    StylesLayout l;
    XmlTagScanner scan(xml);
    XmlTag tag;
    int depth = 0;
    int current = -1;
    std::size_t itemBegin = 0;
    while (scan.next(tag)) {
        if (tag.kind == XmlTag::End) {
            --depth;
            // The depth is already lowered here: 1 means the section itself has closed, 2 that one
            // of its children has.
            if (depth == 1 && current >= 0) {
                l.sections[current].endBegin = tag.begin;
                l.sections[current].endEnd = tag.end;
                current = -1;
            } else if (depth == 2 && current >= 0 && tag.local() == kItem[current]) {
                l.sections[current].children.push_back({itemBegin, tag.end});
            }
            continue;
        }
        const int here = depth;
        if (tag.kind == XmlTag::Start) ++depth;
        if (here == 0 && tag.local() == "styleSheet") {
            if (tag.kind == XmlTag::Empty) break;
            l.rootStartEnd = tag.end;
            l.rootPrefix = std::string(tag.prefix());
        } else if (here == 1) {
            for (int i = 0; i < kSections; ++i) {
                // Of two sections with one name only the first is recorded; the second leaves
                // current at -1, so its items are not collected.
                if (tag.local() != kOrder[i] || l.sections[i].present) continue;
                StylesSectionPlace& s = l.sections[i];
                s.present = true;
                s.empty = tag.kind == XmlTag::Empty;
                s.startBegin = tag.begin;
                s.startEnd = tag.end;
                s.startTag = scan.text(tag);
                s.prefix = std::string(tag.prefix());
                if (!s.empty) current = i;
            }
        } else if (here == 2 && current >= 0 && tag.local() == kItem[current]) {
            if (tag.kind == XmlTag::Empty) l.sections[current].children.push_back({tag.begin, tag.end});
            else itemBegin = tag.begin;
        }
    }
    return l;
}

}  // namespace soronea::excel::writer
