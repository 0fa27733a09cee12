// Conjunctions of fractional clock bounds decided on zones with integer bounds: in the finer zone unit
// they are exact, where rounding each bound to a whole number would decide some of them wrongly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/clock_scale.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

using dbm::lessEqual;

// One constraint on the difference of clocks i and j: i - j < value when strict, i - j <= value
// otherwise. A lower bound is written with clock 0 first, so y > 1.5 becomes {0, 2, -1.5, true}.
struct Bound {
    int32_t i;
    int32_t j;
    double value;
    bool strict;
};

struct Case {
    const char* name;
    // x - y <= difference and y - x <= -difference, 0 <= x <= 5.
    int32_t difference;
    std::vector<Bound> bounds;
    bool satisfiable;
};

// The first term stands alone and each further one wraps the result so far in an AndExpr, so the
// bounds are applied in list order. An empty list gives an empty handle, which must not be
// evaluated.
ExpressionHandle conjunction(const std::vector<Bound>& bounds) {
    ExpressionHandle result;
    for (const Bound& bound : bounds) {
        ExpressionHandle term(new DoubleClockExpr(ExpressionHandle(new Constant(bound.i)),
                                                  ExpressionHandle(new Constant(bound.j)),
                                                  ExpressionHandle(new DoubleConstant(bound.value)),
                                                  bound.strict, false, {"b", bound.value, {}, {}}));
        result = result ? ExpressionHandle(new AndExpr(result, term)) : term;
    }
    return result;
}

// Picks the finest unit that some bound of the case needs, so that all of them become whole
// numbers in it. For 2.25 and 2.375 the fractions take 2 and 3 bits, so the shift is 3 and the
// unit is 1/8: the bounds become 18 and 19.
int32_t shiftOf(const std::vector<Bound>& bounds) {
    int32_t shift = 0;
    for (const Bound& bound : bounds)
        shift = std::max(shift, fractionBits(bound.value));
    return shift;
}

// For x < 1.5, y > 1.5 and x == y the shift is 1, so the bounds become x < 3 and y > 3 in halves,
// which no value meets. Widened to whole numbers they would be x < 2 and y > 1, which 1.5 meets,
// and the case would be decided wrongly.
TEST(FractionalBoundsOnZones, ConjunctionsAreDecidedExactlyInTheFinerUnit) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    // Clocks are numbered in the order they are added, and the bounds below use those numbers, so
    // the reference must come first, then x, then y.
    system->addClock("t(0)", 0, false);
    system->addClock("x", 0, false);
    system->addClock("y", 0, false);
    ProcessBuilder builder(*system, "P", {"a"});
    builder.finish();
    system->finaliseProcesses();
    // Clock 1 is x, 2 is y, 0 the reference: (1, 0, c) is x < c, (0, 2, -c) is y > c.
    const std::vector<Case> cases = {
        {"x < 1.5, y > 1.5, x == y", 0, {{1, 0, 1.5, true}, {0, 2, -1.5, true}}, false},
        {"x <= 1.5, y >= 1.5, x == y", 0, {{1, 0, 1.5, false}, {0, 2, -1.5, false}}, true},
        {"2.25 < x < 2.375, y > 2.375",
         0,
         {{0, 1, -2.25, true}, {1, 0, 2.375, true}, {0, 2, -2.375, true}},
         false},
        {"2.25 < x < 2.5, y > 2.375",
         0,
         {{0, 1, -2.25, true}, {1, 0, 2.5, true}, {0, 2, -2.375, true}},
         true},
        {"x - y > 0.5 when x == y", 0, {{2, 1, -0.5, true}}, false},
        {"x - y < 1.5, x - y > 0.5 when x - y == 1", 1, {{1, 2, 1.5, true}, {2, 1, -0.5, true}}, true},
        {"x - y < 0.75 when x - y == 1", 1, {{1, 2, 0.75, true}}, false},
        {"y > 3.5, x < 4.25 when x - y == 1", 1, {{0, 2, -3.5, true}, {1, 0, 4.25, true}}, false},
        {"y > 3.5, x <= 4.5 when x - y == 1", 1, {{0, 2, -3.5, true}, {1, 0, 4.5, false}}, false},
        {"y >= 3.5, x <= 4.5 when x - y == 1", 1, {{0, 2, -3.5, false}, {1, 0, 4.5, false}}, true},
        {"x > 4.75 within x <= 5", 0, {{0, 1, -4.75, true}}, true},
        {"x > 5.5 within x <= 5", 0, {{0, 1, -5.5, true}}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The scale has to be in force before the zone is scaled and the bounds are evaluated,
        // since both must use the same unit. It is made anew for each case because the shift
        // depends on that case's bounds.
        const ClockScaleScope scale(shiftOf(test.bounds));
        SymbolicState* state = system->newSymbolicState();
        state->setLocation(0, builder.locations[0]);
        state->getZone().setInit();
        // The zone in model units, then in the zone unit as a sent state is taken.
        dbm::constrain(state->getZone(), 1, 0, lessEqual(5));
        // These two constraints together fix x - y to exactly the given difference; either one
        // alone would leave a range.
        dbm::constrain(state->getZone(), 1, 2, lessEqual(test.difference));
        dbm::constrain(state->getZone(), 2, 1, lessEqual(-test.difference));
        state->getZone() = scaledZone(state->getZone());
        EXPECT_EQ(test.satisfiable ? 1 : 0, conjunction(test.bounds)->evaluate(*state));
        // The returned value and the zone must agree, because evaluation cuts the zone itself: a
        // conjunction that fails leaves it empty.
        EXPECT_EQ(test.satisfiable, !state->getZone().isEmpty());
        state->release();
    }
}

// 2.375 is 19/8, so 3 bits hold it exactly, while a shift of 2 would give 9.5 and is refused. A
// result of -1 means that the fraction needs too many bits, as for 0.1 and 1e-9. The value 1e300
// has no fraction but does not fit the integer result, so it is refused as well.
TEST(FractionalBoundsOnZones, FractionsAndUnitsConvertWithoutRounding) {
    EXPECT_EQ(0, fractionBits(5.0));
    EXPECT_EQ(1, fractionBits(-2.5));
    EXPECT_EQ(3, fractionBits(2.375));
    EXPECT_EQ(-1, fractionBits(0.1));
    EXPECT_EQ(-1, fractionBits(1e-9));
    int32_t scaled = 0;
    EXPECT_TRUE(scaledFraction(2.375, 3, scaled));
    EXPECT_EQ(19, scaled);
    EXPECT_FALSE(scaledFraction(2.375, 2, scaled));
    EXPECT_FALSE(scaledFraction(1e300, 0, scaled));
    EXPECT_FALSE(scaledFraction(-1e300, 0, scaled));
    // The functions above take the shift as an argument; those below take it from this scope. In
    // eighths, 19 reads as 2.375, -1 as -0.125 and 40 as 5, with strictness left out of the text.
    // A quarter of the largest bound value times 8 is about twice that maximum, so scaling it
    // throws.
    const ClockScaleScope scale(3);
    EXPECT_EQ("2.375", scaledValueText(dbm::makeBound(19, true)));
    EXPECT_EQ("-0.125", scaledValueText(dbm::makeBound(-1, false)));
    EXPECT_EQ("5", scaledValueText(dbm::makeBound(40, false)));
    EXPECT_THROW(scaledBound(lessEqual(dbm::maxBoundValue / 4)), SystemException);
}

}  // namespace
