/*
 * Compresses bytes to raw deflate and gathers the input's size and CRC-32 alongside. deflatePart
 * does so in one call on text held whole. PartDeflater takes any number of add() calls and then
 * one finish(); both drive run(), which empties the stream's input into out_. Until finish() trims
 * it, out_.data has spare room behind the first written_ bytes.
 */
#include "excel/writer/part_deflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <vector>

namespace soronea::excel::writer {
namespace {

struct CompressorRelease {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

DeflatedPart deflatePart(std::string_view bytes, int level) {
    std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    DeflatedPart out;
    out.size = bytes.size();
    out.crc = libdeflate_crc32(0, bytes.data(), bytes.size());
    // Room for the worst case is taken first and cut to the n bytes produced afterwards.
    out.data.resize(libdeflate_deflate_compress_bound(compressor.get(), bytes.size()));
    const std::size_t n =
        libdeflate_deflate_compress(compressor.get(), bytes.data(), bytes.size(), out.data.data(), out.data.size());
    if (n == 0) throw std::bad_alloc();  // the bound is all it may need: no room means no memory
    out.data.resize(n);
    out.data.shrink_to_fit();
    return out;
}

// stream holds a pointer into levelBuffer, so the two live and die together.
struct PartDeflater::State {
    isal_zstream stream{};
    std::vector<unsigned char> levelBuffer = std::vector<unsigned char>(ISAL_DEF_LVL1_DEFAULT);
};

PartDeflater::PartDeflater() : state_(std::make_unique<State>()) {
    isal_deflate_init(&state_->stream);
    state_->stream.level = 1;
    state_->stream.level_buf = state_->levelBuffer.data();
    state_->stream.level_buf_size = static_cast<std::uint32_t>(state_->levelBuffer.size());
    state_->stream.flush = NO_FLUSH;
}

// Defined here because destroying state_ needs the complete State.
PartDeflater::~PartDeflater() = default;

void PartDeflater::run(bool last) {
    isal_zstream& s = state_->stream;
    s.end_of_stream = last ? 1 : 0;
    for (;;) {
        // In between, it is enough that the input is taken, though output may still wait inside
        // the stream; only the last run goes on to ZSTATE_END.
        const bool done = last ? s.internal_state.state == ZSTATE_END : s.avail_in == 0;
        if (done) return;
        // With under 64 KiB free the buffer doubles, to 1 MiB at least: 0, 1 MiB, 2 MiB. That may
        // move the data, so base is taken anew each turn.
        if (out_.data.size() - written_ < (1u << 16))
            out_.data.resize(std::max<std::size_t>(out_.data.size() * 2, std::size_t(1) << 20));
        auto* base = reinterpret_cast<std::uint8_t*>(out_.data.data());
        s.next_out = base + written_;
        s.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(out_.data.size() - written_, 1u << 30));
        if (isal_deflate(&s) != COMP_OK) throw std::bad_alloc();
        written_ = static_cast<std::size_t>(s.next_out - base);
    }
}

void PartDeflater::add(std::string_view piece) {
    // The checksum continues from the earlier pieces, so the way the text is cut does not change
    // it.
    out_.crc = crc32_gzip_refl(out_.crc, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    out_.size += piece.size();
    isal_zstream& s = state_->stream;
    // avail_in is 32 bits: a piece larger than that goes in steps
    while (!piece.empty()) {
        const std::size_t n = std::min<std::size_t>(piece.size(), 1u << 30);
        s.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(piece.data()));
        s.avail_in = static_cast<std::uint32_t>(n);
        run(false);
        piece.remove_prefix(n);
    }
}

// Comes last and once: out_ is moved away.
DeflatedPart PartDeflater::finish() {
    state_->stream.avail_in = 0;
    run(true);
    out_.data.resize(written_);
    out_.data.shrink_to_fit();
    return std::move(out_);
}

}  // namespace soronea::excel::writer
