#pragma once
#include <string_view>

#include <zip.h>

namespace soronea::excel::writer {

// A source that hands libzip `bytes` already deflated (by libdeflate, several times
// quicker than zlib at the same level) with their CRC: libzip copies such data into the
// entry as it copies an unchanged one. `bytes` must outlive the archive's close.
// Null, with the archive's error set, when that fails.
zip_source_t* deflatedSource(zip_t* archive, std::string_view bytes, int level);

}  // namespace soronea::excel::writer
