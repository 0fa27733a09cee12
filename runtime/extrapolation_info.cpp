/*
 * Collects the constants that clocks are compared with, as a lower and an upper bound per clock,
 * plus the integer and floating-point constraints between two clocks. The visitor methods take
 * them from invariants, clock guards and assignments. merge unites two such collections, while
 * closeUnderCopies carries what is known about the target of a clock copy over to its source. The
 * merging steps report whether they added something, and that result drives the closure loop.
 */
#include "runtime/extrapolation_info.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/dbm/raw_bound.h"
#include "runtime/clock_constraints.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/system.h"

namespace {

// The DBM infinity as a plain bound.
constexpr int32_t unboundedClock = 1073741823;

// Negates in unsigned arithmetic, so the smallest int32_t wraps to itself instead of overflowing.
int32_t negated(int32_t value) noexcept {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

uint32_t clockOf(int32_t clock) noexcept {
    return static_cast<uint32_t>(clock);
}

}  // namespace

// Clock 0 is the constant zero in one-sided constraints, so both its bounds start out present as
// 0.
ExtrapolationInfo::ExtrapolationInfo() {
    lower[0] = 0;
    upper[0] = 0;
}

// Bounds only go up: with 5 stored, 3 changes nothing and 8 replaces it. A value at or below
// noBound never creates an entry.
bool ExtrapolationInfo::raise(BoundMap& bounds, uint32_t clock, int32_t value) {
    auto entry = bounds.find(clock);
    if (entry == bounds.end()) {
        if (value <= dbm::noBound) return false;
        bounds.emplace(clock, value);
        return true;
    }
    if (value <= entry->second) return false;
    entry->second = value;
    return true;
}

bool ExtrapolationInfo::updateLowerBound(uint32_t clock, int32_t value) {
    return raise(lower, clock, value);
}

bool ExtrapolationInfo::updateUpperBound(uint32_t clock, int32_t value) {
    return raise(upper, clock, value);
}

bool ExtrapolationInfo::merge(const ExtrapolationInfo& other) {
    return mergeExcept(other, ClockSet());
}

// The excluded clocks are left out of the lower and upper bounds only; both kinds of differences
// are merged in full. raise stands left of || because the reverse order would skip it once
// something had changed.
bool ExtrapolationInfo::mergeExcept(const ExtrapolationInfo& other, const ClockSet& except) {
    bool changed = false;
    for (const auto& [clock, value] : other.lower)
        if (except.count(static_cast<int32_t>(clock)) == 0) changed = raise(lower, clock, value) || changed;
    for (const auto& [clock, value] : other.upper)
        if (except.count(static_cast<int32_t>(clock)) == 0) changed = raise(upper, clock, value) || changed;
    for (const FractionalDifference& difference : other.fractionalDifferences)
        changed = addFractionalDifference(difference) || changed;
    const bool haveAll = std::includes(differences.begin(), differences.end(), other.differences.begin(),
                                       other.differences.end(), ConstraintOrder());
    if (haveAll) return changed;
    differences.insert(other.differences.begin(), other.differences.end());
    return true;
}

// For a copy x := y, written is {x} and read is {y}: a bound of 7 on x becomes 7 on y, and x - z
// <= 3 becomes y - z <= 3. Fractional differences are not moved here; closeUnderCopies renames
// those itself.
ExtrapolationInfo ExtrapolationInfo::transferBounds(const ExtrapolationInfo& from, const ClockSet& written,
                                                    const ClockSet& read) {
    ExtrapolationInfo transferred;
    if (read.empty()) return transferred;
    for (const auto& [clock, value] : from.lower)
        if (written.count(static_cast<int32_t>(clock)) != 0)
            for (int32_t target : read)
                raise(transferred.lower, clockOf(target), value);
    for (const auto& [clock, value] : from.upper)
        if (written.count(static_cast<int32_t>(clock)) != 0)
            for (int32_t target : read)
                raise(transferred.upper, clockOf(target), value);
    for (const dbm::ClockConstraint& constraint : from.differences) {
        const bool iWritten = written.count(static_cast<int32_t>(constraint.i)) != 0;
        const bool jWritten = written.count(static_cast<int32_t>(constraint.j)) != 0;
        // With both sides moving, a single read clock yields nothing, as it would be compared with
        // itself.
        if (iWritten && jWritten) {
            for (int32_t r : read)
                for (int32_t s : read)
                    if (r != s) transferred.differences.insert({clockOf(r), clockOf(s), constraint.value});
        } else if (jWritten) {
            for (int32_t r : read)
                if (clockOf(r) != constraint.i)
                    transferred.differences.insert({constraint.i, clockOf(r), constraint.value});
        } else if (iWritten) {
            for (int32_t r : read)
                if (clockOf(r) != constraint.j)
                    transferred.differences.insert({clockOf(r), constraint.j, constraint.value});
        }
    }
    return transferred;
}

// Repeats until a full round adds nothing, since one copy can feed another: with y := z listed
// before x := y, a bound on x reaches y in the first round and z in the second. It ends because no
// new constants are made and the clocks are finitely many.
bool ExtrapolationInfo::closeUnderCopies(const std::vector<ClockCopy>& copies) {
    bool changed = false;
    for (bool again = !copies.empty(); again;) {
        again = false;
        for (const ClockCopy& copy : copies) {
            const ClockSet target{static_cast<int32_t>(copy.target)};
            const ClockSet source{static_cast<int32_t>(copy.source)};
            bool grew = merge(transferBounds(*this, target, source));
            for (size_t at = 0; at < fractionalDifferences.size(); ++at) {
                // Taken by value because adding an entry may reallocate the container; entries
                // added here are visited by this same loop.
                FractionalDifference moved = fractionalDifferences[at];
                if (moved.i == copy.target) moved.i = copy.source;
                if (moved.j == copy.target) moved.j = copy.source;
                if (moved.i != moved.j) grew = addFractionalDifference(moved) || grew;
            }
            again = again || grew;
            changed = changed || grew;
        }
    }
    return changed;
}

bool ExtrapolationInfo::operator==(const ExtrapolationInfo& other) const {
    const auto sameConstraint = [](const dbm::ClockConstraint& a, const dbm::ClockConstraint& b) {
        return a.i == b.i && a.j == b.j && a.value == b.value;
    };
    return lower == other.lower && upper == other.upper &&
           fractionalDifferences == other.fractionalDifferences &&
           std::equal(differences.begin(), differences.end(), other.differences.begin(),
                      other.differences.end(), sameConstraint);
}

// Bounds gathered after this call are not carried across the copies.
void ExtrapolationInfo::visitSystem(System* system) {
    closeUnderCopies(system->getClockCopies());
}

void ExtrapolationInfo::visitLocation(Location* location) {
    if (location->getInvariant()) location->getInvariant()->accept(*this);
}

void ExtrapolationInfo::visitEdge(Edge* edge) {
    if (edge->getClockGuard()) edge->getClockGuard()->accept(*this);
    if (edge->getAssignment()) edge->getAssignment()->accept(*this);
}

// The constraint limits clock i minus clock j. So 0 - x <= -5 raises the lower bound of x to 5,
// and x - 0 <= 8 its upper bound to 8. A difference x - y <= 3 raises both bounds of x to 3, and x
// - y <= -4 both of y to 4.
void ExtrapolationInfo::visitSimpleConstraintExpr(SimpleConstraintExpr* expression) {
    const dbm::ClockConstraint& constraint = expression->getConstraint();
    const int32_t value = dbm::boundValue(constraint.value);
    if (constraint.i == 0) {
        if (constraint.value <= 0) raise(lower, constraint.j, negated(value));
    } else if (constraint.j == 0) {
        if (value >= 0) raise(upper, constraint.i, value);
    } else if (constraint.i != constraint.j) {
        if (value >= 0) {
            raise(lower, constraint.i, value);
            raise(upper, constraint.i, value);
        }
        if (value <= 0) {
            raise(lower, constraint.j, negated(value));
            raise(upper, constraint.j, negated(value));
        }
        differences.insert(constraint);
    }
}

// Each term limits x - y by a constant between its two limits. A positive limit matters to x, a
// negative one to y: limits -3 and 1 raise the bounds of x to 1 and those of y to 3.
void ExtrapolationInfo::visitClockExpr(ClockExpr* expression) {
    for (const ClockExpr::Term& term : expression->getTerms()) {
        const int32_t least = std::min(term.lowerLimit, term.upperLimit);
        const int32_t greatest = std::max(term.lowerLimit, term.upperLimit);
        const bool strict = term.strict;
        if (!term.clocksOfX.empty() && !term.clocksOfY.empty()) {
            if (greatest >= 0) {
                for (int32_t x : term.clocksOfX) {
                    raise(lower, clockOf(x), greatest);
                    raise(upper, clockOf(x), greatest);
                }
                // Each possible limit gets its own constraint: non-strict limits 2 to 4 give x - y
                // <= 2, <= 3 and <= 4. The 64-bit counter lets the loop end even when upperLimit
                // is the largest int32_t.
                for (int32_t x : term.clocksOfX)
                    for (int32_t y : term.clocksOfY)
                        if (y != x)
                            for (int64_t k = term.lowerLimit; k <= term.upperLimit; ++k)
                                differences.insert({clockOf(x), clockOf(y),
                                                    dbm::makeBound(static_cast<int32_t>(k), strict)});
            }
            if (least <= 0) {
                if (least < 0 || strict)
                    for (int32_t y : term.clocksOfY) {
                        raise(lower, clockOf(y), negated(least));
                        raise(upper, clockOf(y), negated(least));
                    }
                // These are the complements: where x - y <= k fails, y - x < -k holds, hence the
                // negated value and the flipped strictness.
                for (int32_t x : term.clocksOfX)
                    for (int32_t y : term.clocksOfY)
                        if (y != x)
                            for (int64_t k = term.lowerLimit; k <= term.upperLimit; ++k)
                                differences.insert(
                                    {clockOf(y), clockOf(x),
                                     dbm::makeBound(negated(static_cast<int32_t>(k)), !strict)});
            }
        } else if (!term.clocksOfX.empty()) {
            for (int32_t x : term.clocksOfX)
                raise(upper, clockOf(x), greatest);
        } else if (least < 0 || strict) {
            for (int32_t y : term.clocksOfY)
                raise(lower, clockOf(y), negated(least));
        }
    }
}

void ExtrapolationInfo::visitDoubleClockExpr(DoubleClockExpr* expression) {
    const std::optional<double> bound = expression->getConstantBound();
    // A bound that is not a constant is refused before any search; nothing to collect.
    if (!bound) return;
    const double magnitude = std::ceil(std::fabs(*bound));
    // Clamped before the cast, because converting a double outside the int32_t range is undefined;
    // NaN fails the comparison and is clamped too. A bound of -2.5 gives 3.
    const int32_t whole = magnitude < unboundedClock ? static_cast<int32_t>(magnitude) : unboundedClock;
    for (const Expression::IndexSet* clocks : {&expression->getClocksOfX(), &expression->getClocksOfY()})
        for (int32_t clock : *clocks) {
            raise(lower, clockOf(clock), whole);
            raise(upper, clockOf(clock), whole);
        }
    for (int32_t x : expression->getClocksOfX())
        for (int32_t y : expression->getClocksOfY()) {
            if (x == y) continue;
            addFractionalDifference({clockOf(x), clockOf(y), *bound, expression->isStrict()});
        }
}

// Refusing duplicates lets closeUnderCopies stop: a renamed entry that is already known counts as
// no growth.
bool ExtrapolationInfo::addFractionalDifference(const FractionalDifference& difference) {
    if (std::find(fractionalDifferences.begin(), fractionalDifferences.end(), difference) !=
        fractionalDifferences.end())
        return false;
    fractionalDifferences.push_back(difference);
    return true;
}

void ExtrapolationInfo::visitClockSupExpr(ClockSupExpr* expression) {
    for (int32_t clock : expression->getClocks()) {
        lower.emplace(clockOf(clock), unboundedClock);
        upper.emplace(clockOf(clock), unboundedClock);
    }
}
