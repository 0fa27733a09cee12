// The decorator's answers and records for single constraints at given clock values and rates, and
// for lists of constraints as clock guards hand them over.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "statistical/clock_constraint_decorator.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using statistical_testing::setClock;
using statistical_testing::SimulationModel;

namespace {

// Stands in upper when no later delay is known at which the constraint turns false.
constexpr double infinity = std::numeric_limits<double>::infinity();

std::string twoClocks() {
    return nta("clock x, y;", templ("P", "", "", location("l0") + init("l0")), "system P;");
}

// One constraint in difference form, clock i minus clock j against bound, with the rates and
// values of both clocks and the records expected after a single test.
struct ConstraintCase {
    const char* constraint;
    int32_t i;
    int32_t j;
    double bound;
    bool strict;
    double rateX;
    double rateY;
    double x;
    double y;
    bool result;
    // lower and upper are delays counted from now, not clock values: x <= 5 at x = 2 and rate 1
    // gives upper 3. A lower of -1 means that no delay was recorded.
    double lower;
    double upper;
    bool atBound;
};

// The delay is the distance to the bound divided by the rate of the difference. For x >= 5 at x =
// 2 and rate 2 that is (5 - 2) / 2 = 1.5; for x - y <= 1 at rates 2 and 1 the difference grows by
// 1 per time unit, so upper is 1. A strict bound moves the delay by 1e-9 to the side where the
// constraint holds.
TEST(ClockConstraintDecoratorTest, RecordsWhenEachConstraintChangesItsTruth) {
    // Clock 1 is x, clock 2 is y; a lower bound x >= c is -x <= -c.
    const std::vector<ConstraintCase> cases = {
        {"x <= 5", 1, 0, 5, false, 1, 1, 2, 0, true, -1, 3, false},
        {"x < 5", 1, 0, 5, true, 1, 1, 2, 0, true, -1, 3 - 1e-9, false},
        {"x <= 5 at 5", 1, 0, 5, false, 1, 1, 5, 0, true, -1, infinity, true},
        {"x <= 5 at 6", 1, 0, 5, false, 1, 1, 6, 0, false, -1, infinity, false},
        {"x >= 5", 0, 1, -5, false, 1, 1, 2, 0, false, 3, infinity, false},
        {"x > 5 at 5", 0, 1, -5, true, 1, 1, 5, 0, true, 1e-9, infinity, false},
        {"x >= 5 at rate 2", 0, 1, -5, false, 2, 1, 2, 0, false, 1.5, infinity, false},
        {"x <= 5 at rate 0", 1, 0, 5, false, 0, 1, 2, 0, true, -1, infinity, false},
        {"x - y <= 1 at rates 2 and 1", 1, 2, 1, false, 2, 1, 0, 0, true, -1, 1, false},
        // x - y > c is y - x < -c: it becomes true once the difference has risen past c.
        {"x - y >= 2 at rates 1 and 0", 2, 1, -2, false, 1, 0, 0, 0, false, 2, infinity, false},
        {"x - y > 2 at rates 1 and 0", 2, 1, -2, true, 1, 0, 0, 0, false, 2 + 1e-9, infinity, false},
        {"x - y > 0 at rates 1 and 0 at 0", 2, 1, 0, true, 1, 0, 0, 0, false, 1e-9, infinity, false},
        {"x - y > 0 at rates 0 and 1 at 0", 2, 1, 0, true, 0, 1, 0, 0, false, -1, infinity, false},
    };
    SimulationModel model(twoClocks());
    for (const ConstraintCase& row : cases) {
        SCOPED_TRACE(row.constraint);
        auto state = model.initialState();
        setClock(*state, "x", row.x);
        setClock(*state, "y", row.y);
        // Rates are indexed by clock number. Entry 0 belongs to the reference clock and does not
        // slow x down: x <= 5 still expects a delay of 3 at rate 1.
        const std::vector<double> rates = {1, row.rateX, row.rateY};
        // A new decorator for each row keeps the records of one constraint out of the next.
        CSDecorator decorator(state.get(), rates.data());
        EXPECT_EQ(row.result, decorator.satisfies(row.i, row.j, row.bound, row.strict));
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the 1e-9 of strict bounds
        // still counts.
        EXPECT_DOUBLE_EQ(row.lower, decorator.lower);
        EXPECT_DOUBLE_EQ(row.upper, decorator.upper);
        EXPECT_EQ(row.atBound, decorator.atBound);
    }
}

// Stopping at the first false constraint would lose the records of the later ones.
TEST(ClockConstraintDecoratorTest, ListTestsEveryConstraintAfterAFalseOne) {
    SimulationModel model(twoClocks());
    auto state = model.initialState();
    setClock(*state, "x", 2);
    setClock(*state, "y", 2);
    const std::vector<double> rates = {1, 1, 1};
    CSDecorator decorator(state.get(), rates.data());
    // x <= 1 fails now; y <= 5 still records that it turns false after 3.
    const dbm::ClockConstraint constraints[] = {{1, 0, dbm::lessEqual(1)}, {2, 0, dbm::lessEqual(5)}};
    EXPECT_FALSE(decorator.constrain(constraints, 2));
    EXPECT_DOUBLE_EQ(3, decorator.upper);
    // An empty list holds, whatever the previous list gave.
    EXPECT_TRUE(decorator.constrain(constraints, 0));

    // reset restores the starting values, here after upper had become 3.
    decorator.reset();
    EXPECT_EQ(-1, decorator.lower);
    EXPECT_EQ(infinity, decorator.upper);
    EXPECT_FALSE(decorator.atBound);
}

// The overload taking a raw bound neither judges nor records, unlike the one taking a double and a
// strictness flag.
TEST(ClockConstraintDecoratorTest, RawBoundTestIsTrueWhateverTheClocks) {
    SimulationModel model(twoClocks());
    auto state = model.initialState();
    setClock(*state, "x", 100);
    const std::vector<double> rates = {1, 1, 1};
    CSDecorator decorator(state.get(), rates.data());
    EXPECT_TRUE(decorator.satisfies(1, 0, dbm::lessEqual(0)));
    // The state itself does compare, and 100 <= 0 is false, which shows that the answer above does
    // not come from the clocks.
    EXPECT_FALSE(state->satisfies(1, 0, dbm::lessEqual(0)));
    EXPECT_EQ(-1, decorator.lower);
    EXPECT_EQ(infinity, decorator.upper);
}

}  // namespace
