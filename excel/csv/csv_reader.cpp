#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "excel/csv/csv_decode.h"
#include "excel/csv/csv_chunks.h"
#include "excel/csv/csv_field_value.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/path_extension.h"
#include "excel/read_watch.h"
#include "excel/sheet_builder.h"
#include "excel/readers.h"
#include "excel/xlsx/background_task.h"

namespace soronea::excel {
namespace {

// The office suite names the one sheet of a text file after the file, cut to the
// 31 characters a sheet name may have.
std::string sheetNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    std::size_t units = 0, i = 0;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::size_t u = len == 4 ? 2 : 1;  // UTF-16 units, as the suite counts
        if (units + u > 31) break;
        units += u;
        i += len;
    }
    name.erase(std::min(i, name.size()));
    if (name.empty()) name = "Sheet1";
    return name;
}

// A date without a year ("4/1") falls in the year of the local clock, as the office
// suite puts it.
int localYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// The formats a recognised field gets, added once to the style table.
struct CsvFormats {
    std::uint32_t of[int(CsvFieldStyle::Count)] = {};

    explicit CsvFormats(StyleTable& styles) {
        auto add = [&](std::uint32_t numFmt) {
            CellFormat f;
            f.numFmt = numFmt;
            f.isDate = styles.isDateFormat(numFmt);
            styles.formats.push_back(f);
            return static_cast<std::uint32_t>(styles.formats.size() - 1);
        };
        of[int(CsvFieldStyle::General)] = 0;
        of[int(CsvFieldStyle::Thousands)] = add(3);
        of[int(CsvFieldStyle::Percent)] = add(9);
        of[int(CsvFieldStyle::Date)] = add(14);
        of[int(CsvFieldStyle::DateTime)] = add(22);
        of[int(CsvFieldStyle::Time)] = add(21);
        of[int(CsvFieldStyle::Scientific)] = add(11);
        of[int(CsvFieldStyle::Currency)] = add(5);
        // the Japanese locale's built-in "mmm-yy", "m月d日" and "ge.m.d"
        of[int(CsvFieldStyle::YearMonth)] = add(17);
        of[int(CsvFieldStyle::MonthDay)] = add(56);
        of[int(CsvFieldStyle::EraDate)] = add(57);
        of[int(CsvFieldStyle::Fraction)] = add(12);
        of[int(CsvFieldStyle::Fraction2)] = add(13);
    }
};

// What the office suite makes of one field: a cell, or nothing for an empty field. A text
// goes into `strings`.
bool fieldCell(std::string_view field, int year, const CsvFormats& formats, StringPool& strings, CellEntry& c) {
    if (field.empty()) return false;
    const CsvFieldValue v = classifyCsvField(field, year);
    c.kind = v.kind;
    c.format = 0;
    switch (v.kind) {
    case ValueKind::Number:
    case ValueKind::Date:
    case ValueKind::Boolean:
        c.number = v.number;
        c.format = formats.of[int(v.style)];
        break;
    case ValueKind::Error: c.error = v.error; break;
    default:
        c.kind = ValueKind::Text;
        c.string = strings.add(field);
        break;
    }
    return true;
}

// The cells of a stretch of the text read on a thread of its own: rows counted from 1,
// texts in a pool of their own, both put in their place when the stretch is appended.
struct Chunk {
    std::size_t from = 0, to = 0;  // in the text
    std::vector<Cell> cells;
    StringPool strings;
    std::uint32_t rows = 0;  // records read
    std::uint32_t lastCol = 1;  // of the cells
    // The stretch holds a quote the split could not account for (inside an unquoted
    // field, or a closing quote not followed by a separator or line end), or a text
    // longer than a cell holds: it and what follows are read again in one pass.
    bool unsure = false;
};

// Reads records from a record's start. The sink takes each field with its place: the
// sheet itself, or a chunk.
template <class Sink>
class RecordReader {
public:
    RecordReader(std::string_view text, char sep, Sink& sink) : text_(text), sep_(sep), sink_(sink) {
        stops_[static_cast<unsigned char>(sep)] = true;
        stops_[static_cast<unsigned char>('\n')] = stops_[static_cast<unsigned char>('\r')] = true;
        // A quote inside an unquoted field is taken as written; a chunk notes it.
        if (Sink::kNotesQuotes) stops_[static_cast<unsigned char>('"')] = true;
    }

