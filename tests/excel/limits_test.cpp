// Every bound a reader applies, shown on files built here: a file just past the bound is
// refused with its reason in little time and memory, and a file at the bound opens.
// Each open runs in a child process, so that its peak memory can be told apart from the
// test's own (the fixture bytes are already resident when the child starts).
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "excel/xlsb/biff12_records.h"
#include "excel/gcc_false_positive.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/sheet.h"
#include "excel/workbook_reader.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What a refusal may cost. The sanitizers' shadow memory, quarantine of freed blocks and
// slower code get more room; the bounds themselves are shown by the plain build.
constexpr double kMaxSeconds = kSanitized ? 10.0 : 2.0;
constexpr long kMaxPeakMb = kSanitized ? 900 : 300;

struct Outcome {
    bool opened = false;
    bool otherException = false;
    OpenFailure failure = OpenFailure::Corrupt;
    std::string where;
    std::uint64_t sheets = 0;
    std::uint64_t cells = 0;
    double seconds = 0;
    long peakMb = 0;
};

// What the child sends back through its pipe.
struct Report {
    int opened;
    int otherException;
    int failure;
    unsigned long long sheets;
    unsigned long long cells;
    double seconds;
    long peakKb;
    char where[240];
};

Outcome openMeasured(const std::string& path, const std::string& bytes) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        close(fds[0]);
        Report r{};
        rusage before{}, after{};
        // The child's peak starts at what it inherited.
        getrusage(RUSAGE_SELF, &before);
        try {
            const Source source{path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}};
            auto workbook = readWorkbook(source);
            r.opened = 1;
            r.sheets = workbook->sheets.size();
            for (const auto& sheet : workbook->sheets) r.cells += sheet->cells().size();
        } catch (const OpenError& e) {
            r.failure = static_cast<int>(e.failure());
            std::snprintf(r.where, sizeof r.where, "%s", e.where().c_str());
        } catch (const std::exception& e) {
            r.otherException = 1;
            std::snprintf(r.where, sizeof r.where, "%s", e.what());
        }
        getrusage(RUSAGE_SELF, &after);
        // Processor time, not wall time: other work on the machine must not fail the bound.
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        r.seconds = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                    seconds(before.ru_stime);
        r.peakKb = after.ru_maxrss - before.ru_maxrss;
        const char* p = reinterpret_cast<const char*>(&r);
        std::size_t left = sizeof r;
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) _exit(3);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    Report r{};
    char* p = reinterpret_cast<char*>(&r);
    std::size_t got = 0;
    while (got < sizeof r) {
        const ssize_t n = read(fds[0], p + got, sizeof r - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the reader's process died opening " + path);
    Outcome o;
    o.opened = r.opened != 0;
    o.otherException = r.otherException != 0;
    o.failure = static_cast<OpenFailure>(r.failure);
    o.where = r.where;
    o.sheets = r.sheets;
    o.cells = r.cells;
    o.seconds = r.seconds;
    o.peakMb = r.peakKb / 1024;
    return o;
}

std::string repeat(std::string_view unit, std::uint64_t n) {
    std::string s;
    s.reserve(unit.size() * n);
    for (std::uint64_t i = 0; i < n; ++i) s.append(unit);
    return s;
}

// ---- .csv ---------------------------------------------------------------------------

// `cells` fields "1", a thousand to a line.
std::string csvCells(std::uint64_t cells) {
    const std::string line = repeat("1,", 999) + "1\n";
    std::string s = repeat(line, cells / 1000);
    for (std::uint64_t i = 0; i < cells % 1000; ++i) s += i ? ",1" : "1";
    return s;
}

// ---- .xls: BIFF8 records in an OLE2 compound file written by libgsf -------------------

void put16(std::string& s, std::uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
std::string record(std::uint16_t id, const std::string& body) {
    std::string s;
    put16(s, id);
    put16(s, static_cast<std::uint32_t>(body.size()));
    return s + body;
}
std::string bof(std::uint16_t type) {
    std::string b;
    put16(b, 0x0600);  // BIFF8
    put16(b, type);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0x000100C1);
    put32(b, 0x00000106);
    return record(0x0809, b);
}
const std::string kEof = record(0x000A, "");

// A row of `n` numbers from column A as one MULRK record.
std::string mulRk(std::uint32_t row, std::uint32_t n) {
    std::string b;
    put16(b, row);
    put16(b, 0);
    for (std::uint32_t c = 0; c < n; ++c) {
        put16(b, 0);                 // format
        put32(b, ((c + 1) << 2) | 2);  // RK: the integer c + 1
    }
    put16(b, n - 1);
    return record(0x00BD, b);
}
std::string number(std::uint32_t row, std::uint32_t col, double v) {
    std::string b;
    put16(b, row);
    put16(b, col);
    put16(b, 0);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(b, static_cast<std::uint32_t>(bits));
    put32(b, static_cast<std::uint32_t>(bits >> 32));
    return record(0x0203, b);
}

// Records the reader skips, `n` bytes in all (n >= 8).
std::string padding(std::uint64_t n) {
    constexpr std::uint64_t kFull = 4 + 8224;
    std::string s;
    s.reserve(n);
    while (n > 2 * kFull) {
        s += record(0x00EF, std::string(8224, '\0'));
        n -= kFull;
    }
    const std::uint64_t a = n / 2;
    s += record(0x00EF, std::string(a - 4, '\0'));
    s += record(0x00EF, std::string(n - a - 4, '\0'));
    return s;
}

// A workbook stream: the globals (with `extraGlobals` after their BOF), `gap` bytes of
// skipped records, then the sheets' substreams.
std::string workbookStream(const std::vector<std::string>& sheetBodies, std::uint64_t gap = 0,
                           const std::string& extraGlobals = "") {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sheetBodies.size(); ++i) names.push_back("S" + std::to_string(i + 1));
    auto globals = [&](const std::vector<std::uint32_t>& offsets) {
        std::string g = bof(0x0005) + extraGlobals;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string b;
            put32(b, offsets.empty() ? 0 : offsets[i]);
            b += '\0';  // visible
            b += '\0';  // worksheet
            b += char(names[i].size());
            b += '\0';  // 8-bit characters
            b += names[i];
            g += record(0x0085, b);
        }
        return g + kEof;
    };
    std::vector<std::uint32_t> offsets;
    std::uint64_t at = globals({}).size() + gap;
    for (const auto& body : sheetBodies) {
        offsets.push_back(static_cast<std::uint32_t>(at));
        at += bof(0x0010).size() + body.size() + kEof.size();
    }
    std::string s = globals(offsets);
    if (gap) s += padding(gap);
    for (const auto& body : sheetBodies) s += bof(0x0010) + body + kEof;
    return s;
}

