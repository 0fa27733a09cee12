#include "compiler/expansion_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr uint64_t largest = UINT64_MAX;

struct MappedSizes {
    uint64_t total = 0;  // bytes of every mapping (VmSize), what the address-space limit counts
    uint64_t data = 0;   // bytes of private writable mappings (VmData), what the data limit counts
};

// Sizes that the status file does not give stay 0, so the limit itself bounds what is left.
MappedSizes readMappedSizes(const char* processStatusPath) {
    MappedSizes sizes;
    FILE* file = fopen(processStatusPath, "r");
    if (file == nullptr) return sizes;
    char line[256];
    while (fgets(line, sizeof line, file) != nullptr) {
        uint64_t* size = strncmp(line, "VmSize:", 7) == 0   ? &sizes.total
                         : strncmp(line, "VmData:", 7) == 0 ? &sizes.data
                                                            : nullptr;
        if (size == nullptr) continue;
        uint64_t kilobytes = 0;
        for (const char* cursor = line + 7; *cursor != '\0'; ++cursor) {
            if (isdigit(static_cast<unsigned char>(*cursor)))
                kilobytes =
                    saturatedSum(saturatedProduct(kilobytes, 10), static_cast<uint64_t>(*cursor - '0'));
        }
        *size = saturatedProduct(kilobytes, 1024);
    }
    fclose(file);
    return sizes;
}

// The soft limit on the resource, the largest value where none is set.
uint64_t softLimit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return largest;
    return limit.rlim_cur;
}

uint64_t headroom(uint64_t limit, uint64_t used) {
    if (limit == largest) return largest;
    return limit > used ? limit - used : 0;
}

// What the process may still map under its own limits, however much the machine has free: its
// address-space limit less all it has mapped, its data limit less its data.
uint64_t mappableBytes(const char* processStatusPath) {
    const uint64_t addressSpace = softLimit(RLIMIT_AS);
    const uint64_t data = softLimit(RLIMIT_DATA);
    if (addressSpace == largest && data == largest) return largest;
    const MappedSizes mapped = readMappedSizes(processStatusPath);
    return std::min(headroom(addressSpace, mapped.total), headroom(data, mapped.data));
}

}  // namespace

uint64_t saturatedProduct(uint64_t a, uint64_t b) noexcept {
    return a != 0 && b > largest / a ? largest : a * b;
}

uint64_t saturatedSum(uint64_t a, uint64_t b) noexcept {
    return b > largest - a ? largest : a + b;
}

uint64_t valueCount(int64_t lower, int64_t upper) noexcept {
    return upper < lower ? 0 : static_cast<uint64_t>(upper - lower) + 1;
}

ExpansionBudget::ExpansionBudget(std::string memoryStatusPath, std::string processStatusPath)
    : memoryStatusPath(std::move(memoryStatusPath)), processStatusPath(std::move(processStatusPath)) {}

bool ExpansionBudget::claim(uint64_t bytes) {
    if (saturatedSum(sinceReading, bytes) >= readingStep) read();
    if (bytes > remaining) return false;
    sinceReading = saturatedSum(sinceReading, bytes);
    if (remaining != largest) remaining -= bytes;
    return true;
}

void ExpansionBudget::read() {
    base::MemoryInfo memory;
    memory.read(memoryStatusPath.c_str());
    sinceReading = 0;
    const uint64_t kilobytes = saturatedSum(saturatedSum(memory.free, memory.cached), memory.swapFree);
    // A file that could not be read leaves every count 0.
    const uint64_t machineLeft = memory.total == 0 ? largest : saturatedProduct(kilobytes, 1024);
    remaining = std::min(machineLeft, mappableBytes(processStatusPath.c_str()));
}
