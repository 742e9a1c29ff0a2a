/*
 * Turns the lines of a folder run and their outcomes into output: indented text, JSON Lines, CSV,
 * or a workbook with a filterable list. The text, JSON and CSV functions each return a finished
 * string for one line and keep nothing between calls, so a caller can write lines as they come.
 * The workbook is built from all lines at once. The formats share the state wording or tokens and
 * the rule that a difference count belongs to compared pairs only.
 */
#include "engine/folder_report.h"

#include <algorithm>

#include "engine/report_bold.h"
#include "excel/cell_reference.h"
#include "excel/utf8.h"

namespace soronea::engine {
namespace {

// A JSON string; a byte of no well-formed UTF-8 sequence (a file name need not be UTF-8)
// becomes U+FFFD so that every line is valid JSON.
std::string jsonText(const std::string& s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t len = excel::utf8SequenceAt(s, i); len == 0) {
            // Just this one byte is replaced, and the scan goes on with the next, so a broken
            // sequence can yield several replacement characters.
            out += "\\ufffd";
        } else {
            out.append(s, i, len);
            // The loop's own ++i steps over the last byte of the sequence.
            i += len - 1;
        }
    }
    return out + "\"";
}

// A field is quoted only if it holds a comma, a quote or a line break, and inner quotes are
// doubled: a"b becomes "a""b".
std::string csvText(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// True for the states in which differences is a real count, so that a 0 means the same and is not
// confused with a pair that was never compared.
bool compared(const PairOutcome& o) { return o.state == FolderState::Same || o.state == FolderState::Different; }

}  // namespace

std::string folderStateText(const PairOutcome& o) {
    switch (o.state) {
    case FolderState::Same: return "同じ";
    case FolderState::Different: return "相違 " + std::to_string(o.differences) + " 件";
    case FolderState::OnlyIn1: return "ファイル1だけ";
    case FolderState::OnlyIn2: return "ファイル2だけ";
    case FolderState::Error: return "開けません：" + o.error;
    case FolderState::NotCompared: return "比較しません";
    }
    return {};
}

const char* folderStateToken(FolderState state) {
    switch (state) {
    case FolderState::Same: return "same";
    case FolderState::Different: return "different";
    case FolderState::OnlyIn1: return "only_in_1";
    case FolderState::OnlyIn2: return "only_in_2";
    case FolderState::Error: return "error";
    case FolderState::NotCompared: return "not_compared";
    }
    return "";
}

std::string folderPathText(const FolderEntry& e) {
    return e.pairedWith.empty() ? e.path : e.path + " → " + e.pairedWith;
}

