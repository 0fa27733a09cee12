// Suprema and infima under a condition, through the real command loop. Each answer follows from the
// model by hand; every query ends about as soon as the same query without its condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/query_job.h"
#include "support/server_session.h"

namespace {

// x is never reset. A leaves l0 (x <= 16) on a handshake with B, whose rounds last at most 28
// (y <= 8 then y <= 20), and may come back to l0 resetting z while x <= 16 still holds. So x reaches
// 44 in l2, after A came back at 16: z is then 28; x - z never exceeds 16.
const char* const returningHandshake =
    "<nta><declaration>clock x, z, y; chan c;</declaration>"
    "<template><name>A</name><location id=\"a0\"><name>l0</name><label kind=\"invariant\">x &lt;= 16</label>"
    "</location><location id=\"a2\"><name>l2</name></location><init ref=\"a0\"/>"
    "<transition><source ref=\"a0\"/><target ref=\"a2\"/><label "
    "kind=\"synchronisation\">c?</label></transition>"
    "<transition><source ref=\"a2\"/><target ref=\"a0\"/><label kind=\"assignment\">z = "
    "0</label></transition>"
    "</template><template><name>B</name><location id=\"b0\"><name>l0</name><label kind=\"invariant\">y &lt;= "
    "8"
    "</label></location><location id=\"b1\"><name>l1</name><label kind=\"invariant\">y &lt;= 20</label>"
    "</location><init ref=\"b0\"/>"
    "<transition><source ref=\"b0\"/><target ref=\"b1\"/><label "
    "kind=\"synchronisation\">c!</label></transition>"
    "<transition><source ref=\"b1\"/><target ref=\"b0\"/><label kind=\"assignment\">y = "
    "0</label></transition>"
    "</template><system>system A, B;</system></nta>";

TEST(SupInfConditions, AConditionBoundingTheClockThroughAnotherGivesTheExactSupremum) {
    expectAnswers(returningHandshake, "",
                  {
                      {"sup{A.l2}: x", "T\nM sup{A..l2}:\nx <= 44\n\\\n."},
                      {"sup{A.l2 && z < 29}: x", "T\nM sup{A..l2 && z < 29}:\nx <= 44\n\\\n."},
                      {"sup{A.l2 && z < 28.5}: x", "T\nM sup{A..l2 && z < 28..500000}:\nx <= 44\n\\\n."},
                      {"sup{A.l2 && z < 28}: x", "T\nM sup{A..l2 && z < 28}:\nx < 44\n\\\n."},
                      {"sup{A.l2 && z <= 28}: x, z", "T\nM sup{A..l2 && z <= 28}:\nx <= 44\nz <= 28\n\\\n."},
                      {"E<> A.l2 && z < 29 && x > 44", "F\n."},
                  });
}

// A may reset x once, at any time; B's loop (y > 0, y = 0) splits the zones, g is never reset.
const char* const resetOnceBesideALoop =
    "<nta><declaration>clock x, y, g;</declaration>"
    "<template><name>A</name><location id=\"a0\"><name>l0</name></location><location id=\"a1\"><name>l1"
    "</name></location><init ref=\"a0\"/><transition><source ref=\"a0\"/><target ref=\"a1\"/>"
    "<label kind=\"assignment\">x = 0</label></transition></template>"
    "<template><name>B</name><location id=\"b0\"><name>l0</name></location><init ref=\"b0\"/>"
    "<transition><source ref=\"b0\"/><target ref=\"b0\"/><label kind=\"guard\">y &gt; 0</label>"
    "<label kind=\"assignment\">y = 0</label></transition></template><system>system A, B;</system></nta>";

TEST(SupInfConditions, AnInfimumAttainedInOneZoneIsNotLostToAStrictOneOfAnother) {
    expectAnswers(resetOnceBesideALoop, "",
                  {
                      // Attained at time 2, before any transition.
                      {"inf{x >= 2}: g", "T\nM inf{x >= 2}:\ng >= 2\n\\\n."},
                      {"inf{x == 2}: g", "T\nM inf{x == 2}:\ng >= 2\n\\\n."},
                      {"inf{A.l1 && x >= 2}: g", "T\nM inf{A..l1 && x >= 2}:\ng >= 2\n\\\n."},
                      {"inf{x > 2}: g", "T\nM inf{x > 2}:\ng > 2\n\\\n."},
                      {"inf{y > 0}: y, g", "T\nM inf{y > 0}:\ny > 0\ng > 0\n\\\n."},
                      {"inf{y >= 1}: y, g", "T\nM inf{y >= 1}:\ny >= 1\ng >= 1\n\\\n."},
                  });
}

// x <= 2 with a loop resetting x; y is never reset and grows for ever.
const char* const resetLoop =
    "<nta><declaration>clock x, y;</declaration><template><name>P</name><location id=\"a\"><name>l0</name>"
    "<label kind=\"invariant\">x &lt;= 2</label></location><init ref=\"a\"/><transition><source ref=\"a\"/>"
    "<target ref=\"a\"/><label kind=\"assignment\">x = 0</label></transition></template>"
    "<system>system P;</system></nta>";

// The same loop, then a way out resetting x to l1, where time stops at x == 1; or, with x >= 1, to
// l2, where time passes for ever.
const char* const resetLoopWithWaysOut =
    "<nta><declaration>clock x, y;</declaration><template><name>P</name><location id=\"a\"><name>l0</name>"
    "<label kind=\"invariant\">x &lt;= 2</label></location><location id=\"b\"><name>l1</name>"
    "<label kind=\"invariant\">x &lt;= 1</label></location><location id=\"c\"><name>l2</name></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"assignment\">x = 0"
    "</label></transition><transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"assignment\">"
    "x = 0</label></transition><transition><source ref=\"a\"/><target ref=\"c\"/><label kind=\"guard\">"
    "x &gt;= 1</label><label kind=\"assignment\">x = 0</label></transition></template>"
    "<system>system P;</system></nta>";

// No invariant: the loop may be taken once x >= 1, and time may pass for ever.
const char* const guardedLoop =
    "<nta><declaration>clock x, y;</declaration><template><name>P</name><location id=\"a\"><name>l0</name>"
    "</location><init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label></transition></template>"
    "<system>system P;</system></nta>";

// Time passes for ever in l0; P leaves it once for l1 (x <= 5, a dead end) resetting x, or for l2
// (y <= 5, a dead end) resetting y.
const char* const waitThenGo =
    "<nta><declaration>clock x, y;</declaration><template><name>P</name><location id=\"a\"><name>l0</name>"
    "</location><location id=\"b\"><name>l1</name><label kind=\"invariant\">x &lt;= 5</label></location>"
    "<location id=\"c\"><name>l2</name><label kind=\"invariant\">y &lt;= 5</label></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"assignment\">x = 0"
    "</label></transition><transition><source ref=\"a\"/><target ref=\"c\"/><label kind=\"assignment\">"
    "y = 0</label></transition></template><system>system P;</system></nta>";

TEST(SupInfConditions, AConditionMetAlongACycleThatLetsTimePassProvesAnInfiniteSupremum) {
    expectAnswers(resetLoop, "",
                  {
                      {"sup{P.l0}: y", "T\nM sup{P..l0}:\ny < inf\n\\\n."},
                      {"sup{x > 1.5}: y", "T\nM sup{x > 1..500000}:\ny < inf\n\\\n."},
                      {"sup{x > 1}: y", "T\nM sup{x > 1}:\ny < inf\n\\\n."},
                      {"sup{x == 2}: y", "T\nM sup{x == 2}:\ny < inf\n\\\n."},
                      {"sup{x > 1}: x, y", "T\nM sup{x > 1}:\nx <= 2\ny < inf\n\\\n."},
                      // Conditions that bound y, or never hold, keep their answers.
                      {"sup{y - x < 1}: y", "T\nM sup{y - x < 1}:\ny < 3\n\\\n."},
                      {"sup{y < 5}: y", "T\nM sup{y < 5}:\ny < 5\n\\\n."},
                      {"sup{x > 2}: y", "T\nM sup{x > 2}:\ny ???\n\\\n."},
                      {"inf{x > 1.5}: y", "T\nM inf{x > 1..500000}:\ny > 1..5\n\\\n."},
                  });
    expectAnswers(resetLoopWithWaysOut, "",
                  {
                      {"sup{P.l1}: y", "T\nM sup{P..l1}:\ny < inf\n\\\n."},
                      {"sup{P.l1 && x == 1}: y", "T\nM sup{P..l1 && x == 1}:\ny < inf\n\\\n."},
                      {"sup{P.l2 && x == 3}: y", "T\nM sup{P..l2 && x == 3}:\ny < inf\n\\\n."},
                      {"sup{P.l1}: x", "T\nM sup{P..l1}:\nx <= 1\n\\\n."},
                      {"inf{P.l2}: y", "T\nM inf{P..l2}:\ny >= 1\n\\\n."},
                  });
    expectAnswers(waitThenGo, "",
                  {
                      {"sup: y", "T\nM sup{true}:\ny < inf\n\\\n."},
                      {"sup{P.l1}: y", "T\nM sup{P..l1}:\ny < inf\n\\\n."},
                      {"sup{P.l1 && x == 4}: y", "T\nM sup{P..l1 && x == 4}:\ny < inf\n\\\n."},
                      {"sup{P.l1 && y < 7}: y", "T\nM sup{P..l1 && y < 7}:\ny < 7\n\\\n."},
                      {"sup{P.l1}: x", "T\nM sup{P..l1}:\nx <= 5\n\\\n."},
                      {"sup{P.l2}: x, y", "T\nM sup{P..l2}:\nx < inf\ny <= 5\n\\\n."},
                  });
    expectAnswers(guardedLoop, "",
                  {
                      {"sup: y", "T\nM sup{true}:\ny < inf\n\\\n."},
                      {"sup{x == 5}: y", "T\nM sup{x == 5}:\ny < inf\n\\\n."},
                      {"sup{x < 1}: y", "T\nM sup{x < 1}:\ny < inf\n\\\n."},
                      {"sup{x == y}: y", "T\nM sup{x == y}:\ny < inf\n\\\n."},
                  });
}

// A cycle goes round A's reset with B's resets between them; a condition on B's clock at a value, met
// only once B stops, is then met beyond any value of g.
TEST(SupInfConditions, AnEqualityConditionOnAQuicklyResetClockKeepsAnInfiniteSupremum) {
    expectAnswers(sharedModel("clock_growing_beside_quick_resets.xml"), "",
                  {
                      {"sup{b == 5}: g", "T\nM sup{b == 5}:\ng < inf\n\\\n."},
                      {"sup{b == 10}: g", "T\nM sup{b == 10}:\ng < inf\n\\\n."},
                      {"sup{b == 5}: b, g", "T\nM sup{b == 5}:\nb <= 5\ng < inf\n\\\n."},
                      // a grows once A stops, while B's resets, each under a time unit, go on.
                      {"sup{b == 5}: a", "T\nM sup{b == 5}:\na < inf\n\\\n."},
                      {"sup{b == 5}: a, b", "T\nM sup{b == 5}:\na < inf\nb <= 5\n\\\n."},
                      {"E<> b == 5 && g > 100", "T\n."},
                      {"inf{b == 5}: g", "T\nM inf{b == 5}:\ng >= 5\n\\\n."},
                      // A reset a at most once: g is at most 8.
                      {"sup{b == 5 && a <= 4 && g - a < 8}: g",
                       "T\nM sup{b == 5 && a <= 4 && g - a < 8}:\ng <= 8\n\\\n."},
                      {"E<> b == 5 && a <= 4 && g - a < 8 && g > 8", "F\n."},
                  });
}

// Time passes for ever in a zone before a committed dead end, with no cycle beside it letting time
// pass: the wait alone lets the clock grow there. A condition that bounds g through x keeps its answer.
TEST(SupInfConditions, AWaitForEverBeforeTheConditionProvesAnInfiniteSupremum) {
    expectAnswers(sharedModel("clock_growing_before_a_committed_dead_end.xml"), "",
                  {
                      {"sup{P.l1}: g", "T\nM sup{P..l1}:\ng < inf\n\\\n."},
                      {"sup{P.l1}: x, b, g", "T\nM sup{P..l1}:\nx <= 0\nb < inf\ng < inf\n\\\n."},
                      {"sup{P.l1 && g > 3}: g", "T\nM sup{P..l1 && g > 3}:\ng < inf\n\\\n."},
                      {"E<> P.l1 && g > 1000", "T\n."},
                      {"sup{P.l1 && g - x < 7}: g", "T\nM sup{P..l1 && g - x < 7}:\ng < 7\n\\\n."},
                      {"inf{P.l1}: g", "T\nM inf{P..l1}:\ng >= 0\n\\\n."},
                  });
}

// Nothing has an invariant: A resets a, B's loop (x > 0 && y < 1) resets y and never x, C's ring
// resets z. A run waits as long as it likes, then C goes round and waits 3: the wait proves the
// supremum, and the condition is met only after C's reset, at a small value of z.
TEST(SupInfConditions, AConditionMetAtAValueAfterAWaitForEverKeepsAnInfiniteSupremum) {
    expectAnswers(sharedModel("clock_growing_before_a_ring_reaches_a_value.xml"), "",
                  {
                      {"sup{C.z == 3}: B.x", "T\nM sup{C..z == 3}:\nB..x < inf\n\\\n."},
                      {"sup{C.z == 3}: a", "T\nM sup{C..z == 3}:\na < inf\n\\\n."},
                      {"sup{C.z == 3}: C.z, B.x", "T\nM sup{C..z == 3}:\nC..z <= 3\nB..x < inf\n\\\n."},
                      {"sup{C.z >= 3}: B.x", "T\nM sup{C..z >= 3}:\nB..x < inf\n\\\n."},
                      {"inf{C.z == 3}: B.x", "T\nM inf{C..z == 3}:\nB..x >= 3\n\\\n."},
                  });
}

// Four processes of 17 locations with invariants up to 6: P0 and P1 may stay in l0, which has no
// invariant, for ever while P2 goes round l0, l3, l4 with resets of its own clocks, so time passes
// for ever and neither x0 is assigned again: a cycle of a small component of the zone graph.
TEST(SupInfConditions, AWaitForEverBesideAProcessLoopingWithResetsProvesAnInfiniteSupremum) {
    expectAnswers(sharedModel("clock_beside_four_looping_processes.xml"), "",
                  {
                      {"sup: P0.x0", "T\nM sup{true}:\nP0..x0 < inf\n\\\n."},
                      {"sup: P1.x0", "T\nM sup{true}:\nP1..x0 < inf\n\\\n."},
                      {"sup: P0.x0, P1.x0", "T\nM sup{true}:\nP0..x0 < inf\nP1..x0 < inf\n\\\n."},
                      {"sup{P1.l3}: P0.x0", "T\nM sup{P1..l3}:\nP0..x0 <= 5\n\\\n."},
                      {"inf: P0.x0", "T\nM inf{true}:\nP0..x0 >= 0\n\\\n."},
                  });
}

// The cycle test takes the maximal constants whatever the extrapolation asked for, so the same answers
// come under the lower and upper bounds (a "maybe" verdict there), and the session goes on.
TEST(SupInfConditions, TheCycleTestGivesTheSameAnswerUnderLowerAndUpperBounds) {
    const std::string model = sharedModel("clock_beside_four_looping_processes.xml");
    const SessionOutcome outcome = runServerSession(
        newModelRequest(model) + "setOptions\nextrapolation 4\n.\n" + modelCheckRequest("sup: P0.x0") +
        modelCheckRequest("sup{P1.l3}: P0.x0") + "version\n");
    EXPECT_EQ(0, outcome.status);
    EXPECT_NE(std::string::npos, outcome.reply.find("\nM sup{true}:\nP0..x0 < inf\n")) << outcome.reply;
    EXPECT_NE(std::string::npos, outcome.reply.find("\nM sup{P1..l3}:\nP0..x0 <= 5\n")) << outcome.reply;
    EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply;
}

// P3 must leave l0 (x0 <= 2) and then l2 (x0 <= 6) for an urgent dead end: time stops by 8, while
// the others loop with resets. The cycle test finds no cycle letting time pass.
TEST(SupInfConditions, ASupremumBoundedByATimeLockIsExactUnderEveryExtrapolation) {
    const std::string model = sharedModel("clock_bounded_by_a_time_lock_beside_resets.xml");
    for (const char* extrapolation : {"0", "2", "3", "4"}) {
        SCOPED_TRACE(extrapolation);
        const SessionOutcome outcome = runServerSession(
            newModelRequest(model) + "setOptions\nextrapolation " + extrapolation + "\n.\n" +
            modelCheckRequest("sup{P2.l1}: P0.x0") + modelCheckRequest("sup: P3.x1") + "version\n");
        EXPECT_EQ(0, outcome.status);
        const size_t first = outcome.reply.find("M sup{P2..l1}:\nP0..x0 <= 8\n");
        EXPECT_NE(std::string::npos, first) << outcome.reply;
        EXPECT_NE(std::string::npos, outcome.reply.find("M sup{true}:\nP3..x1 <= 8\n", first))
            << outcome.reply;
        EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply;
    }
}

// A fastest trace asked for: the clock that measures the time of a trace is bounded by no constant,
// so a supremum over a loop that lets time pass for ever must not search with it.
TEST(SupInfConditions, EveryTraceKindEndsOnALoopThatLetsTimePassForEver) {
    for (const char* kind : {"1", "2", "3"}) {
        SCOPED_TRACE(kind);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(resetLoop) + "setOptions\ntrace " + kind + "\n.\n" +
                             modelCheckRequest("sup: y") + modelCheckRequest("inf{x >= 1}: y") + "version\n");
        EXPECT_EQ(0, outcome.status);
        EXPECT_NE(std::string::npos, outcome.reply.find("M sup{true}:\ny < inf\n")) << outcome.reply;
        EXPECT_NE(std::string::npos, outcome.reply.find("M inf{x >= 1}:\ny >= 1\n")) << outcome.reply;
        EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply;
    }
}

