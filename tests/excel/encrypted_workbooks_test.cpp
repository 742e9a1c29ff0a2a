#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "excel/display_text.h"
#include "excel/crypto/password_list.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

using namespace soronea::excel;

namespace {

struct ProtectedFile {
    std::string path;
    std::string password;
};

// The encrypted files of the corpus's bad/ folder with the passwords its manifest records.
std::vector<ProtectedFile> protectedFiles() {
    std::vector<ProtectedFile> out;
    std::ifstream in(soronea::test::corpusDir() / "MANIFEST.tsv");
    // Read without std::regex, whose compiler GCC 12 reports as reading uninitialised
    // memory under the sanitizers.
    const std::string before = "; password: ", after = " (source";
    for (std::string line; std::getline(in, line);) {
        const std::string file = line.substr(0, line.find('\t'));
        if (file.rfind("bad/", 0) != 0 || line.find("\tENCRYPTED") == std::string::npos) continue;
        const auto from = line.find(before);
        if (from == std::string::npos) continue;
        const auto to = line.find(after, from + before.size());
        if (to == std::string::npos) continue;
        out.push_back({(soronea::test::corpusDir() / file).string(),
                       line.substr(from + before.size(), to - from - before.size())});
    }
    return out;
}

// Every cell of every sheet as the comparison sees it: shown text and font.
std::string cellsOf(const WorkbookData& wb) {
    std::string out;
    for (const auto& sheet : wb.sheets) {
        out += "[" + sheet->name + "]\n";
        for (const Cell& c : sheet->cells()) {
            const EffectiveFont f = wb.font(c);
            out += std::to_string(c.row()) + "," + std::to_string(c.col()) + " " + displayText(wb, *sheet, c.row(), c.col()) +
                   " | " + std::string(f.name.value_or("?")) + " " + std::to_string(f.size.value_or(0)) + " " +
                   (f.bold.value_or(false) ? "b" : "") + "\n";
        }
    }
    return out;
}

// The plain twin msoffcrypto-tool decrypts, an independent decryption; empty when it
// cannot decrypt that kind of file (XOR obfuscation, a broken stream size).
std::string msoffcryptoTwin(const ProtectedFile& f) {
    const auto twin = soronea::test::scratchDir() / std::filesystem::path(f.path).filename();
    return soronea::test::msoffcryptoDecrypt(f.path, f.password, twin.string()) ? twin.string() : std::string();
}


OpenFailure failureWith(const std::string& path, std::vector<crypto::Secret> passwords) {
    crypto::PasswordList list(std::move(passwords));
    try {
        readWorkbook(path, OpenOptions{&list});
    } catch (const OpenError& e) {
        return e.failure();
    }
    ADD_FAILURE() << path << " opened";
    return OpenFailure::NotFound;
}

}  // namespace

// Every encrypted file of the corpus opens with the password its manifest names (.xlsb
// packages too, read by their own reader once decrypted), to the cells of the plain twin
// msoffcrypto-tool decrypts where it can, lists the same sheets, and stays closed without a password or with a wrong one. Files protected
// with the built-in password open with no question at all.
TEST(EncryptedCorpus, EveryFileOpensWithItsPassword) {
    SORONEA_REQUIRE_CORPUS();
    const auto files = protectedFiles();
    ASSERT_GE(files.size(), 62u);
    int twins = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.path + " / " + f.password);
        const bool builtIn = f.password == "VelvetSweatshop";
        crypto::PasswordList list({crypto::Secret(f.password)});
        const OpenOptions options{builtIn ? nullptr : &list};
        std::unique_ptr<WorkbookData> wb;
        try {
            wb = readWorkbook(f.path, options);
        } catch (const OpenError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_FALSE(wb->sheets.empty());
        EXPECT_EQ(wb->password != nullptr, !builtIn);
        if (wb->password) {
            EXPECT_EQ(wb->password->view(), f.password);
        }
        const std::string twin = msoffcryptoTwin(f);
        if (!twin.empty()) {
            EXPECT_EQ(cellsOf(*wb), cellsOf(*readWorkbook(twin)));
            ++twins;
        }
        std::vector<std::string> names;
        for (const auto& s : wb->sheets) names.push_back(s->name);
        EXPECT_EQ(readSheetNames(f.path, options), names);
        if (builtIn) continue;
        EXPECT_EQ(failureWith(f.path, {}), OpenFailure::Encrypted);
        EXPECT_EQ(failureWith(f.path, {crypto::Secret("not " + f.password), crypto::Secret("")}),
                  OpenFailure::WrongPassword);
    }
    EXPECT_GT(twins, 30);  // the comparison with an independent decryption did take place
}

