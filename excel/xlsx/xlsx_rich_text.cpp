/*
 * Turns the rich text of shared string items and inline strings into decoded text plus a list of
 * run fonts, and builds the shared string table from it. The table reader switches between two
 * roads over one XML reader: scanPlainItem takes consecutive plain items straight from the bytes,
 * and the first item of another shape goes through readRichText, after which the scan resumes.
 * Both roads push exactly one pool index per item, so an item's position in the table is its
 * zero-based number.
 */
#include "excel/xlsx/xlsx_rich_text.h"

#include "excel/sheet_builder.h"
#include "excel/open_error.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/xlsx/xlsx_cell_scan.h"

namespace soronea::excel::xlsx {
namespace {

using Event = xml::XmlReader::Event;

void appendDecoded(xml::XmlReader& r, std::string& text) {
    std::string buffer;
    text.append(decodeEscapes(r.elementText(), buffer));
}

// A run's rPr names the run's whole font: an attribute it leaves out takes the
// cell's, except bold, which is off unless the run says otherwise.
RunFont readRunProperties(xml::XmlReader& r) {
    RunFont f;
    f.bold = false;
    if (r.selfClosing()) {
        // A self-closing element still delivers an End, taken here so that the caller goes on
        // after the element.
        r.next();
        return f;
    }
    const auto depth = r.depth();
    // An End reports the depth after closing: with rPr at depth 4, the end of a child gives 4 and
    // that of rPr itself 3, which stops the loop.
    for (auto e = r.next(); !(e == Event::End && r.depth() < depth); e = r.next()) {
        if (e != Event::Start) continue;
        const auto n = r.name();
        // <b/> alone means bold; <b val="0"/> does not.
        if (n == "b") f.bold = !r.has("val") || xmlTrue(r.raw("val"));
        else if (n == "sz") f.size = parseNumber(r.raw("val"));
        else if (n == "rFont" || n == "name") f.name = r.attr("val");
    }
    return f;
}

}  // namespace

void readRichText(xml::XmlReader& r, std::string& text, std::vector<RunFont>& runs) {
    text.clear();
    runs.clear();
    if (r.selfClosing()) {
        r.next();
        return;
    }
    const auto depth = r.depth();
    bool plainPart = false;  // text directly in the item, beside any runs
    std::string_view leaf;
    if (r.leafText("t", leaf)) {
        std::string buffer;
        text.append(decodeEscapes(leaf, buffer));
        plainPart = !text.empty();
    }
    for (auto e = r.next(); !(e == Event::End && r.depth() < depth); e = r.next()) {
        if (e != Event::Start) continue;
        const auto n = r.name();
        if (n == "t" && r.depth() == depth + 1) {
            const auto before = text.size();
            appendDecoded(r, text);
            plainPart = plainPart || text.size() > before;
        } else if (n == "r" && r.depth() == depth + 1) {
            // A run without rPr keeps this default font, whereas an empty rPr turns bold off.
            RunFont font;
            const auto before = text.size();
            if (r.selfClosing()) {
                r.next();
                continue;
            }
            const auto runDepth = r.depth();
            for (auto e2 = r.next(); !(e2 == Event::End && r.depth() < runDepth); e2 = r.next()) {
                if (e2 != Event::Start) continue;
                if (r.name() == "rPr") font = readRunProperties(r);
                else if (r.name() == "t") appendDecoded(r, text);
                else r.skipElement();
            }
            // A run without characters shows no font.
            if (text.size() > before) runs.push_back(std::move(font));
        } else {
            r.skipElement();  // rPh (phonetic runs), phoneticPr and anything unknown
        }
    }
    // Text outside the runs adds one default font, last wherever that text stood, so the list does
    // not give the order of the text.
    if (!runs.empty() && plainPart) runs.push_back(RunFont{});
}

std::vector<std::uint32_t> readSharedStrings(const std::string& xml, const std::string& path,
                                             const std::string& part, StringPool& pool) {
    std::vector<std::uint32_t> table;
    xml::XmlReader r(xml, path, part);
    std::string text;
    std::vector<RunFont> runs;
    std::string prefix;  // the root's, which the items share
    // Items of one plain text, read by scanPlainItem without the tokeniser's events.
    auto plainItems = [&] {
        if (!cellScanOn()) return;
        std::string buffer;
        for (;;) {
            const std::string_view ahead = r.ahead();
            std::size_t at = 0, end = 0;
            while (at < ahead.size() && (ahead[at] == ' ' || ahead[at] == '\n' || ahead[at] == '\r' || ahead[at] == '\t'))
                ++at;
            std::string_view raw;
            // Nothing has been skipped yet, so the tokeniser meets this item whole.
            if (!scanPlainItem(ahead.substr(at), prefix, raw, end)) return;
            r.skip(at + end);
            const std::string_view item = decodeEscapes(raw, buffer);
            if (!textFits(item.size())) requireTextFits(item.size(), path, part + ": shared string " + std::to_string(table.size()));
            table.push_back(pool.add(item));
        }
    };
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        // At depth 1 the reader stands between items, where a scan can start.
        if (e == Event::End && r.depth() == 1) plainItems();
        if (e != Event::Start) continue;
        if (r.depth() == 1) {
            if (const auto count = parseIndex(r.raw("uniqueCount"))) {
                // a hint only, bounded by what the part could hold
                table.reserve(std::min<std::size_t>(*count, xml.size() / 8));
            }
            // For "x:sst" the local name is "sst", which leaves "x:"; without a prefix this is
            // empty.
            prefix.assign(r.qualifiedName().substr(0, r.qualifiedName().size() - r.name().size()));
            if (!r.selfClosing()) plainItems();
            continue;
        }
        if (r.name() != "si" || r.depth() != 2) {
            r.skipElement();
            continue;
        }
        // An empty item still gets its entry, or the numbers of all later ones would shift.
        readRichText(r, text, runs);
        if (!textFits(text.size())) requireTextFits(text.size(), path, part + ": shared string " + std::to_string(table.size()));
        table.push_back(runs.empty() ? pool.add(text) : pool.addRich(text, runs));
        plainItems();
    }
    return table;
}

}  // namespace soronea::excel::xlsx