// A query and its reply after "ok", the trace section included.
struct TracedReply {
    const char* query;
    const char* reply;
};

// Each query on the model answers its reply under every trace kind, each in a session of its own.
void expectTracedReplies(const char* model, const std::vector<TracedReply>& cases) {
    for (const char* kind : {"1", "2", "3"}) {
        for (const TracedReply& test : cases) {
            SCOPED_TRACE(std::string("trace ") + kind + ": " + test.query);
            const SessionOutcome outcome = runServerSession(newModelRequest(model) + "setOptions\ntrace " +
                                                            kind + "\n.\n" + modelCheckRequest(test.query));
            EXPECT_EQ(0, outcome.status);
            EXPECT_NE(std::string::npos, outcome.reply.find(std::string("\nok\n") + test.reply))
                << outcome.reply;
        }
    }
}

// a becomes 1 on the first edge, then 0 again as b becomes 1 on the second; x is never reset.
const char* const oneAfterTheOther =
    "<nta><declaration>int[0,1] a, b; clock x;</declaration><template><name>P</name>"
    "<location id=\"l0\"><name>l0</name></location><location id=\"l1\"><name>l1</name></location>"
    "<location id=\"l2\"><name>l2</name></location><init ref=\"l0\"/>"
    "<transition><source ref=\"l0\"/><target ref=\"l1\"/><label kind=\"assignment\">a = 1</label>"
    "</transition><transition><source ref=\"l1\"/><target ref=\"l2\"/>"
    "<label kind=\"assignment\">a = 0, b = 1</label></transition></template>"
    "<system>system P;</system></nta>";

