// Pairing two folders' files and running the pairs, without reading any workbook.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "engine/folder_pair_runner.h"
#include "engine/folder_pairing.h"

using namespace soronea::engine;

namespace {

// Builds a listing of workbooks in path order, whatever order the test names them in. The order is
// by bytes, so kanji come after ASCII letters.
FolderListing listing(std::vector<std::string> workbooks) {
    FolderListing l;
    for (std::string& p : workbooks) l.files.push_back({std::move(p), FolderFile::Kind::Workbook, {}});
    std::sort(l.files.begin(), l.files.end(), [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
    return l;
}

// One short text per line, such as "pair q/a.xlsx q/b.xlsx" or "1 q/a.xlsx". Any kind other than
// Pair and OnlyIn1 reads as "2", so use it only where no unreadable or uncompared path can occur.
std::vector<std::string> described(const std::vector<FolderEntry>& lines) {
    std::vector<std::string> out;
    for (const FolderEntry& e : lines) {
        const char* kind = e.kind == FolderEntry::Kind::Pair ? "pair" : e.kind == FolderEntry::Kind::OnlyIn1 ? "1" : "2";
        out.push_back(std::string(kind) + " " + e.path + (e.pairedWith.empty() ? "" : " " + e.pairedWith));
    }
    return out;
}

}  // namespace

TEST(FolderPairing, NameSimilarityIsTheEditDistanceOverTheLongerStemInCharacters) {
    struct Case {
        const char* one;
        const char* two;
        double similarity;
    };
    // 見積書_v2 has six characters and one differs, giving 1 - 1/6. 売上 needs four more characters to
    // become the six of 売上_最終版, which leaves 2/6.
    const Case cases[] = {
        {"見積書_v2.xlsx", "見積書_v3.xlsx", 1 - 1.0 / 6},  // kanji count as one character each
        {"report.xlsx", "report.XLSX", 1},                   // the extension's case is ignored
        {"report.xlsx", "report.xls", 0},                    // another extension never pairs
        {"帳票2024年1月.xlsx", "帳票2024年2月.xlsx", 1 - 1.0 / 9},
        {"a.xlsx", "b.xlsx", 0},
        {"売上.xlsx", "売上_最終版.xlsx", 2.0 / 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.one) + " / " + c.two);
        EXPECT_NEAR(nameSimilarity(c.one, c.two), c.similarity, 1e-9);
    }
}

TEST(FolderPairing, SimilarNamesPairTheClosestLeftOversOfOneFolderOnly) {
    const FolderListing one = listing({"q/見積書_v2.xlsx", "q/見積書_v1.xlsx", "q/same.xlsx", "r/手配表_A.xlsx", "solo.xlsx"});
    const FolderListing two = listing({"q/見積書_v3.xlsx", "q/same.xlsx", "手配表_B.xlsx", "solo2.csv"});
    // By path alone only same.xlsx meets its like, and all other books stay one-sided, sorted
    // together whichever side they are from.
    EXPECT_EQ(described(pairFolders(one, two, NamePairing::SamePath)),
              (std::vector<std::string>{"pair q/same.xlsx", "1 q/見積書_v1.xlsx", "1 q/見積書_v2.xlsx",
                                        "2 q/見積書_v3.xlsx", "1 r/手配表_A.xlsx", "1 solo.xlsx", "2 solo2.csv",
                                        "2 手配表_B.xlsx"}));
    // v2 and v1 are equally close to v3: the first in path order wins; the other side's
    // 手配表_B is in another folder, and solo2 has another extension.
    EXPECT_EQ(described(pairFolders(one, two, NamePairing::SimilarNames)),
              (std::vector<std::string>{"pair q/same.xlsx", "pair q/見積書_v1.xlsx q/見積書_v3.xlsx",
                                        "1 q/見積書_v2.xlsx", "1 r/手配表_A.xlsx", "1 solo.xlsx", "2 solo2.csv",
                                        "2 手配表_B.xlsx"}));
}

TEST(FolderPairing, WorkbooksAreTheNamesAReaderTakes) {
    // B.XLSM shows that the case of the extension does not matter.
    for (const char* name : {"a.xlsx", "B.XLSM", "c.xls", "d.ods", "e.csv", "f.tsv", "g.xml", "h.xlsb", "i.fods"})
        EXPECT_TRUE(isWorkbookName(name)) << name;
    // Only the last extension counts, and a bare "xlsx" has none. The last two names are the lock
    // files that Excel and LibreOffice leave beside an open book.
    for (const char* name : {"notes.md", "xlsx", "a.xlsx.bak", "~$見積書.xlsx", ".~lock.a.xlsx#"})
        EXPECT_FALSE(isWorkbookName(name)) << name;
}

TEST(FolderPairing, AnUnreadablePathIsOneLineSayingWhichSide) {
    FolderListing one = listing({"a.xlsx"}), two = listing({"a.xlsx"});
    // These entries are added after listing() has sorted, so they must be pushed in path order by
    // hand.
    one.files.push_back({"locked", FolderFile::Kind::Unreadable, "アクセスが拒否されました"});
    two.files.push_back({"locked", FolderFile::Kind::Workbook, {}});
    two.files.push_back({"notes.md", FolderFile::Kind::Other, {}});
    const auto lines = pairFolders(one, two, NamePairing::SamePath);
    // "locked" is on both sides but gives one line, and the unreadable side decides its kind
    // though the other side has a workbook there.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].kind, FolderEntry::Kind::Unreadable);
    // The pairing puts the side in front; the listing's own error does not name it.
    EXPECT_EQ(lines[1].error, "フォルダー1：アクセスが拒否されました");
    EXPECT_EQ(lines[2].kind, FolderEntry::Kind::NotCompared);
}

TEST(FolderPairRunner, WritesInOrderWhateverFinishesFirstAndHoldsAtMostTwiceTheJobs) {
    std::vector<FolderEntry> lines;
    // Each path is its own index, which lets the callbacks check order and outcome. Every seventh
    // entry, from 0 on, is one-sided, so the first pair is "1".
    for (int i = 0; i < 300; ++i)
        lines.push_back({i % 7 == 0 ? FolderEntry::Kind::OnlyIn2 : FolderEntry::Kind::Pair, std::to_string(i), {}, {}});
    for (const int jobs : {1, 3, 8}) {
        SCOPED_TRACE(jobs);
        std::atomic<int> finished{0}, written{0}, mostWaiting{0};
        std::mt19937 random(42);
        std::mutex m;
        auto compare = [&](const FolderEntry& e) {
            int wait;
            {
                // The generator is shared by the workers and is not thread-safe. The block ends
                // before the sleep, so that the lock does not make the workers wait in turn.
                const std::lock_guard lock(m);
                wait = static_cast<int>(random() % 300);
            }
            // the first pair is the slowest, so that the others pile up behind it
            std::this_thread::sleep_for(std::chrono::microseconds(e.path == "1" ? 20000 : wait));
            // Pairs compared but not yet written, as seen by this worker.
            const int waiting = ++finished - written;
            // Keeps the maximum without a lock: when another worker changed it first, the exchange
            // fails and loads the new value into most, and the condition is tried again.
            for (int most = mostWaiting; waiting > most && !mostWaiting.compare_exchange_weak(most, waiting);) {
            }
            PairOutcome o;
            o.state = FolderState::Different;
            // Carries the index through the runner, so write can tell whether it was given the
            // outcome of its own entry.
            o.differences = std::stoull(e.path);
            return o;
        };
        // order and lastDone are plain variables, so the test relies on write and progress never
        // running at the same time as themselves.
        std::vector<std::string> order;
        std::size_t lastDone = 0;
        auto write = [&](std::size_t k, const FolderEntry& e, PairOutcome&& o) {
            order.push_back(e.path);
            EXPECT_EQ(std::to_string(k), e.path);
            if (e.kind == FolderEntry::Kind::Pair) {
                EXPECT_EQ(o.differences, k);
                ++written;
            } else {
                // compare returns Different for everything, so this state must come from the
                // runner itself.
                EXPECT_EQ(o.state, FolderState::OnlyIn2);
            }
        };
        auto progress = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, lines.size());
            // The count may repeat but never go back.
            EXPECT_GE(done, lastDone);
            lastDone = done;
        };
        EXPECT_EQ(runFolderPairs(lines, jobs, compare, write, progress), lines.size());
        ASSERT_EQ(order.size(), lines.size());
        for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], std::to_string(k));
        // With 3 jobs at most 7. written rises only inside write, so an outcome being handed over
        // still counts as waiting, hence the one more.
        EXPECT_LE(mostWaiting.load(), 2 * jobs + 1);
        EXPECT_EQ(lastDone, lines.size());
    }
}

