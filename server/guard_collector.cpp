#include "server/guard_collector.h"

#include <algorithm>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/raw_bound.h"

bool GuardCollector::constrain(const dbm::ClockConstraint* constraints, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
        if (!narrow(static_cast<int32_t>(constraints[k].i), static_cast<int32_t>(constraints[k].j),
                    dbm::boundValue(constraints[k].value), dbm::isStrict(constraints[k].value)))
            return false;
    return !intervalIsEmpty();
}

// The interface is const, as for any state, but answering narrows the interval.
bool GuardCollector::satisfies(int32_t i, int32_t j, double d, bool strict) const {
    auto& self = const_cast<GuardCollector&>(*this);
    return self.narrow(i, j, d, strict) && !intervalIsEmpty();
}

bool GuardCollector::narrow(int32_t i, int32_t j, double bound, bool strict) {
    const int32_t rate = (runs(i) ? 1 : 0) - (runs(j) ? 1 : 0);
    if (rate == 0) return state.satisfies(i, j, bound, strict);
    double first;
    double second;
    state.getClockValue(i, first);
    state.getClockValue(j, second);
    const double difference = first - second;
    if (rate < 0) {
        const double candidate = difference - bound;
        if (candidate > lower) {
            lower = candidate;
            lowerStrict = strict;
        } else if (candidate == lower && strict) {
            lowerStrict = true;
        }
        return true;
    }
    if (!state.satisfies(i, j, bound, strict)) return false;
    // The wrapped state meets a bound that the difference passes by less than its tolerance: no time
    // may pass, rather than a negative time that would leave no delay at all.
    const double candidate = std::max(bound - difference, 0.0);
    if (candidate < upper) {
        upper = candidate;
        upperStrict = strict;
    } else if (candidate == upper && strict) {
        upperStrict = true;
    }
    return true;
}

bool GuardCollector::runs(int32_t clock) const noexcept {
    return clock != 0 && (stopped == nullptr || !base::testBit(stopped, static_cast<size_t>(clock)));
}

bool GuardCollector::intervalIsEmpty() const noexcept {
    return !(lower < upper || (lower == upper && !lowerStrict && !upperStrict));
}
