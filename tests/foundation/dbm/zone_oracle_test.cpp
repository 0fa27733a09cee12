// Every zone kernel against the point oracle: each row of the table runs one kernel on sample zones
// of dimensions 1 to 4 and compares the valuations of its result with the valuations the operation
// means (or, for the extrapolations, with their definitions).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/extrapolation.h"
#include "support/point_oracle.h"

namespace dbm {
namespace {

using oracle::contains;
using oracle::describe;
using oracle::existsAlong;
using oracle::Matrix;
using oracle::Point;
using oracle::pointScale;
using oracle::PointSet;
using oracle::satisfies;

// Runs each zone kernel on sampled matrices and compares the result with a predicate that says,
// point by point, which valuations the operation should leave. A table row draws its arguments
// from the Scenario, lets the kernel change a copy, and states the predicate over the untouched
// input; expectZone or expectExtrapolation then judges most results. The test at the end walks
// dimensions, zones and rows in a fixed order. All draws share one generator, so adding a draw
// shifts the inputs of later checks. Scenario holds references only, so the matrices and the
// generator must outlive it.
struct Scenario {
    uint32_t dim;
    const Matrix& zone;
    const Matrix& other;
    std::mt19937& random;

    // May return 0, the reference clock, so a constraint can bound a single clock as well as a
    // difference.
    uint32_t anyClock() const { return std::uniform_int_distribution<uint32_t>(0, dim - 1)(random); }
    // Needs dim >= 2: in dimension 1 the range would be 1 to 0, which the distribution does not
    // allow.
    uint32_t realClock() const { return std::uniform_int_distribution<uint32_t>(1, dim - 1)(random); }
    // Both ends are included, so value(3) + 1 gives one to four constraints.
    int32_t value(int32_t limit) const { return std::uniform_int_distribution<int32_t>(0, limit)(random); }
    // A clock value or constant that keeps results on the grid.
    int32_t constant() const { return value(oracle::constantLimit(dim)); }
    bool coin() const { return std::bernoulli_distribution(0.5)(random); }
    bool inZone(const Point& point) const { return contains(zone, dim, point); }

    // Some clocks of 1 to dim-1, as a one-word bit set.
    uint32_t clockSubset() const {
        // Bit 0 is never set, and the subset may be empty or hold every real clock.
        uint32_t bits = 0;
        for (uint32_t clock = 1; clock < dim; ++clock) {
            if (coin()) bits |= 1u << clock;
        }
        return bits;
    }

    ClockConstraint constraint() const {
        uint32_t i = anyClock();
        uint32_t j = anyClock();
        // Redraws until the indices differ, which keeps diagonal entries out of the constraints.
        // In dimension 1 this would never end, since 0 is the only index, so rows using it start
        // at dimension 2.
        while (j == i)
            j = anyClock();
        return {i, j, oracle::randomBound(random, oracle::constantLimit(dim))};
    }

    std::vector<int32_t> boundVector() const {
        std::vector<int32_t> bounds(dim, 0);
        for (uint32_t clock = 1; clock < dim; ++clock) {
            // About a quarter of the clocks get no constant, so the extrapolations also meet
            // noBound. Entry 0, the reference clock, stays 0.
            bounds[clock] = std::bernoulli_distribution(0.25)(random) ? noBound : constant();
        }
        return bounds;
    }

