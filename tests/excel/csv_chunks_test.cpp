// A large text file is read in chunks cut at line feeds on several threads, one pass
// taking over from the first chunk whose start its quotes leave in doubt. Whatever the
// text holds, that must give what one pass over it gives: the same cells, values and
// formats, and the same failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "excel/csv/csv_chunks.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

struct Reading {
    std::optional<OpenFailure> failure;
    std::string message;
    std::string model;
    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* out) {
    *out << (r.failure ? "failure: " + r.message : std::string("read")) << " (" << r.model.size() << " bytes of model)";
}

Reading readText(const std::string& bytes, bool chunks, const std::string& path = "/data/big.csv") {
    setCsvChunks(chunks);
    Reading r;
    try {
        const Source src{path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}};
        const auto wb = readWorkbook(src);
        std::ostringstream out;
        out.precision(17);
        for (const auto& sheet : wb->sheets) {
            out << "sheet " << sheet->name << '\n';
            for (const Cell& c : sheet->cells()) {
                const Value v = wb->value(c);
                out << c.row() << ' ' << c.col() << ' ' << int(c.kind()) << ' ' << c.format() << ' ' << v.number << ' '
                    << v.text << '\n';
            }
        }
        r.model = out.str();
    } catch (const OpenError& e) {
        r.failure = e.failure();
        r.message = e.what();
    }
    setCsvChunks(true);
    return r;
}

// `line` again and again, numbered, to past `bytes`.
std::string repeated(const std::string& line, std::size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i) s += std::to_string(i) + "," + line;
    return s;
}

constexpr std::size_t kBig = 9u << 19;  // past the size from which chunks are read

void expectSameBothWays(const std::string& text, const std::string& path = "/data/big.csv") {
    const Reading onePass = readText(text, false, path);
    EXPECT_EQ(readText(text, true, path), onePass);
}

}  // namespace

TEST(CsvChunks, LargeTextsReadAsOnePassReadsThem) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"numbers, texts, dates, CRLF", repeated("1.5,text a,2026/12/22,TRUE,#N/A,,12%\r\n", kBig)},
        {"LF only, no final line end", repeated("x,y,3\n", kBig) + "last,1"},
        {"quoted fields with separators, doubled quotes and line breaks",
         repeated("\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",4\r\n", kBig)},
        {"a quote inside an unquoted field", repeated("ab\"c,1\n", kBig / 2) + repeated("\"q\nq\",2\n", kBig / 2)},
        {"text after a closing quote", repeated("\"a\"b,1\n\"\n\",x\n", kBig)},
        {"a quote never closed", repeated("1,2,3\n", kBig) + "\"open\n" + repeated("4,5\n", kBig / 4)},
        {"lone CRs and empty lines", repeated("1\r2\r\r\n\n,,\n", kBig)},
        {"a separator line", "sep=;\n" + repeated("1;2,5;x\n", kBig)},
        {"rows past the grid", [] {
             std::string lines;
             while (lines.size() < kBig) lines += "1\n";  // 2.3 million rows
             return lines;
         }()},
        {"a text past what a cell holds", repeated("a\n", kBig / 2) + std::string(140000, 'x') + "\n" + repeated("b\n", kBig / 2)},
        {"columns past the grid", repeated("1\n", kBig / 2) + repeated("2,", 17000) + "\n" + repeated("3\n", kBig / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameBothWays(c.text);
    }
    SCOPED_TRACE("tab-separated");
    expectSameBothWays(repeated("1\t\"a\tb\"\t2,5\r\n", kBig), "/data/big.tsv");
}

TEST(CsvChunks, QuotesAnywhereReadAlikeBothWays) {
    // Quotes, separators and line ends strewn through a large text: wherever a chunk is
    // cut, what it reads is either what one pass reads or read again in one pass.
    const std::string pieces[] = {"\"", "\"\"", ",", "\n", "\r\n", "\r", "x", "12", "\"a\nb\"", "2026/1/2"};
    std::mt19937 rng(20270101);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < kBig) {
            text += pieces[rng() % 10];
            if (rng() % 64 == 0) text += "\n";
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameBothWays(text);
    }
}

TEST(CsvChunks, CorpusTextsRepeatedPastTheChunkSizeReadAlikeBothWays) {
    SORONEA_REQUIRE_CORPUS();
    int compared = 0;
    for (const auto& file : soronea::test::corpusFiles("csv")) {
        const std::string text = soronea::test::readText(file);
        if (text.empty() || text.size() > kBig) continue;
        SCOPED_TRACE(file.filename().string());
        std::string big;
        while (big.size() < kBig) big += text + "\n";
        expectSameBothWays(big, "/data/" + file.filename().string());
        ++compared;
    }
    EXPECT_GT(compared, 5);
}
