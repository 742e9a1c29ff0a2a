/*
 * Compares two workbooks from sheet lists to exit code. compareWorkbooks reads the sheet names of
 * both files, pairs the sheets, runs the comparison, writes the report and then saves painted
 * copies if asked. A quiet run without painting takes a shorter path that ends at the first
 * difference. The helpers report trouble by throwing Failure, which compareWorkbooks turns into a
 * message and kTrouble. One TerminalProgress serves the whole run, so both sheet listings and the
 * comparison draw on the same passwords.
 */
#include "tools/diff/compare_workbooks.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/difference_texts.h"
#include "engine/run_comparison.h"
#include "engine/sheet_list.h"
#include "engine/status_texts.h"
#include "excel/cell_reference.h"
#include "excel/writer/painted_copy.h"
#include "engine/difference_report.h"
#include "tools/common/password_file.h"
#include "tools/diff/terminal_progress.h"

namespace soronea::tools {
namespace {

namespace fs = std::filesystem;
using engine::Side;

// Thrown with the complete message for the user; compareWorkbooks catches it, prints the text and
// returns kTrouble.
struct Failure {
    std::string text;
};

// A --sheets entry's sheet: by name first, so that a sheet named "2" is found by its name;
// else by its 1-based number.
engine::ListedSheet resolveSheet(Side side, const std::vector<std::string>& names, const std::string& typed) {
    const auto it = std::find(names.begin(), names.end(), typed);
    if (it != names.end()) return {static_cast<int>(it - names.begin()) + 1, typed};
    // all_of is true for an empty string, so that is excluded first. Fewer than 9 digits always
    // fit an int, so stoi cannot overflow.
    if (!typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        typed.size() < 9) {
        const int n = std::stoi(typed);
        // "0" and numbers beyond the last sheet fall through to the failure below.
        if (n >= 1 && n <= static_cast<int>(names.size())) return {n, names[n - 1]};
    }
    throw Failure{engine::sheetGoneText(side, typed)};
}

// The sheets to compare, and the names that have no partner on the other side.
struct Pairing {
    std::vector<engine::SheetPair> pairs;
    std::vector<std::string> onlyIn1, onlyIn2;
};

// Without --sheets, pairs are made by exact name in the order of file 1. Names {A, B} against {B,
// C} give the pair B (sheet 2 with sheet 1), A in onlyIn1 and C in onlyIn2.
Pairing pairSheets(const DiffOptions& o, const std::vector<std::string>& names1,
                   const std::vector<std::string>& names2) {
    Pairing p;
    // With --sheets both only-in lists stay empty, so sheets left out of the option do not count
    // as differences.
    if (!o.sheets.empty()) {
        for (const SheetChoice& c : o.sheets)
            p.pairs.push_back({resolveSheet(Side::One, names1, c.side1), resolveSheet(Side::Two, names2, c.side2)});
        return p;
    }
    for (std::size_t i = 0; i < names1.size(); ++i) {
        const auto it = std::find(names2.begin(), names2.end(), names1[i]);
        if (it == names2.end())
            p.onlyIn1.push_back(names1[i]);
        else
            p.pairs.push_back({{static_cast<int>(i) + 1, names1[i]},
                               {static_cast<int>(it - names2.begin()) + 1, names1[i]}});
    }
    // The loop above walks file 1 only, so names found just in file 2 need this second pass.
    for (const std::string& n : names2)
        if (std::find(names1.begin(), names1.end(), n) == names1.end()) p.onlyIn2.push_back(n);
    return p;
}

// An unreadable file is reported through list.failure; it becomes a Failure here, which ends the
// run before any sheet is compared.
std::vector<std::string> listSheets(Side side, const std::string& path, engine::RunPasswords& passwords) {
    engine::SheetList list = engine::loadSheetList(side, path, &passwords);
    if (!list.failure.empty()) throw Failure{list.failure};
    return std::move(list.names);
}

// "1_" or "2_" and the file's name, with the extension its painted copy needs.
fs::path copyPath(const fs::path& dir, Side side, const excel::Workbook& wb) {
    // The side's prefix keeps the copies apart when both inputs have the same file name: book.xlsx
    // from two folders becomes 1_book.xlsx and 2_book.xlsx.
    fs::path name = fs::path(wb.FullName()).filename();
    name.replace_extension(excel::paintedCopyExtension(wb.data()));
    return dir / (std::to_string(engine::number(side)) + "_" + name.string());
}

// Every target is checked against every input before the first copy is saved, so a refusal leaves
// no copy written. The first book is side 1 and a second one side 2.
void paintCopies(const fs::path& dir, const std::vector<std::string>& inputs, const std::vector<excel::Workbook*>& books) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<excel::PaintedCopyTarget> copies;
    for (std::size_t k = 0; k < books.size(); ++k) {
        const fs::path target = copyPath(dir, k == 0 ? Side::One : Side::Two, *books[k]);
        for (const std::string& input : inputs)
            if (fs::exists(target) && fs::equivalent(target, input, ec))
                throw Failure{"比較したファイル「" + target.filename().string() + "」は上書きできません。"};
        copies.push_back({&books[k]->data(), target.string()});
    }
    try {
        excel::savePaintedCopies(copies);
    } catch (const excel::SaveError& e) {
        throw Failure{"塗りつぶしたコピー「" + e.path() + "」を保存できませんでした。" + excel::saveReasonText(e.failure()) + "。"};
    }
}

// A run whose answer is whether anything differs: it stops at the first difference found,
// at the comparison's next progress point, as a run asked to stop does.
class StopAtFirstDifference : public engine::RunProgress, public engine::PaintListener {
public:
    // Keeps only a reference: the wrapped progress must outlive this object.
    explicit StopAtFirstDifference(engine::RunProgress& progress) : progress_(progress) {}