    // Whether some value of clock x puts the point (with x changed) into the zone.
    bool someValueOf(uint32_t x, const Point& point) const {
        Point direction{};
        direction[x] = 1;
        // The shift starts at -point[x], so x is tried from 0 upwards: with point[x] = 6, s >= -6
        // covers each value from 0 on. The point's own x has no influence on the answer.
        return existsAlong(zone, dim, point, direction, -point[x]);
    }
};

// The kernel's result must hold exactly the valuations of `expected` (or all of them, where the exact
// result is no zone: time passing while some clocks stand still). Kernels that report emptiness
// pass their result as `nonEmpty`; the others (transformations) must never produce an empty zone,
// which the reference closure decides exactly even when the result leaves the grid.
enum class Match { Exact, Covering };

// Takes nullopt for kernels that return no emptiness flag. The checks are EXPECTs, so several can
// fail for one result, and the caller decides whether to go on.
template <typename Predicate>
void expectZone(const Scenario& s, const Matrix& result, std::optional<bool> nonEmpty,
                const Predicate& expected, Match match = Match::Exact) {
    PointSet expectedSet(s.dim, expected);
    if (!nonEmpty.has_value()) {
        // referenceClose changes its argument, so it works on a copy and the checks below still
        // see the kernel's own matrix.
        Matrix closed = result;
        EXPECT_TRUE(oracle::referenceClose(closed, s.dim)) << "the transformation emptied the zone";
    } else if (expectedSet.empty()) {
        EXPECT_FALSE(*nonEmpty) << "empty result reported as non-empty:\n" << describe(result, s.dim);
        // Once the zone is empty only the flag counts; the entries the kernel left behind are not
        // compared.
        return;
    } else {
        EXPECT_TRUE(*nonEmpty) << "non-empty result reported as empty";
    }
    PointSet actual = PointSet::of(result, s.dim);
    if (match == Match::Exact) {
        EXPECT_TRUE(actual == expectedSet) << actual.firstDifference(expectedSet) << "\nresult:\n"
                                           << describe(result, s.dim);
    } else {
        // The kernel may add valuations here but must not lose one.
        EXPECT_TRUE(expectedSet.isSubsetOf(actual)) << actual.firstDifference(expectedSet) << "\nresult:\n"
                                                    << describe(result, s.dim);
    }
    // Point sets cannot reveal a bound that is looser than the other entries imply, because the
    // valuations stay the same. Closedness therefore needs its own check.
    EXPECT_TRUE(oracle::referenceIsClosed(result, s.dim)) << describe(result, s.dim);
}

// Extrapolations: the definition's closed result, and never less than the input.
void expectExtrapolation(const Scenario& s, const Matrix& result, const Matrix& reference) {
    // Comparing the printed forms judges the matrices themselves, not just their grid points, and
    // a mismatch shows both in the failure message.
    EXPECT_EQ(describe(result, s.dim), describe(reference, s.dim));
    EXPECT_TRUE(PointSet::of(s.zone, s.dim).isSubsetOf(PointSet::of(result, s.dim)));
}

// The name appears in the failure trace. Rows that draw a real clock or a constraint need
// minimumDimension 2, because those draws have no valid result in dimension 1.
struct Operation {
    const char* name;
    uint32_t minimumDimension;
    std::function<void(const Scenario&)> check;
};

// Predicates for delays and updates work backwards: given a point of the result, they ask whether
// some valuation of the input leads to it. Mapping grid points forwards would miss results whose
// only source lies between grid points.
const Operation operations[] = {
    {"closure", 1,
     [](const Scenario& s) {
         // The sampled zones are already closed, so the input is tightened first to give the
         // closure something to do. It may become empty, which exercises the other return value.
         Matrix input = oracle::perturbed(s.zone, s.dim, s.random);
         Matrix result = input;
         bool nonEmpty = closure(result.data(), s.dim);
         if (!nonEmpty) {
             // Emptiness must show in the first diagonal entry as well as in the return value.
             EXPECT_EQ(result[0], -1);
         }
         // The predicate reads the unclosed input, which describes the same valuations as its
         // closure.
         expectZone(s, result, nonEmpty, [&](const Point& p) { return contains(input, s.dim, p); });
     }},
    {"constrain", 2,
     [](const Scenario& s) {
         ClockConstraint c = s.constraint();
         Matrix result = s.zone;
         bool nonEmpty = constrain(result.data(), s.dim, c.i, c.j, c.value);
         expectZone(s, result, nonEmpty,
                    [&](const Point& p) { return s.inZone(p) && satisfies(p, c.i, c.j, c.value); });
     }},
    {"constrainAll", 2,
     [](const Scenario& s) {
         // The constraints are drawn independently, so they may repeat, imply or contradict one
         // another.
         std::vector<ClockConstraint> constraints(s.value(3) + 1);
         for (ClockConstraint& c : constraints)
             c = s.constraint();
         Matrix result = s.zone;
         bool nonEmpty = constrainAll(result.data(), s.dim, constraints.data(), constraints.size());
         expectZone(s, result, nonEmpty, [&](const Point& p) {
             for (const ClockConstraint& c : constraints) {
                 if (!satisfies(p, c.i, c.j, c.value)) return false;
             }
             return s.inZone(p);
         });
     }},
    {"constrainAllIndexed", 2,
     [](const Scenario& s) {
         // Clock 0 stays, the others are numbered backwards.
         std::vector<uint32_t> table(s.dim);
         // In dimension 4 this maps 1 to 3, 2 to 2 and 3 to 1; table[0] stays 0 from the
         // initialisation.
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             table[clock] = s.dim - clock;
         std::vector<ClockConstraint> constraints(s.value(3) + 1);
         for (ClockConstraint& c : constraints)
             c = s.constraint();
         Matrix result = s.zone;
         bool nonEmpty =
             constrainAllIndexed(result.data(), s.dim, table.data(), constraints.data(), constraints.size());
         expectZone(s, result, nonEmpty, [&](const Point& p) {
             for (const ClockConstraint& c : constraints) {
                 // The constraints use the numbering of the table and the zone uses its own, so
                 // the indices go through the table before they meet a point.
                 if (!satisfies(p, table[c.i], table[c.j], c.value)) return false;
             }
             return s.inZone(p);
         });
     }},
    {"constrainMarking+closureMarked", 2,
     [](const Scenario& s) {
         std::vector<ClockConstraint> constraints(s.value(3) + 1);
         for (ClockConstraint& c : constraints)
             c = s.constraint();
         Matrix result = s.zone;
         // Starts clear and is carried through all constrainMarking calls to closureMarked, which
         // needs the marks of the whole batch.
         uint32_t touched = 0;
         bool nonEmpty = true;
         for (const ClockConstraint& c : constraints) {
             // After the first reported contradiction no further kernel call is made, and
             // closureMarked is skipped too. The predicate still applies all constraints, which
             // agrees, since further constraints cannot make an empty zone non-empty.
             nonEmpty = nonEmpty && constrainMarking(result.data(), s.dim, c.i, c.j, c.value, &touched);
         }
         nonEmpty = nonEmpty && closureMarked(result.data(), s.dim, &touched);
         expectZone(s, result, nonEmpty, [&](const Point& p) {
             for (const ClockConstraint& c : constraints) {
                 if (!satisfies(p, c.i, c.j, c.value)) return false;
             }
             return s.inZone(p);
         });
     }},
    {"constrainToValue", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         int32_t value = s.constant();
         Matrix result = s.zone;
         bool nonEmpty = constrainToValue(result.data(), s.dim, x, value);
         // Points are in quarter units, so the value 2 is compared as coordinate 8.
         expectZone(s, result, nonEmpty,
                    [&](const Point& p) { return s.inZone(p) && p[x] == value * pointScale; });
     }},
    {"intersect", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         bool nonEmpty = intersect(result.data(), s.other.data(), s.dim);
         expectZone(s, result, nonEmpty,
                    [&](const Point& p) { return s.inZone(p) && contains(s.other, s.dim, p); });
     }},
    {"intersectRelaxed", 1,
     [](const Scenario& s) {
         // This kernel writes to a separate destination, so the result only needs the right size
         // and both inputs are passed unchanged.
         Matrix result(s.zone.size());
         bool nonEmpty = intersectRelaxed(result.data(), s.zone.data(), s.other.data(), s.dim);
         // Both inputs are weakened before they are intersected, and the order matters: x < 3 and
         // x > 3 have no common point, but their weak forms meet at x = 3, so the kernel must
         // report non-empty there.
         Matrix weakZone = oracle::weakened(s.zone, s.dim);
         Matrix weakOther = oracle::weakened(s.other, s.dim);
         expectZone(s, result, nonEmpty, [&](const Point& p) {
             return contains(weakZone, s.dim, p) && contains(weakOther, s.dim, p);
         });
     }},
    {"intersects", 1,
     [](const Scenario& s) {
         bool meet = PointSet::of(s.zone, s.dim).intersects(PointSet::of(s.other, s.dim));
         EXPECT_EQ(intersects(s.zone.data(), s.other.data(), s.dim), meet);
         // Asked in both orders, because the answer must not depend on which zone comes first.
         EXPECT_EQ(intersects(s.other.data(), s.zone.data(), s.dim), meet);
     }},
    {"relation and isSubsetEq", 1,
     [](const Scenario& s) {
         PointSet zone = PointSet::of(s.zone, s.dim);
         PointSet other = PointSet::of(s.other, s.dim);
         // Both bits are set when the zones hold the same points, and neither when each has a
         // point the other lacks. Comparing names makes a failure readable.
         uint32_t expected =
             (zone.isSubsetOf(other) ? Subset : 0u) | (other.isSubsetOf(zone) ? Superset : 0u);
         EXPECT_STREQ(relationName(relation(s.zone.data(), s.other.data(), s.dim)), relationName(expected));
         EXPECT_EQ(isSubsetEq(s.zone.data(), s.other.data(), s.dim), zone.isSubsetOf(other));
     }},
    {"convexUnion", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         convexUnion(result.data(), s.other.data(), s.dim);
         // The union of two zones need not be a zone, so there is no exact predicate to compare
         // with. The row asks that the hull is closed and holds both inputs.
         PointSet hull = PointSet::of(result, s.dim);
         EXPECT_TRUE(PointSet::of(s.zone, s.dim).isSubsetOf(hull));
         EXPECT_TRUE(PointSet::of(s.other, s.dim).isSubsetOf(hull));
         EXPECT_TRUE(oracle::referenceIsClosed(result, s.dim));
     }},
    {"up", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         up(result.data(), s.dim);
         // Time is run backwards: a point belongs to the result if lowering all clocks by the same
         // s >= 0 reaches the zone. From the origin, (1.5, 1.5) is reached because s = 6 quarters
         // leads back, while (1, 2) is not.
         Point direction{};
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             direction[clock] = -1;
         expectZone(s, result, std::nullopt,
                    [&](const Point& p) { return existsAlong(s.zone, s.dim, p, direction, 0); });
     }},
    {"upStop", 2,
     [](const Scenario& s) {
         uint32_t stopped = s.clockSubset();
         Matrix result = s.zone;
         upStop(result.data(), s.dim, &stopped);
         Point direction{};
         // Stopped clocks get direction 0 and keep their value while the others are moved back.
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             direction[clock] = (stopped >> clock) & 1 ? 0 : -1;
         expectZone(
             s, result, std::nullopt,
             [&](const Point& p) { return existsAlong(s.zone, s.dim, p, direction, 0); }, Match::Covering);
     }},
    {"down", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         down(result.data(), s.dim, 1);
         // The mirror image of up: a point belongs to the result if letting time pass reaches the
         // zone. For 2 <= x <= 3, the value 0.5 qualifies, since s = 6 quarters takes coordinate 2
         // to 8.
         Point direction{};
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             direction[clock] = 1;
         expectZone(s, result, std::nullopt,
                    [&](const Point& p) { return existsAlong(s.zone, s.dim, p, direction, 0); });
     }},
    {"downStop", 2,
     [](const Scenario& s) {
         uint32_t stopped = s.clockSubset();
         Matrix result = s.zone;
         downStop(result.data(), s.dim, &stopped);
         Point direction{};
         // As in upStop, a stopped clock stands still, but the running ones now move forward.
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             direction[clock] = (stopped >> clock) & 1 ? 0 : 1;
         expectZone(
             s, result, std::nullopt,
             [&](const Point& p) { return existsAlong(s.zone, s.dim, p, direction, 0); }, Match::Covering);
     }},
    {"freeClock", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         Matrix result = s.zone;
         freeClock(result.data(), s.dim, x);
         // The point's own x is ignored, while the other clocks must still fit some value of x in
         // the zone.
         expectZone(s, result, std::nullopt, [&](const Point& p) { return s.someValueOf(x, p); });
     }},
    {"freeUpper", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         Matrix result = s.zone;
         freeUpper(result.data(), s.dim, x);
         Point direction{};
         // Only x moves, and only down: a point qualifies if lowering x reaches the zone, so x
         // loses its upper limits but keeps its lower ones.
         direction[x] = -1;
         expectZone(s, result, std::nullopt,
                    [&](const Point& p) { return existsAlong(s.zone, s.dim, p, direction, 0); });
     }},
    {"freeLower", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         Matrix result = s.zone;
         freeLower(result.data(), s.dim, x);
         Point direction{};
         // Here raising x must reach the zone, so the upper limits of x stay and the lower ones
         // go.
         direction[x] = 1;
         expectZone(s, result, std::nullopt,
                    [&](const Point& p) { return existsAlong(s.zone, s.dim, p, direction, 0); });
     }},
    {"freeAllUpper is freeUpper of every clock", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         freeAllUpper(result.data(), s.dim);
         Matrix oneByOne = s.zone;
         // The expected zone is built with freeUpper itself, so this row only shows that the two
         // kernels agree; the meaning of freeUpper is settled by its own row.
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             freeUpper(oneByOne.data(), s.dim, clock);
         expectZone(s, result, std::nullopt, [&](const Point& p) { return contains(oneByOne, s.dim, p); });
         // The matching query must recognise the state that the operation has just produced.
         EXPECT_TRUE(isFreeAllUpper(result.data(), s.dim));
     }},
    {"freeAllLower is freeLower of every clock", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         freeAllLower(result.data(), s.dim);
         Matrix oneByOne = s.zone;
         for (uint32_t clock = 1; clock < s.dim; ++clock)
             freeLower(oneByOne.data(), s.dim, clock);
         expectZone(s, result, std::nullopt, [&](const Point& p) { return contains(oneByOne, s.dim, p); });
         // Zero is the answer when no clock is left with a lower limit to free.
         EXPECT_EQ(findNotFreeAllLower(result.data(), s.dim), 0u);
     }},
    {"updateValue", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         int32_t value = s.constant();
         Matrix result = s.zone;
         updateValue(result.data(), s.dim, x, value);
         // Two conditions meet here: x now has the new value, and the other clocks fit some old
         // value of x.
         expectZone(s, result, std::nullopt,
                    [&](const Point& p) { return p[x] == value * pointScale && s.someValueOf(x, p); });
     }},
    {"updateClock", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         uint32_t y = s.realClock();
         Matrix result = s.zone;
         updateClock(result.data(), s.dim, x, y);
         expectZone(s, result, std::nullopt, [&](const Point& p) {
             // x and y are drawn independently and may coincide. Assigning a clock to itself must
             // change nothing, but the general condition would then hold trivially for p[x] ==
             // p[y] and wrongly let x take any value.
             return x == y ? s.inZone(p) : p[x] == p[y] && s.someValueOf(x, p);
         });
     }},
    {"incrementClock", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         int32_t value = s.value(2);
         Matrix result = s.zone;
         incrementClock(result.data(), s.dim, x, value);
         expectZone(s, result, std::nullopt, [&](const Point& p) {
             // Undoes the increment before asking the zone: with value 1, coordinate 6 came from
             // 2.
             Point before = p;
             before[x] -= value * pointScale;
             return s.inZone(before);
         });
     }},
    {"assignClockPlus", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         uint32_t y = s.realClock();
         int32_t value = s.value(2);
         Matrix result = s.zone;
         assignClockPlus(result.data(), s.dim, x, y, value);
         expectZone(s, result, std::nullopt, [&](const Point& p) {
             // For different clocks the old x is forgotten and x sits exactly value above y. For
             // the same clock this is an increment, so the old value still matters and is
             // recovered by subtracting.
             if (x != y) {
                 return p[x] == p[y] + value * pointScale && s.someValueOf(x, p);
             }
             Point before = p;
             before[x] -= value * pointScale;
             return s.inZone(before);
         });
     }},
    {"swapClocks", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         uint32_t y = s.realClock();
         Matrix result = s.zone;
         swapClocks(result.data(), s.dim, x, y);
         expectZone(s, result, std::nullopt, [&](const Point& p) {
             // A swap is its own inverse, so swapping the point's coordinates leads back to the
             // input. With x == y the point is unchanged.
             Point swapped = p;
             std::swap(swapped[x], swapped[y]);
             return s.inZone(swapped);
         });
     }},
    {"strictLowerBounds", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         bool nonEmpty = strictLowerBounds(result.data(), s.dim);
         expectZone(s, result, nonEmpty, [&](const Point& p) {
             for (uint32_t clock = 1; clock < s.dim; ++clock) {
                 // Clearing the low bit turns the input's own bound into its strict form, so x >=
                 // 2 becomes x > 2. A zone with x fixed at 2 becomes empty, which is why this
                 // kernel reports a flag.
                 if (!satisfies(p, 0, clock, s.zone[clock] & ~1)) return false;
             }
             return s.inZone(p);
         });
     }},
    {"strictUpperBounds", 1,
     [](const Scenario& s) {
         Matrix result = s.zone;
         bool nonEmpty = strictUpperBounds(result.data(), s.dim);
         expectZone(s, result, nonEmpty, [&](const Point& p) {
             for (uint32_t clock = 1; clock < s.dim; ++clock) {
                 // The same for upper bounds, which are in column 0, at clock * dim, instead of
                 // row 0.
                 if (!satisfies(p, clock, 0, s.zone[clock * s.dim] & ~1)) return false;
             }
             return s.inZone(p);
         });
     }},
    {"extrapolateMaxBounds", 1,
     [](const Scenario& s) {
         std::vector<int32_t> bounds = s.boundVector();
         Matrix result = s.zone;
         extrapolateMaxBounds(result.data(), s.dim, bounds.data());
         // The reference is computed from the untouched input, not from the kernel's result.
         expectExtrapolation(s, result, oracle::referenceExtrapolateMax(s.zone, s.dim, bounds));
     }},
    {"extrapolateMaxBoundsWithDiagonals", 1,
     [](const Scenario& s) {
         std::vector<int32_t> bounds = s.boundVector();
         Matrix result = s.zone;
         extrapolateMaxBoundsWithDiagonals(result.data(), s.dim, bounds.data());
         expectExtrapolation(s, result, oracle::referenceExtrapolateMaxDiagonal(s.zone, s.dim, bounds));
     }},
    {"extrapolateLUBounds", 1,
     [](const Scenario& s) {
         // The two vectors are drawn independently, so a clock's lower constant may be above,
         // below or equal to its upper one, and either may be missing.
         std::vector<int32_t> lower = s.boundVector();
         std::vector<int32_t> upper = s.boundVector();
         Matrix result = s.zone;
         extrapolateLUBounds(result.data(), s.dim, lower.data(), upper.data());
         expectExtrapolation(s, result, oracle::referenceExtrapolateLU(s.zone, s.dim, lower, upper));
     }},
    {"extrapolateLUBoundsWithDiagonals", 1,
     [](const Scenario& s) {
         std::vector<int32_t> lower = s.boundVector();
         std::vector<int32_t> upper = s.boundVector();
         Matrix result = s.zone;
         extrapolateLUBoundsWithDiagonals(result.data(), s.dim, lower.data(), upper.data());
         // Argument order matters: lower comes before upper in both the kernel and the reference.
         expectExtrapolation(s, result, oracle::referenceExtrapolateLUDiagonal(s.zone, s.dim, lower, upper));
     }},
};