    // Reads [from, text end) into the rows after the first `rowsBefore`; returns how
    // many records it read.
    std::uint32_t run(std::size_t from, std::uint32_t rowsBefore, WalkProgress* progress = nullptr) {
        std::size_t i = from;
        const std::size_t n = text_.size();
        std::uint32_t row = rowsBefore + 1, col = 1;
        std::uint32_t records = i < n ? 1 : 0;
        while (i < n) {
            std::size_t end;
            if (text_[i] == '"') {
                field_.clear();
                end = readQuoted(i + 1);
                sink_.field(row, col, field_);
            } else {
                end = i;
                for (;;) {
                    while (end < n && !stops_[static_cast<unsigned char>(text_[end])]) ++end;
                    if (end < n && text_[end] == '"') {
                        sink_.strayQuote();
                        ++end;
                        continue;
                    }
                    break;
                }
                sink_.field(row, col, text_.substr(i, end - i));
            }
            i = end;
            if (i >= n) break;
            if (text_[i] == sep_) {
                ++i;
                ++col;
                if (i == n) break;
                continue;
            }
            i = skipLineEnd(i);
            ++row;
            col = 1;
            if (i < n) ++records;
            if (progress) progress->at(i);
        }
        return records;
    }

private:
    std::size_t skipLineEnd(std::size_t i) const {
        if (i < text_.size() && text_[i] == '\r') {
            ++i;
            if (i < text_.size() && text_[i] == '\n') ++i;
        } else if (i < text_.size() && text_[i] == '\n') {
            ++i;
        }
        return i;
    }

    // From just after an opening quote: the quoted text with doubled quotes undone,
    // then whatever follows the closing quote up to the separator or line end,
    // taken literally as the office suite does.
    std::size_t readQuoted(std::size_t i) {
        const std::size_t n = text_.size();
        while (i < n) {
            const std::size_t q = text_.find('"', i);
            if (q == std::string_view::npos) {
                field_.append(text_.substr(i));
                sink_.strayQuote();  // a quote never closed
                return n;
            }
            field_.append(text_.substr(i, q - i));
            if (q + 1 < n && text_[q + 1] == '"') {
                field_.push_back('"');
                i = q + 2;
                continue;
            }
            i = q + 1;
            break;
        }
        std::size_t end = i;
        while (end < n && text_[end] != sep_ && text_[end] != '\n' && text_[end] != '\r') {
            if (text_[end] == '"') sink_.strayQuote();
            ++end;
        }
        if (end > i) sink_.strayQuote();
        field_.append(text_.substr(i, end - i));
        return end;
    }

    std::string_view text_;
    char sep_;
    Sink& sink_;
    bool stops_[256] = {};
    std::string field_;
};

// Fields straight into the sheet, held to its bounds as they come.
struct SheetSink {
    static constexpr bool kNotesQuotes = false;
    SheetBuilder& sheet;
    StringPool& strings;
    const CsvFormats& formats;
    int year;

    void field(std::uint32_t row, std::uint32_t col, std::string_view text) {
        if (text.empty()) return;
        sheet.requirePlace(row, col);
        sheet.requireText(text.size(), row, col);
        CellEntry c;
        c.row = row;
        c.col = col;
        if (fieldCell(text, year, formats, strings, c)) sheet.add(c);
    }
    void strayQuote() {}
};

// Fields into a chunk, its rows counted from 1.
struct ChunkSink {
    static constexpr bool kNotesQuotes = true;
    Chunk& chunk;
    const CsvFormats& formats;
    int year;

    void field(std::uint32_t row, std::uint32_t col, std::string_view text) {
        if (text.empty() || chunk.unsure) return;
        // what one pass refuses it refuses with its place in the whole text
        if (!textFits(text.size()) || !rowInGrid(row) || !colInGrid(col)) {
            chunk.unsure = true;
            return;
        }
        CellEntry c;
        c.row = row;
        c.col = col;
        if (!fieldCell(text, year, formats, chunk.strings, c)) return;
        chunk.cells.emplace_back(c);
        chunk.lastCol = std::max(chunk.lastCol, col);
    }
    void strayQuote() { chunk.unsure = true; }
};

