// Edges: their text, their reference text for the client, the guard tests and the variables they
// read and write.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/edge.h"
#include "runtime/system.h"
#include "support/network_builder.h"
#include "support/recording_state.h"
#include "support/test_expressions.h"

namespace {

TEST(Edge, WriteGivesProcessLocationsAndTheThreeTexts) {
    SystemHandle system(new System());
    system->reserveLocations(2);
    ProcessBuilder builder(*system, "P", {"a", "b"});
    Edge& edge = builder.addEdge(0, 1);
    // The text is stored beside the expressions and not derived from them: the constants here have
    // nothing to do with "x > 2", yet that is what write prints.
    edge.setGuard(ExpressionHandle(new Constant(1)), ExpressionHandle(new Constant(1)), "x > 2");
    edge.setSynchronisation(ExpressionHandle(new Constant(3)), {}, "c!");
    edge.setAssignment(ExpressionHandle(new Constant(1)), "x := 0");
    builder.finish();
    system->finaliseProcesses();
    std::ostringstream plain;
    edge.write(plain, 0);
    EXPECT_EQ(plain.str(), "P.a->P.b { x > 2, c!, x := 0 }");
    std::ostringstream indented;
    edge.write(indented, 1);
    // An indentation of 1 puts one tab before the process name and another after the opening
    // brace.
    EXPECT_EQ(indented.str(), "\tP.a->P.b { \tx > 2, c!, x := 0 }");
}

TEST(Edge, ReferenceEntriesAreWrittenNewestFirst) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    // The fillers take process numbers 0 to 3, so P becomes 4, the number that opens each
    // reference entry.
    for (int32_t process = 0; process < 4; ++process)
        system->addProcess(ProcessHandle(new Process(0, "filler")), false);
    ProcessBuilder builder(*system, "P", {"a"});
    Edge& edge = builder.addEdge(0, 0);
    edge.addReference(3, {1, 2});
    edge.addReference(7, {});
    builder.finish();
    system->finaliseProcesses();
    std::ostringstream out;
    edge.writeReference(out);
    // An entry is the process number, the first argument, the listed numbers and a semicolon. The
    // entry added last, 7 with an empty list, comes out first.
    EXPECT_EQ(out.str(), "4 7 ; 4 3 1 2 ; ");
}

TEST(Edge, WithoutSynchronisationIsTauOnNoChannel) {
    Edge edge;
    edge.setSynchronisation(ExpressionHandle(new Constant(0)), {}, "tau");
    RecordingState state;
    EXPECT_EQ(edge.getSyncText(), "tau");
    EXPECT_TRUE(edge.getChannels().empty());
    EXPECT_EQ(edge.getSync()->evaluate(state), 0);
}

// Each expression reads a different index, so a source left out of the union would show as a
// missing number. Only the update writes here, and its read of 4 must not turn up among the
// writes.
TEST(Edge, ReadsUniteGuardsSyncAndUpdateWritesAreTheUpdates) {
    Edge edge;
    edge.setGuard(readsAndWrites({1}, {}), readsAndWrites({2}, {}), "");
    edge.setSynchronisation(readsAndWrites({3}, {}), {}, "");
    edge.setAssignment(readsAndWrites({4}, {5, 6}), "");
    EXPECT_EQ(edge.getReads(), (Expression::IndexSet{1, 2, 3, 4}));
    EXPECT_EQ(edge.getWrites(), (Expression::IndexSet{5, 6}));
}

TEST(Edge, GuardTestsAnswerTheirExpressions) {
    Edge edge;
    RecordingState state;
    state.clocks[1] = 7;
    // The guard is the constant 2 to show that a nonzero value other than 1 counts as true. The
    // clock guard demands x1 <= 5 while clock 1 stands at 7, so the two tests must give different
    // answers.
    edge.setGuard(ExpressionHandle(new Constant(2)),
                  ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{1, 0, dbm::lessEqual(5)})),
                  "");
    EXPECT_TRUE(edge.evaluateGuard(state));
    EXPECT_FALSE(edge.evaluateClockGuard(state));
}

}  // namespace
