// The process's own memory and time consumption, read from the kernel's per-process status file.
#ifndef KALVEX_FOUNDATION_BASE_PROCESS_INFO_H
#define KALVEX_FOUNDATION_BASE_PROCESS_INFO_H

#include <cstdint>

namespace base {

struct ProcessInfo {
    uint64_t virtualSize = 0;   // kB
    uint64_t residentSize = 0;  // kB
    uint64_t swapped = 0;       // kB
    uint64_t userTime = 0;      // ms, the process and its waited-for children
    uint64_t systemTime = 0;    // ms, the process and its waited-for children
    uint64_t wallTime = 0;      // ms since the epoch

    static constexpr const char* defaultPath = "/proc/self/stat";
};

// Caches the milliseconds per clock tick and the page size; call before readProcessInfo.
void initProcessInfo();

// Both 0 until initProcessInfo has run.
uint64_t millisecondsPerTick();
uint64_t pageSize();

// Sets wallTime, then the other counts from the status file; when the file cannot be opened only
// wallTime changes.
void readProcessInfo(ProcessInfo& info, const char* path = ProcessInfo::defaultPath);

}  // namespace base

#endif