std::string ole2(const std::string& stream) {
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    if (!gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data())))
        throw std::runtime_error("gsf write");
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(gsf_output_size(memory)));
    g_object_unref(memory);
    return out;
}

// `cells` numbers, 64 to a row.
std::string xlsSheetCells(std::uint64_t cells) {
    std::string s;
    std::uint32_t row = 0;
    for (; cells >= 64; cells -= 64) s += mulRk(row++, 64);
    for (std::uint32_t c = 0; c < cells; ++c) s += number(row, c, 1);
    return s;
}

// ---- .xlsx: a package of hand-written parts, zipped in memory by libzip ----------------

using Parts = std::vector<std::pair<std::string, std::string>>;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string zipOf(const Parts& parts) { return soronea::test::zipBytes(parts); }

// A workbook of the given sheet parts (each a whole worksheet document), with shared strings.
std::string xlsxOf(const std::vector<std::string>& sheets, const std::string& sharedStrings = "") {
    std::string list, rels;
    Parts parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
    }
    if (!sharedStrings.empty())
        rels += "<Relationship Id=\"rSst\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    const std::string relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    parts.emplace_back("_rels/.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                                          kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.emplace_back("xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" +
                                              list + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + relsNs + "\">" + rels +
                                                         "</Relationships>");
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i]);
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
    return zipOf(parts);
}

std::string worksheet(const std::string& sheetData, const std::string& before = "") {
    return "<worksheet xmlns=\"" + kMain + "\">" + before + "<sheetData>" + sheetData + "</sheetData></worksheet>";
}