// Where the text is cut into chunks: after a line feed, about every kChunkBytes, where as
// many quotes come before it as close (outside any quoted field, as far as the quotes
// tell; a chunk that finds otherwise says so).
constexpr std::size_t kChunkBytes = 1u << 20;
// Files smaller than this are read in one pass: threads would cost more than they save.
constexpr std::size_t kChunksFrom = 4u << 20;

std::vector<std::size_t> chunkCuts(std::string_view text, std::size_t from) {
    std::vector<std::size_t> cuts{from};
    bool inQuotes = false;
    std::size_t at = from;
    while (text.size() - cuts.back() > kChunkBytes + kChunkBytes / 2) {
        const std::size_t target = cuts.back() + kChunkBytes;
        // the quotes up to the target, then on to the first line feed outside quotes
        for (const char* q; at < target && (q = static_cast<const char*>(std::memchr(text.data() + at, '"', target - at)));) {
            inQuotes = !inQuotes;
            at = static_cast<std::size_t>(q - text.data()) + 1;
        }
        at = std::max(at, target);
        std::size_t cut = std::string_view::npos;
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '"') inQuotes = !inQuotes;
            else if (c == '\n' && !inQuotes) {
                cut = at;
                break;
            }
        }
        if (cut == std::string_view::npos || cut >= text.size()) break;
        cuts.push_back(cut);
    }
    return cuts;
}

class CsvParser {
public:
    CsvParser(const Source& source, std::string_view text, WorkbookData& wb, Sheet& sheet)
        : text_(text), wb_(wb), sheet_(sheet, source.path, "the text", nullptr, OpenFailure::TooLarge),
          progress_(source.watch, source.bytes.size(), text.size()), formats_(wb.styles) {
        // the office suite opens a .txt or .tsv as tab-separated text
        const std::string ext = lowerExtension(source.path);
        if (ext == ".txt" || ext == ".tsv") sep_ = '\t';
    }

    void run() {
        std::size_t i = 0;
        const std::size_t n = text_.size();
        // a first line "sep=X" names the separator and is not data
        if (n >= 5 && text_.substr(0, 4) == "sep=" && text_[4] != '\r' && text_[4] != '\n') {
            const std::size_t after = 5;
            if (after == n || text_[after] == '\r' || text_[after] == '\n') {
                sep_ = text_[4];
                i = after;
                if (i < n && text_[i] == '\r') ++i;
                if (i < n && text_[i] == '\n') ++i;
            }
        }
        std::uint32_t rows = 0;
        if (n - i >= kChunksFrom && sep_ != '"' && csvChunksOn()) inChunks(i, rows);
        SheetSink sink{sheet_, wb_.strings, formats_, currentYear_};
        RecordReader<SheetSink>(text_, sep_, sink).run(i, rows, &progress_);
    }

private:
    // Reads chunks of the text on threads of their own while the reader appends those
    // read, in order. Moves `from` and `rows` past what was appended: all of the text, or
    // up to the first chunk that was unsure of its start, where one pass goes on.
    void inChunks(std::size_t& from, std::uint32_t& rows) {
        const std::vector<std::size_t> cuts = chunkCuts(text_, from);
        if (cuts.size() < 2) return;
        const std::size_t most = xlsx::piecesInFlight();
        struct InFlight {
            std::unique_ptr<Chunk> chunk;
            std::future<void> read;
        };
        std::deque<InFlight> inFlight;
        std::vector<std::unique_ptr<Chunk>> spare;
        std::size_t next = 0;  // the next cut to start a chunk at
        bool unsure = false;
        auto start = [&] {
            std::unique_ptr<Chunk> chunk;
            if (spare.empty()) {
                chunk = std::make_unique<Chunk>();
            } else {
                chunk = std::move(spare.back());
                spare.pop_back();
            }
            chunk->from = cuts[next];
            chunk->to = next + 1 < cuts.size() ? cuts[next + 1] : text_.size();
            ++next;
            Chunk& c = *chunk;
            inFlight.push_back({std::move(chunk), xlsx::backgroundTask([this, &c] { readChunk(c); })});
        };
        while (!unsure && (next < cuts.size() || !inFlight.empty())) {
            while (next < cuts.size() && inFlight.size() < most) start();
            InFlight f = std::move(inFlight.front());
            inFlight.pop_front();
            f.read.get();
            Chunk& c = *f.chunk;
            if (c.unsure) {
                unsure = true;
            } else {
                append(c, rows);
                from = c.to;
                rows += c.rows;
                progress_.at(c.to);
            }
            c.cells.clear();
            c.strings.clearKeepingRoom();
            spare.push_back(std::move(f.chunk));
        }
        for (InFlight& f : inFlight) f.read.get();  // past an unsure chunk: dropped
    }

