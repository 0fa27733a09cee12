// The machine's memory figures, read from the kernel's memory status file.
#ifndef KALVEX_FOUNDATION_BASE_MEMORY_INFO_H
#define KALVEX_FOUNDATION_BASE_MEMORY_INFO_H

#include <cstdint>

namespace base {

// Counts in kilobytes. After a failed read (file missing, or one of the six lines absent) every
// count is 0.
struct MemoryInfo {
    uint64_t total = 0;         // MemTotal
    uint64_t free = 0;          // MemFree plus Buffers
    uint64_t cached = 0;        // Cached
    uint64_t swapTotal = 0;     // SwapTotal
    uint64_t swapFree = 0;      // SwapFree
    uint64_t totalVirtual = 0;  // total plus swapTotal

    static constexpr const char* defaultPath = "/proc/meminfo";

    void read(const char* path = defaultPath);

    // Free memory plus free swap.
    uint64_t freeVirtual() const noexcept { return free + swapFree; }
};

}  // namespace base

#endif