// A worksheet part of exactly `bytes` bytes: one cell, then spaces.
std::string worksheetOfSize(std::uint64_t bytes) {
    std::string head = "<worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const std::string tail = "</sheetData></worksheet>";
    head.append(bytes - head.size() - tail.size(), ' ');
    return head + tail;
}

// A shared-string table of exactly `bytes` bytes: one string, then spaces.
[[maybe_unused]] std::string sharedStringsOfSize(std::uint64_t bytes) {
    std::string head = "<sst xmlns=\"" + kMain + "\"><si><t>x</t></si>";
    const std::string tail = "</sst>";
    head.append(bytes - head.size() - tail.size(), ' ');
    return head + tail;
}

// `cells` numbers, a thousand to a row.
std::string xlsxSheetCells(std::uint64_t cells) {
    const std::string row = repeat("<c><v>1</v></c>", 1000);
    std::string d;
    std::uint64_t r = 1;
    for (; cells >= 1000; cells -= 1000) d += "<row r=\"" + std::to_string(r++) + "\">" + row + "</row>";
    if (cells) d += "<row r=\"" + std::to_string(r) + "\">" + repeat("<c><v>1</v></c>", cells) + "</row>";
    return worksheet(d);
}

std::string xlsxSheets(std::uint32_t n) {
    return xlsxOf(std::vector<std::string>(n, worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")));
}

// One shared string of `bytes` bytes in A1.
std::string xlsxString(std::uint64_t bytes) {
    return xlsxOf({worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
                  "<sst xmlns=\"" + kMain + "\"><si><t>" + std::string(bytes, 'x') + "</t></si></sst>");
}

// Elements nested `depth` deep, counting the worksheet element.
std::string xlsxDepth(std::uint32_t depth) {
    const std::uint32_t inner = depth - 1;
    return xlsxOf({worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                             repeat("<extLst>", inner) + repeat("</extLst>", inner))});
}

// A package written entry by entry, stored: the parts, then empty entries up to
// `entries` in all, with a zip64 end record (libzip takes minutes for a million entries).
std::uint32_t crc32Of(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFF;
    for (const unsigned char byte : s) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}
void put64(std::string& s, std::uint64_t v) {
    put32(s, static_cast<std::uint32_t>(v));
    put32(s, static_cast<std::uint32_t>(v >> 32));
}
std::string storedZip(Parts parts, std::uint64_t entries) {
    for (std::uint64_t i = parts.size(); i < entries; ++i) parts.emplace_back("f/" + std::to_string(i), "");
    std::string out, directory;
    for (const auto& [name, bytes] : parts) {
        const std::uint64_t offset = out.size();
        const std::uint32_t crc = crc32Of(bytes), size = static_cast<std::uint32_t>(bytes.size());
        auto common = [&](std::string& s) {
            put16(s, 20);    // version needed
            put16(s, 0);     // flags
            put16(s, 0);     // stored
            put32(s, 0x21);  // 1980-01-01 00:00
            put32(s, crc);
            put32(s, size);
            put32(s, size);
            put16(s, static_cast<std::uint32_t>(name.size()));
            put16(s, 0);  // extra
        };
        put32(out, 0x04034b50);
        common(out);
        out += name + bytes;
        put32(directory, 0x02014b50);
        put16(directory, 20);  // made by
        common(directory);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, static_cast<std::uint32_t>(offset));
        directory += name;
    }
    const std::uint64_t directoryAt = out.size(), record64At = directoryAt + directory.size();
    out += directory;
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, parts.size());
    put64(out, parts.size());
    put64(out, directory.size());
    put64(out, directoryAt);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record64At);
    put32(out, 1);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, static_cast<std::uint32_t>(directoryAt));
    put16(out, 0);
    return out;
}

