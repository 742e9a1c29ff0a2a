// Every bound a reader applies, shown on files built here: a file just past the bound is
// refused with its reason in little time and memory, and a file at the bound opens.
// Each open runs in a child process, so that its peak memory can be told apart from the
// test's own (the fixture bytes are already resident when the child starts).
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "excel/xlsb/biff12_records.h"
#include "excel/gcc_false_positive.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/sanitizer_build.h"
#include "excel/sheet.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/xlsb_package.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

constexpr bool kSanitized = SORONEA_SANITIZED;

// What a refusal may cost. The sanitizers' shadow memory, quarantine of freed blocks and
// slower code get more room; the bounds themselves are shown by the plain build.
constexpr double kMaxSeconds = kSanitized ? 10.0 : 2.0;
constexpr long kMaxPeakMb = kSanitized ? 900 : 300;
// Under the thread sanitizer, which checks every access from every thread, costs are not
// bounded: that build looks for races between the reading threads, and the other builds
// measure what a refusal costs.
constexpr bool kCostsBounded = !SORONEA_THREAD_SANITIZER;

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

// A sheet of `rows` rows by `cols` columns of cells, whose first row has `extra` cells
// more: the cell bounds are met by whole grids of the largest sheet a bound lets in, and
// passed by one cell beyond the grid's last column.
struct Grid {
    std::uint64_t rows = 1;
    std::uint32_t cols = 1;
    std::uint32_t extra = 0;
};

// ---- .csv ---------------------------------------------------------------------------

// `rows` lines of `cols` fields "1", the first with `extra` more.
std::string csvGrid(const Grid& g) {
    const std::string line = repeat("1,", g.cols - 1) + "1\n";
    return repeat("1,", g.extra) + repeat(line, g.rows);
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

// Records the reader skips, `n` bytes in all (n >= 8), appended to `s`.
void appendPadding(std::string& s, std::uint64_t n) {
    constexpr std::uint64_t kFull = 4 + 8224;
    const std::string full = record(0x00EF, std::string(8224, '\0'));
    s.reserve(s.size() + n);
    while (n > 2 * kFull) {
        s += full;
        n -= kFull;
    }
    const std::uint64_t a = n / 2;
    s += record(0x00EF, std::string(a - 4, '\0'));
    s += record(0x00EF, std::string(n - a - 4, '\0'));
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
    std::uint64_t total = s.size() + gap;
    for (const auto& body : sheetBodies) total += bof(0x0010).size() + body.size() + kEof.size();
    s.reserve(total);
    if (gap) appendPadding(s, gap);
    for (const auto& body : sheetBodies) s.append(bof(0x0010)).append(body).append(kEof);
    return s;
}

// Written to a file and read back: libgsf's memory output grows a gigabyte stream in
// steps that cost many seconds of copying.
std::string ole2(const std::string& stream) {
    gsf_init();
    const std::string path = (soronea::test::scratchDir() / "limits.xls").string();
    GsfOutput* file = gsf_output_stdio_new(path.c_str(), nullptr);
    if (!file) throw std::runtime_error("gsf output " + path);
    GsfOutfile* ole = gsf_outfile_msole_new(file);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    if (!gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data())))
        throw std::runtime_error("gsf write");
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    gsf_output_close(file);
    g_object_unref(file);
    std::string out(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(out.data(), static_cast<std::streamsize>(out.size()));
    std::filesystem::remove(path);
    return out;
}

// Numbers in a grid, a MULRK record to a row.
std::string xlsGrid(const Grid& g) {
    std::string s = mulRk(0, g.cols + g.extra);
    const std::string row = mulRk(0, g.cols);
    s.reserve(s.size() + row.size() * g.rows);
    for (std::uint64_t r = 1; r < g.rows; ++r) {
        s += row;
        s[s.size() - row.size() + 4] = char(r & 0xFF);  // the record's row, past its header
        s[s.size() - row.size() + 5] = char((r >> 8) & 0xFF);
    }
    return s;
}

// ---- .xlsx: a package of hand-written parts, zipped in memory by libzip ----------------

