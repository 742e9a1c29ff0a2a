#pragma once
#include <optional>
#include <string>
#include <vector>

#include "excel/crypto/password_source.h"
#include "excel/xls/biff_records.h"

namespace soronea::excel::xls {

// A FILEPASS record means what follows it is encrypted: RC4, RC4 CryptoAPI or XOR
// obfuscation (the only scheme of BIFF5). Decrypts every record after FILEPASS in place
// with the office suite's built-in password (what it writes for a workbook that is only
// write-protected) or one the options' source gives, and returns the latter. Throws
// OpenError: Encrypted, WrongPassword, Corrupt, Unsupported.
std::optional<crypto::Secret> decryptAfterFilePass(std::vector<unsigned char>& stream, const Record& filePass, int biff,
                                                   const std::string& path, const OpenOptions& options);

}  // namespace soronea::excel::xls