// A one-sheet workbook whose package lists `entries` entries in all.
std::string xlsxEntries(std::uint64_t entries) {
    const std::string relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    return storedZip(
        {{"_rels/.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                 "\"><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                                            kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}},
        entries);
}

// A row element with `n` attributes, its number among them.
std::string xlsxAttributes(std::uint32_t n) {
    std::string attrs;
    for (std::uint32_t i = 1; i < n; ++i) attrs += " a" + std::to_string(i) + "=\"1\"";
    return xlsxOf({worksheet("<row r=\"1\"" + attrs + "><c r=\"A1\"><v>1</v></c></row>")});
}

// ---- .xlsb: the same package shape with BIFF12 records -------------------------------

// A record: its type and size as 7-bit variable-length numbers, then the body.
std::string xlsbRecord(std::uint32_t type, const std::string& body) {
    return soronea::excel::xlsb::encodeRecord(type, body);
}

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string wideString(const std::string& ascii) {
    std::string s = le32(static_cast<std::uint32_t>(ascii.size()));
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
}

// A binary workbook of the given sheet parts, with a shared-string part when given.
std::string xlsbOf(const std::vector<std::string>& sheets, const std::string& sharedStrings = "") {
    std::string book, rels;
    Parts parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        book += xlsbRecord(0x9C, le32(0) + le32(std::uint32_t(i + 1)) + wideString("rId" + n) + wideString("S" + n));
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".bin\"/>";
    }
    if (!sharedStrings.empty())
        rels += "<Relationship Id=\"rSst\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.bin\"/>";
    const std::string relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    parts.emplace_back("_rels/.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                                          kRel + "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>");
    parts.emplace_back("xl/workbook.bin", book);
    parts.emplace_back("xl/_rels/workbook.bin.rels", "<Relationships xmlns=\"" + relsNs + "\">" + rels +
                                                         "</Relationships>");
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".bin", sheets[i]);
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.bin", sharedStrings);
    return zipOf(parts);
}

const std::string kXlsbFirstRow = xlsbRecord(0x91, "") + xlsbRecord(0x00, le32(0) + le32(0) + std::string(17, '\0'));
const std::string kXlsbOneCell = kXlsbFirstRow + xlsbRecord(0x02, le32(0) + le32(0) + le32(0x0A));

// `cells` numbers, a thousand to a row: a cell with its column, then cells in the short form.
std::string xlsbSheetCells(std::uint64_t cells) {
    std::string d = xlsbRecord(0x91, "");
    const std::string shortRk = xlsbRecord(0x0D, le32(0) + le32(0x0A));
    for (std::uint32_t r = 0; cells > 0; ++r) {
        d += xlsbRecord(0x00, le32(r) + le32(0) + std::string(17, '\0'));
        const std::uint64_t n = std::min<std::uint64_t>(cells, 1000);
        d += xlsbRecord(0x02, le32(0) + le32(0) + le32(0x0A)) + repeat(shortRk, n - 1);
        cells -= n;
    }
    return d;
}

// A sheet part of exactly `bytes` bytes (2^21 to 2^28): one cell, then a record no
// reader knows, whose header takes six bytes.
std::string xlsbSheetOfSize(std::uint64_t bytes) {
    return kXlsbOneCell + xlsbRecord(0x0400, std::string(bytes - kXlsbOneCell.size() - 6, '\0'));
}

// One shared string of `bytes` bytes of UTF-8 in A1.
std::string xlsbString(std::uint64_t bytes) {
    const std::string sheet = kXlsbFirstRow + xlsbRecord(0x07, le32(0) + le32(0) + le32(0));
    return xlsbOf({sheet}, xlsbRecord(0x13, std::string(1, '\0') + wideString(std::string(bytes, 'x'))));
}

// ---- .ods and .fods ------------------------------------------------------------------

const std::string kOdsNs =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"";

std::string odsBody(const std::string& tables, const std::string& before = "") {
    return before + "<office:body><office:spreadsheet>" + tables + "</office:spreadsheet></office:body>";
}

// A package as an office suite writes it: a stored "mimetype" entry first.
std::string odsOf(const std::string& body, const std::string& styles = "") {
    const std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kOdsNs +
                                " office:version=\"1.2\">" + body + "</office:document-content>";
    Parts parts = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}};
    if (!styles.empty()) parts.emplace_back("styles.xml", styles);
    return zipOf(parts);
}

std::string odsTable(std::uint32_t n, const std::string& rows) {
    return "<table:table table:name=\"S" + std::to_string(n) + "\">" + rows + "</table:table>";
}

