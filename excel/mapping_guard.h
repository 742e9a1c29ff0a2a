#pragma once
#include <cstddef>

namespace soronea::excel {

// Keeps a read-only file mapping readable when another program shrinks the file under
// it. Without it, touching a page past the file's new end raises SIGBUS and ends the
// process; with it, such a page reads as zeros and the guard remembers that the bytes
// are no longer the file's. The fault handler is process-wide and chains to whatever
// handler was installed before it for faults outside guarded mappings.
class MappingGuard {
public:
    // Watches [begin, begin + size). active() is false when every slot is taken.
    MappingGuard(const void* begin, std::size_t size);
    ~MappingGuard();
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

    bool active() const { return slot_ >= 0; }
    // True once a page of the mapping vanished and was replaced by zeros.
    bool faulted() const;

private:
    int slot_ = -1;
};

}  // namespace soronea::excel
