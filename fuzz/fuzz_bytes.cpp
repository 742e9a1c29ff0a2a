/*
 * Feeds the fuzzer's bytes unchanged to the workbook exerciser, without a password.
 */
#include "fuzz/exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soronea::fuzz::exerciseWorkbook(data, size, SORONEA_FUZZ_FILE_NAME);
    return 0;
}