// `cells` numbers, a thousand to a row, written with repeat counts.
std::string odsRows(std::uint64_t cells) {
    auto cell = [](std::uint64_t repeat) {
        return "<table:table-cell office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated=\"" +
               std::to_string(repeat) + "\"/>";
    };
    std::string rows;
    if (cells >= 1000)
        rows += "<table:table-row table:number-rows-repeated=\"" + std::to_string(cells / 1000) + "\">" + cell(1000) +
                "</table:table-row>";
    if (cells % 1000) rows += "<table:table-row>" + cell(cells % 1000) + "</table:table-row>";
    return rows;
}

std::string odsSheets(std::uint32_t n) {
    std::string tables;
    for (std::uint32_t i = 1; i <= n; ++i) tables += odsTable(i, odsRows(1));
    return odsOf(odsBody(tables));
}

// Elements nested `depth` deep, counting the document element.
std::string odsDepth(std::uint32_t depth) {
    const std::uint32_t inner = depth - 1;
    return odsOf(odsBody(odsTable(1, odsRows(1)), repeat("<office:scripts>", inner) + repeat("</office:scripts>", inner)));
}

// A table element with `n` attributes.
std::string odsAttributes(std::uint32_t n) {
    std::string attrs;
    for (std::uint32_t i = 1; i < n; ++i) attrs += " a" + std::to_string(i) + "=\"1\"";
    return odsOf(odsBody("<table:table table:name=\"S1\"" + attrs + ">" + odsRows(1) + "</table:table>"));
}

// A styles part of exactly `bytes` bytes: no styles, then spaces.
std::string odsStylesOfSize(std::uint64_t bytes) {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles" + kOdsNs +
                       "><office:styles/>";
    const std::string tail = "</office:document-styles>";
    head.append(bytes - head.size() - tail.size(), ' ');
    return head + tail;
}

// A flat document of exactly `bytes` bytes: one table, then spaces.
std::string fodsOfSize(std::uint64_t bytes) {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document" + kOdsNs +
                       " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">" +
                       odsBody(odsTable(1, odsRows(1)));
    const std::string tail = "</office:document>";
    head.append(bytes - head.size() - tail.size(), ' ');
    return head + tail;
}

// ---- XML Spreadsheet 2003 -----------------------------------------------------------

const std::string kXmlSsHead =
    "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";

// A worksheet of `cells` empty cells, a thousand to a row.
std::string xmlSsSheet(std::uint64_t cells, const std::string& name = "S") {
    std::string t = "<Worksheet ss:Name=\"" + name + "\"><Table>";
    const std::string row = "<Row>" + repeat("<Cell/>", 1000) + "</Row>";
    for (; cells >= 1000; cells -= 1000) t += row;
    if (cells) t += "<Row>" + repeat("<Cell/>", cells) + "</Row>";
    return t + "</Table></Worksheet>";
}

std::string xmlSsOf(const std::string& body) { return kXmlSsHead + body + "</Workbook>"; }

std::string xmlSsSheets(std::uint32_t n) {
    std::string body;
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (std::uint32_t i = 0; i < n; ++i) body += xmlSsSheet(1, "S" + std::to_string(i + 1));
    SORONEA_GCC_FALSE_POSITIVE_END
    return xmlSsOf(body);
}

// A document of exactly `bytes` bytes: one cell, then spaces.
std::string xmlSsOfSize(std::uint64_t bytes) {
    std::string head = kXmlSsHead + xmlSsSheet(1);
    const std::string tail = "</Workbook>";
    head.append(bytes - head.size() - tail.size(), ' ');
    return head + tail;
}

std::string xmlSsString(std::uint64_t bytes) {
    return xmlSsOf("<Worksheet><Table><Row><Cell><Data ss:Type=\"String\">" + std::string(bytes, 'x') +
                   "</Data></Cell></Row></Table></Worksheet>");
}

// Elements nested `depth` deep, counting the Workbook element.
std::string xmlSsDepth(std::uint32_t depth) {
    const std::uint32_t inner = depth - 1;
    return xmlSsOf(xmlSsSheet(1) + repeat("<x>", inner) + repeat("</x>", inner));
}

// ---- the table -----------------------------------------------------------------------

struct Bound {
    const char* name;
    const char* path;  // its extension picks the reader for text files
    std::function<std::string()> atBound;
    std::function<std::string()> pastBound;
    OpenFailure reason;
};

