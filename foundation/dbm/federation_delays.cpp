// Valuations and delays of real-valued points in federations, for concrete simulation.
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "foundation/base/bit_string.h"
#include "foundation/base/next_double.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();
constexpr double boundStep = 2e-6;
// Nine divisions by ten take the step from 2e-6 down to 2e-15.
constexpr int smallerSteps = 9;

bool isStopped(const uint32_t* stopped, uint32_t clock) {
    return stopped != nullptr && base::testBit(stopped, clock);
}

// Time left in a DBM from a point inside it, with the upper bound that limits it.
struct Exit {
    bool bounded = false;
    double time = 0;
    double bound = 0;
    bool strict = false;
};

// The time before `point` (valuation advanced by some delay) leaves the DBM through an upper bound of a
// running clock, against the reference clock or a stopped one; bound is measured from the original
// valuation. Stopped clocks never reach their bounds. A strict bound is approached from below by ever
// smaller steps while the step would give a negative time.
Exit exitFrom(const RawBound* zone, uint32_t dim, const double* valuation, const double* point,
              const uint32_t* stopped) {
    Exit exit;
    const uint32_t references = stopped == nullptr ? 1 : dim;
    for (uint32_t i = 1; i < dim; ++i) {
        if (isStopped(stopped, i)) continue;
        for (uint32_t j = 0; j < references; ++j) {
            if (j != 0 && !isStopped(stopped, j)) continue;
            RawBound upper = zone[i * dim + j];
            if (upper == infinity) continue;
            double left = boundValue(upper) - (point[i] - point[j]);
            if (isStrict(upper)) {
                double step = boundStep;
                double below = base::nextBelow(left, step);
                for (int k = 0; k < smallerSteps && below < 0; ++k) {
                    step /= 10;
                    below = base::nextBelow(left, step);
                }
                left = below;
            }
            if (!exit.bounded || left < exit.time) {
                exit.bounded = true;
                exit.time = left;
                exit.bound = boundValue(upper) - (valuation[i] - valuation[j]);
                exit.strict = isStrict(upper);
            }
        }
    }
    return exit;
}

void delayed(const double* valuation, uint32_t dim, double delay, const uint32_t* stopped, double* point) {
    point[0] = valuation[0];
    for (uint32_t i = 1; i < dim; ++i)
        point[i] = isStopped(stopped, i) ? valuation[i] : valuation[i] + delay;
}

}  // namespace

double* fed_t::getValuation(double* valuation, bool* freeClocks) const {
    if (isEmpty()) throw std::out_of_range("No clock valuation for empty federations");
    return begin()->getValuation(valuation, freeClocks);
}

bool fed_t::getMinDelay(const double* valuation, uint32_t dim, double* delay, double* bound, bool* strict,
                        const uint32_t* stopped) const {
    bool wantsBound = bound != nullptr && strict != nullptr;
    if (dim == 1 && !isEmpty()) {
        *delay = 0;
        if (wantsBound) {
            *bound = 0;
            *strict = false;
        }
        return true;
    }
    *delay = unbounded;
    if (wantsBound) {
        *bound = unbounded;
        *strict = true;
    }
    for (const matrix_t& mine : *this) {
        double eachDelay = unbounded;
        double eachBound = unbounded;
        bool eachStrict = true;
        mine.getMinDelay(valuation, dim, &eachDelay, &eachBound, &eachStrict, stopped);
        if (eachDelay < *delay) {
            *delay = eachDelay;
            if (wantsBound) {
                *bound = eachBound;
                *strict = eachStrict;
            }
        }
    }
    return *delay <= std::numeric_limits<double>::max();
}

bool fed_t::getDelays(const double* valuation, uint32_t dim, double* minDelay, double* maxDelay,
                      double* minBound, bool* minStrict, double* maxBound, bool* maxStrict,
                      const uint32_t* stopped) const {
    bool wantsMin = minBound != nullptr && minStrict != nullptr;
    bool wantsMax = maxBound != nullptr && maxStrict != nullptr;
    if (!getMinDelay(valuation, dim, minDelay, minBound, minStrict, stopped)) {
        *maxDelay = 0;
        if (wantsMax) {
            *maxBound = 0;
            *maxStrict = false;
        }
        return false;
    }

    // The maximum's bound is followed only when both bounds are asked for.
    bool tracked = wantsMin && wantsMax;
    double latest = *minDelay;
    if (wantsMax) {
        *maxBound = *minDelay;
        *maxStrict = false;
        if (wantsMin) {
            if (*minStrict) {
                *maxBound = base::nextAbove(*minBound, boundStep);
                *maxStrict = true;
            } else {
                *maxBound = *minBound;
            }
        }
    }

    // Follow the point through DBMs that continue one another: from the first DBM that holds it,
    // jump to where it leaves that DBM and scan again from the head, skipping the DBM just left.
    ScratchBuffer<double, 32> point(dim);
    double reached = *minDelay;
    const matrix_t* last = nullptr;
    delayed(valuation, dim, reached, stopped, point.data());
    const_iterator candidate = begin();
    while (candidate != end()) {
        const matrix_t& zone = *candidate;
        if (&zone == last || !containsRealPoint(point.data(), zone.getMatrix(), dim)) {
            ++candidate;
            continue;
        }
        Exit exit = exitFrom(zone.getMatrix(), dim, valuation, point.data(), stopped);
        if (!exit.bounded) {
            *maxDelay = unbounded;
            if (tracked) {
                *maxBound = unbounded;
                *maxStrict = true;
            }
            return true;
        }
        double leaving = reached + exit.time;
        if (leaving > latest) {
            latest = leaving;
            if (tracked && exit.bound >= *maxBound) {
                *maxBound = exit.bound;
                *maxStrict = exit.strict;
            }
            reached = leaving;
            delayed(valuation, dim, reached, stopped, point.data());
            last = &zone;
            candidate = begin();
        } else {
            ++candidate;
        }
    }
    *maxDelay = latest;
    return true;
}

bool fed_t::getMaxPastDelay(const double* valuation, uint32_t dim, double* delay, double limit) const {
    *delay = 0;
    for (const matrix_t& mine : *this) {
        double each = 0;
        if (mine.getMaxPastDelay(valuation, dim, &each, limit) && each > *delay) *delay = each;
    }
    return *delay > 0;
}

}  // namespace dbm
