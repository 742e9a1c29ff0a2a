// soronea-merge BASE OURS THEIRS -o OUT: a cell-level three-way merge of workbooks.
#include <cstdio>
#include <optional>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "engine/text_form.h"
#include "engine/three_way_merge.h"
#include "excel/cell_reference.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "excel/writer/edited_save.h"
#include "excel/writer/painted_copy.h"
#include "tools/common/command_line_passwords.h"
#include "tools/common/password_file.h"

namespace {

using namespace soronea;

constexpr const char* kUsage =
    "使い方: soronea-merge [--key 列] [--format text|json] [--no-partial] [--password-file FILE] BASE OURS THEIRS -o OUT\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// The text a conflict shows for one side. A formula wins over the value stored with it, so two
// sides with different formulas look different even if their results agree; the default case is
// for plain numbers.
std::string shown(const excel::CellContent& c) {
    if (!c.formula.empty()) return c.formula;
    switch (c.kind) {
    case excel::ValueKind::Empty: return "";
    case excel::ValueKind::Text: return c.text;
    // Booleans and dates both travel in the number field, so the kind decides how it is read.
    case excel::ValueKind::Boolean: return engine::boolText(c.number != 0);
    case excel::ValueKind::Date: return engine::dateText(c.number);
    case excel::ValueKind::Error: return std::string(excel::errorTextFromCode(c.errorCode));
    default: return engine::numberText(c.number);
    }
}

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    // The bytes must be unsigned: as a signed char, those of a Japanese character would be
    // negative and would be taken for control characters.
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\', out += static_cast<char>(ch);
        else if (ch < 0x20) {
            // An escape is six characters and the closing zero, so 8 bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else out += static_cast<char>(ch);
    }
    return out + "\"";
}

// Where a conflict lies, for the reader of the report. A deleted row is named by its number in
// BASE, and a sheet conflict has no place beyond the sheet's name.
std::string place(const engine::MergeConflict& c) {
    if (c.kind == engine::MergeConflict::Kind::Sheet) return "";
    if (c.kind == engine::MergeConflict::Kind::RowDeleted) return "基準の行" + std::to_string(c.rowBase);
    return excel::cellReference(c.row, c.col);
}

}  // namespace