// A bound is known by its name, in test listings and failure messages alike.
void PrintTo(const Bound& b, std::ostream* os) { *os << b.name; }

constexpr std::uint64_t kPart = limits::kMaxPartBytes;
constexpr std::uint64_t kSheetCells = limits::kMaxCellsPerSheet;
constexpr std::uint64_t kBookCells = limits::kMaxCellsPerWorkbook;

const Bound kBounds[] = {
    {"CsvFileSize", "book.csv", [] { return std::string(kPart, '\n'); },
     [] { return std::string(kPart + 1, '\n'); }, OpenFailure::TooLarge},
    {"CsvFieldLength", "book.csv", [] { return std::string(limits::kMaxStringBytes, 'x'); },
     [] { return std::string(limits::kMaxStringBytes + 1, 'x'); }, OpenFailure::TooLarge},
    {"CsvCellsPerSheet", "book.csv", [] { return csvCells(kSheetCells); },
     [] { return csvCells(kSheetCells + 1); }, OpenFailure::TooLarge},
    {"CsvRows", "book.csv", [] { return std::string(kMaxRows - 1, '\n') + "x"; },
     [] { return std::string(kMaxRows, '\n') + "x"; }, OpenFailure::TooLarge},
    {"CsvColumns", "book.csv", [] { return std::string(kMaxCols - 1, ',') + "x"; },
     [] { return std::string(kMaxCols, ',') + "x"; }, OpenFailure::TooLarge},

    {"XlsStreamSize", "book.xls",
     [] {
         const std::uint64_t bare = workbookStream({number(0, 0, 1)}).size();
         return ole2(workbookStream({number(0, 0, 1)}, kPart - bare));
     },
     [] {
         const std::uint64_t bare = workbookStream({number(0, 0, 1)}).size();
         return ole2(workbookStream({number(0, 0, 1)}, kPart + 1 - bare));
     },
     OpenFailure::TooLarge},
    {"XlsSheets", "book.xls",
     [] { return ole2(workbookStream(std::vector<std::string>(limits::kMaxSheets, number(0, 0, 1)))); },
     [] { return ole2(workbookStream(std::vector<std::string>(limits::kMaxSheets + 1, number(0, 0, 1)))); },
     OpenFailure::TooLarge},
    {"XlsCellsPerSheet", "book.xls", [] { return ole2(workbookStream({xlsSheetCells(kSheetCells)})); },
     [] { return ole2(workbookStream({xlsSheetCells(kSheetCells + 1)})); }, OpenFailure::TooLarge},
    {"XlsCellsPerWorkbook", "book.xls",
     [] { return ole2(workbookStream({xlsSheetCells(kSheetCells), xlsSheetCells(kBookCells - kSheetCells)})); },
     [] { return ole2(workbookStream({xlsSheetCells(kSheetCells), xlsSheetCells(kBookCells - kSheetCells + 1)})); },
     OpenFailure::TooLarge},

    {"XlsxPartSize", "book.xlsx", [] { return xlsxOf({worksheetOfSize(kPart)}); },
     [] { return xlsxOf({worksheetOfSize(kPart + 1)}); }, OpenFailure::TooLarge},
    {"XlsxCellsPerSheet", "book.xlsx", [] { return xlsxOf({xlsxSheetCells(kSheetCells)}); },
     [] { return xlsxOf({xlsxSheetCells(kSheetCells + 1)}); }, OpenFailure::TooLarge},
    {"XlsxCellsPerWorkbook", "book.xlsx",
     [] { return xlsxOf({xlsxSheetCells(kSheetCells), xlsxSheetCells(kBookCells - kSheetCells)}); },
     [] { return xlsxOf({xlsxSheetCells(kSheetCells), xlsxSheetCells(kBookCells - kSheetCells + 1)}); },
     OpenFailure::TooLarge},
    {"XlsxSheets", "book.xlsx", [] { return xlsxSheets(limits::kMaxSheets); },
     [] { return xlsxSheets(limits::kMaxSheets + 1); }, OpenFailure::TooLarge},
    {"XlsxStringLength", "book.xlsx", [] { return xlsxString(limits::kMaxStringBytes); },
     [] { return xlsxString(limits::kMaxStringBytes + 1); }, OpenFailure::TooLarge},
    {"XlsxZipEntries", "book.xlsx", [] { return xlsxEntries(limits::kMaxZipEntries); },
     [] { return xlsxEntries(limits::kMaxZipEntries + 1); }, OpenFailure::TooLarge},
    {"XlsxXmlDepth", "book.xlsx", [] { return xlsxDepth(limits::kMaxXmlDepth); },
     [] { return xlsxDepth(limits::kMaxXmlDepth + 1); }, OpenFailure::Corrupt},
    {"XlsxXmlAttributes", "book.xlsx", [] { return xlsxAttributes(limits::kMaxXmlAttributes); },
     [] { return xlsxAttributes(limits::kMaxXmlAttributes + 1); }, OpenFailure::Corrupt},

    {"XlsbPartSize", "book.xlsb", [] { return xlsbOf({xlsbSheetOfSize(kPart)}); },
     [] { return xlsbOf({xlsbSheetOfSize(kPart + 1)}); }, OpenFailure::TooLarge},
    {"XlsbCellsPerSheet", "book.xlsb", [] { return xlsbOf({xlsbSheetCells(kSheetCells)}); },
     [] { return xlsbOf({xlsbSheetCells(kSheetCells + 1)}); }, OpenFailure::TooLarge},
    {"XlsbCellsPerWorkbook", "book.xlsb",
     [] { return xlsbOf({xlsbSheetCells(kSheetCells), xlsbSheetCells(kBookCells - kSheetCells)}); },
     [] { return xlsbOf({xlsbSheetCells(kSheetCells), xlsbSheetCells(kBookCells - kSheetCells + 1)}); },
     OpenFailure::TooLarge},
    {"XlsbSheets", "book.xlsb", [] { return xlsbOf(std::vector<std::string>(limits::kMaxSheets, kXlsbOneCell)); },
     [] { return xlsbOf(std::vector<std::string>(limits::kMaxSheets + 1, kXlsbOneCell)); }, OpenFailure::TooLarge},
    {"XlsbStringLength", "book.xlsb", [] { return xlsbString(limits::kMaxStringBytes); },
     [] { return xlsbString(limits::kMaxStringBytes + 1); }, OpenFailure::TooLarge},

    {"OdsCellsPerSheet", "book.ods", [] { return odsOf(odsBody(odsTable(1, odsRows(kSheetCells)))); },
     [] { return odsOf(odsBody(odsTable(1, odsRows(kSheetCells + 1)))); }, OpenFailure::TooLarge},
    {"OdsCellsPerWorkbook", "book.ods",
     [] { return odsOf(odsBody(odsTable(1, odsRows(kSheetCells)) + odsTable(2, odsRows(kBookCells - kSheetCells)))); },
     [] {
         return odsOf(odsBody(odsTable(1, odsRows(kSheetCells)) + odsTable(2, odsRows(kBookCells - kSheetCells + 1))));
     },
     OpenFailure::TooLarge},
    {"OdsSheets", "book.ods", [] { return odsSheets(limits::kMaxSheets); },
     [] { return odsSheets(limits::kMaxSheets + 1); }, OpenFailure::TooLarge},
    {"OdsXmlDepth", "book.ods", [] { return odsDepth(limits::kMaxXmlDepth); },
     [] { return odsDepth(limits::kMaxXmlDepth + 1); }, OpenFailure::Corrupt},
    {"OdsXmlAttributes", "book.ods", [] { return odsAttributes(limits::kMaxXmlAttributes); },
     [] { return odsAttributes(limits::kMaxXmlAttributes + 1); }, OpenFailure::Corrupt},
    {"OdsStylesPart", "book.ods",
     [] { return odsOf(odsBody(odsTable(1, odsRows(1))), odsStylesOfSize(limits::kMaxStyleBytes)); },
     [] { return odsOf(odsBody(odsTable(1, odsRows(1))), odsStylesOfSize(limits::kMaxStyleBytes + 1)); },
     OpenFailure::TooLarge},
    {"XmlSpreadsheetFileSize", "book.xml", [] { return xmlSsOfSize(kPart); }, [] { return xmlSsOfSize(kPart + 1); },
     OpenFailure::TooLarge},
    {"XmlSpreadsheetCellsPerSheet", "book.xml", [] { return xmlSsOf(xmlSsSheet(kSheetCells)); },
     [] { return xmlSsOf(xmlSsSheet(kSheetCells + 1)); }, OpenFailure::TooLarge},
    {"XmlSpreadsheetCellsPerWorkbook", "book.xml",
     [] { return xmlSsOf(xmlSsSheet(kSheetCells) + xmlSsSheet(kBookCells - kSheetCells)); },
     [] { return xmlSsOf(xmlSsSheet(kSheetCells) + xmlSsSheet(kBookCells - kSheetCells + 1)); }, OpenFailure::TooLarge},
    {"XmlSpreadsheetSheets", "book.xml", [] { return xmlSsSheets(limits::kMaxSheets); },
     [] { return xmlSsSheets(limits::kMaxSheets + 1); }, OpenFailure::TooLarge},
    {"XmlSpreadsheetStringLength", "book.xml", [] { return xmlSsString(limits::kMaxStringBytes); },
     [] { return xmlSsString(limits::kMaxStringBytes + 1); }, OpenFailure::TooLarge},
    {"XmlSpreadsheetXmlDepth", "book.xml", [] { return xmlSsDepth(limits::kMaxXmlDepth); },
     [] { return xmlSsDepth(limits::kMaxXmlDepth + 1); }, OpenFailure::Corrupt},
    {"FodsFileSize", "book.fods", [] { return fodsOfSize(kPart); }, [] { return fodsOfSize(kPart + 1); },
     OpenFailure::TooLarge},
};

