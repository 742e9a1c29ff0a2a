/*
 * Checks how a chosen file name becomes a path and a format, and what saving a report returns and
 * leaves on disk. The first test goes through reportFileFor alone. The second feeds its result to
 * saveReport, whose empty string means success and whose other strings say why nothing was
 * written.
 */
#include "engine/report_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "tests/support/corpus.h"

using namespace soronea;

namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReportFile, TheNameChosenSaysTheFormat) {
    struct Case {
        const char* chosen;
        const char* path;
        engine::ReportFileFormat format;
    };
    using F = engine::ReportFileFormat;
    // The ending is matched without regard to case and taken from the last path part, so
    // "/d.csv/list" becomes "/d.csv/list.xlsx". An ending of another kind stays in the name, but
    // the format is still Xlsx.
    const Case cases[] = {
        {"/d/list.csv", "/d/list.csv", F::Csv},       {"/d/list.CSV", "/d/list.CSV", F::Csv},
        {"/d/list", "/d/list.xlsx", F::Xlsx},         {"/d/list.xlsx", "/d/list.xlsx", F::Xlsx},
        {"/d.csv/list", "/d.csv/list.xlsx", F::Xlsx}, {"/d/list.txt", "/d/list.txt", F::Xlsx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const engine::ReportFile f = engine::reportFileFor(c.chosen);
        EXPECT_EQ(f.path, c.path);
        EXPECT_EQ(f.format, c.format);
    }
}

// Both forms fail alike where the file cannot be written, and a list already saved there
// is kept whole.
TEST(ReportFile, EitherFormSaysWhyItWasNotWrittenAndLeavesNothingHalfDone) {
    const std::filesystem::path dir = test::scratchDir();
    const engine::ReportInput empty{{"a.xlsx", "b.xlsx"}, {}, nullptr, nullptr, nullptr, nullptr, {}, {}};
    for (const char* name : {"gone/list.csv", "gone/list.xlsx"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(engine::saveReport(empty, engine::reportFileFor((dir / name).string())).empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    }
    const std::filesystem::path csv = dir / "list.csv";
    ASSERT_EQ(engine::saveReport(empty, engine::reportFileFor(csv.string())), "");
    // the list's own headers, as the window shows them
    EXPECT_EQ(contents(csv), "\xEF\xBB\xBFシート,ファイル1のセル,ファイル2のセル,相違の種類,ファイル1の値,ファイル2の値\n");
    // Without write permission no new entry can be made in the folder. Root is not held to that,
    // so the refusal is asserted for other users alone.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool refused = !engine::saveReport(empty, engine::reportFileFor(csv.string())).empty();
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_TRUE(refused);
    }
    // Twelve bytes are the three of the byte order mark and three characters of three bytes.
    EXPECT_EQ(contents(csv).substr(0, 12), "\xEF\xBB\xBFシート");
}

}  // namespace
