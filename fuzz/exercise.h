#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace soronea::fuzz {

// Opens the bytes as a workbook named `path` and uses everything of it that a
// comparison uses. A refusal (OpenError) is an expected outcome; anything else that
// escapes is a fault and is left to crash the fuzzer.
// With `password`, a protected workbook is opened with it.
void exerciseWorkbook(const std::uint8_t* data, std::size_t size, const std::string& path,
                      const char* password = nullptr);

}  // namespace soronea::fuzz
