#pragma once
#include <string>

namespace soronea::test {

// A two-sheet workbook written by python3-openpyxl ("表1": A1 "保護", B2 42 in bold;
// "表2": A1 "二"), saved plain at `plainPath` and encrypted by npm officecrypto-tool with
// `password` (agile encryption) at the returned path beside it.
std::string protectedXlsx(const std::string& plainPath, const std::string& password);

// The same two sheets written by headless LibreOffice into `dir`, plain and protected with
// `password` in each kind of protection it writes: plain.ods, aes.ods, blowfish.ods,
// plain.xls, rc4.xls. False when LibreOffice could not write them.
bool libreOfficeProtected(const std::string& dir, const std::string& password);

// Decrypts a protected workbook with python3-msoffcrypto-tool into `plainPath`; false
// when it cannot.
bool msoffcryptoDecrypt(const std::string& path, const std::string& password, const std::string& plainPath);

}  // namespace soronea::test