using Parts = std::vector<std::pair<std::string, std::string>>;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string zipOf(const Parts& parts) { return soronea::test::zipBytes(parts); }

// The parts of a workbook of the given sheet parts (each a whole worksheet document), with
// shared strings.
Parts xlsxParts(std::vector<std::string> sheets, std::string sharedStrings = "") {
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
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", std::move(sheets[i]));
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", std::move(sharedStrings));
    return parts;
}

std::string xlsxOf(std::vector<std::string> sheets, std::string sharedStrings = "") {
    return zipOf(xlsxParts(std::move(sheets), std::move(sharedStrings)));
}

std::string worksheet(const std::string& sheetData, const std::string& before = "") {
    return "<worksheet xmlns=\"" + kMain + "\">" + before + "<sheetData>" + sheetData + "</sheetData></worksheet>";
}

// A shared-string table of exactly `bytes` bytes: one string, then spaces.
std::string sharedStringsOfSize(std::uint64_t bytes) {
    std::string head = "<sst xmlns=\"" + kMain + "\"><si><t>x</t></si>";
    const std::string tail = "</sst>";
    head.reserve(bytes);
    head.append(bytes - head.size() - tail.size(), ' ');
    return head += tail;
}

// Numbers in a grid, in rows and cells that leave their places implicit.
std::string xlsxGrid(const Grid& g) {
    const std::string cell = "<c><v>1</v></c>";
    return worksheet("<row>" + repeat(cell, g.cols + g.extra) + "</row>" +
                     repeat("<row>" + repeat(cell, g.cols) + "</row>", g.rows - 1));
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

// A package written entry by entry: the parts as given, then empty entries up to `entries`
// in all, with a zip64 end record (libzip takes minutes for a million entries). A part is
// stored, or its data is a deflate stream already made that inflates to `size` bytes.
struct ZipEntry {
    std::string name;
    std::string data;
    bool deflated = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};
ZipEntry storedEntry(std::string name, std::string bytes) {
    ZipEntry e{std::move(name), std::move(bytes)};
    e.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size()));
    e.size = e.data.size();
    return e;
}
void put64(std::string& s, std::uint64_t v) {
    put32(s, static_cast<std::uint32_t>(v));
    put32(s, static_cast<std::uint32_t>(v >> 32));
}
std::string zipOfEntries(std::vector<ZipEntry> parts, std::uint64_t entries = 0) {
    for (std::uint64_t i = parts.size(); i < entries; ++i) parts.push_back(storedEntry("f/" + std::to_string(i), ""));
    std::string out, directory;
    std::uint64_t total = 0;
    for (const auto& p : parts) total += p.data.size() + 2 * p.name.size() + 80;
    out.reserve(total);
    for (auto& part : parts) {
        const std::uint64_t offset = out.size(), stored = part.data.size();
        auto common = [&](std::string& s) {
            put16(s, 20);                    // version needed
            put16(s, 0);                     // flags
            put16(s, part.deflated ? 8 : 0);  // method
            put32(s, 0x21);                  // 1980-01-01 00:00
            put32(s, part.crc);
            put32(s, static_cast<std::uint32_t>(stored));
            put32(s, static_cast<std::uint32_t>(part.size));
            put16(s, static_cast<std::uint32_t>(part.name.size()));
            put16(s, 0);  // extra
        };
        put32(out, 0x04034b50);
        common(out);
        out += part.name;
        out += part.data;
        std::string().swap(part.data);
        put32(directory, 0x02014b50);
        put16(directory, 20);  // made by
        common(directory);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, static_cast<std::uint32_t>(offset));
        directory += part.name;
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

// A package of stored parts: what a bound on inflated bytes sees at a ratio of one.
std::string storedZipOf(Parts parts) {
    std::vector<ZipEntry> entries;
    for (auto& [name, bytes] : parts) entries.push_back(storedEntry(name, std::move(bytes)));
    return zipOfEntries(std::move(entries));
}

// A one-sheet workbook whose package lists `entries` entries in all.
std::string xlsxEntries(std::uint64_t entries) {
    std::vector<ZipEntry> parts;
    for (auto& [name, bytes] : xlsxParts({worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}))
        parts.push_back(storedEntry(name, std::move(bytes)));
    return zipOfEntries(std::move(parts), entries);
}

// A one-sheet workbook of the given sheet part and stored small parts.
std::string xlsxWithSheetEntry(ZipEntry sheet) {
    std::vector<ZipEntry> entries;
    for (auto& [name, bytes] : xlsxParts({std::string()}))
        entries.push_back(name == sheet.name ? std::move(sheet) : storedEntry(name, std::move(bytes)));
    return zipOfEntries(std::move(entries));
}

// A sheet part of a cell and some 4 MiB of spaces that inflates to exactly
// kMaxInflateRatio times its stored size, plus `excess` bytes: deflated, then padded with
// empty stored blocks of five bytes each, the last one final.
std::string xlsxAtRatio(std::uint64_t excess) {
    const std::string head = "<worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const std::string tail = "</sheetData></worksheet>";
    for (std::uint64_t stored = (4u << 20) / limits::kMaxInflateRatio;; ++stored) {
        const std::uint64_t size = stored * limits::kMaxInflateRatio + excess;
        const std::string xml = head + std::string(size - head.size() - tail.size(), ' ') + tail;
        std::string d = soronea::test::rawDeflate(xml, false);  // blocks follow
        if (d.size() + 5 > stored || (stored - d.size()) % 5 != 0) continue;
        for (std::uint64_t blocks = (stored - d.size()) / 5; blocks > 1; --blocks) d.append("\x00\x00\x00\xFF\xFF", 5);
        d.append("\x01\x00\x00\xFF\xFF", 5);
        const auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(xml.data()), xml.size()));
        return xlsxWithSheetEntry({"xl/worksheets/sheet1.xml", std::move(d), true, crc, xml.size()});
    }
}

