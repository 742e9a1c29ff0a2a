/*
 * Builds a zip archive in a growing libzip memory buffer and returns its bytes as a string. The
 * parts are added as sources that point into the caller's data, zip_close then writes the archive
 * into the buffer, and only after that are the bytes read back. A libzip failure on the way ends
 * in a std::runtime_error.
 */
#include "excel/container/zip_memory.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace soronea::excel {

std::string zipInMemory(const std::vector<std::pair<std::string, std::string>>& parts, int level) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        if (buffer) zip_source_free(buffer);
        throw std::runtime_error("zip in memory");
    }
    // zip_close and zip_discard both drop the archive's own reference to the buffer; this second
    // one keeps it alive for the read-back, and `keep` releases it on every way out.
    zip_source_keep(buffer);
    const std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> keep(buffer, zip_source_free);
    for (const auto& [name, data] : parts) {
        // libzip reads the buffers only when the archive is closed: `parts` outlives that.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        const zip_int64_t i = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("zip add " + name);
        }
        const auto index = static_cast<zip_uint64_t>(i);
        if (name == "mimetype" || level == 0) zip_set_file_compression(z, index, ZIP_CM_STORE, 0);
        else zip_set_file_compression(z, index, ZIP_CM_DEFAULT, static_cast<zip_uint32_t>(level));
    }
    // A failed zip_close leaves the archive open, so it has to be discarded.
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("zip close");
    }
    std::string out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t n = zip_source_read(buffer, out.data(), out.size());
        zip_source_close(buffer);
        if (n != static_cast<zip_int64_t>(out.size())) out.clear();
    }
    if (out.empty()) throw std::runtime_error("zip read back");
    return out;
}

}  // namespace soronea::excel