    void readChunk(Chunk& c) {
        c.unsure = false;
        c.lastCol = 1;
        ChunkSink sink{c, formats_, currentYear_};
        c.rows = RecordReader<ChunkSink>(text_.substr(0, c.to), sep_, sink).run(c.from, 0);
    }

    // The chunk's cells after the rows before it. A chunk that fits the grid is counted
    // against the sheet's bounds at once; one that does not, cell by cell, so that the
    // failure names the first cell past the grid, as one pass names it.
    void append(const Chunk& c, std::uint32_t rowsBefore) {
        const auto textBase = static_cast<std::uint32_t>(wb_.strings.size());
        wb_.strings.append(c.strings);
        if (rowInGrid(std::uint64_t(rowsBefore) + c.rows) && colInGrid(c.lastCol)) {
            sheet_.take(c.cells.size());
            for (Cell cell : c.cells) {
                cell.moveDown(rowsBefore);
                if (cell.kind() == ValueKind::Text) cell.string += textBase;
                sheet_.addTaken(cell);
            }
            return;
        }
        for (const Cell& cell : c.cells) {
            CellEntry e;
            e.row = cell.row() + rowsBefore;
            e.col = cell.col();
            e.kind = cell.kind();
            e.format = cell.format();
            std::memcpy(&e.number, &cell.number, sizeof e.number);
            if (e.kind == ValueKind::Text) e.string += textBase;
            sheet_.add(e);
        }
    }

    std::string_view text_;
    WorkbookData& wb_;
    SheetBuilder sheet_;
    WalkProgress progress_;
    CsvFormats formats_;
    char sep_ = ',';
    int currentYear_ = localYear();
};

}  // namespace

namespace {
std::atomic<bool> chunksOn{true};
}  // namespace

bool csvChunksOn() { return chunksOn.load(std::memory_order_relaxed); }
void setCsvChunks(bool on) { chunksOn.store(on, std::memory_order_relaxed); }

std::unique_ptr<WorkbookData> readCsv(const Source& source) {
    // Decoding copies the text and every field may become a cell: bound the file first.
    if (source.bytes.size() > limits::kMaxPartBytes)
        throw OpenError(OpenFailure::TooLarge, source.path, "text file of " + std::to_string(source.bytes.size()) +
                                                                " bytes");
    auto wb = std::make_unique<WorkbookData>();
    wb->path = source.path;
    wb->format = FileFormat::Csv;
    // the office suite's default font on a Japanese system
    wb->styles.fonts[0] = Font{};
    wb->styles.fonts[0].name = "ＭＳ Ｐゴシック";
    wb->styles.fonts[0].size = 11;
    std::string storage;
    const std::string_view text = decodeCsvText(source.bytes, storage);
    Sheet& sheet = wb->addSheet(sheetNameOf(source.path));
    // Room for as many cells as the text can hold (a field that makes one takes a byte and
    // its separator), so that they are never copied to grow; capacity never written costs
    // address space, not memory. Texts are fewer: room for one every eight bytes.
    sheet.reserve(std::min<std::size_t>(text.size() / 2 + 1, limits::kMaxCellsPerSheet));
    wb->strings.reserve(text.size() / 8, text.size());
    CsvParser(source, text, *wb, sheet).run();
    sheet.finish();
    return wb;
}

std::vector<std::string> readCsvSheetNames(const Source& source) { return {sheetNameOf(source.path)}; }

}  // namespace soronea::excel