// A sheet part whose first cell ends `reach` bytes into it: the worksheet's start, spaces
// broken by comments (no one piece of markup is long), the row's start, the cell. Stored,
// so that its ratio is one.
std::string xlsxFirstCellAt(std::uint64_t reach) {
    const std::string head = "<worksheet xmlns=\"" + kMain + "\"><sheetData>";
    const std::string cell = "<row r=\"1\"><c r=\"A1\"><v>1</v></c>", comment = "<!---->";
    std::string xml = head;
    xml.reserve(reach + 100);
    for (std::uint64_t left = reach - head.size() - cell.size(); left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, 1u << 20);
        if (n > comment.size()) xml.append(n - comment.size(), ' ').append(comment);
        else xml.append(n, ' ');
        left -= n;
    }
    xml += cell + "</row></sheetData></worksheet>";
    return storedZipOf(xlsxParts({std::move(xml)}));
}

// A sheet whose first cell follows one comment of exactly `bytes` bytes, its markers and all.
std::string xlsxCommentOf(std::uint64_t bytes) {
    std::string xml = "<worksheet xmlns=\"" + kMain + "\"><sheetData><!--";
    xml.append(bytes - 7, ' ');
    xml += "--><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    return storedZipOf(xlsxParts({std::move(xml)}));
}

