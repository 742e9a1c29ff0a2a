#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace soronea::excel::writer {

// A part's bytes deflated (raw deflate, as a zip entry holds them) with what the entry's
// header says of them.
struct DeflatedPart {
    std::string data;
    std::uint64_t size = 0;  // inflated
    std::uint32_t crc = 0;
};

// A part given whole: libdeflate, at `level` (1 to 12).
DeflatedPart deflatePart(std::string_view bytes, int level);

// A part given piece by piece, deflated as it comes by ISA-L at its quickest level: a
// painted sheet is never held whole a second time beside the original.
class PartDeflater {
public:
    PartDeflater();
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    void add(std::string_view piece);
    DeflatedPart finish();

private:
    void run(bool last);
    struct State;
    std::unique_ptr<State> state_;
    DeflatedPart out_;
    std::size_t written_ = 0;  // bytes of out_.data filled
};

}  // namespace soronea::excel::writer
