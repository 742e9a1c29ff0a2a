#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "excel/limits.h"
#include "excel/sheet_builder.h"
#include "excel/ods/ods_pull.h"
#include "excel/ods/ods_styles.h"
#include "excel/ods/ods_table.h"
#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xml/fed_part.h"
#include "excel/xml/xml_text.h"
#include "excel/container/inflate_pipe.h"
#include "excel/container/zip_archive.h"

namespace soronea::excel {
namespace {

using ods::PullParser;
using Event = PullParser::Event;

// A flat document is the one part of its package: bound it as a part.
void refuseOversizeFlat(const Source& source) {
    if (source.bytes.size() > limits::kMaxPartBytes)
        throw OpenError(OpenFailure::TooLarge, source.path, "flat document of " + std::to_string(source.bytes.size()) +
                                                                " bytes");
}

void boundStyles(std::size_t bytes, const std::string& path, const std::string& part) {
    if (bytes > limits::kMaxStyleBytes) throw OpenError(OpenFailure::TooLarge, path, part + ": styles too large");
}

// The file names an OpenDocument type at its start, so a zip reader that finds no
// package directory is looking at a cut-off file.
std::unique_ptr<ZipArchive> openPackage(const Source& source) {
    try {
        return std::make_unique<ZipArchive>(source);
    } catch (const OpenError& e) {
        if (e.failure() != OpenFailure::Unsupported) throw;
        throw OpenError(OpenFailure::Corrupt, source.path, "zip directory missing (truncated package)");
    }
}

// An encrypted package lists its encryption in the manifest; its parts are then no XML.
void refuseEncrypted(ZipArchive& zip) {
    const auto manifest = zip.find("META-INF/manifest.xml");
    if (!manifest) return;
    const std::string text = zip.read(*manifest);
    if (text.find("encryption-data") != std::string::npos)
        throw OpenError(OpenFailure::Encrypted, zip.path(), "META-INF/manifest.xml: encryption-data");
}

// The first Start of a part: its root element, which must be the one named.
void expectRoot(PullParser& p, std::string_view name, const std::string& path, const std::string& part) {
    if (p.next() != Event::Start) p.fail("no root element");
    if (p.name() != name)
        throw OpenError(OpenFailure::Unsupported, path, part + ": root is " + std::string(p.name()));
}

bool isUtf16(std::string_view head) {
    return head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
}

// The style sections before the body are small, and read where they stand.
void readStyleSection(PullParser& p, ods::OdsStyles& styles) {
    if (p.name() == "office:font-face-decls") styles.readFontFaces(p, limits::kMaxStyleBytes);
    else styles.readStyles(p, p.name() == "office:automatic-styles", limits::kMaxStyleBytes);
}

// styles.xml, whole: its font faces first, as the styles naming them may come before them;
// of each section the first counts.
void readStylesPart(std::string text, ods::OdsStyles& styles, const std::string& path) {
    const std::string part = "styles.xml";
    boundStyles(text.size(), path, part);
    if (isUtf16(text)) xml::toUtf8(text, path, part);
    for (const bool faces : {true, false}) {
        PullParser p(std::string_view(text), path, part);
        expectRoot(p, "office:document-styles", path, part);
        bool sawFaces = false, sawStyles = false, sawAutomatic = false;
        while (p.nextChild(1)) {
            const std::string_view n = p.name();
            if (faces && n == "office:font-face-decls" && !sawFaces) {
                sawFaces = true;
                styles.readFontFaces(p, limits::kMaxStyleBytes);
            } else if (!faces && n == "office:styles" && !sawStyles) {
                sawStyles = true;
                styles.readStyles(p, false, limits::kMaxStyleBytes);
            } else if (!faces && n == "office:automatic-styles" && !sawAutomatic) {
                sawAutomatic = true;
                styles.readStyles(p, true, limits::kMaxStyleBytes);
            } else {
                p.skip();
            }
        }
        while (p.next() != Event::Eof) {
        }
    }
}

void readNullDate(PullParser& p, WorkbookData& wb) {
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        if (p.name() == "table:null-date") wb.date1904 = p.attr("table:date-value").starts_with("1904-01-01");
        p.skip();
    }
}

// The children of the root up to and through office:spreadsheet: style sections go to
// the styles, tables to `table` (or, for the names only, are passed over).
template <typename OnTable>
void readDocument(PullParser& p, const std::string& path, const std::string& part, ods::OdsStyles* styles,
                  WorkbookData* wb, OnTable onTable) {
    bool sawSpreadsheet = false;
    for (;;) {
        const Event e = p.next();
        if (e == Event::Eof) break;
        if (e != Event::Start || p.depth() != 2) continue;
        const std::string_view n = p.name();
        if (styles && (n == "office:font-face-decls" || n == "office:styles" || n == "office:automatic-styles")) {
            readStyleSection(p, *styles);
            continue;
        }
        if (n != "office:body") {
            p.skip();
            continue;
        }
        if (styles) styles->finish();
        while (p.nextChild(2)) {
            if (p.name() != "office:spreadsheet") {
                p.skip();
                continue;
            }
            sawSpreadsheet = true;
            while (p.nextChild(3)) {
                if (p.name() == "table:table")
                    onTable(p);
                else if (wb && p.name() == "table:calculation-settings")
                    readNullDate(p, *wb);
                else
                    p.skip();
            }
            // The names are all read here; a full read checks the rest is well formed too,
            // so that a cut-off file is not taken for a whole one.
            if (wb)
                while (p.next() != Event::Eof) {
                }
            return;
        }
    }
    if (!sawSpreadsheet)
        throw OpenError(OpenFailure::Unsupported, path, part + ": no office:spreadsheet (not a spreadsheet)");
}

// `tableBegins` is told of each table as it starts.
void readBody(PullParser& p, WorkbookData& wb, ods::OdsStyles& styles, const std::string& part,
              const std::function<void()>& tableBegins) {
    ods::Budget budget;
    ods::TableReader reader(wb, styles, budget, part);
    readDocument(p, wb.path, part, &styles, &wb, [&](PullParser& t) {
        tableBegins();
        requireSheetCount(wb.sheets.size() + 1, wb.path, part);
        std::string name(t.attr("table:name"));
        if (name.empty()) name = "Sheet" + std::to_string(wb.sheets.size() + 1);
        const bool hidden = styles.tableHidden(t.attr("table:style-name"));
        Sheet& sheet = wb.addSheet(std::move(name));
        sheet.hidden = hidden;
        reader.read(t, sheet);
    });
}

// content.xml as the parser takes it: inflated as it is read, so that only a window of
// a large part is ever held; a part in UTF-16 is converted whole first. What comes before
// the first table (declarations, automatic styles) must end within kMaxBytesBeforeContent.
// content.xml as it inflates, on a thread of its own so that inflating overlaps parsing:
// it holds every table, and the names of the sheets are spread among them.
class ContentPart {
public:
    explicit ContentPart(const Source& source) : path_(source.path), pipe_(source, {"content.xml"}) {
        pipe_.nextPart();
        const xml::XmlReader::Feed fromPipe = [this](char* out, std::size_t n) { return pipe_.read(out, n); };
        std::string head = xml::takeHead(fromPipe, 2);
        if (isUtf16(head)) {
            whole_ = xml::readWhole(std::move(head), fromPipe, limits::kMaxPartBytes, path_, "content.xml in UTF-16");
            xml::toUtf8(whole_, path_, "content.xml");
            parser_ = std::make_unique<PullParser>(std::string_view(whole_), path_, "content.xml");
            return;
        }
        parser_ = std::make_unique<PullParser>(
            [this, feed = xml::takenFirst(std::move(head), fromPipe)](char* out, std::size_t n) -> std::size_t {
                const std::size_t got = feed(out, n);
                fed_ += got;
                if (!tableSeen_ && fed_ > limits::kMaxBytesBeforeContent)
                    throw OpenError(OpenFailure::TooLarge, path_,
                                    "content.xml: no table in the first " +
                                        std::to_string(limits::kMaxBytesBeforeContent) + " bytes");
                return got;
            },
            path_, "content.xml");
    }
    PullParser& parser() { return *parser_; }
    void tableBegins() { tableSeen_ = true; }

private:
    std::string path_;
    bool tableSeen_ = false;
    std::uint64_t fed_ = 0;
    InflatePipe pipe_;
    std::string whole_;
    std::unique_ptr<PullParser> parser_;
};

// A flat document straight from the file's bytes; in UTF-16, converted first.
class FlatPart {
public:
    explicit FlatPart(const Source& source) {
        const std::string_view bytes(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
        std::string_view doc = bytes;
        if (isUtf16(bytes)) {
            whole_ = bytes;
            xml::toUtf8(whole_, source.path, "flat document");
            doc = whole_;
        }
        parser_ = std::make_unique<PullParser>(doc, source.path, "flat document");
    }
    PullParser& parser() { return *parser_; }

private:
    std::string whole_;
    std::unique_ptr<PullParser> parser_;
};

std::vector<std::string> namesOf(PullParser& p, const std::string& path, const std::string& part,
                                 std::string_view rootName, const std::function<void()>& tableBegins) {
    expectRoot(p, rootName, path, part);
    std::vector<std::string> names;
    readDocument(p, path, part, nullptr, nullptr, [&](PullParser& t) {
        tableBegins();
        names.emplace_back(t.attr("table:name"));
        if (names.back().empty()) names.back() = "Sheet" + std::to_string(names.size());
        requireSheetCount(names.size(), path, part);
        t.skim();  // a table's cells are most of the part
    });
    return names;
}

}  // namespace

std::unique_ptr<WorkbookData> readOds(const Source& source) {
    const auto package = openPackage(source);
    ZipArchive& zip = *package;
    refuseEncrypted(zip);
    auto wb = std::make_unique<WorkbookData>();
    wb->path = source.path;
    wb->format = FileFormat::Ods;

    ods::OdsStyles styles(wb->styles);
    if (const auto index = zip.find("styles.xml")) {
        readStylesPart(zip.read(*index), styles, source.path);
    }
    ContentPart content(source);
    PullParser& p = content.parser();
    expectRoot(p, "office:document-content", source.path, "content.xml");
    readBody(p, *wb, styles, "content.xml", [&] { content.tableBegins(); });
    return wb;
}

std::vector<std::string> readOdsSheetNames(const Source& source) {
    const auto package = openPackage(source);
    refuseEncrypted(*package);
    ContentPart content(source);
    return namesOf(content.parser(), source.path, "content.xml", "office:document-content",
                   [&] { content.tableBegins(); });
}

std::unique_ptr<WorkbookData> readFods(const Source& source) {
    refuseOversizeFlat(source);
    auto wb = std::make_unique<WorkbookData>();
    wb->path = source.path;
    wb->format = FileFormat::Fods;
    FlatPart flat(source);
    PullParser& p = flat.parser();
    expectRoot(p, "office:document", source.path, "flat document");
    ods::OdsStyles styles(wb->styles);
    readBody(p, *wb, styles, "flat document", [] {});
    return wb;
}

std::vector<std::string> readFodsSheetNames(const Source& source) {
    refuseOversizeFlat(source);
    FlatPart flat(source);
    return namesOf(flat.parser(), source.path, "flat document", "office:document", [] {});
}

}  // namespace soronea::excel
