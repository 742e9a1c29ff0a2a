/*
 * Compares two workbooks and turns the result into one PairOutcome. The sheet lists of both files
 * are read first, sheets are matched by name, and the matched pairs go through RunComparison. The
 * result is written as a report into memory, counted and, if asked for, saved as painted copies. A
 * sheet list, comparison or save that fails becomes an Error outcome carrying its text.
 */
#include "engine/folder_pair_compare.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/run_comparison.h"
#include "engine/sheet_list.h"
#include "engine/status_texts.h"
#include "excel/writer/painted_copy.h"

namespace soronea::engine {
namespace {

namespace fs = std::filesystem;

// A report written into memory, so that the lines of pairs finished out of order wait
// as text and not as workbooks.
class MemoryFile {
public:
    MemoryFile() : file_(open_memstream(&data_, &size_)) {}
    // The stream may still write to the buffer until it is closed, so closing comes first.
    // open_memstream leaves freeing the buffer to its caller.
    ~MemoryFile() {
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::FILE* get() const { return file_; }
    std::string text() {
        // data_ and size_ are brought up to date only by a flush or a close, so the flush must
        // precede reading them.
        std::fflush(file_);
        return std::string(data_ ? data_ : "", size_);
    }

private:
    // Both must stay above file_: members are initialised in declaration order, and these defaults
    // would otherwise overwrite what open_memstream stored.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

PairOutcome failed(std::string why) {
    PairOutcome o;
    o.state = FolderState::Error;
    o.error = std::move(why);
    return o;
}

void paint(const fs::path& dir, const std::vector<excel::Workbook*>& books) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<excel::PaintedCopyTarget> copies;
    for (std::size_t k = 0; k < books.size(); ++k) {
        fs::path name = fs::path(books[k]->FullName()).filename();
        name.replace_extension(excel::paintedCopyExtension(books[k]->data()));
        // The number keeps two books with the same file name apart: they become "1_" and "2_" plus
        // that name.
        copies.push_back({&books[k]->data(), (dir / (std::to_string(k + 1) + "_" + name.string())).string()});
    }
    excel::savePaintedCopies(copies);
}

}  // namespace

PairOutcome compareFolderPair(const std::string& file1, const std::string& file2, const FolderPairOptions& o,
                              RunProgress& progress, RunPasswords* passwords) {
    try {
        const SheetList list1 = loadSheetList(Side::One, file1, passwords);
        if (!list1.failure.empty()) return failed(list1.failure);
        const SheetList list2 = loadSheetList(Side::Two, file2, passwords);
        if (!list2.failure.empty()) return failed(list2.failure);

        std::vector<SheetPair> pairs;
        std::vector<std::string> onlyIn1, onlyIn2;
        // Names must match exactly, and positions count from 1. With sheets A, B against B, C,
        // sheet B is paired as 2 and 1, A goes to onlyIn1 and C to onlyIn2.
        for (std::size_t i = 0; i < list1.names.size(); ++i) {
            const auto it = std::find(list2.names.begin(), list2.names.end(), list1.names[i]);
            if (it == list2.names.end())
                onlyIn1.push_back(list1.names[i]);
            else
                pairs.push_back({{static_cast<int>(i) + 1, list1.names[i]},
                                 {static_cast<int>(it - list2.names.begin()) + 1, list1.names[i]}});
        }
        for (const std::string& n : list2.names)
            if (std::find(list1.names.begin(), list1.names.end(), n) == list1.names.end()) onlyIn2.push_back(n);

        const ComparisonRequest request{file1, file2, pairs, true};
        RunResult result;
        // Without a common sheet nothing is run: result stays empty, both workbook pointers are
        // null, and the report covers just the one-sided sheets.
        if (!request.pairs.empty()) {
            result = RunComparison(request, o.settings, progress, {}, passwords);
            if (result.end != RunEnd::Shown) return failed(result.failure.empty() ? "中止しました" : result.failure);
        }
        // These point into result.shown, so result must outlive their use. When both paths are the
        // same file, one workbook serves both sides.
        excel::Workbook* wb1 = result.shown ? &result.shown->Workbooks().Item(1) : nullptr;
        excel::Workbook* wb2 = result.shown ? (result.sameFile ? wb1 : &result.shown->Workbooks().Item(2)) : nullptr;

        MemoryFile out;
        const auto writer = makeReportWriter(o.format, o.wantReport ? out.get() : nullptr);
        PairOutcome outcome;
        // The report is run even with a null stream, because the count comes from it. One-sided
        // sheets are added: 3 differences plus one such sheet on each side make 5.
        outcome.differences = writeReport(*writer, {{file1, file2}, o.settings, &request.pairs, &result.pairs,
                                                    wb1, wb2, onlyIn1, onlyIn2}) +
                              onlyIn1.size() + onlyIn2.size();
        outcome.state = outcome.differences > 0 ? FolderState::Different : FolderState::Same;
        if (o.wantReport) outcome.report = out.text();
        if (o.paintDir && wb1 && outcome.state == FolderState::Different) {
            std::vector<excel::Workbook*> books{wb1};
            if (!result.sameFile) books.push_back(wb2);
            try {
                paint(*o.paintDir, books);
            } catch (const excel::SaveError& e) {
                return failed("塗りつぶしたコピーを保存できません：" + excel::saveReasonText(e.failure()) + "（" + e.path() +
                              "）");
            }
        }
        return outcome;
    } catch (const std::bad_alloc&) {
        // Running out of memory costs this pair alone; the caller gets an ordinary Error outcome.
        return failed(kOutOfMemoryText);
    }
}

}  // namespace soronea::engine
