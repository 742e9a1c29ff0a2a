#include "tests/support/zip_package.h"

#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace soronea::test {

std::string zipBytes(const ZipParts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!z) throw std::runtime_error("zip in memory");
    for (const auto& [name, data] : parts) {
        // libzip reads the buffers only when the archive is closed: `parts` outlives that.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        const zip_int64_t i = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) throw std::runtime_error("zip add " + name);
        // Level 1: the big parts of the tests are repeated bytes and need no effort.
        if (name == "mimetype") zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        else zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFAULT, 1);
    }
    zip_source_keep(buffer);
    if (zip_close(z) != 0) throw std::runtime_error("zip close");
    std::string out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t n = zip_source_read(buffer, out.data(), out.size());
        zip_source_close(buffer);
        if (n != static_cast<zip_int64_t>(out.size())) out.clear();
    }
    zip_source_free(buffer);
    if (out.empty()) throw std::runtime_error("zip read back");
    return out;
}

std::string writeZipFile(const std::string& path, const ZipParts& parts) {
    const std::string bytes = zipBytes(parts);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("write " + path);
    return path;
}

}  // namespace soronea::test
