#pragma once
#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace soronea::excel::crypto {

// Overwrites what it frees, so that no password or key outlives its use in freed heap
// memory (a later allocation, a core file).
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept;
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

void wipe(void* p, std::size_t n) noexcept;

template <class T>
void WipingAllocator<T>::deallocate(T* p, std::size_t n) noexcept {
    wipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
}

// Key material and decrypted verifiers.
using SecureBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

// A password as the user typed it, UTF-8. Its bytes live only in wiped memory; it is
// never printed (no stream operator, no conversion to std::string).
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view utf8) : bytes_(utf8.begin(), utf8.end()) {}
    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
    bool empty() const { return bytes_.empty(); }
    bool operator==(const Secret& o) const { return view() == o.view(); }

    // The UTF-16LE bytes the office formats hash.
    SecureBytes utf16le() const;
    // The code units, for formats that work on characters (XOR obfuscation).
    std::vector<char16_t, WipingAllocator<char16_t>> utf16() const;

private:
    std::vector<char, WipingAllocator<char>> bytes_;
};

}  // namespace soronea::excel::crypto
