#include "server/guard_collector.h"

#include <algorithm>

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
    if (i == 0) {
        double value;
        state.getClockValue(j, value);
        const double candidate = -bound - value;
        if (candidate > lower) {
            lower = candidate;
            lowerStrict = strict;
        } else if (candidate == lower && strict) {
            lowerStrict = true;
        }
        return true;
    }
    if (!state.satisfies(i, j, bound, strict)) return false;
    if (j == 0) {
        double value;
        state.getClockValue(i, value);
        // The wrapped state meets a bound that the clock passes by less than its tolerance: no time
        // may pass, rather than a negative time that would leave no delay at all.
        const double candidate = std::max(bound - value, 0.0);
        if (candidate < upper) {
            upper = candidate;
            upperStrict = strict;
        } else if (candidate == upper && strict) {
            upperStrict = true;
        }
    }
    return true;
}

bool GuardCollector::intervalIsEmpty() const noexcept {
    return !(lower < upper || (lower == upper && !lowerStrict && !upperStrict));
}
