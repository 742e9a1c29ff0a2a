#include "excel/ods/ods_text.h"

#include <cstring>

#include "excel/limits.h"
#include "excel/ods/ods_values.h"
#include "excel/ods/ods_xml.h"

namespace soronea::excel::ods {
namespace {

bool sameRun(const RunFont& a, const RunFont& b) {
    return a.name == b.name && a.size == b.size && a.bold == b.bold;
}

bool collapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Collector {
public:
    Collector(const OdsStyles& styles, const Font& cellFont) : styles_(styles), cellFont_(cellFont) {}

    void paragraph(pugi::xml_node p) {
        if (out_.hasParagraph) emit("\n", current_);
        out_.hasParagraph = true;
        // Leading and trailing white space of a paragraph is dropped; inner runs of it
        // become one space.
        atStart_ = true;
        pendingSpace_ = false;
        inlines(p, RunFont{});
        pendingSpace_ = false;
    }

    void block(pugi::xml_node n) {
        for (pugi::xml_node c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            const char* name = c.name();
            if (!std::strcmp(name, "text:p") || !std::strcmp(name, "text:h"))
                paragraph(c);
            else if (!std::strcmp(name, "text:list") || !std::strcmp(name, "text:list-item") ||
                     !std::strcmp(name, "text:list-header") || !std::strcmp(name, "text:section"))
                block(c);
        }
    }

    CellText take() { return std::move(out_); }

private:
    void inlines(pugi::xml_node n, const RunFont& font) {
        for (pugi::xml_node c : n.children()) {
            switch (c.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata: characters(c.value(), font); break;
            case pugi::node_element: element(c, font); break;
            default: break;
            }
        }
    }

    void element(pugi::xml_node e, const RunFont& font) {
        const char* name = e.name();
        if (!std::strcmp(name, "text:s")) {
            const std::uint64_t n = parseRepeat(attr(e, "text:c"));
            flushSpace(font);
            const std::uint64_t room = limits::kMaxStringBytes - std::min<std::uint64_t>(out_.text.size(), limits::kMaxStringBytes);
            emit(std::string(static_cast<std::size_t>(std::min(n, room)), ' '), font);
            atStart_ = false;
        } else if (!std::strcmp(name, "text:tab")) {
            flushSpace(font);
            emit("\t", font);
            atStart_ = false;
        } else if (!std::strcmp(name, "text:line-break")) {
            flushSpace(font);
            emit("\n", font);
            atStart_ = false;
        } else if (!std::strcmp(name, "text:span")) {
            RunFont inner = font;
            const RunFont own = styles_.textRun(attr(e, "text:style-name"), cellFont_);
            if (own.name) inner.name = own.name;
            if (own.size) inner.size = own.size;
            if (own.bold) inner.bold = own.bold;
            if (own.name || own.size || own.bold) out_.rich = true;
            inlines(e, inner);
        } else if (!std::strcmp(name, "office:annotation") || !std::strcmp(name, "text:note") ||
                   !std::strcmp(name, "text:ruby-text") || !std::strncmp(name, "draw:", 5)) {
            // not part of the cell's text
        } else {
            inlines(e, font);  // links, fields, meta: their character data counts
        }
    }

    void characters(const char* s, const RunFont& font) {
        std::string chunk;
        for (const char* p = s; *p; ++p) {
            if (collapsible(*p)) {
                if (!atStart_) pendingSpace_ = true;
                continue;
            }
            if (pendingSpace_) {
                chunk += ' ';
                pendingSpace_ = false;
            }
            chunk += *p;
            atStart_ = false;
        }
        if (!chunk.empty()) emit(chunk, font);
    }

    void flushSpace(const RunFont& font) {
        if (pendingSpace_) emit(" ", font);
        pendingSpace_ = false;
    }

    void emit(std::string_view s, const RunFont& font) {
        if (s.empty()) return;
        std::string& t = out_.text;
        if (t.size() >= limits::kMaxStringBytes) return;
        if (t.size() + s.size() > limits::kMaxStringBytes) {
            // cut at a character boundary
            std::size_t keep = limits::kMaxStringBytes - t.size();
            while (keep > 0 && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) --keep;
            s = s.substr(0, keep);
            if (s.empty()) return;
        }
        t.append(s);
        if (out_.runs.empty() || !sameRun(out_.runs.back(), font)) out_.runs.push_back(font);
        current_ = font;
    }

    const OdsStyles& styles_;
    const Font& cellFont_;
    CellText out_;
    RunFont current_;
    bool atStart_ = true;
    bool pendingSpace_ = false;
};

}  // namespace

CellText cellText(pugi::xml_node cell, const OdsStyles& styles, const Font& cellFont) {
    Collector c(styles, cellFont);
    c.block(cell);
    return c.take();
}

}  // namespace soronea::excel::ods
