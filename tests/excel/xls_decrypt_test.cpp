#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/crypto/password_list.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/xls/biff_book.h"
#include "excel/container/ole_container.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

std::unique_ptr<WorkbookData> openWith(const std::string& rel, const char* password) {
    const std::string path = (soronea::test::corpusDir() / rel).string();
    MappedFile file(path);
    crypto::PasswordList passwords({crypto::Secret(password ? password : "")});
    OpenOptions options;
    if (password) options.passwords = &passwords;
    return xls::readBiffWorkbook(xls::readWorkbookStream(file.source()), path, options);
}

bool holdsText(const WorkbookData& wb, const std::string& text) {
    for (const auto& sheet : wb.sheets)
        for (const Cell& c : sheet->cells())
            if (wb.value(c).kind == ValueKind::Text && wb.value(c).text == text) return true;
    return false;
}

}  // namespace

// The product opens only files encrypted with the built-in password. Opening the
// corpus's files that name their password with it checks the two decryptions end to
// end, which the few default-password files alone cannot (none uses CryptoAPI).
TEST(XlsDecryption, FilesWithAKnownPasswordDecrypt) {
    SORONEA_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        const char* password;
        const char* text;  // a text the decrypted workbook holds
    };
    const std::vector<Case> cases = {
        {"bad/poi__35897-type4.xls", "freedom", "hello there!"},                     // RC4 CryptoAPI
        {"bad/edr__Test_git_issue_242_std_rc4_pwd_password.xls", "password", nullptr},  // RC4 CryptoAPI
        {"bad/parseexcel__pers-encrypted-RC4-pass-11.xls", "11", nullptr},             // RC4 CryptoAPI
        {"bad/poi__password.xls", "password", nullptr},                                // RC4
        {"bad/parseexcel__pers-encrypted-def-pass-QwErTyUiOp.xls", "QwErTyUiOp", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<WorkbookData> wb;
        try {
            wb = openWith(c.file, c.password);
        } catch (const OpenError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_FALSE(wb->sheets.empty());
        EXPECT_FALSE(wb->sheets[0]->name.empty());
        std::size_t cells = 0;
        for (const auto& s : wb->sheets) cells += s->cells().size();
        EXPECT_GT(cells, 0u);
        if (c.text) {
            EXPECT_TRUE(holdsText(*wb, c.text));
        }
        // and without a password the same file stays closed
        try {
            openWith(c.file, nullptr);
            ADD_FAILURE() << "opened without a password";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Encrypted);
        }
    }
}
