/*
 * Fuzzes workbooks as zip packages: the mutation hooks change entries inside the package rather
 * than its raw bytes, so that more inputs get past the zip layer to the parts within.
 */
#include "fuzz/exercise.h"
#include "fuzz/zip_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soronea::fuzz::exerciseWorkbook(data, size, SORONEA_FUZZ_FILE_NAME);
    return 0;
}

// Works in place: data has room for maxSize bytes, and the new size is returned.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    return soronea::fuzz::mutateZip(data, size, maxSize, seed);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1,
                                                 const std::uint8_t* data2, std::size_t size2, std::uint8_t* out,
                                                 std::size_t maxOutSize, unsigned seed) {
    return soronea::fuzz::crossOverZip(data1, size1, data2, size2, out, maxOutSize, seed);
}
