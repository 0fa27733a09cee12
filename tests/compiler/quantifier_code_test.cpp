/*
 * Compiles quantifiers and sums as edge guards and checks the values they leave, over integer
 * ranges and over live processes of a dynamic template. Each test calls compileGuards, which
 * builds the model and a fresh initial state, and then reads the guards with guardValue. Tests
 * that need live processes call runUpdate in between, since the guards are evaluated on the same
 * state that the update changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/process.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// Guards of edges of one process, evaluated on the initial concrete state, where the dynamic template
// D has no live instance until an update spawns some.
class QuantifierCodeTest : public ::testing::Test {
  protected:
    // The update goes on edge 0 and the guards on the edges after it, in the order given;
    // guardValue and runUpdate rely on this layout.
    void compileGuards(const std::vector<std::string>& guards, const std::string& update = "1") {
        std::string transitions = transition("a", "a", {{"assignment", update}});
        for (const std::string& guard : guards)
            transitions += transition("a", "a", {{"guard", guard}});
        model = std::make_unique<CompiledSystem>(
            nta("dynamic D(int v); int[0,9] n = 5; double d = 0.5;",
                templ("D", "int v", "int[0,9] w = 3;", location("s") + init("s")) +
                    templ("P", "", "", location("a") + init("a") + transitions),
                "system P;"));
        state.reset(model->system->createInitialConcreteState());
    }

    int32_t guardValue(size_t guard) {
        // Skips edge 0, which carries the update.
        return model->system->getStaticProcesses()[0]->getEdges().at(guard + 1)->getGuard()->evaluate(*state);
    }

    void runUpdate() {
        model->system->getStaticProcesses()[0]->getEdges().at(0)->getAssignment()->evaluate(*state);
    }

    std::unique_ptr<CompiledSystem> model;
    std::unique_ptr<ConcreteState> state;
};

TEST_F(QuantifierCodeTest, QuantifiersOverEmptyRangesLeaveTheirNeutralValues) {
    // An empty forall gives 1, an empty exists 0 and an empty sum 0; the conditions are written so
    // that each guard is then 1. A single pass over d = 0.5 would already break the last one.
    compileGuards({"forall (i : int[1,0]) n > i", "!(exists (i : int[1,0]) n > i)",
                   "(sum (i : int[1,0]) n) == 0", "(sum (i : int[1,0]) d) < 0.25"});
    for (size_t guard = 0; guard < 4; ++guard)
        EXPECT_EQ(1, guardValue(guard)) << guard;
}

TEST_F(QuantifierCodeTest, StaticQuantifiersLeaveZeroOrOneAndSumsAddEveryValue) {
    compileGuards({"forall (i : int[0,3]) n > i", "forall (i : int[0,6]) n > i",
                   "exists (i : int[0,9]) n == i", "exists (i : int[6,9]) n == i",
                   "(sum (i : int[0,3]) i) == 6", "(sum (i : int[0,2]) d) > 1.4",
                   "(forall (i : int[0,1]) n + i) == 1", "(exists (i : int[0,1]) n - 5 + i) == 1"});
    // With n = 5, n > i fails at i = 5, and the sum of d is 3 * 0.5 = 1.5. The last two bodies
    // yield numbers such as 5 and 6, yet the quantifier must leave exactly 1.
    const int32_t expected[] = {1, 0, 1, 0, 1, 1, 1, 1};
    for (size_t guard = 0; guard < 8; ++guard)
        EXPECT_EQ(expected[guard], guardValue(guard)) << guard;
}

TEST_F(QuantifierCodeTest, DynamicQuantifiersOverNoLiveProcessDoNotRunTheirBody) {
    // w starts at 3, so a single live D would turn each of these guards to 0.
    compileGuards({"forall (p : D) (p.w > 5)", "!(exists (p : D) (p.w < 5))", "(sum (p : D) (p.w)) == 0.0"});
    for (size_t guard = 0; guard < 3; ++guard)
        EXPECT_EQ(1, guardValue(guard)) << guard;
}

TEST_F(QuantifierCodeTest, ADynamicLoopEndsWithNoProcessBoundAndTheLiveCountInItsCounter) {
    compileGuards(
        {"(sum (p : D) (p.w + p.v)) == 9.0", "exists (p : D) (p.v == 2)", "forall (p : D) (p.v == 2)",
         "(sum (p : D) (p.w)) == 6.0", "(sum (p : D) (p.v)) == 3.0", "(sum (p : D) 1) == 2.0"},
        "spawn D(1), spawn D(2)");
    // Must run before the guards are read. It leaves D(1) and D(2) live, both with w = 3, so the
    // first sum is (3 + 1) + (3 + 2) = 9, and the forall fails on D(1).
    runUpdate();
    const int32_t expected[] = {1, 1, 0, 1, 1, 1};
    for (size_t guard = 0; guard < 6; ++guard)
        EXPECT_EQ(expected[guard], guardValue(guard)) << guard;

    Variable* iteration = model->system->findVariable("SUM");
    Variable* counter = model->system->findVariable("SUMCOUNTER");
    ASSERT_NE(nullptr, iteration);
    ASSERT_NE(nullptr, counter);
    // The loop variable is back at -1, bound to no process, while the counter still holds the two
    // live processes.
    EXPECT_EQ(-1, iteration->getValue(*state));
    EXPECT_EQ(2, counter->getValue(*state));
}

}  // namespace
