#pragma once
#include <string>
#include <vector>

#include "excel/xls/biff_records.h"

namespace soronea::excel::xls {

// The password the office suite encrypts with when none was given.
inline const std::u16string kDefaultPassword = u"VelvetSweatshop";

// A FILEPASS record means what follows it is encrypted. When the password is the
// office suite's built-in one (what it writes for a workbook that is only
// structure-protected), decrypts every record after FILEPASS in place, RC4 or RC4
// CryptoAPI; any other password, and XOR obfuscation, throw Encrypted.
void decryptAfterFilePass(std::vector<unsigned char>& stream, const Record& filePass, int biff,
                          const std::string& path, const std::u16string& password = kDefaultPassword);

}  // namespace soronea::excel::xls
