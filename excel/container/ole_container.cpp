#include "excel/container/ole_container.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <stdexcept>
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
        // libgsf reports damaged containers on stderr as well, some of it under no domain
        // and some through GLib's own checks; the OpenError says it once, and nothing a
        // library prints reaches the stderr of a tool whose output is read by scripts.
        for (const char* domain : {"libgsf:msole", "libgsf", "GLib", "GLib-GObject", "GLib-GIO"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_RECURSION), quiet, nullptr);
        g_log_set_default_handler(quiet, nullptr);
    });
}

bool nameIs(const char* name, const char* wanted) { return name && strcasecmp(name, wanted) == 0; }

// Whether a directory entry of the container names one of the streams, whatever libgsf
// made of it: libgsf leaves out a child whose stated size it cannot believe, and such a
// file is a broken workbook, not some other kind of compound file. Directory entries
// are 128 bytes, aligned to 128 after the 512-byte header whatever the sector size.
bool directoryNames(std::span<const unsigned char> b, std::initializer_list<std::string_view> streams) {
    auto names = [&](std::size_t at, std::string_view wanted) {
        const std::size_t bytes = (wanted.size() + 1) * 2;
        if (std::size_t(b[at + 64] | (b[at + 65] << 8)) != bytes) return false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (b[at + 2 * i + 1] != 0 || std::tolower(b[at + 2 * i]) != std::tolower(wanted[i])) return false;
        return b[at + 2 * wanted.size()] == 0 && b[at + 2 * wanted.size() + 1] == 0;
    };
    for (std::size_t at = 512; at + 128 <= b.size(); at += 128)
        if (b[at + 66] == 2)
            for (const std::string_view stream : streams)
                if (names(at, stream)) return true;
    return false;
}

// The container opened by libgsf. Throws OpenError Corrupt when libgsf cannot walk it.
class OleFile {
public:
    explicit OleFile(const Source& source) : source_(source) {
        initGsf();
        // libgsf does not look at the byte-order mark of the header; a file whose mark is
        // wrong is not a compound file the office suite writes
        const auto& b = source.bytes;
        if (b.size() < 512 || b[28] != 0xFE || b[29] != 0xFF)
            throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 header");
        input_.reset(gsf_input_memory_new(b.data(), static_cast<gsf_off_t>(b.size()), FALSE));
        if (!input_) throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 container");
        GError* err = nullptr;
        ole_.reset(gsf_infile_msole_new(input_.get(), &err));
        if (!ole_) {
            std::string why = err && err->message ? err->message : "unreadable";
            if (err) g_error_free(err);
            throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 container: " + why);
        }
        if (err) g_error_free(err);
    }
    GsfInfile* get() const { return ole_.get(); }
    // The root's child of that name, in any letter case; -1 when there is none.
    int indexOf(const char* wanted) const {
        const int children = gsf_infile_num_children(ole_.get());
        for (int i = 0; i < children; ++i)
            if (nameIs(gsf_infile_name_by_index(ole_.get(), i), wanted)) return i;
        return -1;
    }
    // Opens child `index` and checks its size against the bounds; the size goes to `total`.
    GPtr<GsfInput> open(int index, const std::string& name, std::size_t& total) const {
        GPtr<GsfInput> stream(gsf_infile_child_by_index(ole_.get(), index));
        if (!stream) throw OpenError(OpenFailure::Corrupt, source_.path, "OLE2 stream " + name + " unreadable");
        const gsf_off_t size = gsf_input_size(stream.get());
        if (size < 0) throw OpenError(OpenFailure::Corrupt, source_.path, "OLE2 stream " + name);
        if (static_cast<std::uint64_t>(size) > limits::kMaxPartBytes)
            throw OpenError(OpenFailure::TooLarge, source_.path, "OLE2 stream " + name);
        // a stream can never be longer than the file that holds it
        if (static_cast<std::uint64_t>(size) > source_.bytes.size())
            throw OpenError(OpenFailure::Corrupt, source_.path, "OLE2 stream " + name + " longer than the file");
        total = static_cast<std::size_t>(size);
        return stream;
    }

private:
    const Source& source_;
    GPtr<GsfInput> input_;
    GPtr<GsfInfile> ole_;
};

}  // namespace

bool holdsEncryptedPackage(const Source& source) {
    const OleFile ole(source);
    return ole.indexOf("EncryptionInfo") >= 0 && ole.indexOf("EncryptedPackage") >= 0;
}

std::optional<std::vector<unsigned char>> readOleStream(const Source& source, const char* name, bool heldPart) {
    const OleFile ole(source);
    const int index = ole.indexOf(name);
    if (index < 0) return std::nullopt;
    std::size_t total = 0;
    const auto stream = ole.open(index, name, total);
    std::vector<unsigned char> bytes(total);
    if (total > 0 && gsf_input_read(stream.get(), total, bytes.data())) return bytes;
    if (!heldPart) throw OpenError(OpenFailure::Corrupt, source.path, std::string("OLE2 stream ") + name + " truncated");
    // sector by sector, as far as the chain goes
    constexpr std::size_t kSector = 512;
    GPtr<GsfInput> again(gsf_infile_child_by_index(ole.get(), index));
    std::size_t got = 0;
    while (again && got < total) {
        const std::size_t n = std::min(kSector, total - got);
        if (!gsf_input_read(again.get(), n, bytes.data() + got)) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

WorkbookStream readWorkbookStream(const Source& source, bool globalsOnly) {
    const OleFile ole(source);
    const int workbook = ole.indexOf("Workbook"), book = ole.indexOf("Book");
    const bool encryptedPackage = ole.indexOf("EncryptedPackage") >= 0 || ole.indexOf("EncryptionInfo") >= 0;
    const int index = workbook >= 0 ? workbook : book;
    if (index < 0) {
        // Only one of an encrypted package's two streams is readable (the other one's
        // stated size is a lie): broken, whatever the password.
        if (encryptedPackage || directoryNames(source.bytes, {"EncryptionInfo", "EncryptedPackage"}))
            throw OpenError(OpenFailure::Corrupt, source.path, "encrypted OOXML package: a stream unreadable");
        if (directoryNames(source.bytes, {"Workbook", "Book"}))
            throw OpenError(OpenFailure::Corrupt, source.path, "OLE2 workbook stream unreadable");
        throw OpenError(OpenFailure::Unsupported, source.path, "OLE2 file without a workbook stream");
    }
    WorkbookStream out;
    out.name = gsf_infile_name_by_index(ole.get(), index);
    std::size_t total = 0;
    const auto stream = ole.open(index, out.name, total);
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

std::string writeOleStreams(const std::vector<std::pair<std::string, std::string>>& streams) {
    initGsf();
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    GPtr<GsfOutfile> ole(gsf_outfile_msole_new(memory.get()));
    if (!memory || !ole) throw std::runtime_error("OLE2 container");
    for (const auto& [name, bytes] : streams) {
        GPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), name.c_str(), FALSE));
        if (!child || !gsf_output_write(child.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data())) ||
            !gsf_output_close(child.get()))
            throw std::runtime_error("OLE2 stream " + name);
    }
    if (!gsf_output_close(GSF_OUTPUT(ole.get()))) throw std::runtime_error("OLE2 container");
    const auto* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const gsf_off_t size = gsf_output_size(memory.get());
    // closing the container closed its memory sink too; the bytes stay with it
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace soronea::excel::xls
