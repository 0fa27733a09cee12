// Point tests, bound queries, valuations and delays of DBM handles. None of them changes the handle.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "foundation/base/bit_string.h"
#include "foundation/base/next_double.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

namespace {

// Reported as the delay when no finite one limits or reaches the zone.
constexpr double unbounded = std::numeric_limits<double>::infinity();
// The first step used to get strictly past a strict bound.
constexpr double boundStep = 2e-6;

// A null bit string means that no clock is stopped.
bool isStopped(const uint32_t* stopped, uint32_t clock) {
    return stopped != nullptr && base::testBit(stopped, clock);
}

// The valuation after a delay: every clock but the reference and the stopped ones advances.
void delayed(const double* valuation, uint32_t dim, double delay, const uint32_t* stopped, double* point) {
    point[0] = valuation[0];
    for (uint32_t i = 1; i < dim; ++i)
        point[i] = isStopped(stopped, i) ? valuation[i] : valuation[i] + delay;
}

}  // namespace

// The emptiness test must come first, since an empty handle has no matrix to read. The kernel
// walks the matrix with the caller's dim, which has to equal the handle's dimension.
bool matrix_t::contains(const int32_t* valuation, uint32_t dim) const {
    return !isEmpty() && containsPoint(valuation, getMatrix(), dim);
}

bool matrix_t::contains(const double* valuation, uint32_t dim) const {
    return !isEmpty() && containsRealPoint(valuation, getMatrix(), dim);
}

bool matrix_t::containsZero() const {
    return !isEmpty() && dbm::containsZero(getMatrix(), getDimension());
}

bool matrix_t::noClockFixed() const {
    if (isEmpty()) return false;
    uint32_t dim = getDimension();
    const RawBound* zone = getMatrix();
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound upper = zone[i * dim];
        RawBound lower = zone[i];
        // A clock is fixed when both its bounds are weak and meet: x <= 4 with 0 - x <= -4 gives 4
        // == -(-4).
        if (upper != infinity && isWeak(upper) && isWeak(lower) && boundValue(upper) == -boundValue(lower)) {
            return false;
        }
    }
    return true;
}

// Raw bounds are compared, so strictness counts: <=3 exceeds <3.
bool matrix_t::exceedsBound(uint32_t i, uint32_t j, RawBound bound) const {
    return !isEmpty() && (*this)(i, j) > bound;
}

int32_t matrix_t::maxUpperMinusBound(uint32_t clock) const {
    if (isEmpty()) return noBound;
    uint32_t dim = getDimension();
    const RawBound* zone = getMatrix();
    // The flag is needed because the largest difference may be negative, so no starting value of
    // largest could stand for "none yet". For i == clock the difference is the clock's own upper
    // bound; with D[i][0] = 10 and D[i][clock] = 3 it is 7.
    bool found = false;
    int64_t largest = 0;
    for (uint32_t i = 1; i < dim; ++i) {
        if (zone[i * dim] == infinity) continue;
        int64_t difference = int64_t{boundValue(zone[i * dim])} - boundValue(zone[i * dim + clock]);
        if (!found || difference > largest) largest = difference;
        found = true;
    }
    return found ? static_cast<int32_t>(largest) : boundValue(infinity);
}

