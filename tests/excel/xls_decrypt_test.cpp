#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/xls/biff_book.h"
#include "excel/xls/ole_container.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

std::unique_ptr<WorkbookData> openWith(const std::string& rel, const std::u16string& password) {
    const std::string path = (soronea::test::corpusDir() / rel).string();
    MappedFile file(path);
    return xls::readBiffWorkbook(xls::readWorkbookStream(file.source()), path, password);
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
        std::u16string password;
        const char* text;  // a text the decrypted workbook holds
    };
    const std::vector<Case> cases = {
        {"bad/poi__35897-type4.xls", u"freedom", "hello there!"},                     // RC4 CryptoAPI
        {"bad/edr__Test_git_issue_242_std_rc4_pwd_password.xls", u"password", nullptr},  // RC4 CryptoAPI
        {"bad/parseexcel__pers-encrypted-RC4-pass-11.xls", u"11", nullptr},             // RC4 CryptoAPI
        {"bad/poi__password.xls", u"password", nullptr},                                // RC4
        {"bad/parseexcel__pers-encrypted-def-pass-QwErTyUiOp.xls", u"QwErTyUiOp", nullptr},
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
        // and with the built-in password the same file stays closed
        try {
            openWith(c.file, u"VelvetSweatshop");
            ADD_FAILURE() << "opened with the default password";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Encrypted);
        }
    }
}
