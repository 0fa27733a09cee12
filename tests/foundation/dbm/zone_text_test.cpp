// Readable constraint text of DBMs and federations with clock names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dbm/clock_accessor.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/zone_text.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::above;
using fixtures::atLeast;
using fixtures::atMost;
using fixtures::below;
using fixtures::differenceAtMost;
using fixtures::makeZone;
using fixtures::Zone;

// Clocks x = 1, y = 2, z = 3.
class ModelClocks final : public ClockAccessor {
  public:
    // EXPECT_NE records a failure without leaving the function, so index 0 still returns "t(0)"
    // and the test runs on. The table has four entries, so a clock index must stay below 4.
    std::string getClockName(uint32_t clock) const override {
        EXPECT_NE(clock, 0u) << "the reference clock is never printed";
        static const char* const names[] = {"t(0)", "x", "y", "z"};
        return names[clock];
    }
};

// The matrix is built from the zone's raw data, so dim has to be the dimension the zone was made
// with.
std::string text(const Zone& zone, uint32_t dim, bool allFinite = false) {
    return toString(matrix_t(zone.data(), dim), ModelClocks(), allFinite);
}

// The dim of a row must equal the dimension given to makeZone in the same row; what only labels a
// failure.
struct TextCase {
    const char* what;
    uint32_t dim;
    Zone zone;
    bool allFinite;
    std::string expected;
};

// Terms follow the matrix row by row, and a merged equality stands where the first of its two
// bounds would. In "fixed distance", x-y<=2 and y-x<=-2 give x==y+2; as y is at least 0, x is at
// least 2, which explains the "2<=x" nobody asked for. In "implied bounds are left out", y-x<=5
// follows from y<=5 and x>=0, so it appears only when allFinite is set.
TEST(ZoneText, ConstraintsOfOneDBM) {
    const std::vector<TextCase> cases = {
        {"only non-negative clocks", 3, makeZone(3, {}), false, "true"},
        {"dimension one", 1, makeZone(1, {}), false, "true"},
        {"fixed clock prints once", 2, makeZone(2, {atLeast(1, 3), atMost(1, 3)}), false, "(x==3)"},
        {"clock fixed at zero", 2, makeZone(2, {atMost(1, 0)}), false, "(x==0)"},
        {"lower bound number first, upper bound name first", 2, makeZone(2, {atLeast(1, 2), below(1, 7)}),
         false, "(2<=x && x<7)"},
        {"strict lower bound", 2, makeZone(2, {above(1, 3)}), false, "(3<x)"},
        {"equal clocks", 3, makeZone(3, {differenceAtMost(1, 2, 0), differenceAtMost(2, 1, 0)}), false,
         "(x==y)"},
        {"fixed distance", 3, makeZone(3, {differenceAtMost(1, 2, 2), differenceAtMost(2, 1, -2)}), false,
         "(2<=x && x-y==2)"},
        {"difference with a value", 3, makeZone(3, {{1, 2, lessThan(5)}}), false, "(x-y<5)"},
        {"difference against zero compares the clocks", 3, makeZone(3, {{1, 2, lessThan(0)}}), false,
         "(x<y)"},
        {"implied bounds are left out", 3,
         makeZone(3, {atMost(1, 2), atMost(2, 5), differenceAtMost(1, 2, 0)}), false,
         "(x<=2 && x<=y && y<=5)"},
        {"all finite prints the trivial lower bound", 2, makeZone(2, {}), true, "(0<=x)"},
        {"all finite still merges an equality", 2, makeZone(2, {atLeast(1, 3), atMost(1, 3)}), true,
         "(x==3)"},
        {"all finite prints implied bounds", 3,
         makeZone(3, {atMost(1, 2), atMost(2, 5), differenceAtMost(1, 2, 0)}), true,
         "(0<=x && 0<=y && x<=2 && x<=y && y<=5 && y-x<=5)"},
        {"all finite merges fixed distances", 3,
         makeZone(3, {atMost(1, 4), differenceAtMost(1, 2, 1), differenceAtMost(2, 1, -1)}), true,
         "(1<=x && 0<=y && x<=4 && x-y==1 && y<=3)"},
    };
    for (const TextCase& c : cases) {
        // The fatal assertion ends the test before an empty zone's data would be used as a matrix.
        ASSERT_FALSE(c.zone.empty()) << c.what;
        EXPECT_EQ(text(c.zone, c.dim, c.allFinite), c.expected) << c.what;
    }
}

// A matrix or federation built from a dimension alone holds no valuation, unlike an unconstrained
// zone, which prints "true".
TEST(ZoneText, EmptyValuesPrintFalse) {
    EXPECT_EQ(toString(matrix_t(3), ModelClocks(), false), "false");
    EXPECT_EQ(toString(fed_t(3), ModelClocks(), false), "false");
}

// The pushed DBM is printed ahead of the one given to the constructor, so the newest comes first.
// Each DBM brings its own parentheses, and a single unconstrained one prints a bare "true".
TEST(ZoneText, FederationJoinsItsDBMsInListOrder) {
    Zone low = makeZone(2, {atMost(1, 2)});
    Zone high = makeZone(2, {atLeast(1, 5)});
    fed_t federation(low.data(), 2);
    federation.pushNode(FedNode::create(nullptr, matrix_t(high.data(), 2)));
    EXPECT_EQ(toString(federation, ModelClocks(), false), "(5<=x) || (x<=2)");
    EXPECT_EQ(toString(fed_t(makeZone(2, {}).data(), 2), ModelClocks(), false), "true");
}

// x1-x2<=3 and x2<=4 together imply x1<=7, which is therefore missing from the expected text.
TEST(ZoneText, IndexedNamesMatchTheConstraintPrinter) {
    Zone zone = makeZone(3, {differenceAtMost(1, 2, 3), atMost(2, 4)});
    EXPECT_EQ(toString(matrix_t(zone.data(), 3), IndexedClockAccessor(), false), "(x1-x2<=3 && x2<=4)");
}

}  // namespace
}  // namespace dbm
