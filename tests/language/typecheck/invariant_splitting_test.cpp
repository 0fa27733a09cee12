// Splitting typed invariants as a location check does: seeded with the constant 1, the conjuncts that
// stay are joined left to right, a cost-rate equation moves out, and the flags tell of strict bounds
// and clock rates.
#include "language/typecheck/invariant_splitting.h"

#include "support/typed_model.h"

#include <gtest/gtest.h>

#include <string>

namespace Ardun::testing {
namespace {

// Clocks x, y and xs[3], an int i and a cost variable c (made by hand: no model text declares one).
class InvariantSplitting : public ::testing::Test {
  protected:
    InvariantSplitting() : model("clock x, y;\nclock xs[3];\nint i;\n") {
        model.system.addVariable(model.system.getGlobals(), type_t::createPrimitive(COST), "c", {});
    }

    InvariantParts split(const char* text) {
        invariant = model.expression(text);
        EXPECT_TRUE(model.type(invariant)) << text;
        InvariantParts parts;
        parts.invariant = expression_t::createConstant(1);
        splitInvariant(parts, invariant, false);
        return parts;
    }

    TypedModel model;
    expression_t invariant;  // the last one split
};

TEST_F(InvariantSplitting, ConjunctsStayInOrderAndTheCostRateMovesOut) {
    const struct {
        const char* text;
        const char* invariant;  // "*" stands for the whole invariant as written, kept as one conjunct
        const char* costRate;   // "" for none
        bool strict, clockRate;
        int32_t costRates;
    } cases[] = {
        {"x <= 5 && c' == 2 && y' == 0", "1 && x <= 5 && y' == 0", "2", false, true, 1},
        {"x < 5", "1 && x < 5", "", true, false, 0},
        {"5 > x", "1 && 5 > x", "", false, false, 0},
        {"x < 5 && i > 0", "1 && (x < 5 && i > 0)", "", false, false, 0},
        {"x < 5 && y' == 1", "1 && x < 5 && y' == 1", "", true, true, 0},
        {"2 == c'", "1", "2", false, false, 1},
        {"c' == 1 && x <= 3 && c' == i + 1", "1 && x <= 3", "i + 1", false, false, 2},
        {"forall (k : int[0,2]) xs[k]' == 0", "1 && (*)", "", false, true, 0},
        {"forall (k : int[0,2]) c' == k", "1 && (*)", "k", false, false, 1},
        {"forall (k : int[0,2]) forall (l : int[0,2]) xs[k]' == l", "1 && (*)", "", false, true, 0},
        {"forall (k : int[0,2]) xs[k] < 5", "1 && (*)", "", false, false, 0},
        {"forall (k : int[0,2]) (xs[k] < 5 && xs[k]' == 1)", "1 && (*)", "", true, true, 0},
    };
    for (const auto& c : cases) {
        const InvariantParts parts = split(c.text);
        std::string expected = c.invariant;
        if (const size_t whole = expected.find('*'); whole != std::string::npos) {
            expected.replace(whole, 1, invariant.toString());
            EXPECT_TRUE(parts.invariant[1] == invariant) << c.text;
        }
        EXPECT_EQ(expected, parts.invariant.toString()) << c.text;
        EXPECT_EQ(c.costRate, parts.costRate.empty() ? std::string() : parts.costRate.toString()) << c.text;
        EXPECT_EQ(c.strict, parts.hasStrictBound) << c.text;
        EXPECT_EQ(c.clockRate, parts.hasClockRate) << c.text;
        EXPECT_EQ(c.costRates, parts.costRateCount) << c.text;
    }
}

TEST_F(InvariantSplitting, JoinedConjunctsCarryTheClassTheyAdd) {
    const InvariantParts parts = split("x <= 5 && c' == 2 && y' == 0");
    const expression_t& outer = parts.invariant;
    ASSERT_EQ(AND, outer.getKind());
    EXPECT_EQ(INVARIANT_WITH_RATE, outer.getType().getKind());
    EXPECT_EQ(INVARIANT, outer[0].getType().getKind());
    EXPECT_EQ("y' == 0", outer[1].toString());
}

TEST_F(InvariantSplitting, CollectingOnlyLeavesTheConjunctionAlone) {
    const expression_t invariant = model.expression("x < 5 && c' == 3 && y' == 1");
    ASSERT_TRUE(model.type(invariant));
    InvariantParts parts;
    splitInvariant(parts, invariant, true);
    EXPECT_TRUE(parts.invariant.empty());
    EXPECT_EQ("3", parts.costRate.toString());
    EXPECT_TRUE(parts.hasStrictBound);
    EXPECT_TRUE(parts.hasClockRate);
    EXPECT_EQ(1, parts.costRateCount);
}

}  // namespace
}  // namespace Ardun::testing
