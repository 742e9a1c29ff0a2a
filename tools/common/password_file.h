#pragma once
#include <exception>
#include <string>
#include <vector>

#include "excel/crypto/secret.h"

namespace soronea::tools {

// What a password file may hold: an office password is at most 255 characters, so a
// longer line, more lines or more bytes is not a password file (/dev/zero, a log).
inline constexpr std::size_t kPasswordLineBytes = 1024;
inline constexpr std::size_t kPasswordLines = 1000;
inline constexpr std::size_t kPasswordFileBytes = 64 * 1024;
// How long a FIFO may take to deliver its passwords: one that no program writes to
// would otherwise hold the run for ever.
inline constexpr int kPasswordFifoSeconds = 10;

// The non-empty lines of a password file (line ends and carriage returns dropped), read
// into wiped memory. A regular file, a FIFO or pipe, or the terminal; anything else (a
// folder, a device, a socket) is refused before it is read. Throws std::runtime_error
// whose text is the Japanese reason and the path: "通常のファイルではありません（/dev/zero）".
std::vector<excel::crypto::Secret> readPasswordLines(const std::string& path);

// The message for a password file refused: "パスワードファイルを読み込めません。通常のファイルではありません（/dev/zero）。"
std::string passwordFileFailureText(const std::exception& e);

}  // namespace soronea::tools
