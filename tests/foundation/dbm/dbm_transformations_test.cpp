// Transformation cases beyond the point oracle: operations that must leave a zone alone, the one
// strengthening that empties, the extrapolations' closing rules, weakening, and moving clocks.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/extrapolation.h"
#include "support/point_oracle.h"

namespace dbm {
namespace {

using Matrix = std::vector<RawBound>;

constexpr RawBound INF = infinity;
constexpr RawBound le(int32_t value) {
    return lessEqual(value);
}
constexpr RawBound lt(int32_t value) {
    return lessThan(value);
}

// Takes the matrix by value, so the caller's copy stays unclosed. It closes with the oracle rather
// than the library's closure, so expected zones do not depend on the kernels under test.
Matrix closed(Matrix dbm, uint32_t dim) {
    EXPECT_TRUE(oracle::referenceClose(dbm, dim));
    return dbm;
}

// Every clock equal to 0.
Matrix origin(uint32_t dim) {
    Matrix zone = oracle::initZone(dim);
    for (uint32_t i = 1; i < dim; ++i)
        zone[i * dim] = le(0);
    // Closing turns the upper bounds 0 and the initial lower bounds 0 into differences of 0
    // between the clocks.
    return closed(zone, dim);
}

// 1 <= x1 <= 4, x2 - x1 == 2: a zone with upper bounds, lower bounds and a class.
Matrix sample() {
    Matrix zone = oracle::initZone(3);
    zone[1 * 3] = le(4);
    zone[1] = le(-1);
    zone[2 * 3 + 1] = le(2);
    zone[1 * 3 + 2] = le(-2);
    return closed(zone, 3);
}

TEST(Transformations, OperationsWithNothingToDoLeaveTheZoneUnchanged) {
    Matrix unbounded = oracle::initZone(3);
    unbounded[1] = le(-2);
    unbounded = closed(unbounded, 3);
    Matrix zone = unbounded;
    // Letting time pass removes upper bounds, and x1 >= 2 alone has none.
    up(zone.data(), 3);
    EXPECT_EQ(zone, unbounded);

    Matrix fromZero = closed(oracle::initZone(3), 3);
    fromZero[1 * 3] = le(5);
    fromZero = closed(fromZero, 3);
    zone = fromZero;
    // The lower bounds are already 0, so going back in time has nothing to add below x1 <= 5.
    down(zone.data(), 3, 1);
    EXPECT_EQ(zone, fromZero);

    zone = sample();
    // A clock set to itself, a clock incremented by 0 and x1 := x1 + 0 are run one after another,
    // so a change made by one of them would still be seen at the end.
    updateClock(zone.data(), 3, 2, 2);
    incrementClock(zone.data(), 3, 1, 0);
    assignClockPlus(zone.data(), 3, 1, 1, 0);
    EXPECT_EQ(zone, sample());

    zone = origin(4);
    updateValue(zone.data(), 4, 2, 0);
    EXPECT_EQ(zone, origin(4));
}

TEST(Transformations, StrictLowerBoundsEmptiesTheOriginAndMarksIt) {
    Matrix zone = origin(3);
    // Turning x1 >= 0 into x1 > 0 contradicts x1 <= 0. The zone is built anew before the upper
    // bounds are tried, because this call has marked it empty.
    EXPECT_FALSE(strictLowerBounds(zone.data(), 3));
    EXPECT_EQ(zone[0], -1);
    zone = origin(3);
    EXPECT_FALSE(strictUpperBounds(zone.data(), 3));
    Matrix one = {le(0)};
    // With clock 0 alone there is no bound to make strict, so the zone survives.
    EXPECT_TRUE(strictLowerBounds(one.data(), 1));
    EXPECT_TRUE(strictUpperBounds(one.data(), 1));
}

TEST(Extrapolation, ClocksWithoutBoundAreFreedWithoutClosing) {
    const int32_t marked[] = {0, noBound, noBound};
    // The two forms with a single constant per clock share a signature and run through one loop.
    // The LU forms take separate lower and upper constants and are called on their own below.
    auto(*const forms[])(RawBound*, uint32_t, const int32_t*) noexcept->void = {
        extrapolateMaxBounds, extrapolateMaxBoundsWithDiagonals};
    for (auto form : forms) {
        Matrix zone = sample();
        form(zone.data(), 3, marked);
        EXPECT_TRUE(isInitZone(zone.data(), 3)) << oracle::describe(zone, 3);
    }
    Matrix zone = sample();
    extrapolateLUBounds(zone.data(), 3, marked, marked);
    EXPECT_TRUE(isInitZone(zone.data(), 3));
    zone = sample();
    extrapolateLUBoundsWithDiagonals(zone.data(), 3, marked, marked);
    EXPECT_TRUE(isInitZone(zone.data(), 3));
}

TEST(Extrapolation, BoundsAboveEveryConstantChangeNothing) {
    // In the sample x1 reaches 4 and x2 reaches 6, both below 10, so the four forms can run in
    // sequence on one matrix and must still leave it as it was.
    const int32_t large[] = {0, 10, 10};
    Matrix zone = sample();
    extrapolateMaxBounds(zone.data(), 3, large);
    extrapolateMaxBoundsWithDiagonals(zone.data(), 3, large);
    extrapolateLUBounds(zone.data(), 3, large, large);
    extrapolateLUBoundsWithDiagonals(zone.data(), 3, large, large);
    EXPECT_EQ(zone, sample());
}

TEST(Extrapolation, ClockBeyondItsConstantGetsTheStrictBoundAndTheDiagonalFormDropsItsDifferences) {
    // x1 >= 3 (constant 2) and x2 - x1 == 1 (constant 9). The classic form lowers x1's bound to x1 > 2,
    // but closing through x2 >= 4 and x1 - x2 == -1 brings x1 >= 3 back; the diagonal form does not.
    Matrix zone = oracle::initZone(3);
    zone[1] = le(-3);
    zone[2 * 3 + 1] = le(1);
    zone[1 * 3 + 2] = le(-1);
    zone = closed(zone, 3);
    const int32_t bounds[] = {0, 2, 9};
    Matrix classic = zone;
    extrapolateMaxBounds(classic.data(), 3, bounds);
    EXPECT_EQ(classic, zone);
    Matrix diagonal = zone;
    extrapolateMaxBoundsWithDiagonals(diagonal.data(), 3, bounds);
    EXPECT_EQ(diagonal[1], lt(-2));
    EXPECT_EQ(diagonal[2 * 3 + 1], INF);
    EXPECT_EQ(diagonal[1 * 3 + 2], INF);
    const int32_t negative[] = {0, -1, 9};
    Matrix negativeConstant = zone;
    extrapolateMaxBoundsWithDiagonals(negativeConstant.data(), 3, negative);
    // A constant of -1 would suggest x1 > -1, but clocks are never negative, so the bound stops at
    // x1 >= 0.
    EXPECT_EQ(negativeConstant[1], le(0));
}

TEST(Weakening, StrictBoundsBecomeNonStrictUnlessImpliedStrictly) {
    // 1 < x1 < 3, x2 - x1 < 1 (so x2 < 4 strictly through x1).
    Matrix zone = oracle::initZone(3);
    zone[1 * 3] = lt(3);
    zone[1] = lt(-1);
    zone[2 * 3 + 1] = lt(1);
    zone = closed(zone, 3);
    // lt(3) + lt(1) gives lt(4). The expectations below rely on this entry being strict for two
    // independent reasons.
    ASSERT_EQ(zone[2 * 3], lt(4));

    Matrix all = zone;
    weakenAll(all.data(), 3);
    EXPECT_EQ(all, closed(oracle::weakened(zone, 3), 3));

    Matrix column = zone;
    weakenColumn(column.data(), 3, 0);
    EXPECT_EQ(column[1 * 3], le(3));
    // Making x2 <= 4 here would break the closed form: le(3) + lt(1) is still lt(4), so the matrix
    // would hold a bound looser than its own path through x1.
    EXPECT_EQ(column[2 * 3], lt(4)) << "x2 < 4 follows strictly from x2 - x1 < 1 and x1 <= 3";

    Matrix row = zone;
    weakenRow(row.data(), 3, 2);
    EXPECT_EQ(row[2 * 3 + 1], le(1));
    EXPECT_EQ(row[2 * 3], lt(4)) << "x2 < 4 follows strictly from x2 - x1 <= 1 and x1 < 3";
}

TEST(Resize, NewClocksAreFreeAndKeptClocksKeepTheirConstraints) {
    // Clocks {0, 1, 2} become {0, 1, new, 2}: bit strings over clock names 0..3.
    const uint32_t before = 0b1011;
    // Clock names 0, 1 and 3 are present before, and name 2 joins them. Name 3 thus moves from
    // matrix index 2 to index 3.
    const uint32_t after = 0b1111;
    uint32_t positions[32] = {};
    int32_t map[32] = {};
    // The result is the new dimension. The map leads from a new index to the old one, with -1 for
    // a clock that was not there, and positions gives the new index of a clock name.
    EXPECT_EQ(buildResizeTables(&before, &after, 1, positions, map), 4u);
    EXPECT_EQ(map[1], 0 + 1);
    EXPECT_EQ(map[2], -1);
    EXPECT_EQ(map[3], 2);
    EXPECT_EQ(positions[3], 3u);

    Matrix grown(16);
    EXPECT_EQ(resize(sample().data(), grown.data(), 3, &before, &after, 1, positions), 4u);
    // The new clock is at least 0 and otherwise free: its row is infinite, and its column repeats
    // column 0, because xi minus a clock that may be 0 is bounded just by the upper bound of xi.
    const Matrix expected = {le(0), le(-1), le(0), le(-3),  //
                             le(4), le(0),  le(4), le(-2),  //
                             INF,   INF,    le(0), INF,     //
                             le(6), le(2),  le(6), le(0)};
    EXPECT_EQ(oracle::describe(grown, 4), oracle::describe(expected, 4));
    EXPECT_TRUE(oracle::referenceIsClosed(grown, 4));

    // And back: dropping the new clock restores the zone.
    Matrix shrunk(9);
    // The two bit strings change places, and positions is filled again for the smaller zone.
    EXPECT_EQ(resize(grown.data(), shrunk.data(), 4, &after, &before, 1, positions), 3u);
    EXPECT_EQ(shrunk, sample());
}

TEST(SwapClocks, SwappingTwiceRestoresTheZone) {
    Matrix zone = sample();
    swapClocks(zone.data(), 3, 1, 2);
    // Clock 2 now carries the old bound x1 <= 4, and x1 - x2 <= 2 is the old x2 - x1 <= 2. The
    // second swap names the clocks in reverse order, which must make no difference.
    EXPECT_EQ(zone[2 * 3], le(4));
    EXPECT_EQ(zone[1 * 3 + 2], le(2));
    swapClocks(zone.data(), 3, 2, 1);
    EXPECT_EQ(zone, sample());
}

}  // namespace
}  // namespace dbm