    // Something differs already (a sheet only one side has): the files are still read, to
    // tell one that cannot be, and the run stops as its comparing begins.
    void differsAlready() { foundBefore_ = true; }
    // Counts both kinds of finding, so a difference known beforehand is an answer even if the run
    // never reached comparing.
    bool anyFound() const { return found_ || foundBefore_; }

    void setStatusText(const std::string& text) override { progress_.setStatusText(text); }
    void setProgress(engine::ProgressShare share) override { progress_.setProgress(share); }
    void processPendingEvents() override { progress_.processPendingEvents(); }
    // Looks at found_ only. foundBefore_ must not stop the run here, or the files would not be
    // read.
    bool stopRequested() const override { return found_ || progress_.stopRequested(); }

    // The difference known beforehand is carried over at this point, and the next stopRequested
    // call then returns true.
    void comparing(std::size_t) override { found_ = found_ || foundBefore_; }
    void found(const engine::Found&) override { found_ = true; }
    void painted(int, int, const excel::PaintRect&) override { found_ = true; }

private:
    engine::RunProgress& progress_;
    bool foundBefore_ = false;
    bool found_ = false;
};

}  // namespace

int compareWorkbooks(const DiffOptions& o, std::FILE* out, std::FILE* errors) {
    try {
        TerminalProgress progress;
        if (o.passwordFile) {
            try {
                progress.passwords().readPasswordFile(*o.passwordFile);
            } catch (const std::exception& e) {
                throw Failure{passwordFileFailureText(e)};
            }
        }
        const std::vector<std::string> names1 = listSheets(Side::One, o.files[0], progress.passwords());
        const std::vector<std::string> names2 = listSheets(Side::Two, o.files[1], progress.passwords());
        const Pairing pairing = pairSheets(o, names1, names2);

        engine::ComparisonRequest request{o.files[0], o.files[1], pairing.pairs, true};
        const bool oneSided = !pairing.onlyIn1.empty() || !pairing.onlyIn2.empty();
        // With --paint the full comparison is needed even when quiet, since the copies show all
        // differences.
        if (o.quiet && !o.paintDir) {
            // Nothing is printed and nothing saved: the first difference is the answer.
            StopAtFirstDifference first(progress);
            if (oneSided) first.differsAlready();
            // With no pair there is nothing to compare, and listSheets has already read both
            // files' sheet lists.
            if (request.pairs.empty()) return oneSided ? kDifferent : kSame;
            const engine::RunResult result = engine::RunComparison(request, o.settings, first, {.painted = &first},
                                                                   &progress.passwords());
            progress.finish();
            // A run may reach its end before it notices the stop request, so a finished run also
            // asks anyFound.
            if (result.end == engine::RunEnd::Shown) return first.anyFound() ? kDifferent : kSame;
            // A stop counts as an answer only when a difference was found; a stop for another
            // reason, or a failed run, is reported as trouble.
            if (result.end == engine::RunEnd::Stopped && first.anyFound()) return kDifferent;
            throw Failure{result.failure};
        }
        engine::RunResult result;
        // With no common sheet the run is skipped, yet the report below is still written and names
        // the one-sided sheets.
        if (!request.pairs.empty()) {
            result = engine::RunComparison(request, o.settings, progress, {}, &progress.passwords());
            progress.finish();
            if (result.end != engine::RunEnd::Shown) throw Failure{result.failure};
        }

        excel::Workbook* wb1 = result.shown ? &result.shown->Workbooks().Item(1) : nullptr;
        // A same-file run's copy is closed by then; its sheets are the file's own.
        excel::Workbook* wb2 = result.shown ? (result.sameFile ? wb1 : &result.shown->Workbooks().Item(2)) : nullptr;

        // A quiet run gets here only with --paint. Its writer has no output, but writeReport still
        // returns the count that decides the exit code.
        const auto writer = engine::makeReportWriter(o.format, o.quiet ? nullptr : out);
        const std::uint64_t differences = engine::writeReport(
            *writer, {o.files, o.settings, &request.pairs, &result.pairs, wb1, wb2, pairing.onlyIn1, pairing.onlyIn2});
        // Flushed before painting, so a failed write ends the run with no copies saved.
        if (out && std::fflush(out) != 0) throw Failure{"出力できません。"};

        if (o.paintDir && wb1) {
            std::vector<excel::Workbook*> books{wb1};
            // When both inputs are the same file there is one book, and so a single copy with the
            // prefix "1_".
            if (!result.sameFile) books.push_back(wb2);
            paintCopies(*o.paintDir, o.files, books);
        }
        // A sheet on one side only makes the workbooks differ even when all paired cells agree.
        const bool differ = differences > 0 || oneSided;
        return differ ? kDifferent : kSame;
    } catch (const Failure& f) {
        if (errors) std::fprintf(errors, "%s\n", f.text.c_str());
        return kTrouble;
    } catch (const std::bad_alloc&) {
        if (errors) std::fprintf(errors, "%s\n", engine::kOutOfMemoryText.c_str());
        return kTrouble;
    }
}

}  // namespace soronea::tools
