#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/run_comparison.h"
#include "engine/sheet_list.h"
#include "tests/engine/fake_main_window.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

using namespace soronea;
using namespace soronea::test;
using engine::ComparisonSettings;
using engine::Side;
namespace fs = std::filesystem;

namespace {

// One protected workbook per test, written by openpyxl and encrypted by msoffcrypto-tool.
struct Protected {
    fs::path dir = scratchDir();
    std::string path = protectedXlsx((dir / "plain.xlsx").string(), "s3cret");
};

FakeMainWindow windowFor(const std::string& path1, const std::string& path2) {
    FakeMainWindow w;
    w.setPath(Side::One, path1);
    w.setPath(Side::Two, path2);
    w.setList(Side::One, {"表1", "表2"}, {0});
    w.setList(Side::Two, {"表1", "表2"}, {0});
    return w;
}

}  // namespace

// The list load asks for the password of a protected file, asks again after a wrong one,
// and says why it gave up: none given, or every one wrong.
TEST(ProtectedWorkbooks, TheListAsksUntilThePasswordOpensTheFile) {
    const Protected p;
    struct Case {
        const char* what;
        std::deque<std::string> given;
        std::vector<std::string> questions;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"right at once", {"s3cret"}, {"1:plain.xlsx.protected.xlsx:first"}, ""},
        {"wrong, then right",
         {"S3CRET", "s3cret"},
         {"1:plain.xlsx.protected.xlsx:first", "1:plain.xlsx.protected.xlsx:wrong"},
         ""},
        {"none", {}, {"1:plain.xlsx.protected.xlsx:first"}, "ファイル1を開けません。パスワードで保護されています。"},
        {"wrong, then none",
         {"x"},
         {"1:plain.xlsx.protected.xlsx:first", "1:plain.xlsx.protected.xlsx:wrong"},
         "ファイル1を開けません。パスワードが正しくありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMainWindow w;
        w.passwords = c.given;
        const engine::SheetList list = engine::loadSheetList(Side::One, p.path, &w);
        EXPECT_EQ(w.passwordQuestions, c.questions);
        EXPECT_EQ(list.failure, c.failure);
        EXPECT_EQ(list.names, c.failure.empty() ? (std::vector<std::string>{"表1", "表2"}) : std::vector<std::string>{});
    }
}

// A run asks for each protected side on the window's thread, though side two is read on
// a thread of its own; the same file on both sides is asked for once as the file the user
// named (its temporary copy stays encrypted), and painting ends as for a plain pair.
TEST(ProtectedWorkbooks, ARunAsksForEachSideOnTheWindowsThread) {
    const Protected p;
    const auto dir = scratchDir();
    const std::string other = protectedXlsx((dir / "other.xlsx").string(), "zweite");
    struct Case {
        const char* what;
        std::string path2;
        std::deque<std::string> given;
        std::vector<std::string> questions;
    };
    const std::vector<Case> cases = {
        {"two protected files", other, {},
         {"1:plain.xlsx.protected.xlsx:first", "2:other.xlsx.protected.xlsx:first"}},
        {"the same file twice", p.path, {},
         {"1:plain.xlsx.protected.xlsx:first", "2:plain.xlsx.protected.xlsx:first"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMainWindow w = windowFor(p.path, c.path2);
        w.passwords = c.given;
        w.passwordsOf = {{"plain.xlsx.protected.xlsx", {"s3cret", "s3cret"}}, {"other.xlsx.protected.xlsx", {"zweite"}}};
        ComparisonSettings s;
        const auto r = runComparison(w, s);
        EXPECT_EQ(r.end, engine::RunEnd::Shown) << r.failure << " " << r.detail;
        // the sides are read at once: in either order
        std::sort(w.passwordQuestions.begin(), w.passwordQuestions.end());
        EXPECT_EQ(w.passwordQuestions, c.questions);
        EXPECT_FALSE(w.passwordAskedOffThread);
    }
}

// A side whose password is not given fails the run with that side's reason.
TEST(ProtectedWorkbooks, ARunWithoutThePasswordSaysWhichSideIsProtected) {
    const Protected p;
    const auto plain = (p.dir / "plain.xlsx").string();
    FakeMainWindow w = windowFor(plain, p.path);
    ComparisonSettings s;
    const auto r = runComparison(w, s);
    EXPECT_EQ(r.end, engine::RunEnd::Failed);
    EXPECT_EQ(r.failure, "ファイル2を開けません。パスワードで保護されています。");
    EXPECT_EQ(w.passwordQuestions, (std::vector<std::string>{"2:plain.xlsx.protected.xlsx:first"}));
}
