#include "compiler/expansion_budget.h"

#include <utility>

namespace {

constexpr uint64_t largest = UINT64_MAX;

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

ExpansionBudget::ExpansionBudget(std::string memoryStatusPath)
    : memoryStatusPath(std::move(memoryStatusPath)) {}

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
    // A file that could not be read leaves every count 0.
    if (memory.total == 0) {
        remaining = largest;
        return;
    }
    const uint64_t kilobytes = saturatedSum(saturatedSum(memory.free, memory.cached), memory.swapFree);
    remaining = saturatedProduct(kilobytes, 1024);
}