// Decrypted files hold what their writers' tests expect.
TEST(EncryptedCorpus, DecryptedFilesHoldTheirKnownTexts) {
    SORONEA_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        const char* password;
        const char* cell;  // "Sheet!A1"-like: sheet index, row, column
        std::size_t sheet;
        std::uint32_t row, col;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"bad/odfdecrypt__libre_office_spreadsheet_pw_hello.ods", "hello", "A1", 0, 1, 1, "Hello!"},
        {"bad/edr__Test_git_issue_242_xor_pwd_password.xls", "password", "A1", 0, 1, 1, "Password: password"},
        {"bad/edr__Test_git_issue_242_std_rc4_pwd_password.xls", "password", "A1", 0, 1, 1, "Password: password"},
        {"bad/edr__agile_DES_MD5_CBC_pwd_password.xlsx", "password", "A1", 0, 1, 1, "Password: password"},
        {"bad/edr__agile_RC2_SHA1_CBC_pwd_password.xlsx", "password", "A1", 0, 1, 1, "Password: password"},
        {"bad/parsexlsx__encryption-agile-123q.xlsx", "123q", "B2", 0, 2, 2, "abcdefgABCDEFG"},
        {"bad/parsexlsx__encryption-standard-default-password.xlsx", nullptr, "I23", 0, 23, 9, "1911"},
        {"bad/edr__Test_git_issue289.xlsx", nullptr, "A1", 0, 1, 1, "aaaaaaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.cell);
        crypto::PasswordList list({crypto::Secret(c.password ? c.password : "")});
        const auto wb = readWorkbook((soronea::test::corpusDir() / c.file).string(), OpenOptions{c.password ? &list : nullptr});
        ASSERT_GT(wb->sheets.size(), c.sheet);
        EXPECT_EQ(displayText(*wb, *wb->sheets[c.sheet], c.row, c.col), c.text);
    }
}

// A package another program encrypted opens to exactly the cells of its plain twin, and
// stays closed with a wrong password.
TEST(EncryptedWorkbooks, AnOfficecryptoPackageOpensToTheCellsOfItsPlainTwin) {
    const auto dir = soronea::test::scratchDir();
    const std::string plain = (dir / "plain.xlsx").string();
    const std::string path = soronea::test::protectedXlsx(plain, "パス word");
    crypto::PasswordList right({crypto::Secret("パス word")});
    const auto wb = readWorkbook(path, OpenOptions{&right});
    EXPECT_EQ(cellsOf(*wb), cellsOf(*readWorkbook(plain)));
    ASSERT_TRUE(wb->password);
    EXPECT_EQ(wb->password->view(), "パス word");
    EXPECT_EQ(failureWith(path, {crypto::Secret("パス Word")}), OpenFailure::WrongPassword);
    EXPECT_EQ(failureWith(path, {}), OpenFailure::Encrypted);
}

// LibreOffice's own protection, in each scheme it writes: an .ods encrypted with AES-256
// (ODF 1.2 and later) or with Blowfish (ODF 1.1), and an .xls with RC4 CryptoAPI. Each
// opens to the cells of the plain copy saved beside it, and stays closed without its
// password or with a wrong one.
TEST(EncryptedWorkbooks, LibreOfficeProtectionOpensToTheCellsOfThePlainCopy) {
    const std::string dir = soronea::test::scratchDir().string();
    ASSERT_TRUE(soronea::test::libreOfficeProtected(dir, "鍵 pass")) << "LibreOffice did not write the fixtures";
    const struct {
        const char* file;
        const char* plain;
    } cases[] = {{"aes.ods", "plain.ods"}, {"blowfish.ods", "plain.ods"}, {"rc4.xls", "plain.xls"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = dir + "/" + k.file;
        crypto::PasswordList right({crypto::Secret("鍵 pass")});
        const auto wb = readWorkbook(path, OpenOptions{&right});
        const std::string cells = cellsOf(*wb);
        EXPECT_EQ(cells, cellsOf(*readWorkbook(dir + "/" + k.plain)));
        EXPECT_NE(cells.find("保護"), std::string::npos) << cells;
        EXPECT_EQ(readSheetNames(path, OpenOptions{&right}), (std::vector<std::string>{"表1", "表2"}));
        EXPECT_EQ(failureWith(path, {crypto::Secret("鍵 Pass")}), OpenFailure::WrongPassword);
        EXPECT_EQ(failureWith(path, {}), OpenFailure::Encrypted);
    }
}