// Picks the free clocks in index order, each within what the already known values allow, then
// tests the whole point. Entry 0 and the free entries are set to 0 even when the DBM is empty; the
// flag of clock 0 is not read.
bool matrix_t::completeValuation(double* valuation, bool* freeClocks) const {
    uint32_t dim = getDimension();
    valuation[0] = 0;
    for (uint32_t i = 1; i < dim; ++i) {
        if (freeClocks[i]) valuation[i] = 0;
    }
    if (isEmpty()) return false;
    const RawBound* zone = getMatrix();
    for (uint32_t i = 1; i < dim; ++i) {
        if (!freeClocks[i]) continue;
        // An infinite bound is not singled out: it takes part as the large number boundValue gives
        // for it.
        double upper = boundValue(zone[i * dim]);
        bool upperStrict = isStrict(zone[i * dim]);
        double lower = -boundValue(zone[i]);
        bool lowerStrict = isStrict(zone[i]);
        // Tighten by the clocks whose values are known, including those chosen before this one.
        for (uint32_t k = 1; k < dim; ++k) {
            if (freeClocks[k]) continue;
            RawBound above = zone[i * dim + k];
            // From x_i - x_k <= 2 and x_k = 3 follows x_i <= 5. On a tie a strict bound replaces a
            // weak one, as it is the tighter of the two.
            double candidate = boundValue(above) + valuation[k];
            if (candidate < upper || (candidate == upper && !upperStrict)) {
                upper = candidate;
                upperStrict = isStrict(above);
            }
            RawBound below = zone[k * dim + i];
            // The opposite entry x_k - x_i <= b gives x_i >= x_k - b.
            candidate = valuation[k] - boundValue(below);
            if (candidate > lower || (candidate == lower && !lowerStrict)) {
                lower = candidate;
                lowerStrict = isStrict(below);
            }
        }
        // Prefer an integer value.
        if (!lowerStrict && lower == std::floor(lower)) {
            valuation[i] = lower;
        } else {
            // The first integer strictly above lower. For 2 < x < 3 it is 3, which the strict
            // upper bound refuses, so the midpoint 2.5 is taken; for 2.5 <= x <= 2.8 the upper end
            // 2.8 is taken.
            double next = std::floor(lower + 1);
            if (next < upper || (next <= upper && !upperStrict)) {
                valuation[i] = next;
            } else if (!upperStrict) {
                valuation[i] = upper;
            } else {
                valuation[i] = (lower + upper) * 0.5;
            }
        }
        // From here on the clock counts as known and tightens the ones still to be chosen.
        freeClocks[i] = false;
    }
    // Values fixed by the caller were used but never checked, so they may still contradict the
    // zone.
    return containsRealPoint(valuation, zone, dim);
}

double* matrix_t::getValuation(double* valuation, bool* freeClocks) const {
    if (isEmpty()) throw std::out_of_range("No clock valuation for empty DBMs");
    uint32_t dim = getDimension();
    // Declared outside the if because freeClocks may point into it until completeValuation
    // returns.
    ScratchBuffer<bool, 64> allFree(dim);
    if (freeClocks == nullptr) {
        for (uint32_t i = 0; i < dim; ++i)
            allFree[i] = true;
        freeClocks = allFree.data();
    }
    // The caller's array has already been written when this throws, and so have the flags it
    // passed.
    if (!completeValuation(valuation, freeClocks)) throw std::out_of_range("Clock valuation");
    return valuation;
}

bool matrix_t::getMinDelay(const double* valuation, uint32_t dim, double* delay, double* bound, bool* strict,
                           const uint32_t* stopped) const {
    bool wantsBound = bound != nullptr && strict != nullptr;
    if (isEmpty()) {
        *delay = unbounded;
        if (wantsBound) {
            *bound = unbounded;
            *strict = true;
        }
        return false;
    }
    const RawBound* zone = getMatrix();
    if (containsRealPoint(valuation, zone, dim)) {
        *delay = 0;
        if (wantsBound) {
            *bound = 0;
            *strict = false;
        }
        return true;
    }
    *delay = unbounded;
    ScratchBuffer<double, 32> point(dim);
    // Stopped clocks stand still, so a running clock reaches its lower bounds against them as it
    // reaches those against the reference clock.
    const uint32_t references = stopped == nullptr ? 1 : dim;
    // Going forward, the zone is entered at the moment some running clock reaches a lower bound.
    // Each such moment is a candidate, tested against the whole zone, and the smallest accepted
    // one is kept.
    for (uint32_t i = 1; i < dim; ++i) {
        if (isStopped(stopped, i)) continue;
        for (uint32_t j = 0; j < references; ++j) {
            if (j != 0 && !isStopped(stopped, j)) continue;
            const RawBound lower = zone[j * dim + i];
            if (lower == infinity) continue;
            // The time until clock i reaches its lower bound.
            double untilLower = (valuation[j] - valuation[i]) - boundValue(lower);
            // For x >= 5 the raw bound is 0 - x <= -5; with x = 2 the time is (0 - 2) + 5 = 3. A
            // negative time means the bound is already met and cannot be the point of entry.
            if (untilLower < 0) continue;
            bool lowerStrict = isStrict(lower);
            double candidate = lowerStrict ? base::nextAbove(untilLower, boundStep) : untilLower;
            if (!(candidate < *delay)) continue;
            delayed(valuation, dim, lowerStrict ? base::nextAbove(untilLower, 2e-12) : untilLower, stopped,
                    point.data());
            // Another constraint fails at this moment, such as a later lower bound or an upper
            // bound already passed, so the candidate is given up.
            if (!containsRealPoint(point.data(), zone, dim)) continue;
            // Rounding may leave the point just outside; step up by ever smaller amounts.
            double step = boundStep;
            for (int attempt = 0; attempt < 7; ++attempt) {
                delayed(valuation, dim, candidate, stopped, point.data());
                if (containsRealPoint(point.data(), zone, dim)) {
                    *delay = candidate;
                    // bound is the exact time of the lower bound, and strict tells that the delay
                    // has to exceed it. For x > 5 at x = 2, bound is 3 while the delay lies
                    // slightly above 3.
                    if (wantsBound) {
                        *bound = untilLower;
                        *strict = lowerStrict;
                    }
                    break;
                }
                step *= 0.1;
                candidate = base::nextAbove(candidate, step);
                if (lowerStrict) break;
            }
        }
    }
    // The delay is still infinite when no candidate was accepted.
    return *delay <= std::numeric_limits<double>::max();
}

