// The number of ways the receivers of one synchronisation can be chosen: the product of each taking
// process's count of enabled receiving edges.
//
// The product is checked: it fails exactly when the true product leaves 32 bits, so a transition
// stage never enumerates a wrapped-around number of combinations (and silently loses transitions).
#ifndef KALVEX_EXPLORER_COMBINATION_COUNT_H
#define KALVEX_EXPLORER_COMBINATION_COUNT_H

#include <cstdint>
#include <limits>

// total := total * factor; false (total unchanged) when the product exceeds 2^32 - 1.
inline bool multiplyCombinations(uint32_t& total, uint32_t factor) noexcept {
    const uint64_t product = static_cast<uint64_t>(total) * factor;
    if (product > std::numeric_limits<uint32_t>::max()) return false;
    total = static_cast<uint32_t>(product);
    return true;
}

#endif
