/*
 * Feeds the fuzzer's bytes to the exerciser under the name fuzz.xls.
 */
#include "fuzz/exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soronea::fuzz::exerciseWorkbook(data, size, "fuzz.xls");
    return 0;
}
