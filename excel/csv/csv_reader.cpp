#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "excel/csv/csv_decode.h"
#include "excel/csv/csv_field_value.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/path_extension.h"
#include "excel/read_watch.h"
#include "excel/sheet_builder.h"
#include "excel/readers.h"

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
                i = skipLineEnd(i);
            }
        }
        std::uint32_t row = 1, col = 1;
        while (i < n) {
            std::size_t end;
            if (text_[i] == '"') {
                field_.clear();
                end = readQuoted(i + 1);
                emit(row, col, field_);
            } else {
                end = i;
                while (end < n && text_[end] != sep_ && text_[end] != '\n' && text_[end] != '\r') ++end;
                emit(row, col, text_.substr(i, end - i));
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
            progress_.at(i);
        }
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
        while (end < n && text_[end] != sep_ && text_[end] != '\n' && text_[end] != '\r') ++end;
        field_.append(text_.substr(i, end - i));
        return end;
    }

    void emit(std::uint32_t row, std::uint32_t col, std::string_view field) {
        if (field.empty()) return;
        sheet_.requirePlace(row, col);
        sheet_.requireText(field.size(), row, col);
        const CsvFieldValue v = classifyCsvField(field, currentYear_);
        CellEntry c;
        c.row = row;
        c.col = col;
        c.kind = v.kind;
        switch (v.kind) {
        case ValueKind::Number:
        case ValueKind::Date:
        case ValueKind::Boolean:
            c.number = v.number;
            c.format = formats_.of[int(v.style)];
            break;
        case ValueKind::Error: c.error = v.error; break;
        default:
            c.kind = ValueKind::Text;
            c.string = wb_.strings.add(field);
            break;
        }
        sheet_.add(c);
    }

    std::string_view text_;
    WorkbookData& wb_;
    SheetBuilder sheet_;
    WalkProgress progress_;
    CsvFormats formats_;
    char sep_ = ',';
    int currentYear_ = localYear();
    std::string field_;
};

}  // namespace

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