// A trace ends at the first state by which every value has reached its end, under every trace kind:
// the search for a shorter trace must not take the start for a goal on the records of the first search.
TEST(SupInfConditions, ATraceEndsWhereTheLastValueReachedItsEnd) {
    const std::vector<TracedReply> cases = {
        {"sup: a", "T\nM sup{true}:\na <= 1\n\\\n.\n1 0\n"},
        {"sup: a, b", "T\nM sup{true}:\na <= 1\nb <= 1\n\\\n.\n2 0\n"},
        {"inf{P.l1}: a", "T\nM inf{P..l1}:\na >= 1\n\\\n.\n-1 0 \n"},
        {"inf: x, a", "T\nM inf{true}:\nx >= 0\na >= 0\n\\\n.\n0 0\n"},
        {"sup: x, b", "T\nM sup{true}:\nx < inf\nb <= 1\n\\\n.\n2 0\n"},
    };
    expectTracedReplies(oneAfterTheOther, cases);
}

// g is never reset and stays within 10 (6 in l1, entered once g >= 2); x is reset each unit or later.
const char* const boundedTimeBesideResets =
    "<nta><declaration>clock g, x;</declaration><template><name>P</name>"
    "<location id=\"l0\"><name>l0</name><label kind=\"invariant\">g &lt;= 10</label></location>"
    "<location id=\"l1\"><name>l1</name><label kind=\"invariant\">g &lt;= 6</label></location>"
    "<init ref=\"l0\"/><transition><source ref=\"l0\"/><target ref=\"l0\"/>"
    "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"l0\"/><target ref=\"l1\"/><label kind=\"guard\">g &gt;= 2</label>"
    "</transition></template><system>system P;</system></nta>";

