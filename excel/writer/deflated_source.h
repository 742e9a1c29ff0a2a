#pragma once
#include <zip.h>

#include "excel/writer/part_deflate.h"

namespace soronea::excel::writer {

// A source that hands libzip a part already deflated, with its CRC: libzip copies such
// data into the entry as it copies an unchanged one. Null, with the archive's error set,
// when that fails.
zip_source_t* deflatedSource(zip_t* archive, DeflatedPart part);

}  // namespace soronea::excel::writer
