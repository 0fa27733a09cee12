/*
 * Compiles small one-template models from text and inspects the edges that result: guard, clock
 * guard, synchronisation, assignment and the texts kept for display. Much of it concerns how a
 * guard is divided. Plain clock comparisons joined by "and" are pulled out into a separate clock
 * guard, whereas a guard that cannot be split this way is kept whole, marked as floating point,
 * and used as both guards. The fixture owns the compiled model, and the edges under test belong to
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// The edges of the only process of a one-template model.
class EdgeCompilationTest : public ::testing::Test {
  protected:
    // The returned list lives inside the model, and each call replaces that model. Edges from an
    // earlier call must therefore not be used after the next one, so a test with several models
    // finishes with one edge before compiling again.
    const std::vector<EdgeHandle>& compileEdges(const std::string& declarations,
                                                const std::string& transitions) {
        model = std::make_unique<CompiledSystem>(
            nta(declarations, templ("P", "", "", location("a") + location("b") + init("a") + transitions),
                "system P;"));
        return model->system->getStaticProcesses().at(0)->getEdges();
    }

    std::unique_ptr<CompiledSystem> model;
};

// Missing labels still yield expressions, so callers need no null checks: the guard reads "1", and
// the synchronisation is the constant 0, which no channel uses since their numbers start at 1.
TEST_F(EdgeCompilationTest, AnEdgeWithoutLabelsHasConstantGuardsUpdateAndAnInternalSynchronisation) {
    const Edge& edge = *compileEdges("", transition("a", "b")).at(0);
    EXPECT_EQ("1", edge.getGuardText());
    EXPECT_TRUE(edge.getGuard()->isConstant());
    EXPECT_TRUE(edge.getClockGuard()->isConstant());
    EXPECT_TRUE(edge.getAssignment()->isConstant());
    EXPECT_EQ("tau", edge.getSyncText());
    EXPECT_TRUE(edge.getChannels().empty());
    ASSERT_TRUE(edge.getSync()->isConstant());
    EXPECT_EQ(0, static_cast<Constant&>(*edge.getSync()).getValue());
    EXPECT_EQ("a", edge.source->getName());
    EXPECT_EQ("b", edge.target->getName());
}

// Of the three conditions, x < 5 and y >= 2 become the two terms of the clock guard. The condition
// on n is left out of it, while the guard text keeps all three.
TEST_F(EdgeCompilationTest, TheClockGuardKeepsOnlyTheClockConstraintsOfTheGuard) {
    const Edge& edge = *compileEdges("clock x, y; int[0,3] n;",
                                     transition("a", "b", {{"guard", "x < 5 && n > 0 && y >= 2"}}))
                            .at(0);
    EXPECT_EQ("x < 5 && n > 0 && y >= 2", edge.getGuardText());
    EXPECT_FALSE(edge.getGuard()->isConstant());
    auto* clockGuard = dynamic_cast<ClockExpr*>(edge.getClockGuard().get());
    ASSERT_NE(nullptr, clockGuard);
    EXPECT_EQ(2u, clockGuard->getTerms().size());
}

// Channels are numbered from 1 in order of declaration, so a, b and c take 1 to 3 and d takes 4 to
// 6. As i can be 0 to 2, every element is possible. Receiving edges list the numbers negated.
TEST_F(EdgeCompilationTest, AChannelArrayElementCanTakeEveryChannelOfTheArray) {
    const std::vector<EdgeHandle>& edges = compileEdges(
        "chan a, b, c; chan d[3]; int[0,2] i;", transition("a", "b", {{"synchronisation", "d[i]?"}}) +
                                                    transition("b", "a", {{"synchronisation", "d[i]!"}}));
    EXPECT_EQ((Edge::ChannelSet{-6, -5, -4}), edges.at(0)->getChannels());
    EXPECT_EQ((Edge::ChannelSet{4, 5, 6}), edges.at(1)->getChannels());
    EXPECT_EQ("d[i]?", edges.at(0)->getSyncText());
}

// The square root of a clock is no clock constraint, so one object serves as both guards. Only
// location a, the source of that edge, is marked; b, whose edge has no guard, is not.
TEST_F(EdgeCompilationTest, AGuardReadingAClockThroughArithmeticIsOneFloatingPointGuardMarkingItsSource) {
    const std::vector<EdgeHandle>& edges = compileEdges(
        "clock x; double d = 0.5;", transition("a", "b", {{"guard", "sqrt(x) > d"}}) + transition("b", "a"));
    const Edge& edge = *edges.at(0);
    EXPECT_EQ(edge.getGuard().get(), edge.getClockGuard().get());
    EXPECT_TRUE(edge.getGuard()->usesDouble());
    EXPECT_TRUE(edge.source->hasDoubleGuard);
    EXPECT_FALSE(edges.at(1)->source->hasDoubleGuard);
    EXPECT_TRUE(model->system->usesFloatingPoint);
}

// On a concrete state the disjunction is computed from the clock values: x at 1.5 meets neither x
// < 1.5 nor x > 3.5, so it fails. On a zone the same guard counts as true in every case, including
// those that are false for the concrete values.
TEST_F(EdgeCompilationTest, AGuardKeptWholeReadsItsClocksOnConcreteStatesAndHoldsOnZones) {
    struct Case {
        const char* guard;
        double x;
        bool holds;
    };
    const Case cases[] = {
        {"x < 1.5 || x > 3.5", 0, true},     {"x < 1.5 || x > 3.5", 1.5, false},
        {"x < 1.5 || x > 3.5", 3.6, true},   {"x > 3.5 || x < 1.5", 0, true},
        {"x > 3.5 || x < 1.5", 2, false},    {"x <= 1.5 || x > 3.5", 1.5, true},
        {"x - y < 0.5 || x > 3.5", 0, true}, {"x - y < 0.5 || x > 3.5", 1, false},
    };
    for (const Case& c : cases) {
        const Edge& edge = *compileEdges("clock x, y;", transition("a", "b", {{"guard", c.guard}})).at(0);
        ASSERT_TRUE(edge.getClockGuard()->usesDouble()) << c.guard;
        std::unique_ptr<ConcreteState> state(model->system->createInitialConcreteState());
        // Clock 1 is x, the first one declared. y keeps its initial 0, so x - y is 1 in the last
        // case and fails the bound of 0.5.
        state->setClockValue(1, c.x);
        EXPECT_EQ(c.holds, edge.evaluateClockGuard(*state)) << c.guard << " at x = " << c.x;
        SymbolicState* zone = model->system->newSymbolicState();
        state->copyDiscreteTo(*zone);
        EXPECT_TRUE(edge.evaluateGuard(*zone)) << c.guard;
        zone->release();
    }
}

// Comparing a clock directly with a double can still be split off, as a DoubleClockExpr, so the
// source is not marked. A guard on doubles alone leaves a constant clock guard. Either way the
// system counts as using floating point.
TEST_F(EdgeCompilationTest, ClocksComparedWithDoublesInAGuardAreItsClockGuard) {
    const std::vector<EdgeHandle>& edges =
        compileEdges("clock x; double d = 0.5;", transition("a", "b", {{"guard", "x >= 2.5 && d < 1.5"}}) +
                                                     transition("b", "a", {{"guard", "d > 0.25"}}));
    const Edge& comparison = *edges.at(0);
    EXPECT_NE(comparison.getGuard().get(), comparison.getClockGuard().get());
    EXPECT_NE(nullptr, dynamic_cast<DoubleClockExpr*>(comparison.getClockGuard().get()));
    EXPECT_FALSE(comparison.getClockGuard()->usesDouble());
    EXPECT_FALSE(comparison.source->hasDoubleGuard);
    const Edge& noClock = *edges.at(1);
    EXPECT_TRUE(noClock.getClockGuard()->isConstant());
    EXPECT_FALSE(noClock.source->hasDoubleGuard);
    EXPECT_TRUE(model->system->usesFloatingPoint);
}

// The model is written with "=", but the text comes back with ":=". The write set holds the index
// of n alone, the one variable assigned.
TEST_F(EdgeCompilationTest, TextsWriteAssignmentsInTheOldForm) {
    const Edge& edge =
        *compileEdges(
             "int[0,9] n; chan c;",
             transition("a", "b",
                        {{"assignment", "n = n + 1"}, {"synchronisation", "c!"}, {"probability", "3"}}))
             .at(0);
    EXPECT_EQ("n := n + 1", edge.getAssignmentText());
    EXPECT_EQ("c!", edge.getSyncText());
    EXPECT_EQ("3", edge.getProbabilityText());
    EXPECT_EQ((Edge::ChannelSet{1}), edge.getChannels());
    const auto n = static_cast<int32_t>(model->system->findVariable("n")->getIndex());
    EXPECT_EQ((Expression::IndexSet{n}), edge.getAssignment()->getWrites());
}

}  // namespace