// A supremum that reaches the bound its condition's conjuncts set on the clock, or the largest that the
// invariants of a process set in its locations, is final: the search ends there and the trace leads to
// that state. A bound not reached, one under a disjunction and a clock beside one without such a bound
// search on to the end (no trace). The fraction puts the zones in halves: the bound is taken in that
// unit.
TEST(SupInfConditions, ASupremumAtTheBoundItsConditionOrTheInvariantsSetEndsTheSearch) {
    const std::vector<TracedReply> cases = {
        {"sup{g == 2}: g", "T\nM sup{g == 2}:\ng <= 2\n\\\n.\n0 0\n"},
        {"sup{g < 2}: g", "T\nM sup{g < 2}:\ng < 2\n\\\n.\n0 0\n"},
        {"sup{P.l1 && g <= 4}: g", "T\nM sup{P..l1 && g <= 4}:\ng <= 4\n\\\n.\n1 0\n"},
        {"sup{g <= 3 && x < 0.5}: g", "T\nM sup{g <= 3 && x < 0..500000}:\ng <= 3\n\\\n.\n1 0\n"},
        {"sup{P.l1 && g <= 9}: g", "T\nM sup{P..l1 && g <= 9}:\ng <= 6\n\\\n.\n-1 0 \n"},
        {"sup{g <= 3 || P.l1}: g", "T\nM sup{g <= 3 || P..l1}:\ng <= 6\n\\\n.\n-1 0 \n"},
        {"sup: g", "T\nM sup{true}:\ng <= 10\n\\\n.\n0 0\n"},
        {"sup{x <= 3}: g", "T\nM sup{x <= 3}:\ng <= 10\n\\\n.\n1 0\n"},
        {"sup{P.l1}: g", "T\nM sup{P..l1}:\ng <= 6\n\\\n.\n-1 0 \n"},
        {"sup{g <= 3}: g, x", "T\nM sup{g <= 3}:\ng <= 3\nx <= 3\n\\\n.\n-1 0 \n"},
    };
    expectTracedReplies(boundedTimeBesideResets, cases);
}

}  // namespace
