// Fuzzes the decryptors: the bytes are opened as a protected workbook whose password is
// "password", the one most of the corpus's protected seeds use, so that mutations get
// past the password check into the decrypted package.
#include "fuzz/exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soronea::fuzz::exerciseWorkbook(data, size, SORONEA_FUZZ_FILE_NAME, "password");
    return 0;
}
