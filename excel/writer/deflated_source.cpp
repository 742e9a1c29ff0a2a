/*
 * Feeds libzip a part that was deflated beforehand, through the callback interface of a custom zip
 * source. deflatedSource puts the part and the time of the call into one heap object, and the
 * callback answers libzip's open, read, stat and free commands from it.
 */
#include "excel/writer/deflated_source.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

namespace soronea::excel::writer {
namespace {

struct Deflated {
    DeflatedPart part;
    std::size_t offset = 0;
    time_t mtime = 0;
    zip_error_t error{};
};

zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<Deflated*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: d->offset = 0; return 0;
    case ZIP_SOURCE_READ: {
        // Never more than what is left; at the end this is 0, which libzip takes as the end of the
        // data.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), d->part.data.size() - d->offset);
        std::memcpy(data, d->part.data.data() + d->offset, n);
        d->offset += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                    ZIP_STAT_ENCRYPTION_METHOD;
        // The size before deflating; comp_size is the length of the bytes handed out.
        st->size = d->part.size;
        st->comp_size = d->part.data.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = d->part.crc;
        st->mtime = d->mtime;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&d->error, data, len);
    case ZIP_SOURCE_FREE: delete d; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

zip_source_t* deflatedSource(zip_t* archive, DeflatedPart part) {
    auto d = std::make_unique<Deflated>();
    d->part = std::move(part);
    d->mtime = std::time(nullptr);
    zip_error_init(&d->error);
    zip_source_t* src = zip_source_function(archive, callback, d.get());
    // From here the source frees the state with ZIP_SOURCE_FREE; without a source the unique_ptr
    // still does.
    if (src) d.release();
    return src;
}

}  // namespace soronea::excel::writer
