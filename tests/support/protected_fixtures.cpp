/*
 * Creates and decrypts password-protected workbooks by running Python and Node scripts, then
 * judges each step by its exit code. Passwords travel on standard input, followed by a line break,
 * so they do not show up in a process list.
 */
#include "tests/support/protected_fixtures.h"

#include <stdexcept>

#include "tests/support/corpus.h"

namespace soronea::test {
namespace {

std::string script(const char* name) {
    return readText(std::string(SORONEA_SOURCE_DIR) + "/tests/scripts/" + name);
}

}  // namespace

std::string protectedXlsx(const std::string& plainPath, const std::string& password) {
    const char* write = R"(
import sys
from openpyxl import Workbook
from openpyxl.styles import Font
wb = Workbook()
ws = wb.active
ws.title = "表1"
ws["A1"] = "保護"
ws["B2"] = 42
ws["B2"].font = Font(bold=True)
wb.create_sheet("表2")["A1"] = "二"
wb.save(sys.argv[1])
)";
    // The plain file must exist before the encryption step reads it. Either failure throws, so a
    // returned path means both scripts reported success.
    if (runPython(write, {plainPath}) != 0) throw std::runtime_error("openpyxl did not write " + plainPath);
    const std::string out = plainPath + ".protected.xlsx";
    if (runNode(script("officecrypto_encrypt.js"), {plainPath, out}, password + "\n") != 0)
        throw std::runtime_error("officecrypto-tool did not encrypt " + plainPath);
    return out;
}

bool libreOfficeProtected(const std::string& dir, const std::string& password) {
    return runPython(script("libreoffice_protect.py"), {dir}, password + "\n") == 0;
}

bool msoffcryptoDecrypt(const std::string& path, const std::string& password, const std::string& plainPath) {
    return runPython(script("msoffcrypto_decrypt.py"), {path, plainPath}, password + "\n") == 0;
}

}  // namespace soronea::test