// The delay is the smallest slack over the upper bounds of the running clocks. Lower bounds are
// not looked at, so a true result does not show that the valuation itself lies in the zone.
bool matrix_t::getMaxDelay(const double* valuation, uint32_t dim, double* delay, double* bound, bool* strict,
                           const uint32_t* stopped) const {
    bool wantsBound = bound != nullptr && strict != nullptr;
    *delay = unbounded;
    if (wantsBound) {
        *bound = unbounded;
        *strict = true;
    }
    if (isEmpty()) return false;
    const RawBound* zone = getMatrix();
    // A running clock leaves through its upper bounds against the reference clock and the stopped ones.
    const uint32_t references = stopped == nullptr ? 1 : dim;
    for (uint32_t i = 1; i < dim; ++i) {
        if (isStopped(stopped, i)) continue;
        for (uint32_t j = 0; j < references; ++j) {
            if (j != 0 && !isStopped(stopped, j)) continue;
            RawBound upper = zone[i * dim + j];
            if (upper == infinity) continue;
            double untilUpper = boundValue(upper) - (valuation[i] - valuation[j]);
            // The clock is already past this bound and waiting cannot bring it back. An earlier
            // bound may have set the delay by now, so it is meaningful only with a true result.
            if (untilUpper < 0) return false;
            // For x < 7 at x = 4 the slack is 3 and the delay must stay just below it; for x <= 7
            // it is 3 itself.
            double candidate = isStrict(upper) ? base::nextBelow(untilUpper, boundStep) : untilUpper;
            if (candidate < *delay) {
                *delay = candidate;
                if (wantsBound) {
                    *bound = untilUpper;
                    *strict = isStrict(upper);
                }
            }
        }
    }
    // Also reached when no upper bound applies, with the delay left infinite.
    return true;
}

bool matrix_t::getMaxPastDelay(const double* valuation, uint32_t dim, double* delay, double limit) const {
    if (isEmpty()) {
        *delay = unbounded;
        return false;
    }
    // With no clock besides the reference, nothing but the limit restricts the way back.
    if (dim == 1) {
        *delay = limit;
        return true;
    }
    const RawBound* zone = getMatrix();
    ScratchBuffer<double, 32> point(dim);
    for (uint32_t i = 0; i < dim; ++i)
        point[i] = valuation[i];
    *delay = 0;
    for (uint32_t i = 1; i < dim; ++i) {
        // How far clock i is above its lower bound.
        double aboveLower = boundValue(zone[i]) - valuation[0] + valuation[i];
        // For x >= 2 the raw bound is -2; at x = 5 with reference 0 the clock can go back -2 - 0 +
        // 5 = 3. A negative result means it is already below its lower bound.
        if (aboveLower < 0) continue;
        double candidate = isStrict(zone[i]) ? base::nextBelow(aboveLower, boundStep) : aboveLower;
        if (candidate > *delay) {
            // Moving the reference forward moves every clock back.
            point[0] = valuation[0] + candidate;
            // The largest candidate that keeps the whole point inside wins. If x can go back 3 and
            // y only 1, moving by 3 takes y below its bound and is refused, which leaves 1.
            if (containsRealPoint(point.data(), zone, dim)) *delay = candidate;
            point[0] = valuation[0];
        }
    }
    if (*delay > limit) *delay = limit;
    // A delay of 0 counts as failure: no way back was found, or the limit allows none.
    return *delay > 0;
}

}  // namespace dbm
