#include "excel/writer/zip_output.h"

#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

#include "excel/crypto/ooxml_encrypt.h"
#include "excel/writer/deflated_source.h"
#include "excel/writer/file_commit.h"
#include "excel/writer/painted_copy.h"

namespace soronea::excel::writer {
namespace {

// Big parts are deflated quickly rather than tightly: saving stays fast.
int levelFor(std::size_t bytes) { return bytes > (1u << 20) ? 1 : 6; }

// The package libzip wrote into a memory source.
std::string bytesOf(zip_source_t* src, const std::string& destination) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(src) != 0)
        throw SaveError(SaveFailure::WriteFailed, destination, "zip output");
    std::string out(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t n = zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) throw SaveError(SaveFailure::WriteFailed, destination, "zip output");
    return out;
}

struct SourceRelease {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

}  // namespace

void ZipOutput::write(const std::string& destination) { commitFile(destination, bytes(destination)); }

std::string ZipOutput::bytes(const std::string& destination) {
    // Built in memory and written once: nothing of a half-made package reaches the disk.
    zip_error_t error;
    zip_error_init(&error);
    // libzip writes into the buffers it was given when it keeps the start of the
    // package as it is: it gets a copy of its own to change and free.
    void* copy = base.empty() ? nullptr : std::malloc(base.size());
    if (!base.empty() && !copy) throw std::bad_alloc();
    if (copy) std::memcpy(copy, base.data(), base.size());
    const std::size_t baseSize = base.size();
    std::string().swap(base);  // libzip's copy is the one read from now on
    std::unique_ptr<zip_source_t, SourceRelease> memory(zip_source_buffer_create(copy, baseSize, 1, &error));
    if (!memory) {
        std::free(copy);
        zip_error_fini(&error);
        throw SaveError(SaveFailure::WriteFailed, destination, "zip source");
    }
    zip_t* z = zip_open_from_source(memory.get(), baseSize == 0 ? ZIP_CREATE | ZIP_TRUNCATE : 0, &error);
    if (!z) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw SaveError(SaveFailure::WriteFailed, destination, why);
    }
    zip_error_fini(&error);
    // the archive takes a reference of its own; ours keeps the written bytes past zip_close
    zip_source_keep(memory.get());
    auto fail = [&](const std::string& what) {
        const std::string why = what + ": " + zip_strerror(z);
        zip_discard(z);
        throw SaveError(SaveFailure::WriteFailed, destination, why);
    };
    for (const auto& [index, bytes] : replaced) {
        // already deflated: libzip keeps a compressed source's data as it comes
        zip_source_t* src = deflatedSource(z, deflatePart(bytes, levelFor(bytes.size())));
        if (!src) fail("zip source");
        if (zip_file_replace(z, index, src, 0) != 0) {
            zip_source_free(src);
            fail("replace entry");
        }
    }
    for (auto& [index, part] : replacedDeflated) {
        zip_source_t* src = deflatedSource(z, std::move(part));
        if (!src) fail("zip source");
        if (zip_file_replace(z, index, src, 0) != 0) {
            zip_source_free(src);
            fail("replace entry");
        }
    }
    for (const auto& [name, bytes] : added) {
        zip_source_t* src = deflatedSource(z, deflatePart(bytes, levelFor(bytes.size())));
        if (!src) fail("zip source");
        const zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            fail("add entry " + name);
        }
    }
    if (zip_close(z) != 0) fail("close");
    if (!password) return bytesOf(memory.get(), destination);
    try {
        return crypto::encryptPackage(bytesOf(memory.get(), destination), *password);
    } catch (const std::runtime_error& e) {
        throw SaveError(SaveFailure::WriteFailed, destination, e.what());
    }
}

}  // namespace soronea::excel::writer
