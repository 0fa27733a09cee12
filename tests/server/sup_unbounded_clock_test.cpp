// Suprema of clocks decided exactly through the real command loop: a clock that a cycle letting time
// pass leaves unassigned before the condition is infinite, every other supremum is found by rounds
// that end. Each answer follows from the model by hand, the finite ones checked by reachability on
// both sides of the bound.
#include <gtest/gtest.h>

#include <string>

#include "support/query_job.h"
#include "support/server_session.h"

namespace {

struct OptionCase {
    const char* options;
    const char* query;
    const char* answer;
};

void expectUnderOptions(const std::string& model, const OptionCase& row) {
    SCOPED_TRACE(std::string(row.options) + " / " + row.query);
    const SessionOutcome outcome = runServerSession(newModelRequest(model) + "setOptions\n" + row.options +
                                                    ".\n" + modelCheckRequest(row.query) + "version\n");
    EXPECT_EQ(0, outcome.status);
    // The verdict is T, or M (maybe) under the lower and upper bound extrapolation asked for.
    EXPECT_NE(std::string::npos, outcome.reply.find(row.answer)) << outcome.reply;
    EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply;
}

// C resets z 300 times, each with z in [1, 3], then z <= 3 stops time; R1 loops beside it and y is
// never reset, so y is the time: at most 3 * 301. No cycle lets time pass, so the rounds go on until
// their bound lies above 903, under every extrapolation, search order and trace kind.
TEST(SupUnboundedClock, ATimeLockAfterManyResetsBoundsTheClockNeverReset) {
    const std::string model = sharedModel("clock_bounded_after_300_resets.xml");
    expectAnswers(model, "",
                  {
                      {"sup: Obs.y", "T\nM sup{true}:\nObs..y <= 903\n\\\n."},
                      {"E<> Obs.y > 903", "F\n."},
                      {"E<> Obs.y >= 903", "T\n."},
                      {"inf{Obs.y >= 900}: Obs.y", "T\nM inf{Obs..y >= 900}:\nObs..y >= 900\n\\\n."},
                  });
    for (const char* options :
         {"extrapolation 2\n", "extrapolation 3\n", "extrapolation 4\n", "order 1\n", "trace 1\n"})
        expectUnderOptions(model, {options, "sup: Obs.y", "\nM sup{true}:\nObs..y <= 903\n\\\n"});
}

TEST(SupUnboundedClock, ASupremumUnderAConditionAfterACountIsExact) {
    // The same count, then C goes on to l1 and stops time there 3 later: 3 * 302.
    expectAnswers(sharedModel("clock_bounded_after_a_count.xml"), "",
                  {
                      {"sup{C.l1}: Obs.y", "T\nM sup{C..l1}:\nObs..y <= 906\n\\\n."},
                      {"E<> C.l1 && Obs.y > 906", "F\n."},
                  });
    // Cnt counts to 1000 with x <= 2 and no lower bound, then stops time 2 later; R1 and R2 loop
    // beside it: 2 * 1001 + 2 (E<> Obs.y > 2004 is F and E<> Obs.y >= 2004 T).
    expectAnswers(sharedModel("clock_bounded_beside_two_loopers.xml"), "",
                  {
                      {"sup: Obs.y", "T\nM sup{true}:\nObs..y <= 2004\n\\\n."},
                  });
}

// Runs that go round a cycle letting time pass, without assigning the clock, and then meet the
// condition: the supremum is infinite, and reachability confirms values far beyond the constants.
TEST(SupUnboundedClock, ACycleLettingTimePassBeforeTheConditionMakesTheSupremumInfinite) {
    expectAnswers(
        sharedModel("clock_growing_where_another_meets_an_equality.xml"), "",
        {
            {"sup{P1.x0 == 5}: P2.x1", "T\nM sup{P1..x0 == 5}:\nP2..x1 < inf\n\\\n."},
            {"sup{P1.x0 == 10}: P2.x1", "T\nM sup{P1..x0 == 10}:\nP2..x1 < inf\n\\\n."},
            {"sup{P1.x0 == 3 && P0.l2}: P2.x1", "T\nM sup{P1..x0 == 3 && P0..l2}:\nP2..x1 < inf\n\\\n."},
            {"E<> P1.x0 == 3 && P0.l2 && P2.x1 > 1000", "T\n."},
        });
    // P0 may stay in l0 for ever; P2 waits in l0, then goes l0, l2, l1 resetting x0.
    expectAnswers(
        sharedModel("clock_growing_in_a_wait_beside_a_loop.xml"), "",
        {
            {"sup{P2.l1 && P2.x0 <= 1}: P0.x1", "T\nM sup{P2..l1 && P2..x0 <= 1}:\nP0..x1 < inf\n\\\n."},
            {"E<> P2.l1 && P2.x0 <= 1 && P0.x1 > 100000", "T\n."},
        });
    // P0 waits in l0 for ever; P1 goes round l0, l4, l2, at least 4 a round, in l2 with x0 == 0 each
    // round. The test is the same under every extrapolation the rounds take.
    const std::string round = sharedModel("clock_growing_beside_a_round_of_four_units.xml");
    for (const char* options : {"extrapolation 0\n", "extrapolation 2\n", "extrapolation 4\n"})
        expectUnderOptions(round, {options, "sup{P1.l2 && P1.x0 <= 6}: P0.x1",
                                   "\nM sup{P1..l2 && P1..x0 <= 6}:\nP0..x1 < inf\n\\\n"});
    // P0 may stay in l2 after resetting x0 while the others loop: a random network on which the graph
    // with the tick clock, built from every component, grew past gigabytes.
    expectAnswers(sharedModel("clock_growing_in_a_wait_after_a_reset.xml"), "",
                  {
                      {"sup: P0.x0", "T\nM sup{true}:\nP0..x0 < inf\n\\\n."},
                  });
}

// `x = x` leaves x as it was: beside a loop that resets another clock, x grows for ever.
TEST(SupUnboundedClock, AClockAssignedItselfIsNotReset) {
    expectAnswers(sharedModel("clock_self_assigned_on_a_loop.xml"), "",
                  {{"sup: P.x", "T\nM sup{true}:\nP..x < inf\n\\\n."}});
    expectAnswers(sharedModel("clock_self_assigned_beside_a_reset.xml"), "",
                  {{"sup: x", "T\nM sup{true}:\nx < inf\n\\\n."}});
}

// A clock that no location reads again before a reset is free in the test's graphs as in a search:
// here the graph of maximal constants would otherwise hold tens of thousands of zones more.
TEST(SupUnboundedClock, ClocksNoLocationReadsAgainLeaveTheTestsGraphSmall) {
    expectAnswers(sharedModel("clock_bounded_in_a_large_zone_graph.xml"), "",
                  {
                      {"sup: P2.x0", "T\nM sup{true}:\nP2..x0 < 14\n\\\n."},
                      {"E<> P2.x0 > 13", "T\n."},
                      {"E<> P2.x0 >= 14", "F\n."},
                  });
}

// xs[0] is reset each 1 to 3 while i flips: xs[i] denotes xs[1], which grows, only where i == 1.
// Each clock an element may denote is tested where it denotes it.
TEST(SupUnboundedClock, AnElementByAVariableIndexIsTestedWhereItDenotesEachClock) {
    expectAnswers(sharedModel("clock_array_element_growing_by_a_variable_index.xml"), "",
                  {
                      {"sup: xs[i]", "T\nM sup{true}:\nxs[i] < inf\n\\\n."},
                      {"sup{i == 0}: xs[i]", "T\nM sup{i == 0}:\nxs[i] <= 3\n\\\n."},
                      {"sup{i == 1}: xs[i]", "T\nM sup{i == 1}:\nxs[i] < inf\n\\\n."},
                  });
}

// A dynamic template that is never spawned leaves an ordinary network.
TEST(SupUnboundedClock, ATemplateNeverSpawnedLeavesTheTestAsItIs) {
    expectAnswers(sharedModel("clock_growing_beside_a_template_never_spawned.xml"), "",
                  {
                      {"sup: Obs.y", "T\nM sup{true}:\nObs..y < inf\n\\\n."},
                      {"sup: P.x", "T\nM sup{true}:\nP..x <= 3\n\\\n."},
                  });
}

// y = x copies a clock that grows: y takes its value, so y grows where x does before the copy.
TEST(SupUnboundedClock, ACopyOfAGrowingClockGrowsWithIt) {
    expectAnswers(sharedModel("clock_copied_from_a_growing_clock.xml"), "",
                  {
                      {"sup: P.y", "T\nM sup{true}:\nP..y < inf\n\\\n."},
                      {"sup{P.l1}: P.y", "T\nM sup{P..l1}:\nP..y < inf\n\\\n."},
                  });
    // x grows while z loops; to l1 `x = 0, y = x` copies the reset value, to l2 `y = x, x = 0` the
    // grown one; to l3 `w = g, g = 0` copies a global clock that grows between the visits.
    expectAnswers(sharedModel("clocks_copied_before_and_after_a_reset.xml"), "",
                  {
                      {"sup{P.l1}: P.y", "T\nM sup{P..l1}:\nP..y <= 0\n\\\n."},
                      {"sup{P.l2}: P.y", "T\nM sup{P..l2}:\nP..y < inf\n\\\n."},
                      {"sup{P.l3}: P.w", "T\nM sup{P..l3}:\nP..w < inf\n\\\n."},
                  });
}

// A value may move between clocks round a loop: the test follows it from clock to clock, round the
// cycle too.
TEST(SupUnboundedClock, AValueMovedBetweenClocksRoundALoopGrows) {
    // One process at a time: side by side their interleavings only multiply the states.
    const std::string model = sharedModel("clock_values_moved_round_loops.xml");
    const auto alone = [&model](const std::string& process) {
        std::string single = model;
        const std::string all = "system S, Q, K, B;";
        single.replace(single.find(all), all.size(), "system " + process + ";");
        return single;
    };
    for (const char* options : {"", "extrapolation 2\n", "extrapolation 4\n", "order 1\n"}) {
        expectUnderOptions(alone("S"), {options, "sup: S.x", "\nM sup{true}:\nS..x < inf\n\\\n"});
        expectUnderOptions(alone("Q"), {options, "sup{Q.a}: Q.y", "\nM sup{Q..a}:\nQ..y < inf\n\\\n"});
        expectUnderOptions(alone("K"), {options, "sup: K.x", "\nM sup{true}:\nK..x < inf\n\\\n"});
        expectUnderOptions(alone("B"), {options, "sup: B.x", "\nM sup{true}:\nB..x <= 4\n\\\n"});
    }
    expectAnswers(alone("K"), "", {{"E<> K.x > 20", "T\n."}});
    // y is reset as its value goes to x: x is at most two units old at the copy and grows two more.
    expectAnswers(alone("B"), "", {{"E<> B.x > 4", "F\n."}, {"E<> B.x >= 4", "T\n."}});
}

// With clock rates the tick runs at the tested clock's rate, and stopwatch zones hold every run and
// more: no ticking cycle bounds the clock, a cycle makes it `< inf` with the verdict maybe.
TEST(SupUnboundedClock, AClockThatStopsGrowsOnlyWhereItRuns) {
    // x stops in l1 while z runs; y, never reset, grows.
    expectAnswers(sharedModel("clock_growing_beside_a_stopwatch.xml"), "",
                  {
                      {"sup: Obs.y", "M\nM sup{true}:\nObs..y < inf\n\\\n."},
                      {"sup: P.x", "M\nM sup{true}:\nP..x <= 5\n\\\n."},
                  });
    // Clocks stop and run again in several locations; a zone that bounds a clock no location of its
    // component stops lies on no cycle.
    expectAnswers(sharedModel("clock_bounded_beside_stopped_clocks.xml"), "",
                  {
                      {"sup: P0.x1", "M\nM sup{true}:\nP0..x1 < 9\n\\\n."},
                      {"E<> P0.x1 >= 9", "F\n."},
                  });
    // y stands still in l0, where time passes for ever, and runs in l1.
    expectAnswers(sharedModel("clock_stopped_where_time_passes_for_ever.xml"), "",
                  {
                      {"sup{P.l0}: y", "M\nM sup{P..l0}:\ny <= 0\n\\\n."},
                      {"sup{P.l1}: y", "M\nM sup{P..l1}:\ny < inf\n\\\n."},
                  });
}

}  // namespace