std::string folderTextLines(const FolderEntry& e, const PairOutcome& o) {
    std::string out = folderPathText(e) + "\t" + folderStateText(o) + "\n";
    if (o.state != FolderState::Different) return out;
    // The pair's report, indented under its path.
    std::size_t at = 0;
    while (at < o.report.size()) {
        // A last line without a line break ends at the end of the report, and at then moves past
        // the size, which ends the loop.
        const std::size_t end = std::min(o.report.find('\n', at), o.report.size());
        out += "    " + o.report.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

std::string folderJsonLine(const FolderEntry& e, const PairOutcome& o) {
    std::string out = "{\"path\": " + jsonText(e.path) + ", \"state\": \"" + folderStateToken(o.state) + "\"";
    if (o.state == FolderState::Error) out += ", \"error\": " + jsonText(o.error);
    if (!e.pairedWith.empty()) out += ", \"paired_with\": " + jsonText(e.pairedWith);
    // The first and last brace are taken as the report's outer ones. An empty report has neither,
    // and the line then closes with our own fields.
    const std::size_t open = o.report.find('{');
    const std::size_t close = o.report.rfind('}');
    if (compared(o) && open != std::string::npos && close != std::string::npos && close > open) {
        // The pair's object, its fields after ours; its line breaks lie between tokens
        // (a string's own are escaped), so dropping them keeps it one line.
        std::string fields = o.report.substr(open + 1, close - open - 1);
        std::erase(fields, '\n');
        // An empty object adds nothing, as a comma with no field after it would break the JSON.
        if (!fields.empty()) out += ", " + fields;
    }
    return out + "}\n";
}

std::string folderCsvHeader() { return "path,state,paired_with,differences,error\n"; }

std::string folderCsvRow(const FolderEntry& e, const PairOutcome& o) {
    // The columns must keep the order of folderCsvHeader. The count is left empty for a line that
    // was not compared.
    return csvText(e.path) + "," + folderStateToken(o.state) + "," + csvText(e.pairedWith) + "," +
           (compared(o) ? std::to_string(o.differences) : std::string()) + "," + csvText(o.error) + "\n";
}

std::unique_ptr<excel::WorkbookData> folderListWorkbook(const std::string& folder1, const std::string& folder2,
                                                        const std::vector<FolderLine>& lines) {
    auto book = std::make_unique<excel::WorkbookData>();
    const std::uint32_t bold = addBoldFormat(*book);

    excel::Sheet& sheet = book->addSheet("フォルダー比較");
    std::vector<double> widths(4, 0);
    std::uint32_t row = 0;
    // Writes into the current row, as row is captured by reference: callers move row on first,
    // then put the cells.
    auto put = [&](std::uint32_t col, const std::string& text, std::uint32_t format) {
        // a wide character counts twice in the column's width
        double w = 0;
        // Continuation bytes are skipped, and a first byte of 0xE0 or more marks a character of
        // three or four bytes, taken as wide. So "状態" measures 4 and "ab" 2.
        for (const char ch : text)
            if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) w += static_cast<unsigned char>(ch) >= 0xE0 ? 2 : 1;
        widths[col - 1] = std::max(widths[col - 1], w);
        if (text.empty()) return;
        excel::CellEntry c;
        c.row = row;
        c.col = col;
        c.format = format;
        c.kind = excel::ValueKind::Text;
        c.string = book->strings.add(text);
        sheet.addCell(c);
    };
    // Numbers do not take part in the width, so the count column is sized by its heading.
    auto number = [&](std::uint32_t col, double n) {
        excel::CellEntry c;
        c.row = row;
        c.col = col;
        c.kind = excel::ValueKind::Number;
        c.number = n;
        sheet.addCell(c);
    };
    ++row;
    put(1, "フォルダー1", bold);
    put(2, folder1, 0);
    ++row;
    put(1, "フォルダー2", bold);
    put(2, folder2, 0);
    // Skips a row, which leaves row 3 blank between the folders and the header in row 4.
    row += 2;
    const std::uint32_t header = row;
    put(1, "パス", bold);
    put(2, "状態", bold);
    put(3, "相違数", bold);
    put(4, "比較した相手", bold);
    for (const FolderLine& l : lines) {
        ++row;
        put(1, l.entry.path, 0);
        put(2, folderStateText(l.outcome), 0);
        // Stored as a number and not as text, so the column can be sorted and filtered by value.
        if (compared(l.outcome)) number(3, static_cast<double>(l.outcome.differences));
        put(4, l.entry.pairedWith, 0);
    }
    for (std::size_t k = 0; k < widths.size(); ++k) {
        excel::ColInfo info;
        info.first = info.last = static_cast<std::uint32_t>(k + 1);
        // Two units of room are added, up to a limit of 80, so one long path cannot stretch the
        // column without end.
        info.width = std::min(80.0, widths[k] + 2);
        sheet.addCols(info);
    }
    // The filter spans the header and every line under it: with two lines, rows 4 to 6 of columns
    // 1 to 4. With no lines it covers the header alone.
    sheet.autoFilter = excel::cellReference(header, 1) + ":" + excel::cellReference(std::max(row, header), 4);
    sheet.finish();
    return book;
}

}  // namespace soronea::engine
