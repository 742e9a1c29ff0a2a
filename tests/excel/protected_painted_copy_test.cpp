#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "excel/crypto/password_list.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

using namespace soronea::excel;
namespace fs = std::filesystem;

namespace {

// The fill openpyxl reads at a cell of a workbook msoffcrypto-tool decrypts: "FFFFFF00"
// style, "none" when it is not filled, "no" when it does not decrypt.
std::string fillAfterDecrypting(const std::string& path, const std::string& password, const std::string& sheet,
                                const std::string& cell) {
    const std::string plain = (soronea::test::scratchDir() / "decrypted.xlsx").string();
    if (!soronea::test::msoffcryptoDecrypt(path, password, plain)) return "no";
    const auto out = soronea::test::scratchDir() / "fill.txt";
    const char* read = R"(
import sys, openpyxl
c = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]][sys.argv[3]]
open(sys.argv[4], "w").write(c.fill.fgColor.rgb if c.fill.fill_type == "solid" else "none")
)";
    if (soronea::test::runPython(read, {plain, sheet, cell, out.string()}) != 0) return "unreadable";
    return soronea::test::readText(out);
}

bool isOle2(const std::string& path) { return soronea::test::readText(path).rfind("\xD0\xCF\x11\xE0", 0) == 0; }

}  // namespace

// A painted copy of a protected workbook is saved encrypted with the same password:
// msoffcrypto-tool decrypts it to a workbook openpyxl reads with the fill in place, our
// reader opens it with the password only. Asked not to keep the protection, it is plain.
TEST(ProtectedPaintedCopy, IsEncryptedWithTheSamePassword) {
    const auto dir = soronea::test::scratchDir();
    const std::string path = soronea::test::protectedXlsx((dir / "plain.xlsx").string(), "s3cret");
    crypto::PasswordList right({crypto::Secret("s3cret")});
    auto wb = readWorkbook(path, OpenOptions{.passwords = &right});
    wb->sheets[0]->paint(2, 2, rgb(255, 255, 0));

    const std::string copy = (dir / "copy.xlsx").string();
    savePaintedCopy(*wb, copy);
    EXPECT_TRUE(isOle2(copy));
    EXPECT_EQ(fillAfterDecrypting(copy, "s3cret", "表1", "B2"), "FFFFFF00");
    EXPECT_EQ(fillAfterDecrypting(copy, "S3CRET", "表1", "B2"), "no");
    crypto::PasswordList again({crypto::Secret("s3cret")});
    const auto reread = readWorkbook(copy, OpenOptions{.passwords = &again});
    EXPECT_EQ(reread->fill(*reread->sheets[0], 2, 2), rgb(255, 255, 0));
    try {
        readWorkbook(copy);
        ADD_FAILURE() << "opened without the password";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.failure(), OpenFailure::Encrypted);
    }

    const std::string open = (dir / "open.xlsx").string();
    savePaintedCopy(*wb, open, false);
    EXPECT_FALSE(isOle2(open));
    EXPECT_EQ(readWorkbook(open)->fill(*readWorkbook(open)->sheets[0], 2, 2), rgb(255, 255, 0));
}

// A protected .xls becomes an .xlsx through the model, encrypted alike.
TEST(ProtectedPaintedCopy, AProtectedXlsBecomesAnEncryptedXlsx) {
    SORONEA_REQUIRE_CORPUS();
    crypto::PasswordList right({crypto::Secret("freedom")});
    auto wb = readWorkbook((soronea::test::corpusDir() / "bad/poi__35897-type4.xls").string(),
                           OpenOptions{.passwords = &right});
    wb->sheets[0]->paint(1, 1, rgb(255, 153, 204));
    const std::string copy = (soronea::test::scratchDir() / "copy.xlsx").string();
    savePaintedCopy(*wb, copy);
    EXPECT_TRUE(isOle2(copy));
    EXPECT_EQ(fillAfterDecrypting(copy, "freedom", wb->sheets[0]->name, "A1"), "FFFF99CC");
}