// Random zones per dimension: dimension 4 has nine times more grid valuations than dimension 3.
constexpr uint32_t randomZones[] = {0, 0, 30, 60, 10};

TEST(ZoneKernelsAgainstPointOracle, EveryOperationMeansWhatItDoesToValuations) {
    std::mt19937 random(20240611);
    for (uint32_t dim = 1; dim <= oracle::maxDimension; ++dim) {
        // randomZones is indexed by dimension, so raising maxDimension needs another entry there.
        // Dimension 1 asks for no random zones and relies on the shaped ones.
        std::vector<Matrix> zones = oracle::sampleZones(dim, randomZones[dim], random);
        for (size_t z = 0; z < zones.size(); ++z) {
            // Picks the partner by arithmetic instead of a draw: with 10 zones, zone 0 meets zone
            // 3, zone 1 meets zone 0 and zone 2 meets zone 7. For some counts a zone can meet
            // itself, which the rows allow.
            const Matrix& other = zones[(z * 7 + 3) % zones.size()];
            for (const Operation& operation : operations) {
                if (dim < operation.minimumDimension) continue;
                // Adds the row's name and both matrices to each failure reported inside the check.
                // Constraints and constants drawn by the row are not part of the trace.
                SCOPED_TRACE(std::string(operation.name) + " in dimension " + std::to_string(dim) + " on\n" +
                             describe(zones[z], dim) + "\nwith\n" + describe(other, dim));
                operation.check(Scenario{dim, zones[z], other, random});
                // Failed EXPECTs do not leave the check, so the test stops here after the first
                // failing row instead of repeating the same fault for the remaining zones.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace dbm
