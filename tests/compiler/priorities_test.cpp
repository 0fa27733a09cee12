/*
 * Compiles small models with channel and process priorities and checks the relation that ends up
 * in the System. Tests that expect success build a CompiledSystem and query hasPriorityOver with
 * channel numbers, where index 0 stands for the default level. Tests that expect a refusal go
 * through compileError, which hands the message back as text. The fixture at the end covers the
 * mode that forces a full priority order, and its tests are skipped unless that switch is on.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/runtime_errors.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// Channels a, b, c are numbers 1, 2, 3; the priority declarations follow the system line.
std::string modelWithPriorities(const std::string& priorities) {
    return nta("chan a, b, c;", templ("P", "", "", location("l") + init("l")), priorities + " system P;");
}

std::string compileError(const std::string& priorities) {
    // Loading stays outside the try block, so only a CompileError thrown by compile() is turned
    // into text.
    LoadedModel model(modelWithPriorities(priorities));
    try {
        model.compile();
    } catch (const CompileError& error) {
        EXPECT_EQ((std::pair<int32_t, int32_t>{0, 2147483647}), error.getPosition());
        return error.what();
    }
    // This text matches no expected message, so a model that compiles fails the caller's
    // comparison.
    return "compiled";
}

TEST(PriorityTest, WithoutPrioritiesTheRelationStaysEmpty) {
    CompiledSystem model(modelWithPriorities(""));
    EXPECT_FALSE(model.system->hasPriorities);
    EXPECT_EQ(0, model.system->getPriorityDimension());
}

TEST(PriorityTest, ProcessPrioritiesAloneSizeTheRelationAndLeaveItClear) {
    CompiledSystem model(
        nta("chan a, b;",
            templ("P", "", "", location("l") + init("l")) + templ("Q", "", "", location("l") + init("l")),
            "system P < Q;"));
    EXPECT_TRUE(model.system->hasPriorities);
    // Two channels plus index 0 give 3; the assertion keeps the loop below inside the relation.
    ASSERT_EQ(3, model.system->getPriorityDimension());
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_FALSE(model.system->hasPriorityOver(i, j));
}

TEST(PriorityTest, EachGroupRanksAboveTheGroupToItsLeft) {
    CompiledSystem model(modelWithPriorities("chan priority a, b < c;"));
    const System& system = *model.system;
    EXPECT_TRUE(system.hasPriorities);
    EXPECT_TRUE(system.hasPriorityOver(3, 1));
    EXPECT_TRUE(system.hasPriorityOver(3, 2));
    EXPECT_FALSE(system.hasPriorityOver(1, 2));
    EXPECT_FALSE(system.hasPriorityOver(2, 1));
    EXPECT_FALSE(system.hasPriorityOver(1, 3));
    EXPECT_FALSE(system.hasPriorityOver(0, 1));
}

TEST(PriorityTest, DefaultStandsForEveryChannelNotNamed) {
    CompiledSystem model(modelWithPriorities("chan priority a < default < c;"));
    const System& system = *model.system;
    EXPECT_TRUE(system.hasPriorityOver(0, 1));
    EXPECT_TRUE(system.hasPriorityOver(3, 0));
    // b is not named: it takes the default level's place.
    EXPECT_TRUE(system.hasPriorityOver(2, 1));
    // c ranks above the default level and b sits on it, so c beats b although no declaration names
    // b.
    EXPECT_TRUE(system.hasPriorityOver(3, 2));
}

TEST(PriorityTest, ACycleIsACompileErrorNamingChannelNumbers) {
    // Either declaration is consistent alone; the cycle appears when both are combined. The
    // pattern leaves open which channels are reported.
    const std::string message = compileError("chan priority a < b; chan priority b < a;");
    EXPECT_TRUE(
        std::regex_match(message, std::regex(R"(\$Inconsistent_priorities_for_channels [1-3] \$and [1-3])")))
        << message;
}

// These need KALVEX_FORCE_FULL_PRIORITY_ORDER at start-up; CTest runs them once with it set.
class FullPriorityOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Compiler::switches().forceFullPriorityOrder)
            GTEST_SKIP() << "KALVEX_FORCE_FULL_PRIORITY_ORDER is not set";
    }
};

TEST_F(FullPriorityOrderTest, TwoPriorityDeclarationsAreRefusedEvenWhenConsistent) {
    // Both declarations agree on a < b < c, so a cycle cannot be the cause of the refusal.
    EXPECT_EQ("$Priority_declaration_must_be_on_single_line",
              compileError("chan priority a < b; chan priority b < c;"));
}

TEST_F(FullPriorityOrderTest, TheFirstGroupIsPlacedAboveTheDefaultLevel) {
    CompiledSystem model(modelWithPriorities("chan priority a < b;"));
    const System& system = *model.system;
    EXPECT_TRUE(system.hasPriorityOver(1, 0));
    // c is not named and so sits at the default level; even a, in the lowest named group, ranks
    // above it.
    EXPECT_TRUE(system.hasPriorityOver(1, 3));
    EXPECT_TRUE(system.hasPriorityOver(2, 3));
    EXPECT_TRUE(system.totalPriorityOrder);
}

TEST_F(FullPriorityOrderTest, OnlyProcessPrioritiesNeedNoChannelOrder) {
    CompiledSystem model(
        nta("chan a;",
            templ("P", "", "", location("l") + init("l")) + templ("Q", "", "", location("l") + init("l")),
            "system P < Q;"));
    EXPECT_TRUE(model.system->hasPriorities);
}

}  // namespace
