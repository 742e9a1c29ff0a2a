// What another program, an unlucky user or an attacker does to an input file: names
// something that is no file, shrinks the file while it is read, or fakes the sizes a
// container states. Each ends with a reason, never a hang or a signal; what might hang
// or die runs in a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/workbook_reader.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/child_process.h"
#include "tests/support/corpus.h"
#include "tests/support/zip_package.h"

using namespace soronea;
using namespace soronea::excel;
namespace fs = std::filesystem;

namespace {

// Long enough for a machine loaded many times over; a blocked open never returns at all.
constexpr std::chrono::milliseconds kWatchdog{120'000};

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// 0: refused for `want`; 1: refused for another reason; 2: opened.
int refusalOf(const std::function<void()>& open, OpenFailure want) {
    try {
        open();
    } catch (const OpenError& e) {
        return e.failure() == want ? 0 : 1;
    }
    return 2;
}

std::string bigCsv() {
    std::string s;
    for (int r = 0; r < 200'000; ++r) s += std::to_string(r) + ",text " + std::to_string(r) + ",3.5\n";
    return s;
}

std::string bigXlsx() {
    std::string rows;
    for (int r = 1; r <= 60'000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 7) +
                "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>row " + std::to_string(r) +
                "</t></is></c></row>";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    return test::zipBytes({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
    });
}

}  // namespace

TEST(InputFiles, AnythingButARegularFileIsRefusedAtOnceWithoutBlocking) {
    const fs::path dir = test::scratchDir();
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // the browse dialog lists a FIFO named like a workbook
    ASSERT_EQ(::mkfifo((dir / "pipe.xlsx").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.xlsx");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.xls").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {(dir / "pipe").string(), (dir / "pipe.xlsx").string(), (dir / "pipe.csv").string(),
                                   (dir / "folder.xlsx").string(), socketPath, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const test::ChildEnd end = test::runInChild(
            [&] {
                const int names = refusalOf([&] { readSheetNames(path); }, OpenFailure::NotAFile);
                const int book = refusalOf([&] { readWorkbook(path); }, OpenFailure::NotAFile);
                return names * 10 + book;
            },
            kWatchdog);
        EXPECT_TRUE(end.exited && end.code == 0) << end.describe() << " (tens: the sheet list, ones: the workbook; "
                                                 << "1 another reason, 2 opened)";
    }
    ::close(sock);
    EXPECT_EQ(reasonText(OpenFailure::NotAFile), "通常のファイルではありません");
}

TEST(InputFiles, AMappedFileThatShrinksReadsAsZerosAndSaysSo) {
    const fs::path path = test::scratchDir() / "shrinks.csv";
    writeFile(path, std::string(1 << 20, '7'));
    const test::ChildEnd end = test::runInChild(
        [&] {
            MappedFile file(path.string());
            if (!file.intact()) return 1;
            if (::truncate(path.c_str(), 1000) != 0) return 2;
            unsigned long sum = 0;
            for (const unsigned char b : file.source().bytes) sum += b;
            // the first page is still the file's; everything past the new end reads as zero
            if (file.intact() || sum < 1000ul * '7' || sum > 4096ul * '7') return 3;
            try {
                file.checkIntact();
            } catch (const OpenError& e) {
                return e.failure() == OpenFailure::Corrupt ? 0 : 4;
            }
            return 5;
        },
        kWatchdog);
    EXPECT_TRUE(end.exited && end.code == 0) << end.describe();
}

// One process shortens and rewrites the file as fast as it can, as a sync client or an
// editor saving does; another lists, reads and copies it over and over meanwhile.
TEST(InputFiles, ReadingSurvivesAFileTruncatedInALoop) {
    const fs::path dir = test::scratchDir();
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"book.csv", bigCsv()}, {"book.xlsx", bigXlsx()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        writeFile(path, c.bytes);
        // a workbook read while the file was whole, to save painted copies of later
        std::unique_ptr<WorkbookData> whole = readWorkbook(path.string());
        whole->sheets[0]->paint(1, 1, rgb(255, 0, 0));

        const pid_t shortener = ::fork();
        ASSERT_GE(shortener, 0);
        if (shortener == 0) {
            for (std::size_t round = 0;; ++round) {
                const int fd = ::open(path.c_str(), O_WRONLY);
                if (fd < 0) ::_exit(1);
                if (::pwrite(fd, c.bytes.data(), c.bytes.size(), 0) < 0) ::_exit(1);
                ::ftruncate(fd, static_cast<off_t>(c.bytes.size() * (round % 7) / 8));
                ::close(fd);
            }
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        const test::ChildEnd end = test::runInChild(
            [&] {
                int rounds = 0;
                while (std::chrono::steady_clock::now() < until || rounds < 1) {
                    ++rounds;
                    try {
                        readSheetNames(path.string());
                    } catch (const OpenError&) {
                    }
                    try {
                        readWorkbook(path.string());
                    } catch (const OpenError&) {
                    }
                    try {
                        savePaintedCopy(*whole, (dir / "painted.xlsx").string());
                    } catch (const SaveError&) {
                    }
                }
                return 0;
            },
            kWatchdog);
        ::kill(shortener, SIGKILL);
        ::waitpid(shortener, nullptr, 0);
        EXPECT_TRUE(end.exited && end.code == 0) << end.describe();
    }
}

// libgsf leaves out a stream whose stated size it cannot believe; the file is a broken
// workbook, not some other kind of compound file.
TEST(InputFiles, AnOle2WorkbookStreamOfAFakedSizeIsBroken) {
    const fs::path dir = test::scratchDir();
    ASSERT_EQ(test::runPython("import sys, xlwt\n"
                              "wb = xlwt.Workbook(); ws = wb.add_sheet('S')\n"
                              "for r in range(300): ws.write(r, 0, r)\n"
                              "wb.save(sys.argv[1])\n",
                              {(dir / "good.xls").string()}),
              0);
    std::ifstream in(dir / "good.xls", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(readSheetNames((dir / "good.xls").string()), std::vector<std::string>{"S"});
    // the directory entry named "Workbook": its stream size is at byte 120
    const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    const auto entry = good.find(name, 512);
    ASSERT_NE(entry, std::string::npos);
    for (const std::uint32_t faked : {0x7FFFFFFFu, 0xFFFFFFF0u, std::uint32_t(good.size() * 4)}) {
        SCOPED_TRACE(faked);
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[entry + 120 + i] = char((faked >> (8 * i)) & 0xFF);
        const fs::path path = dir / "faked.xls";
        writeFile(path, bytes);
        EXPECT_EQ(refusalOf([&] { readSheetNames(path.string()); }, OpenFailure::Corrupt), 0);
        EXPECT_EQ(refusalOf([&] { readWorkbook(path.string()); }, OpenFailure::Corrupt), 0);
    }
}
