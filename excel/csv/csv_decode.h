#pragma once
#include <span>
#include <string>
#include <string_view>

namespace soronea::excel {

enum class CsvEncoding { Utf8Bom, Utf16LeBom, Utf16BeBom, Utf32LeBom, Utf32BeBom, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Utf8, Cp932 };

// The file's text as UTF-8, its encoding chosen as the office suite does on a
// Japanese system: a byte-order mark first, else UTF-8 when the bytes are valid
// UTF-8, else CP932. The mark itself is not part of the text. UTF-16 without a mark
// is told by its zero bytes, as the system's own text detection does.
std::string decodeCsvText(std::span<const unsigned char> bytes, CsvEncoding* detected = nullptr);
// The same without a copy when the bytes are UTF-8 already: the view points into
// `bytes` or into `storage`.
std::string_view decodeCsvText(std::span<const unsigned char> bytes, std::string& storage,
                               CsvEncoding* detected = nullptr);

}  // namespace soronea::excel
