// The cases of the bare-matrix kernels that decide correctness beyond what the point oracle sees:
// raw-bound arithmetic, where the empty mark is written, which entries relation compares, the
// special dimensions, and the point and shape tests.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/dbm/dbm.h"
#include "support/point_oracle.h"

namespace dbm {
namespace {

using Matrix = std::vector<RawBound>;

constexpr RawBound INF = infinity;
// A raw bound packs value and strictness into one integer: twice the value, plus 1 when
// non-strict. So le(3) is 7 and lt(3) is 6, and of two raw bounds the smaller number is the
// tighter one.
constexpr RawBound le(int32_t value) {
    return lessEqual(value);
}
constexpr RawBound lt(int32_t value) {
    return lessThan(value);
}

TEST(RawBound, AdditionKeepsNonStrictOnlyWhenBothOperandsAre) {
    struct Case {
        RawBound a, b, sum;
    };
    const Case cases[] = {
        {le(2), le(3), le(5)},  {le(2), lt(3), lt(5)},  {lt(2), le(3), lt(5)}, {lt(2), lt(3), lt(5)},
        {le(-4), le(4), le(0)}, {lt(-4), le(4), lt(0)}, {le(0), le(0), le(0)}, {lt(-1), lt(-2), lt(-3)},
    };
    // Plain integer addition would be wrong: le(2) + le(3) is 5 + 7 = 12, while le(5) is 11, so
    // the strictness bit must not be counted twice. With le(2) + lt(3), 5 + 6 = 11 has to become
    // 10, which is lt(5).
    for (const Case& c : cases)
        EXPECT_EQ(addBounds(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(RawBound, EncodingNegationAndWeakening) {
    EXPECT_EQ(le(0), 1);
    EXPECT_EQ(lt(0), 0);
    EXPECT_EQ(le(3), 7);
    EXPECT_EQ(lt(-2), -4);
    EXPECT_EQ(boundValue(lt(-3)), -3);
    EXPECT_EQ(boundValue(INF), 0x3fffffff);
    // The complement of x <= 3 is x > 3, written as -x < -3, so negation flips the sign of the
    // value and the strictness together.
    EXPECT_EQ(negateBound(le(3)), lt(-3));
    EXPECT_EQ(negateBound(lt(3)), le(-3));
    EXPECT_EQ(weakBound(lt(3)), le(3));
    // Infinity is a strict bound, and weakening must leave it alone; setting its lowest bit would
    // give a number above infinity that no longer compares equal to it.
    EXPECT_EQ(weakBound(INF), INF);
    EXPECT_TRUE(isRepresentableValue(maxBoundValue));
    EXPECT_FALSE(isRepresentableValue(int64_t{maxBoundValue} + 1));
    EXPECT_LT(lessEqual(maxBoundValue), INF);
    EXPECT_FALSE(isRepresentableValue(int64_t{minBoundValue} - 1));
}

// In these matrices entry i * dim + j bounds xi - xj, and clock 0 is the constant 0. Column 0
// therefore holds upper bounds, and row 0 holds negated lower bounds.
TEST(Closure, StopsAtTheFirstRowThatGoesNegativeAndMarksEntryZeroZero) {
    // x1 <= -1 contradicts x1 >= 0: row 1 fails at pivot 0, before row 2 would learn x2 - x1 <= 5.
    Matrix dbm = {le(0),  le(0), le(0),  //
                  le(-1), le(0), INF,    //
                  le(5),  INF,   le(0)};
    EXPECT_FALSE(closure(dbm.data(), 3));
    // The empty mark is raw -1, which is le(-1): a clock 0 smaller than itself. Row 1 shows the
    // same value on its diagonal because le(-1) + le(0) through clock 0 is le(-1).
    EXPECT_EQ(dbm[0], -1);
    EXPECT_EQ(dbm[1 * 3 + 1], le(-1));
    EXPECT_EQ(dbm[2 * 3 + 1], INF);
}

TEST(Closure, OnePivotAndMarkedClosuresReportEmptinessDifferently) {
    Matrix empty = {le(0), le(0), le(-1), le(0)};
    Matrix throughPivot = empty;
    EXPECT_FALSE(closureThrough(throughPivot.data(), 2, 0));
    EXPECT_EQ(throughPivot[0], -1);
    Matrix marked = empty;
    // The pivots are a bit string over clocks, so the value 1 selects clock 0 alone.
    uint32_t pivots = 1;
    EXPECT_FALSE(closureMarked(marked.data(), 2, &pivots));
    // Since entry 0 still looks like that of a non-empty zone, a caller of closureMarked has to
    // use the return value; testing entry 0 afterwards would miss the emptiness.
    EXPECT_EQ(marked[0], le(0)) << "the marked closure writes no mark";
}

TEST(Constrain, EqualBoundChangesNothingAndOppositeStrictnessEmpties) {
    // x1 - x2 <= 3 and x2 - x1 <= -3 leave x1 - x2 == 3.
    Matrix zone = oracle::initZone(3);
    ASSERT_TRUE(constrain(zone.data(), 3, 1, 2, le(3)));
    ASSERT_TRUE(constrain(zone.data(), 3, 2, 1, le(-3)));
    Matrix same = zone;
    EXPECT_TRUE(constrain(same.data(), 3, 1, 2, le(3)));
    EXPECT_EQ(same, zone);
    Matrix strict = zone;
    // lt(3) is raw 6 and tighter than the stored 7, so it is applied. Together with x2 - x1 <= -3
    // it sums to lt(0) around the cycle, which empties the zone.
    EXPECT_FALSE(constrain(strict.data(), 3, 1, 2, lt(3)));
    EXPECT_EQ(strict[0], -1);
}

TEST(ConstrainToValue, MarksClockDiagonalOnlyWhenTheBoundsThemselvesContradict) {
    // 2 <= x1 <= 3: x1 == 5 contradicts the upper bound directly.
    Matrix box = oracle::initZone(3);
    box[1 * 3] = le(3);
    box[1] = le(-2);
    ASSERT_TRUE(oracle::referenceClose(box, 3));
    // The value 5 fails the direct test against x1 <= 3, and this path marks the diagonal of clock
    // 1 as well as entry 0.
    EXPECT_FALSE(constrainToValue(box.data(), 3, 1, 5));
    EXPECT_EQ(box[0], -1);
    EXPECT_EQ(box[1 * 3 + 1], -1);

    // x2 >= x1 + 4 and x2 <= 5, not yet closed: x1 == 3 passes the bound test of x1 and the closure
    // through clock 1 finds x2 - x2 < 0.
    Matrix unclosed = oracle::initZone(3);
    unclosed[1 * 3 + 2] = le(-4);
    unclosed[2 * 3] = le(5);
    // With x1 == 3, x2 - x1 is at most 5 - 3 = 2, and adding x1 - x2 <= -4 gives -2 on the
    // diagonal of clock 2. The contradiction shows up there, so clock 1 keeps its le(0).
    EXPECT_FALSE(constrainToValue(unclosed.data(), 3, 1, 3));
    EXPECT_EQ(unclosed[0], -1);
    EXPECT_EQ(unclosed[1 * 3 + 1], le(0));
}

TEST(Intersection, RelaxedIntersectionMeetsWhereOpenZonesOnlyTouch) {
    Matrix below = oracle::initZone(2);
    below[2] = lt(1);
    Matrix above = oracle::initZone(2);
    above[1] = lt(-1);
    EXPECT_FALSE(intersects(below.data(), above.data(), 2));
    Matrix touching(4);
    // The zones are x1 < 1 and x1 > 1. The relaxed form reads both bounds as non-strict and leaves
    // the single point x1 == 1, whereas the exact tests find nothing in common.
    ASSERT_TRUE(intersectRelaxed(touching.data(), below.data(), above.data(), 2));
    EXPECT_EQ(touching, (Matrix{le(0), le(-1), le(1), le(0)}));
    // intersect writes its result into its first argument, so it works on a copy and below stays
    // usable.
    Matrix plain = below;
    EXPECT_FALSE(intersect(plain.data(), above.data(), 2));
    EXPECT_EQ(plain[0], -1);
}

TEST(Relation, IgnoresEntryZeroZeroAndTheLastDiagonal) {
    Matrix a = oracle::initZone(3);
    Matrix b = a;
    b[0] = -1;
    b[8] = le(7);
    // Entry 0 is where the empty mark is written, so relation does not notice an emptied matrix.
    // Emptiness has to be tested before two zones are compared.
    EXPECT_EQ(relation(a.data(), b.data(), 3), Equal);
    EXPECT_TRUE(isSubsetEq(b.data(), a.data(), 3));
    b[4] = le(7);  // the middle diagonal entry is compared
    // The code describes the first argument in terms of the second. Entry 4 is le(0) in a and the
    // looser le(7) in b, so a counts as the subset.
    EXPECT_EQ(relation(a.data(), b.data(), 3), Subset);
    EXPECT_EQ(relation(b.data(), a.data(), 3), Superset);
    b[1] = le(-1);
    // Now b is looser in entry 4 and tighter in entry 1, so neither matrix includes the other.
    EXPECT_EQ(relation(a.data(), b.data(), 3), Different);
    EXPECT_FALSE(isSubsetEq(a.data(), b.data(), 3));
    EXPECT_EQ(relation(nullptr, nullptr, 3), Equal) << "the same matrix is not read";
    EXPECT_TRUE(isSubsetEq(nullptr, nullptr, 3));
}

TEST(Relation, NamesOfTheCodes) {
    EXPECT_STREQ(relationName(Different), "Different");
    EXPECT_STREQ(relationName(Superset), "Superset");
    EXPECT_STREQ(relationName(Subset), "Subset");
    EXPECT_STREQ(relationName(Equal), "Equal");
    EXPECT_STREQ(relationName(4), "Error");
}

TEST(DimensionOne, TheReferenceClockAloneIsEqualIncludedAndIntersecting) {
    Matrix a = {le(0)};
    Matrix b = {le(0)};
    EXPECT_EQ(relation(a.data(), b.data(), 1), Equal);
    EXPECT_TRUE(isSubsetEq(a.data(), b.data(), 1));
    EXPECT_TRUE(intersects(a.data(), b.data(), 1));
    EXPECT_TRUE(intersect(a.data(), b.data(), 1));
    convexUnion(a.data(), b.data(), 1);
    EXPECT_EQ(a[0], le(0));
    EXPECT_TRUE(closure(a.data(), 1));
    EXPECT_TRUE(isInitZone(a.data(), 1));
    EXPECT_TRUE(containsZero(a.data(), 1));
    EXPECT_TRUE(hasNoUpperBounds(a.data(), 1));
    EXPECT_TRUE(checkValid(a.data(), 1));
    Matrix init(1);
    setInit(init.data(), 1);
    EXPECT_EQ(init[0], le(0));
}

TEST(PointTests, IntegerAndRealValuationsOnTheBoundaries) {
    // 1 <= x1 < 3, x2 <= x1.
    Matrix zone = {le(0), le(-1), le(0),  //
                   lt(3), le(0),  INF,    //
                   lt(3), le(0),  le(0)};
    // The INF given for x1 - x2 is not closed: x1 < 3 and x2 >= 0 imply x1 - x2 < 3. The point
    // tests run on the closed matrix.
    ASSERT_TRUE(oracle::referenceClose(zone, 3));
    struct Case {
        std::vector<int32_t> point;
        bool inside;
    };
    // The point (1, 1) lies on two non-strict bounds and is inside, (3, 0) lies on the strict
    // upper bound and is outside, and (1, 2) fails only through x2 - x1 <= 0.
    for (const Case& c : {Case{{0, 1, 1}, true}, Case{{0, 2, 0}, true}, Case{{0, 3, 0}, false},
                          Case{{0, 0, 0}, false}, Case{{0, 1, 2}, false}}) {
        EXPECT_EQ(containsPoint(c.point.data(), zone.data(), 3), c.inside) << c.point[1] << "," << c.point[2];
    }
    struct RealCase {
        std::vector<double> point;
        bool inside;
    };
    // Real points are compared with a tolerance between 1e-15 and 1e-13. A value 1e-15 below a
    // bound counts as lying on it: at the strict bound 3 it is outside, at the non-strict bound 1
    // it is inside. At a distance of 1e-13 both answers turn round.
    for (const RealCase& c : {RealCase{{0, 1.0, 1.0}, true}, RealCase{{0, 3.0 - 1e-15, 0}, false},
                              RealCase{{0, 3.0 - 1e-13, 0}, true}, RealCase{{0, 1.0 - 1e-15, 0}, true},
                              RealCase{{0, 1.0 - 1e-13, 0}, false}}) {
        EXPECT_EQ(containsRealPoint(c.point.data(), zone.data(), 3), c.inside)
            << c.point[1] << "," << c.point[2];
    }
    // Twice this value does not fit 32 bits, so it has no raw bound. It must still come out as
    // outside rather than wrap round to a small or negative number.
    int32_t huge[] = {0, 2000000000, 0};
    EXPECT_FALSE(containsPoint(huge, zone.data(), 3));
}

TEST(ShapeTests, InitZoneNoUpperBoundsZeroAndValidity) {
    Matrix init(9);
    setInit(init.data(), 3);
    EXPECT_TRUE(isInitZone(init.data(), 3));
    EXPECT_TRUE(hasNoUpperBounds(init.data(), 3));
    EXPECT_TRUE(containsZero(init.data(), 3));
    EXPECT_TRUE(checkValid(init.data(), 3));

    Matrix difference = init;
    difference[2 * 3 + 1] = le(4);
    EXPECT_FALSE(isInitZone(difference.data(), 3));
    // A bound on a difference does not stop time, because x1 and x2 grow together. Only column 0
    // matters here.
    EXPECT_TRUE(hasNoUpperBounds(difference.data(), 3));

    Matrix bounded = init;
    bounded[2 * 3] = le(4);
    EXPECT_FALSE(hasNoUpperBounds(bounded.data(), 3));
    EXPECT_FALSE(checkValid(bounded.data(), 3)) << "x2 - x1 is not tightened to 4";
    ASSERT_TRUE(closure(bounded.data(), 3));
    EXPECT_TRUE(checkValid(bounded.data(), 3));

    // With x1 stopped only x2 must be free: of every upper bound, alone or above x1.
    struct Divergence {
        Matrix zone;
        bool withX1Stopped;
    };
    // Bit i of the string stops clock i.
    const uint32_t x1Stopped = 1u << 1;
    Matrix x1Bounded = init;
    x1Bounded[1 * 3] = le(4);
    Matrix x2AboveX1 = init;
    x2AboveX1[2 * 3 + 1] = le(4);
    Matrix x1AboveX2 = init;
    x1AboveX2[1 * 3 + 2] = le(4);
    // A stopped x1 makes x1 <= 4 harmless. It also turns x2 - x1 <= 4 into a ceiling for x2, so
    // that zone no longer lets time pass without limit, while x1 - x2 <= 4 only gets looser as x2
    // grows.
    for (const Divergence& d :
         {Divergence{init, true}, Divergence{x1Bounded, true}, Divergence{bounded, false},
          Divergence{x2AboveX1, false}, Divergence{x1AboveX2, true}}) {
        EXPECT_EQ(letsTimeDiverge(d.zone.data(), 3, &x1Stopped), d.withX1Stopped);
        const uint32_t noneStopped = 0;
        EXPECT_EQ(letsTimeDiverge(d.zone.data(), 3, &noneStopped), hasNoUpperBounds(d.zone.data(), 3));
    }

    Matrix away = init;
    away[2] = lt(0);
    EXPECT_FALSE(containsZero(away.data(), 3));
    EXPECT_FALSE(isInitZone(away.data(), 3));

    Matrix positiveRowZero = init;
    // This reads 0 - x1 <= 1 and would admit x1 == -1, but a valid matrix has no positive entry in
    // row 0.
    positiveRowZero[1] = le(1);
    EXPECT_FALSE(checkValid(positiveRowZero.data(), 3));
    Matrix negativeDiagonal = init;
    negativeDiagonal[4] = lt(0);
    // lt(0) is raw 0 and below le(0), which is raw 1, so the strict zero already counts as
    // negative.
    EXPECT_TRUE(hasNegativeDiagonal(negativeDiagonal.data(), 3));
    EXPECT_TRUE(diagonalAtMostZero(negativeDiagonal.data(), 3));
    EXPECT_FALSE(hasNegativeDiagonal(init.data(), 3));
    Matrix looseDiagonal = init;
    looseDiagonal[4] = le(2);
    EXPECT_FALSE(diagonalAtMostZero(looseDiagonal.data(), 3));
}

}  // namespace
}  // namespace dbm
