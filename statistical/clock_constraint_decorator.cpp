/*
 * Decides clock constraints on the current clock values and derives from the clock rates after
 * what delay the answer flips. The list form unpacks its bounds and passes them one by one to
 * satisfies, which picks the case by which of the two clocks is clock 0. The cases narrow the
 * shared results lower, upper and atBound, so a caller resets these before an evaluation and reads
 * them before the next reset.
 */
#include "statistical/clock_constraint_decorator.h"

namespace {

constexpr double tolerance = 1e-14;
constexpr double strictMargin = 1e-9;

}  // namespace

bool CSDecorator::constrain(const dbm::ClockConstraint* constraints, uint32_t n) {
    if (clocksHold) return true;
    bool all = true;
    for (uint32_t c = 0; c < n; ++c) {
        const dbm::ClockConstraint& constraint = constraints[c];
        if (!satisfies(static_cast<int32_t>(constraint.i), static_cast<int32_t>(constraint.j),
                       dbm::boundValue(constraint.value), dbm::isStrict(constraint.value)))
            all = false;
    }
    return all;
}

bool CSDecorator::satisfies(int32_t i, int32_t j, double c, bool strict) const {
    if (clocksHold) return true;
    if (i != 0 && j != 0) return satisfiesDifference(i, j, c, strict);
    if (j == 0) return satisfiesUpperBound(i, c, strict);
    return satisfiesLowerBound(j, c, strict);
}

// Both clocks move: the difference changes at rate r_i - r_j and no tolerance applies.
bool CSDecorator::satisfiesDifference(int32_t i, int32_t j, double c, bool strict) const {
    // With values 7 and 4, rates 1 and 2 and c = 1, the difference 3 fails now but falls by 1 per
    // time unit, so t = (1 - 3) / (1 - 2) = 2 goes into lower.
    const double difference = values[i] - values[j];
    const bool holds = strict ? difference < c : difference <= c;
    if (rates[i] == rates[j]) return holds;
    const double t = (c - difference) / (rates[i] - rates[j]);
    if (holds) {
        if (t > 0 && t < upper) upper = t;
        return true;
    }
    // A falling difference reaches its bound after t, also from the bound itself; a strict bound
    // holds only just after that, as for a single clock.
    if (rates[i] < rates[j]) {
        const double becomesTrue = strict ? t + strictMargin : t;
        if (becomesTrue > lower) lower = becomesTrue;
    }
    return false;
}

// x_i < c or x_i <= c.
bool CSDecorator::satisfiesUpperBound(int32_t i, double c, bool strict) const {
    const double value = values[i];
    const double rate = rates[i];
    if (rate >= 0) {
        if (strict) {
            if (value >= c) return false;
        } else {
            if (value > c + tolerance) return false;
            if (rate > 0 && c <= value + tolerance) {
                atBound = true;
                return true;
            }
        }
        if (rate == 0) return c - value >= 0;
    }
    double t = (c - value) / rate;
    // A falling clock already under c moves further away from it, so the constraint stays true and
    // nothing is recorded.
    if (t < -tolerance) return rate <= 0;
    if (t < 0) {
        atBound = true;
        t = 0;
    }
    if (rate > 0) {
        if (t > upper) return true;
        // Value 3 with c = 5 and rate 2 gives upper = 1, or 1e-9 less when strict.
        upper = strict ? t - strictMargin : t;
        return upper >= 0;
    }
    if (t >= lower) lower = strict ? t + strictMargin : t;
    return false;
}

// x_j > -c or x_j >= -c, given as -x_j < c or -x_j <= c.
bool CSDecorator::satisfiesLowerBound(int32_t j, double c, bool strict) const {
    const double value = values[j];
    const double rate = rates[j];
    if (rate <= 0) {
        if (strict) {
            if (value <= -c) return false;
        } else {
            if (value < -c - tolerance) return false;
            if (rate < 0 && value - tolerance <= -c) {
                atBound = true;
                return true;
            }
        }
        if (rate == 0) return c + value >= 0;
    }
    // t has the opposite sign of the time left: x >= 5 arrives as c = -5, so x = 3 at rate 1 gives
    // t = -2 and wait = 2.
    double t = (c + value) / rate;
    if (t > tolerance) return true;
    double wait;
    if (t <= 0) {
        wait = -t;
    } else {
        atBound = true;
        wait = 0;
        t = 0;
    }
    if (rate > 0) {
        // A strict bound met exactly answers true below but leaves lower above 0, so a caller must
        // look at both.
        if (wait >= lower) lower = strict ? wait + strictMargin : wait;
        return t >= -tolerance;
    }
    if (wait > upper) return true;
    upper = strict ? wait - strictMargin : wait;
    return upper >= 0;
}
