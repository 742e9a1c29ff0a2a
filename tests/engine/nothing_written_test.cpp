// The input files are never written: whole comparisons, finished, failed or stopped, leave
// every input file's bytes and modification time as they were, and put nothing beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_comparison.h"
#include "excel/workbook_reader.h"
#include "tests/engine/fake_main_window.h"
#include "tests/support/corpus.h"

using namespace soronea;
using namespace soronea::test;
using engine::Side;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct FileState {
    std::string bytes;
    timespec modified{};
    bool operator==(const FileState& o) const {
        return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileState stateOf(const fs::path& p) {
    FileState s;
    s.bytes = readBytes(p);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) s.modified = st.st_mtim;
    return s;
}

// Every file of a folder with its bytes and modification time.
std::map<std::string, FileState> snapshot(const fs::path& dir) {
    std::map<std::string, FileState> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = stateOf(e.path());
    return out;
}

// A modification time well in the past, so that a write during the run, however quick,
// shows as a changed time.
void age(const fs::path& p) {
    const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// Two workbooks written by libxlsxwriter that differ in value, font size, bold and name.
void writeXlsx(const fs::path& path, bool variant) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* one = workbook_add_worksheet(wb, "一");
    lxw_worksheet* two = workbook_add_worksheet(wb, "二");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* big = workbook_add_format(wb);
    format_set_font_size(big, 16);
    format_set_font_name(big, "ＭＳ ゴシック");
    worksheet_write_string(one, 0, 0, "同じ", nullptr);
    worksheet_write_number(one, 1, 1, variant ? 2 : 1, nullptr);
    worksheet_write_string(one, 2, 2, "字", variant ? bold : nullptr);
    worksheet_write_string(two, 3, 3, "大", variant ? big : nullptr);
    worksheet_write_formula_num(two, 4, 0, "=1+1", nullptr, 2);
    workbook_close(wb);
}

std::vector<std::string> sheetNames(const fs::path& p) {
    try {
        return excel::readSheetNames(p.string());
    } catch (const std::exception&) {
        return {"Sheet1"};  // an unreadable file: the run is to fail on it
    }
}

// Both lists show their file's sheets, all selected.
FakeMainWindow windowOver(const fs::path& file1, const fs::path& file2) {
    FakeMainWindow w;
    w.setPath(Side::One, file1.string());
    w.setPath(Side::Two, file2.string());
    for (const Side side : {Side::One, Side::Two}) {
        const auto names = sheetNames(side == Side::One ? file1 : file2);
        std::vector<int> all;
        for (int i = 0; i < static_cast<int>(names.size()); ++i) all.push_back(i);
        w.setList(side, names, all);
    }
    return w;
}

// Runs one comparison over the window and checks the folder of the inputs afterwards:
// the same files, byte for byte and with their times. Returns the window for more checks.
FakeMainWindow runAndCheck(const fs::path& inputs, FakeMainWindow w) {
    for (const auto& e : fs::directory_iterator(inputs)) age(e.path());
    const auto before = snapshot(inputs);
    // The copy of the same-file case goes to its own folder, not beside the inputs.
    const fs::path tmp = scratchDir();
    const std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    {
        RecordingObserver observer;
        w.observer = &observer;
        const engine::ComparisonSettings settings;
        runComparison(w, settings);
        EXPECT_TRUE(snapshot(inputs) == before) << "while the results are open";
        // The viewer closes the painted workbooks without saving.
        for (const auto& app : observer.shown)
            while (app->Workbooks().Count() > 0) app->Workbooks().Item(1).Close(false);
        w.observer = nullptr;
    }
    if (oldTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
    const auto after = snapshot(inputs);
    EXPECT_EQ(after.size(), before.size()) << "files appeared or went";
    for (const auto& [name, state] : before) {
        const auto it = after.find(name);
        if (it == after.end()) {
            ADD_FAILURE() << name << " is gone";
            continue;
        }
        EXPECT_EQ(it->second.bytes, state.bytes) << name << ": its bytes changed";
        EXPECT_TRUE(it->second == state) << name << ": its modification time changed";
    }
    return w;
}

bool endsWithStatus(const FakeMainWindow& w, const std::string& prefix) {
    return !w.statuses.empty() && w.statuses.back().rfind(prefix, 0) == 0;
}

}  // namespace

TEST(NothingWritten, ComparisonsThatFinishFailOrStopLeaveTheInputsAsTheyWere) {
    const fs::path dir = scratchDir();
    writeXlsx(dir / "a.xlsx", false);
    writeXlsx(dir / "b.xlsx", true);
    std::ofstream(dir / "c.csv", std::ios::binary) << "同じ,x\n1,2\n";
    std::ofstream(dir / "broken.xlsx", std::ios::binary) << "PK\x03\x04 not a package at all";
    std::ofstream(dir / "one sheet.csv", std::ios::binary) << "1\n";

    struct Case {
        const char* what;
        std::string file1, file2;
        std::function<void(FakeMainWindow&)> adjust;
        std::string statusPrefix;  // of the last status
    } cases[] = {
        {"two files that differ", "a.xlsx", "b.xlsx", nullptr, "待機中"},
        {"the same file twice", "a.xlsx", "a.xlsx", nullptr, "待機中"},
        {"different formats", "c.csv", "b.xlsx", nullptr, "待機中"},
        {"the second file cannot be opened", "a.xlsx", "broken.xlsx", nullptr, "ファイル2を開けません。"},
        {"the first file cannot be opened", "broken.xlsx", "b.xlsx", nullptr, "ファイル1を開けません。"},
        {"a selected sheet is gone from its file", "a.xlsx", "one sheet.csv",
         [](FakeMainWindow& w) { w.setList(Side::Two, {"x", "y"}, {1}); }, "ファイル2のシート「y」が見つかりません。"},
        {"the window closes during the run", "a.xlsx", "b.xlsx", [](FakeMainWindow& w) { w.stop = true; },
         "待機中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMainWindow w = windowOver(dir / c.file1, dir / c.file2);
        if (c.adjust) c.adjust(w);
        const FakeMainWindow done = runAndCheck(dir, std::move(w));
        EXPECT_TRUE(endsWithStatus(done, c.statusPrefix))
            << (done.statuses.empty() ? std::string("no status") : done.statuses.back());
    }
}

// Real files of every format, copied out of the corpus so that a fault cannot touch it:
// each pair the corpus lists, and each file against itself.
TEST(NothingWritten, CorpusPairsAndFilesAgainstThemselvesLeaveTheInputsAsTheyWere) {
    SORONEA_REQUIRE_CORPUS();
    std::ifstream pairs(corpusDir() / "PAIRS.tsv");
    std::string line;
    std::getline(pairs, line);  // the header
    std::vector<std::pair<std::string, std::string>> runs;
    std::set<std::string> singles;
    while (std::getline(pairs, line)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        runs.emplace_back(line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1));
        singles.insert(runs.back().first);
    }
    ASSERT_FALSE(runs.empty());
    for (const auto& s : singles) runs.emplace_back(s, s);
    for (const auto& [a, b] : runs) {
        SCOPED_TRACE(a + " / " + b);
        const fs::path dir = scratchDir();
        const fs::path fa = dir / fs::path(a).filename(), fb = dir / fs::path(b).filename();
        fs::copy_file(corpusDir() / a, fa, fs::copy_options::overwrite_existing);
        if (b != a) fs::copy_file(corpusDir() / b, fb, fs::copy_options::overwrite_existing);
        const FakeMainWindow done = runAndCheck(dir, windowOver(fa, fb));
        EXPECT_FALSE(done.statuses.empty());
    }
}