// A shared-string table of exactly `bytes` bytes, read whole, in a stored package.
std::string xlsxSharedStringsOfSize(std::uint64_t bytes) {
    return storedZipOf(xlsxParts({worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
                                 sharedStringsOfSize(bytes)));
}

// A workbook whose styles part lists n cell formats, stored: repeated markup deflates past
// the inflation bound.
std::string xlsxCellFormats(std::uint64_t n) {
    Parts parts = xlsxParts({worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")});
    parts.emplace_back("xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\"><cellXfs>" + repeat("<xf/>", n) +
                                            "</cellXfs></styleSheet>");
    auto& rels = std::find_if(parts.begin(), parts.end(), [](const auto& p) { return p.first == "xl/_rels/workbook.xml.rels"; })->second;
    rels.insert(rels.rfind("</Relationships>"),
                "<Relationship Id=\"rSt\" Type=\"" + kRel + "/styles\" Target=\"styles.xml\"/>");
    return storedZipOf(parts);
}

// A workbook whose one sheet has a comments part of n notes on its first cell, stored.
std::string xlsxNotes(std::uint64_t n) {
    Parts parts = xlsxParts({worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")});
    parts.emplace_back("xl/comments1.xml", "<comments xmlns=\"" + kMain + "\"><commentList>" +
                                               repeat("<comment ref=\"A1\"/>", n) + "</commentList></comments>");
    parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"c1\" Type=\"" + kRel + "/comments\" Target=\"../comments1.xml\"/>"
                       "</Relationships>");
    return storedZipOf(parts);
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

using soronea::test::le32;
using soronea::test::wideString;
using soronea::test::xlsbParts;

std::string xlsbOf(std::vector<std::string> sheets, std::string sharedStrings = "") {
    return zipOf(xlsbParts(std::move(sheets), std::move(sharedStrings)));
}

const std::string kXlsbFirstRow = xlsbRecord(0x91, "") + xlsbRecord(0x00, le32(0) + le32(0) + std::string(17, '\0'));
const std::string kXlsbOneCell = kXlsbFirstRow + xlsbRecord(0x02, le32(0) + le32(0) + le32(0x0A));

// Numbers in a grid: a row record, a cell with its column, then cells in the short form.
std::string xlsbGrid(const Grid& g) {
    const std::string first = xlsbRecord(0x02, le32(0) + le32(0) + le32(0x0A));
    const std::string shortRk = xlsbRecord(0x0D, le32(0) + le32(0x0A));
    const std::string rowHead = xlsbRecord(0x00, le32(0) + le32(0) + std::string(17, '\0'));
    const std::string row = rowHead + first + repeat(shortRk, g.cols - 1);
    std::string d = xlsbRecord(0x91, "") + rowHead + first + repeat(shortRk, g.cols + g.extra - 1);
    d.reserve(d.size() + row.size() * g.rows);
    for (std::uint64_t r = 1; r < g.rows; ++r) {
        d += row;
        const std::string index = le32(static_cast<std::uint32_t>(r));
        d.replace(d.size() - row.size() + 2, 4, index);  // the row past the record's two-byte header
    }
    return d;
}

// `start`, then records no reader knows, each of at most 2^27 bytes and with a header of
// six bytes, up to exactly `bytes` bytes (past 2^22).
std::string xlsbPaddedTo(std::string d, std::uint64_t bytes) {
    d.reserve(bytes);
    while (d.size() < bytes) {
        std::uint64_t n = std::min<std::uint64_t>(bytes - d.size(), 1u << 27);
        if (bytes - d.size() - n < (1u << 21) + 6 && bytes - d.size() > n) n -= 1u << 22;  // the last stays long
        d += xlsbRecord(0x0400, std::string(n - 6, '\0'));
    }
    return d;
}

// A shared-string part of exactly `bytes` bytes, its one string in A1.
std::string xlsbSharedStringsOfSize(std::uint64_t bytes) {
    const std::string sheet = kXlsbFirstRow + xlsbRecord(0x07, le32(0) + le32(0) + le32(0));
    return storedZipOf(xlsbParts({sheet}, xlsbPaddedTo(xlsbRecord(0x13, std::string(1, '\0') + wideString("x")), bytes)));
}

// A sheet whose one cell is followed by a record of `bytes` bytes no reader knows; stored,
// out of the ratio bound's way.
std::string xlsbRecordOf(std::uint64_t bytes) {
    return storedZipOf(xlsbParts({kXlsbOneCell + xlsbRecord(0x0400, std::string(bytes, '\0'))}));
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

// A package as an office suite writes it: a stored "mimetype" entry first. Stored whole
// where a part of spaces would otherwise meet the ratio bound first.
std::string odsOf(const std::string& body, const std::string& styles = "", bool stored = false) {
    const std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kOdsNs +
                                " office:version=\"1.2\">" + body + "</office:document-content>";
    Parts parts = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}};
    if (!styles.empty()) parts.emplace_back("styles.xml", styles);
    return stored ? storedZipOf(std::move(parts)) : zipOf(parts);
}

// content.xml whose first table starts `reach` bytes in, after runs of spaces, in a
// stored package.
std::string odsFirstTableAt(std::uint64_t reach);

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

// Numbers in a grid, its rows after the first written as one repeated row.
std::string odsGrid(const Grid& g) {
    auto row = [](std::uint64_t cells) {
        return ">" "<table:table-cell office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated=\"" +
               std::to_string(cells) + "\"/></table:table-row>";
    };
    std::string rows = "<table:table-row" + row(g.cols + g.extra);
    if (g.rows > 1)
        rows += "<table:table-row table:number-rows-repeated=\"" + std::to_string(g.rows - 1) + "\"" + row(g.cols);
    return rows;
}

// Tables of the given grids.
std::string odsGrids(const std::vector<Grid>& grids) {
    std::string tables;
    for (std::size_t i = 0; i < grids.size(); ++i) tables += odsTable(std::uint32_t(i + 1), odsGrid(grids[i]));
    return odsOf(odsBody(tables));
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
    head.reserve(bytes);
    head.append(bytes - head.size() - tail.size(), ' ');
    return head += tail;
}

// A flat document of exactly `bytes` bytes: one table, then spaces.
std::string fodsOfSize(std::uint64_t bytes) {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document" + kOdsNs +
                       " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">" +
                       odsBody(odsTable(1, odsRows(1)));
    const std::string tail = "</office:document>";
    head.reserve(bytes);
    head.append(bytes - head.size() - tail.size(), ' ');
    return head += tail;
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

// Worksheets of empty cells in the given grids.
std::string xmlSsGrids(const std::vector<Grid>& grids) {
    std::string body;
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const Grid& g = grids[i];
        const std::string row = "<Row>" + repeat("<Cell/>", g.cols) + "</Row>";
        body += "<Worksheet ss:Name=\"S" + std::to_string(i + 1) + "\"><Table><Row>" + repeat("<Cell/>", g.cols + g.extra) +
                "</Row>" + repeat(row, g.rows - 1) + "</Table></Worksheet>";
    }
    return xmlSsOf(body);
}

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
    head.reserve(bytes);
    head.append(bytes - head.size() - tail.size(), ' ');
    return head += tail;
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

std::string odsFirstTableAt(std::uint64_t reach) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kOdsNs +
                             " office:version=\"1.2\">";
    std::string before;
    for (std::uint64_t left = reach - head.size() - std::string("<office:body><office:spreadsheet>").size(); left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, 1u << 20);
        if (n > 7) before.append(n - 7, ' ').append("<!---->");
        else before.append(n, ' ');
        left -= n;
    }
    return odsOf(odsBody(odsTable(1, odsRows(1)), before), "", true);
}

// ---- the table -----------------------------------------------------------------------

// What refusing a file just past its bound may cost. Most bounds are met before much of
// the file is read, and a refusal stays within the caps above. The cell bounds are met only
// once the bound's worth of cells is held, so their refusal costs what opening a file at
// the bound does: 24 bytes a cell, what the reader holds whole while it reads them (an
// OLE2 stream, an inflated part, the text), and the caps above as slack.
struct Cost {
    long peakMb = kMaxPeakMb;
    double seconds = kMaxSeconds;
};
constexpr Cost cellsCost(std::uint64_t cells, std::uint64_t heldMb) {
    const long model = static_cast<long>((cells * sizeof(Cell)) >> 20);
    return {kMaxPeakMb + model + static_cast<long>(heldMb),
            kMaxSeconds + double(cells) / (kSanitized ? 0.5e6 : 2.5e6)};
}

struct Bound {
    const char* name;
    const char* path;  // its extension picks the reader for text files
    std::function<std::string()> atBound;
    std::function<std::string()> pastBound;
    OpenFailure reason;
    Cost refusal = {};
    // The open at the bound of 33 million cells takes over half a minute under the
    // sanitizers and minutes on a machine of two cores: it runs in the plain build, the
    // refusal (which reads the same cells) in both.
    bool atBoundPlainOnly = false;
};

// A bound is known by its name, in test listings and failure messages alike.
void PrintTo(const Bound& b, std::ostream* os) { *os << b.name; }

constexpr std::uint64_t kPart = limits::kMaxPartBytes;
constexpr std::uint64_t kSheetCells = limits::kMaxCellsPerSheet;
constexpr std::uint64_t kBookCells = limits::kMaxCellsPerWorkbook;

// The largest sheet: every row of the grid, as many columns as the bound leaves (16), and
// the same with one cell more. An .xls sheet has BIFF8's 65,536 rows and all its 256 columns.
constexpr Grid kSheet{kMaxRows, kSheetCells / kMaxRows};
constexpr Grid kPastSheet{kSheet.rows, kSheet.cols, 1};
constexpr std::uint64_t kXlsRows = 65536;
constexpr Grid kXlsSheet{kXlsRows, kSheetCells / kXlsRows};
constexpr Grid kXlsPastSheet{kXlsSheet.rows, kXlsSheet.cols, 1};
static_assert(kSheet.rows * kSheet.cols == kSheetCells && kXlsSheet.rows * kXlsSheet.cols == kSheetCells);
static_assert(kXlsSheet.cols == 256, "BIFF8 has 256 columns");

// The largest workbook: full sheets up to its bound, and past it a sheet of one cell more.
std::vector<Grid> bookGrids(const Grid& full, bool past) {
    static_assert(kBookCells % kSheetCells == 0);
    std::vector<Grid> g(kBookCells / kSheetCells, full);
    if (past) g.push_back(Grid{});
    return g;
}

std::vector<std::string> each(const std::vector<Grid>& grids, std::string (*sheet)(const Grid&)) {
    std::vector<std::string> out;
    for (const Grid& g : grids) out.push_back(sheet(g));
    return out;
}

std::string xlsBook(bool past) { return ole2(workbookStream(each(bookGrids(kXlsSheet, past), xlsGrid))); }

// Besides the cells, what a reader holds whole while it reads them (in MB): an OLE2 stream.
// .xlsx and .xlsb sheets are streamed, a text file read where it lies.
const Cost kSheetCost = cellsCost(kSheetCells, 0), kBookCost = cellsCost(kBookCells, 0);
const Cost kXlsSheetCost = cellsCost(kSheetCells, 100), kXlsBookCost = cellsCost(kBookCells, 200);

const Bound kBounds[] = {
    {"CsvFileSize", "book.csv", [] { return std::string(kPart, '\n'); },
     [] { return std::string(kPart + 1, '\n'); }, OpenFailure::TooLarge},
    {"CsvFieldLength", "book.csv", [] { return std::string(limits::kMaxStringBytes, 'x'); },
     [] { return std::string(limits::kMaxStringBytes + 1, 'x'); }, OpenFailure::TooLarge},
    {"CsvCellsPerSheet", "book.csv", [] { return csvGrid(kSheet); }, [] { return csvGrid(kPastSheet); },
     OpenFailure::TooLarge, kSheetCost},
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
    {"XlsCellsPerSheet", "book.xls", [] { return ole2(workbookStream({xlsGrid(kXlsSheet)})); },
     [] { return ole2(workbookStream({xlsGrid(kXlsPastSheet)})); }, OpenFailure::TooLarge, kXlsSheetCost},
    {"XlsCellsPerWorkbook", "book.xls", [] { return xlsBook(false); }, [] { return xlsBook(true); },
     OpenFailure::TooLarge, kXlsBookCost},

    // Shared strings are read whole; a stored package keeps the ratio bound out of the way.
    {"XlsxPartSize", "book.xlsx", [] { return xlsxSharedStringsOfSize(kPart); },
     [] { return xlsxSharedStringsOfSize(kPart + 1); }, OpenFailure::TooLarge},
    {"XlsxInflateRatio", "book.xlsx", [] { return xlsxAtRatio(0); }, [] { return xlsxAtRatio(1); },
     OpenFailure::TooLarge},
    // A streamed sheet's first cell must end within the bound's bytes.
    {"XlsxBytesBeforeContent", "book.xlsx", [] { return xlsxFirstCellAt(limits::kMaxBytesBeforeContent); },
     [] { return xlsxFirstCellAt(limits::kMaxBytesBeforeContent + 1); }, OpenFailure::TooLarge},
    {"XlsxMarkupLength", "book.xlsx", [] { return xlsxCommentOf(limits::kMaxMarkupBytes); },
     [] { return xlsxCommentOf(limits::kMaxMarkupBytes + 1); }, OpenFailure::TooLarge},
    {"XlsxCellsPerSheet", "book.xlsx", [] { return xlsxOf({xlsxGrid(kSheet)}); },
     [] { return xlsxOf({xlsxGrid(kPastSheet)}); }, OpenFailure::TooLarge, kSheetCost},
    {"XlsxCellsPerWorkbook", "book.xlsx", [] { return xlsxOf(each(bookGrids(kSheet, false), xlsxGrid)); },
     [] { return xlsxOf(each(bookGrids(kSheet, true), xlsxGrid)); }, OpenFailure::TooLarge, kBookCost, true},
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
    {"XlsxCellFormats", "book.xlsx", [] { return xlsxCellFormats(limits::kMaxStyleRecords); },
     [] { return xlsxCellFormats(limits::kMaxStyleRecords + 1); }, OpenFailure::TooLarge},
    {"XlsxNotesPerSheet", "book.xlsx", [] { return xlsxNotes(limits::kMaxNotesPerSheet); },
     [] { return xlsxNotes(limits::kMaxNotesPerSheet + 1); }, OpenFailure::TooLarge},

    // The shared strings of a binary workbook are read whole; stored, as above.
    {"XlsbPartSize", "book.xlsb", [] { return xlsbSharedStringsOfSize(kPart); },
     [] { return xlsbSharedStringsOfSize(kPart + 1); }, OpenFailure::TooLarge},
    // Its sheets are streamed, a record at a time.
    {"XlsbRecordLength", "book.xlsb", [] { return xlsbRecordOf(limits::kMaxMarkupBytes); },
     [] { return xlsbRecordOf(limits::kMaxMarkupBytes + 1); }, OpenFailure::TooLarge},
    {"XlsbCellsPerSheet", "book.xlsb", [] { return xlsbOf({xlsbGrid(kSheet)}); },
     [] { return xlsbOf({xlsbGrid(kPastSheet)}); }, OpenFailure::TooLarge, kSheetCost},
    {"XlsbCellsPerWorkbook", "book.xlsb", [] { return xlsbOf(each(bookGrids(kSheet, false), xlsbGrid)); },
     [] { return xlsbOf(each(bookGrids(kSheet, true), xlsbGrid)); }, OpenFailure::TooLarge, kBookCost},
    {"XlsbSheets", "book.xlsb", [] { return xlsbOf(std::vector<std::string>(limits::kMaxSheets, kXlsbOneCell)); },
     [] { return xlsbOf(std::vector<std::string>(limits::kMaxSheets + 1, kXlsbOneCell)); }, OpenFailure::TooLarge},
    {"XlsbStringLength", "book.xlsb", [] { return xlsbString(limits::kMaxStringBytes); },
     [] { return xlsbString(limits::kMaxStringBytes + 1); }, OpenFailure::TooLarge},

    {"OdsCellsPerSheet", "book.ods", [] { return odsGrids({kSheet}); }, [] { return odsGrids({kPastSheet}); },
     OpenFailure::TooLarge, kSheetCost},
    {"OdsCellsPerWorkbook", "book.ods", [] { return odsGrids(bookGrids(kSheet, false)); },
     [] { return odsGrids(bookGrids(kSheet, true)); }, OpenFailure::TooLarge, kBookCost},
    // content.xml is read a megabyte ahead of the parse: the table that opens starts two
    // before the bound.
    {"OdsBytesBeforeContent", "book.ods", [] { return odsFirstTableAt(limits::kMaxBytesBeforeContent - (2u << 20)); },
     [] { return odsFirstTableAt(limits::kMaxBytesBeforeContent + 1); }, OpenFailure::TooLarge},
    {"OdsSheets", "book.ods", [] { return odsSheets(limits::kMaxSheets); },
     [] { return odsSheets(limits::kMaxSheets + 1); }, OpenFailure::TooLarge},
    {"OdsXmlDepth", "book.ods", [] { return odsDepth(limits::kMaxXmlDepth); },
     [] { return odsDepth(limits::kMaxXmlDepth + 1); }, OpenFailure::Corrupt},
    {"OdsXmlAttributes", "book.ods", [] { return odsAttributes(limits::kMaxXmlAttributes); },
     [] { return odsAttributes(limits::kMaxXmlAttributes + 1); }, OpenFailure::Corrupt},
    {"OdsStylesPart", "book.ods",
     [] { return odsOf(odsBody(odsTable(1, odsRows(1))), odsStylesOfSize(limits::kMaxStyleBytes), true); },
     [] { return odsOf(odsBody(odsTable(1, odsRows(1))), odsStylesOfSize(limits::kMaxStyleBytes + 1), true); },
     OpenFailure::TooLarge},
    {"XmlSpreadsheetFileSize", "book.xml", [] { return xmlSsOfSize(kPart); }, [] { return xmlSsOfSize(kPart + 1); },
     OpenFailure::TooLarge},
    {"XmlSpreadsheetCellsPerSheet", "book.xml", [] { return xmlSsGrids({kSheet}); },
     [] { return xmlSsGrids({kPastSheet}); }, OpenFailure::TooLarge, kSheetCost},
    {"XmlSpreadsheetCellsPerWorkbook", "book.xml", [] { return xmlSsGrids(bookGrids(kSheet, false)); },
     [] { return xmlSsGrids(bookGrids(kSheet, true)); }, OpenFailure::TooLarge, kBookCost, true},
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
    if (!kSanitized || !b.atBoundPlainOnly) {
        const Outcome at = openMeasured(b.path, b.atBound());
        EXPECT_TRUE(at.opened) << "at the bound: " << reasonText(at.failure) << " at " << at.where;
        EXPECT_FALSE(at.otherException) << at.where;
        std::printf("%-30s opened in %.3f s, peak +%ld MB\n", b.name, at.seconds, at.peakMb);
    }
    const Outcome past = openMeasured(b.path, b.pastBound());
    ASSERT_FALSE(past.opened) << "just past the bound it opened";
    ASSERT_FALSE(past.otherException) << past.where;
    EXPECT_EQ(reasonText(past.failure), reasonText(b.reason)) << past.where;
    if (kCostsBounded) {
        EXPECT_LT(past.seconds, b.refusal.seconds) << past.where;
        EXPECT_LT(past.peakMb, b.refusal.peakMb) << past.where;
    }
    std::printf("%-30s refused in %.3f s, peak +%ld MB: %s\n", b.name, past.seconds, past.peakMb, past.where.c_str());
}

INSTANTIATE_TEST_SUITE_P(Limits, ReaderBound, testing::ValuesIn(kBounds),
                         [](const testing::TestParamInfo<Bound>& info) { return std::string(info.param.name); });

// A directory far past the bound costs no more than one just past it.
TEST(ReaderClaims, AMillionEntryPackageIsRefusedCheaply) {
    const Outcome o = openMeasured("book.xlsx", xlsxEntries(1'000'000));
    ASSERT_FALSE(o.opened);
    EXPECT_EQ(reasonText(o.failure), reasonText(OpenFailure::TooLarge)) << o.where;
    if (kCostsBounded) {
        EXPECT_LT(o.seconds, kMaxSeconds) << o.where;
        EXPECT_LT(o.peakMb, kMaxPeakMb) << o.where;
    }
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
    if (kCostsBounded) {
        EXPECT_LT(o.peakMb, 50);
    }
}

}  // namespace