TEST(FolderPairRunner, AStoppedRunBeginsNoPairAndAFailingOneIsItsOwnLine) {
    std::vector<FolderEntry> lines(50, FolderEntry{FolderEntry::Kind::Pair, "p", {}, {}});
    std::atomic<bool> stop{false};
    std::atomic<int> begun{0};
    auto compare = [&](const FolderEntry&) -> PairOutcome {
        // The increment is atomic, so exactly one call sees 3 and throws, whichever worker makes
        // it.
        if (++begun == 3) throw std::runtime_error("壊れた組");
        if (begun == 5) stop = true;
        return {FolderState::Same, 0, {}, {}};
    };
    std::vector<FolderState> states;
    std::vector<std::string> errors;
    // The empty argument after the write callback is the progress, which may be left out.
    const std::size_t written = runFolderPairs(
        lines, 2, compare,
        [&](std::size_t, const FolderEntry&, PairOutcome&& o) {
            states.push_back(o.state);
            errors.push_back(o.error);
        },
        {}, &stop);
    // Pairs already under way when the flag is set may still finish, so the bound leaves room
    // above 5 but stays far below the 50 lines.
    EXPECT_LT(begun.load(), 10);
    // The result counts the lines written, not the lines given.
    EXPECT_EQ(written, states.size());
    // Stops the test here if there are fewer, as index 2 is read next.
    ASSERT_GE(states.size(), 3u);
    // The exception's message becomes the error of that line alone, and the run goes on after it.
    EXPECT_EQ(states[2], FolderState::Error);
    EXPECT_EQ(errors[2], "壊れた組");
}
