/*
 * Compares two folders by listing both, pairing their entries and running the pairs several at a
 * time. compareFolders hands three callbacks to runFolderPairs: compare produces one pair's
 * outcome, write turns it into output and the exit code, and progress feeds the terminal bar. The
 * pairs share one password source behind a mutex; everything else that compare changes is local to
 * its call.
 */
#include "tools/diff/compare_folders.h"

#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/folder_pair_compare.h"
#include "engine/folder_pair_runner.h"
#include "engine/folder_pairing.h"
#include "engine/folder_report.h"
#include "tools/diff/compare_workbooks.h"
#include "tools/diff/terminal_progress.h"

namespace soronea::tools {
namespace {

namespace fs = std::filesystem;

// One pair's view of the command line's passwords, which the pairs running at once share.
class SharedPasswords : public engine::RunPasswords {
public:
    SharedPasswords(CommandLinePasswords& passwords, std::mutex& m) : passwords_(passwords), m_(m) {}
    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, engine::Side side,
                                                     bool wrongBefore) override {
        // Held for the whole lookup, so pairs running at once ask the shared source one after
        // another.
        const std::lock_guard lock(m_);
        return passwords_.passwordFor(path, side, wrongBefore);
    }

private:
    // Both references point at locals of compareFolders, which outlive each pair's object.
    CommandLinePasswords& passwords_;
    std::mutex& m_;
};

// The folder part of a relative path: "2024/q1/a.xlsx" gives "2024/q1", and a name without a slash
// gives an empty string.
std::string parentOf(const std::string& relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

}  // namespace

int compareFolders(const DiffOptions& o, std::FILE* out, std::FILE* errors) {
    TerminalProgress bar;
    if (o.passwordFile) {
        try {
            bar.passwords().readPasswordFile(*o.passwordFile);
        } catch (const std::exception& e) {
            std::fprintf(errors, "パスワードファイルを読めません：%s\n", e.what());
            return kTrouble;
        }
    }
    const engine::FolderListing side1 = engine::listFolder(o.files[0]);
    const engine::FolderListing side2 = engine::listFolder(o.files[1]);
    // Both listings must succeed before anything is paired or written to the output.
    for (const engine::FolderListing* l : {&side1, &side2})
        if (!l->failure.empty()) {
            std::fprintf(errors, "%s\n", l->failure.c_str());
            return kTrouble;
        }
    const std::vector<engine::FolderEntry> lines = engine::pairFolders(
        side1, side2, o.similarNames ? engine::NamePairing::SimilarNames : engine::NamePairing::SamePath);

    engine::FolderPairOptions pairOptions{o.settings, o.format, !o.quiet && o.format != OutputFormat::Csv, {}};
    std::mutex passwordsMutex;
    const fs::path root1(o.files[0]), root2(o.files[1]);
    auto compare = [&](const engine::FolderEntry& line) {
        // A copy for this pair, because pairs running at once may each set a different paintDir.
        engine::FolderPairOptions forPair = pairOptions;
        if (o.paintDir) forPair.paintDir = (fs::path(*o.paintDir) / fs::path(parentOf(line.path))).string();
        SharedPasswords passwords(bar.passwords(), passwordsMutex);
        // An empty pairedWith means that the second file lies at the same relative path as the
        // first.
        const std::string path2 = line.pairedWith.empty() ? line.path : line.pairedWith;
        engine::NoProgress progress;
        return engine::compareFolderPair((root1 / line.path).string(), (root2 / path2).string(), forPair, progress,
                                         &passwords);
    };

    int exitCode = kSame;
    bool writeFailed = false;
    if (o.format == OutputFormat::Csv && !o.quiet) std::fputs(engine::folderCsvHeader().c_str(), out);
    auto write = [&](std::size_t, const engine::FolderEntry& line, engine::PairOutcome&& outcome) {
        switch (outcome.state) {
        // An error outranks a difference: kTrouble is set whatever came before, while the cases
        // below raise the code only from kSame. An error followed by a difference therefore still
        // ends as 2.
        case engine::FolderState::Error: exitCode = kTrouble; break;
        case engine::FolderState::Different:
        case engine::FolderState::OnlyIn1:
        case engine::FolderState::OnlyIn2:
            if (exitCode == kSame) exitCode = kDifferent;
            break;
        case engine::FolderState::Same:
        case engine::FolderState::NotCompared: break;
        }
        // Quiet runs stop here, after the outcome has counted towards the exit code.
        if (o.quiet) return;
        bar.finish();
        const std::string text = o.format == OutputFormat::Json  ? engine::folderJsonLine(line, outcome)
                                 : o.format == OutputFormat::Csv ? engine::folderCsvRow(line, outcome)
                                                                 : engine::folderTextLines(line, outcome);
        if (std::fputs(text.c_str(), out) < 0) writeFailed = true;
    };
    auto progress = [&](std::size_t done, std::size_t total) {
        bar.setStatusText("比較中 " + std::to_string(done) + " / " + std::to_string(total));
        bar.setProgress({done, total});
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one job.
    const int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    engine::runFolderPairs(lines, jobs, compare, write, progress);
    bar.finish();
    // Output is buffered, so a write error may show only at the flush. Either failure replaces the
    // comparison's own exit code.
    if (std::fflush(out) != 0 || writeFailed) {
        std::fprintf(errors, "出力を書き込めません\n");
        return kTrouble;
    }
    return exitCode;
}

}  // namespace soronea::tools