class ReaderBound : public testing::TestWithParam<Bound> {};

TEST_P(ReaderBound, RefusesJustPastItCheaplyAndOpensAtIt) {
    const Bound& b = GetParam();
    {
        const Outcome at = openMeasured(b.path, b.atBound());
        EXPECT_TRUE(at.opened) << "at the bound: " << reasonText(at.failure) << " at " << at.where;
        EXPECT_FALSE(at.otherException) << at.where;
    }
    const Outcome past = openMeasured(b.path, b.pastBound());
    ASSERT_FALSE(past.opened) << "just past the bound it opened";
    ASSERT_FALSE(past.otherException) << past.where;
    EXPECT_EQ(reasonText(past.failure), reasonText(b.reason)) << past.where;
    EXPECT_LT(past.seconds, kMaxSeconds) << past.where;
    EXPECT_LT(past.peakMb, kMaxPeakMb) << past.where;
    std::printf("%-22s refused in %.3f s, peak +%ld MB: %s\n", b.name, past.seconds, past.peakMb, past.where.c_str());
}

INSTANTIATE_TEST_SUITE_P(Limits, ReaderBound, testing::ValuesIn(kBounds),
                         [](const testing::TestParamInfo<Bound>& info) { return std::string(info.param.name); });

// A directory far past the bound costs no more than one just past it.
TEST(ReaderClaims, AMillionEntryPackageIsRefusedCheaply) {
    const Outcome o = openMeasured("book.xlsx", xlsxEntries(1'000'000));
    ASSERT_FALSE(o.opened);
    EXPECT_EQ(reasonText(o.failure), reasonText(OpenFailure::TooLarge)) << o.where;
    EXPECT_LT(o.seconds, kMaxSeconds) << o.where;
    EXPECT_LT(o.peakMb, kMaxPeakMb) << o.where;
}

// Claimed counts are not trusted: a shared-string table that claims four billion strings
// but holds one costs what it holds.
TEST(ReaderClaims, SharedStringCountOfAnXlsIsNotTrusted) {
    std::string sst;
    put32(sst, 0xFFFFFFFF);
    put32(sst, 0xFFFFFFFF);
    put16(sst, 2);
    sst += '\0';
    sst += "ab";
    const Outcome o = openMeasured("book.xls", ole2(workbookStream({number(0, 0, 1)}, 0, record(0x00FC, sst))));
    EXPECT_TRUE(o.opened) << reasonText(o.failure) << " at " << o.where;
    EXPECT_LT(o.peakMb, 50);
}

}  // namespace
