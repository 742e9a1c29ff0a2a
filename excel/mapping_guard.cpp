/*
 * Keeps the process alive when a mapped file loses pages under its reader. A guard records its
 * address range in a fixed table of slots; the process-wide SIGBUS handler looks the faulting
 * address up there, puts a page of zeros in its place and marks the slot, which faulted() reports
 * later. A fault outside the recorded ranges goes on to the handler that was installed before.
 */
#include "excel/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace soronea::excel {
namespace {

// Lock-free slots: the signal handler reads them on whatever thread touched the page.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
    std::atomic<bool> taken{false};
};
constexpr int kSlots = 64;
Slot slots[kSlots];
struct sigaction previous {};
std::uintptr_t pageSize = 4096;

void passOn(int sig, siginfo_t* info, void* context) {
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        // The faulting access runs again on return and now ends the process as it
        // would have without us.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(sig, &fallback, nullptr);
        return;
    }
    previous.sa_handler(sig);
}

void onBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& s : slots) {
        const std::uintptr_t b = s.begin.load(std::memory_order_acquire);
        if (b == 0 || at < b || at >= s.end.load(std::memory_order_acquire)) continue;
        // Rounds down to the start of the page: 0x12345 becomes 0x12000 with 4096-byte pages.
        // MAP_FIXED replaces the lost page where it stands, so the interrupted read runs again on
        // return and succeeds.
        void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
        s.faulted.store(true, std::memory_order_release);
        return;
    }
    passOn(sig, info, context);
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Comes before sigaction, since the handler computes page addresses from it.
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previous);
    });
}

}  // namespace

MappingGuard::MappingGuard(const void* begin, std::size_t size) {
    installOnce();
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
        const auto b = reinterpret_cast<std::uintptr_t>(begin);
        slots[i].faulted.store(false);
        // The range's start is stored last: the handler skips a slot whose start is 0, so a
        // non-zero one tells it that the end is already in place.
        slots[i].end.store(b + size, std::memory_order_release);
        slots[i].begin.store(b, std::memory_order_release);
        slot_ = i;
        return;
    }
}

MappingGuard::~MappingGuard() {
    if (slot_ < 0) return;
    // Zeroing the start hides the slot from the handler; releasing `taken` last keeps a new guard
    // from claiming a slot still being cleared.
    slots[slot_].begin.store(0, std::memory_order_release);
    slots[slot_].end.store(0, std::memory_order_release);
    slots[slot_].taken.store(false, std::memory_order_release);
}

bool MappingGuard::faulted() const { return slot_ >= 0 && slots[slot_].faulted.load(std::memory_order_acquire); }

}  // namespace soronea::excel