// Reads the three workbooks, merges them, prints the conflicts and then writes OUT. The report
// comes before the save, so the conflicts are shown even if the file cannot be written.
int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string out, format = "text";
    engine::MergeOptions options;
    bool noPartial = false;
    std::optional<std::string> passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // An option that lacks its value matches none of these branches and reaches the one for a
        // leading '-', so "-o" as the last argument prints the usage.
        if (a == "-o" && i + 1 < argc) out = argv[++i];
        else if (a == "--password-file" && i + 1 < argc) passwordFile = argv[++i];
        else if (a == "--key" && i + 1 < argc) options.keys = argv[++i];
        else if (a == "--format" && i + 1 < argc) format = argv[++i];
        else if (a == "--no-partial") noPartial = true;
        else if (!a.empty() && a[0] == '-') return usage();
        else files.push_back(a);
    }
    // The order of the names gives them their roles: files[0] is BASE, files[1] is OURS and
    // files[2] is THEIRS.
    if (files.size() != 3 || out.empty() || (format != "text" && format != "json")) return usage();
    tools::CommandLinePasswords passwords;
    if (passwordFile) {
        try {
            passwords.readPasswordFile(*passwordFile);
        } catch (const std::exception& e) {
            std::cerr << "soronea-merge: " << tools::passwordFileFailureText(e) << "\n";
            return 2;
        }
    }
    // Kept until the end, because OURS is needed again for the save and is changed by it. The
    // indexes match those of files.
    std::vector<std::unique_ptr<excel::WorkbookData>> books;
    for (std::size_t i = 0; i < 3; ++i) {
        try {
            // BASE and OURS as file 1 (SORONEA_PASSWORD1), THEIRS as file 2
            tools::CommandLinePasswords::Side side(passwords, i < 2 ? engine::Side::One : engine::Side::Two);
            books.push_back(excel::readWorkbook(files[i], excel::OpenOptions{.passwords = &side}));
        } catch (const excel::OpenError& e) {
            // The number counts the arguments, so THEIRS is reported as file 3 although its
            // password is that of side two.
            std::cerr << "soronea-merge: ファイル" << i + 1 << "を開けません。" << excel::reasonText(e.failure()) << "。\n";
            return 2;
        }
    }
    engine::MergeResult result;
    try {
        result = engine::mergeWorkbooks(*books[0], *books[1], *books[2], options);
    } catch (const std::exception& e) {
        std::cerr << "soronea-merge: " << e.what() << "\n";
        return 2;
    }
    if (format == "json") {
        std::cout << "{\"soronea\": 1, \"files\": [" << jsonText(files[0]) << ", " << jsonText(files[1]) << ", "
                  << jsonText(files[2]) << "], \"conflicts\": [";
        // The comma goes before each entry but the first, so an empty list stays a valid "[]".
        for (std::size_t i = 0; i < result.conflicts.size(); ++i) {
            const auto& c = result.conflicts[i];
            const char* kind = c.kind == engine::MergeConflict::Kind::Cell ? "cell"
                               : c.kind == engine::MergeConflict::Kind::RowDeleted ? "row_deleted" : "sheet";
            std::cout << (i ? ", " : "") << "{\"kind\": \"" << kind << "\", \"sheet\": " << jsonText(c.sheetName);
            // The fields depend on the kind: a cell conflict carries its place and three values,
            // the other two kinds carry row_base and detail.
            if (c.kind == engine::MergeConflict::Kind::Cell)
                std::cout << ", \"cell\": \"" << place(c) << "\", \"base\": " << jsonText(shown(c.base))
                          << ", \"ours\": " << jsonText(shown(c.ours)) << ", \"theirs\": " << jsonText(shown(c.theirs));
            else std::cout << ", \"row_base\": " << c.rowBase << ", \"detail\": " << jsonText(c.detail);
            std::cout << "}";
        }
        std::cout << "], \"merged\": " << (result.clean() ? "true" : "false") << "}\n";
    } else {
        for (const auto& c : result.conflicts) {
            std::cout << "[" << c.sheetName << "]";
            if (c.kind == engine::MergeConflict::Kind::Cell)
                std::cout << " " << place(c) << "：競合 基準 \"" << shown(c.base) << "\"、OURS \"" << shown(c.ours)
                          << "\"、THEIRS \"" << shown(c.theirs) << "\"\n";
            else if (c.kind == engine::MergeConflict::Kind::RowDeleted)
                std::cout << " " << place(c) << "：競合 " << c.detail << "\n";
            else
                std::cout << "：競合 " << c.detail << "\n";
        }
        std::cout << (result.clean() ? std::string("競合はありません。")
                                     : "競合が" + std::to_string(result.conflicts.size()) + "件あります。")
                  << "\n";
    }
    // Notes go to standard error, so that the JSON on standard output can still be parsed.
    for (const auto& n : result.notes) std::cerr << "soronea-merge: " << n << "\n";
    // With --no-partial a merge with conflicts ends before anything is applied or saved, so OUT is
    // not touched. The exit code is 1, the same as for a merge with conflicts that was written.
    if (!result.clean() && noPartial) return 1;
    // The path the saver would use has to be exactly the one asked for; otherwise the result would
    // land under a name the caller does not look for.
    if (excel::editedSavePath(*books[1], out) != out) {
        // an OURS that is no package becomes a new .xlsx, which a name like git's %A cannot take
        std::cerr << "soronea-merge: ファイル2は .xlsx / .xlsm / .xltx のブックではないため、「" << out
                  << "」に書き込めません。-o に .xlsx の名前を指定してください。\n";
        return 2;
    }
    try {
        // the saver reads the model as edited: the sheets it adds, a model copy's cells
        excel::applyEdits(*books[1], result.edits);
        excel::saveEditedWorkbook(*books[1], result.edits, out);
    } catch (const excel::SaveError& e) {
        std::cerr << "soronea-merge: 「" << e.path() << "」に書き込めません。" << excel::saveReasonText(e.failure()) << "。\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "soronea-merge: " << e.what() << "\n";
        return 2;
    }
    // 0 means merged without conflicts, 1 that conflicts remain although OUT was written; errors
    // have returned 2 before this.
    return result.clean() ? 0 : 1;
}
