/*
 * Makes zip packages and bare deflate streams for fixtures, in memory or on disk, and throws when
 * compressing or writing fails.
 */
#include "tests/support/zip_package.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "excel/container/zip_memory.h"

namespace soronea::test {

// Level 1: the big parts of the tests are repeated bytes and need no effort.
std::string zipBytes(const ZipParts& parts) { return excel::zipInMemory(parts, 1); }

// Negative window bits leave out the zlib header and checksum. Without final, the sync flush ends
// on a byte boundary with no last block, so more deflate data can follow.
std::string rawDeflate(const std::string& bytes, bool final) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&z, bytes.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call must take all the input, hence the buffer sized by deflateBound with some room to
    // spare.
    const int done = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&z);
    if (done != (final ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::runtime_error("deflate");
    out.resize(out.size() - z.avail_out);
    return out;
}

std::string writeZipFile(const std::string& path, const ZipParts& parts) {
    const std::string bytes = zipBytes(parts);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors of buffered writes before the path is returned.
    if (!out.flush()) throw std::runtime_error("write " + path);
    return path;
}

}  // namespace soronea::test
