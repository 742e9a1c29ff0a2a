#include "excel/xls/ole_container.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <strings.h>

#include <cctype>
#include <memory>
#include <span>
#include <string_view>
#include <mutex>

#include "excel/limits.h"
#include "excel/open_error.h"

namespace soronea::excel::xls {
namespace {

struct GObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

void quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void initGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // libgsf reports damaged containers on stderr as well; the OpenError says it once
        for (const char* domain : {"libgsf:msole", "libgsf"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK), quiet, nullptr);
    });
}

bool nameIs(const char* name, const char* wanted) { return name && strcasecmp(name, wanted) == 0; }

// Whether a directory entry of the container names a workbook stream, whatever libgsf
// made of it: libgsf leaves out a child whose stated size it cannot believe, and such a
// file is a broken workbook, not some other kind of compound file. Directory entries
// are 128 bytes, aligned to 128 after the 512-byte header whatever the sector size.
bool directoryNamesWorkbook(std::span<const unsigned char> b) {
    auto names = [&](std::size_t at, std::string_view wanted) {
        const std::size_t bytes = (wanted.size() + 1) * 2;
        if (std::size_t(b[at + 64] | (b[at + 65] << 8)) != bytes) return false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (b[at + 2 * i + 1] != 0 || std::tolower(b[at + 2 * i]) != std::tolower(wanted[i])) return false;
        return b[at + 2 * wanted.size()] == 0 && b[at + 2 * wanted.size() + 1] == 0;
    };
    for (std::size_t at = 512; at + 128 <= b.size(); at += 128)
        if (b[at + 66] == 2 && (names(at, "Workbook") || names(at, "Book"))) return true;
    return false;
}

}  // namespace

WorkbookStream readWorkbookStream(const Source& source, bool globalsOnly) {
    initGsf();
    // libgsf does not look at the byte-order mark of the header; a file whose mark is
    // wrong is not a compound file the office suite writes
    const auto& b = source.bytes;
    if (b.size() < 512 || b[28] != 0xFE || b[29] != 0xFF)
        throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 header");
    GPtr<GsfInput> input(gsf_input_memory_new(source.bytes.data(), static_cast<gsf_off_t>(source.bytes.size()), FALSE));
    if (!input) throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 container");
    GError* err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (!ole) {
        std::string why = err && err->message ? err->message : "unreadable";
        if (err) g_error_free(err);
        throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 container: " + why);
    }
    if (err) g_error_free(err);

    const int children = gsf_infile_num_children(ole.get());
    int workbook = -1, book = -1;
    bool encryptedPackage = false;
    for (int i = 0; i < children; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (nameIs(name, "Workbook")) workbook = i;
        else if (nameIs(name, "Book")) book = i;
        else if (nameIs(name, "EncryptedPackage") || nameIs(name, "EncryptionInfo")) encryptedPackage = true;
    }
    const int index = workbook >= 0 ? workbook : book;
    if (index < 0) {
        if (encryptedPackage)
            throw OpenError(OpenFailure::Encrypted, source.path, "encrypted OOXML package");
        if (directoryNamesWorkbook(b))
            throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 workbook stream unreadable");
        throw OpenError(OpenFailure::Unsupported, source.path, "OLE2 file without a workbook stream");
    }
    WorkbookStream out;
    out.name = gsf_infile_name_by_index(ole.get(), index);
    GPtr<GsfInput> stream(gsf_infile_child_by_index(ole.get(), index));
    if (!stream) throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 stream " + out.name + " unreadable");
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0) throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 stream " + out.name);
    if (static_cast<std::uint64_t>(size) > limits::kMaxPartBytes)
        throw OpenError(OpenFailure::TooLarge, source.path, "OLE2 stream " + out.name);
    // a stream can never be longer than the file that holds it
    if (static_cast<std::uint64_t>(size) > source.bytes.size())
        throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 stream " + out.name + " longer than the file");
    const auto total = static_cast<std::size_t>(size);
    if (!globalsOnly) {
        out.bytes.resize(total);
        if (total > 0 && !gsf_input_read(stream.get(), total, out.bytes.data()))
            throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 stream " + out.name + " truncated");
        return out;
    }
    // Only up to the end of the globals substream: the first EOF record.
    constexpr std::size_t kChunk = 64 * 1024;
    std::size_t scan = 0;  // the next record header to look at
    while (out.bytes.size() < total) {
        const std::size_t have = out.bytes.size();
        const std::size_t n = std::min(kChunk, total - have);
        out.bytes.resize(have + n);
        if (!gsf_input_read(stream.get(), n, out.bytes.data() + have))
            throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 stream " + out.name + " truncated");
        while (scan + 4 <= out.bytes.size()) {
            const unsigned char* h = out.bytes.data() + scan;
            const std::size_t end = scan + 4 + std::size_t(h[2] | (h[3] << 8));
            if (end > out.bytes.size()) break;
            if (h[0] == 0x0A && h[1] == 0x00) {
                out.bytes.resize(end);
                return out;
            }
            scan = end;
        }
    }
    return out;
}

}  // namespace soronea::excel::xls
