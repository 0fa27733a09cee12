// Robust queries through the real command loop. The robust search first finds the zones reachable
// without acceleration breadth first and follows the cycles on their unions, whatever trace is asked
// for: a trace comes from the plain search for the goal. The verdicts are those the models have by
// hand under every trace kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/server_session.h"

namespace {

// Two clocks, each reset by its own process exactly when it reaches 1. Without drift x and y stay
// equal, or one is 0 while the other is 1; drift around the cycle moves them apart until every point
// of the unit square is reached.
const std::string driftingPairTemplates =
    "<template><name>P</name><location id=\"l\"><name>l</name>"
    "<label kind=\"invariant\">x &lt;= 1</label></location><init ref=\"l\"/>"
    "<transition><source ref=\"l\"/><target ref=\"l\"/><label kind=\"guard\">x == 1</label>"
    "<label kind=\"assignment\">x = 0</label></transition></template>"
    "<template><name>Q</name><location id=\"m\"><name>m</name>"
    "<label kind=\"invariant\">y &lt;= 1</label></location><init ref=\"m\"/>"
    "<transition><source ref=\"m\"/><target ref=\"m\"/><label kind=\"guard\">y == 1</label>"
    "<label kind=\"assignment\">y = 0</label></transition></template>";
const std::string driftingPair = "<nta><declaration>clock x, y;</declaration>" + driftingPairTemplates +
                                 "<system>system P, Q;</system></nta>";

// Processes whose cycles reset clocks at any time: P waits more than 5 before looping, or resets; R
// resets x and y on one loop and, with x above 0 and y below 1, y on the other; rings S(0) up to
// S(last) reset x on one edge and leave another exactly at x == 1, so a ring is back in a with x at
// least 1. With `twoLoops` a second R, R2, runs beside the first.
std::string resettingProcesses(int last, bool twoLoops = false) {
    return "<nta><declaration>typedef int[0, " + std::to_string(last) +
           "] ring_t;</declaration>"
           "<template><name>P</name><declaration>clock x;</declaration>"
           "<location id=\"a\"><name>a</name></location><location id=\"b\"><name>b</name></location>"
           "<init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt; "
           "5</label></transition>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"assignment\">x = "
           "0</label></transition>"
           "<transition><source ref=\"b\"/><target ref=\"a\"/></transition></template>"
           "<template><name>R</name><declaration>clock x, y;</declaration>"
           "<location id=\"a\"><name>a</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/>"
           "<label kind=\"assignment\">x = 0, y = 0</label></transition>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/>"
           "<label kind=\"guard\">x &gt; 0 &amp;&amp; y &lt; 1</label><label kind=\"assignment\">y = "
           "0</label>"
           "</transition></template>"
           "<template><name>S</name><parameter>const ring_t id</parameter><declaration>clock x;</declaration>"
           "<location id=\"a\"><name>a</name></location><location id=\"b\"><name>b</name></location>"
           "<location id=\"c\"><name>c</name></location><location id=\"d\"><name>d</name></location>"
           "<location id=\"e\"><name>e</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"c\"/></transition>"
           "<transition><source ref=\"b\"/><target ref=\"d\"/></transition>"
           "<transition><source ref=\"b\"/><target ref=\"a\"/><label kind=\"guard\">x == "
           "1</label></transition>"
           "<transition><source ref=\"c\"/><target ref=\"b\"/></transition>"
           "<transition><source ref=\"d\"/><target ref=\"e\"/></transition>"
           "<transition><source ref=\"e\"/><target ref=\"c\"/><label kind=\"assignment\">x = "
           "0</label></transition>"
           "</template><system>" +
           std::string(twoLoops ? "R2 = R(); system P, R, R2, S;" : "system P, R, S;") + "</system></nta>";
}

// The drifting pair with two more clocks that no step resets: R's z is bounded from below only (R
// leaves r0 once z is above 3), S's w from above only (S passes through the urgent s1 while w is
// below 2). Drift moves x and y apart only over many rounds, so only while R or S waits for ever.
const char* const pairWithOneSidedClocks =
    "<nta><template><name>P</name><declaration>clock x;</declaration><location id=\"l\"><name>l</name>"
    "<label kind=\"invariant\">x &lt;= 1</label></location><init ref=\"l\"/>"
    "<transition><source ref=\"l\"/><target ref=\"l\"/><label kind=\"guard\">x == 1</label>"
    "<label kind=\"assignment\">x = 0</label></transition></template>"
    "<template><name>Q</name><declaration>clock y;</declaration><location id=\"m\"><name>m</name>"
    "<label kind=\"invariant\">y &lt;= 1</label></location><init ref=\"m\"/>"
    "<transition><source ref=\"m\"/><target ref=\"m\"/><label kind=\"guard\">y == 1</label>"
    "<label kind=\"assignment\">y = 0</label></transition></template>"
    "<template><name>R</name><declaration>clock z;</declaration>"
    "<location id=\"r0\"><name>r0</name></location><location id=\"r1\"><name>r1</name></location>"
    "<init ref=\"r0\"/><transition><source ref=\"r0\"/><target ref=\"r1\"/>"
    "<label kind=\"guard\">z &gt; 3</label></transition></template>"
    "<template><name>S</name><declaration>clock w;</declaration>"
    "<location id=\"s0\"><name>s0</name></location><location id=\"s1\"><name>s1</name><urgent/></location>"
    "<location id=\"s2\"><name>s2</name></location><init ref=\"s0\"/>"
    "<transition><source ref=\"s0\"/><target ref=\"s1\"/><label kind=\"guard\">w &lt; 2</label></transition>"
    "<transition><source ref=\"s1\"/><target ref=\"s2\"/></transition></template>"
    "<system>system P, Q, R, S;</system></nta>";

// A loop that reads x before setting it to 1, beside y that nothing resets: y is at least 1 once the
// loop has run, whatever the drift. The initial zone x == y is reachable too, but has not been round
// the loop.
const char* const loopBesideAClockNeverReset =
    "<nta><template><name>P</name><declaration>clock x, y;</declaration>"
    "<location id=\"a\"><name>a</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">x = 1</label></transition></template><system>system P;</system></nta>";

// x and y are reset together each time x reaches 2: drift within a round does not add up.
const char* const pairResetTogether =
    "<nta><template><name>P</name><declaration>clock x, y;</declaration>"
    "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"guard\">x == 2</label><label kind=\"assignment\">x = 0, y = 0</label></transition>"
    "</template><system>system P;</system></nta>";

// x is reset each time it reaches 1; y, never reset, is bounded from below only: P leaves a for b
// once y is at least 3. Without drift y - x is a whole number; with it, only over many rounds.
const char* const periodicWithLateExit =
    "<nta><template><name>P</name><declaration>clock x, y;</declaration>"
    "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 1</label></location>"
    "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x == 1</label>"
    "<label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">y &gt;= 3</label>"
    "</transition></template><system>system P;</system></nta>";

// The drifting pair beside two processes each going round two locations, a step every 1 to 2 time
// units: no cycle of the two comes back to a state that the initial one includes.
const std::string pairBesideTwoLoops =
    "<nta><declaration>clock x, y;</declaration>"
    "<template><name>T</name><declaration>clock z;</declaration>"
    "<location id=\"l0\"><name>l0</name><label kind=\"invariant\">z &lt;= 2</label></location>"
    "<location id=\"l1\"><name>l1</name><label kind=\"invariant\">z &lt;= 2</label></location><init "
    "ref=\"l0\"/>"
    "<transition><source ref=\"l0\"/><target ref=\"l1\"/><label kind=\"guard\">z &gt;= 1</label>"
    "<label kind=\"assignment\">z = 0</label></transition>"
    "<transition><source ref=\"l1\"/><target ref=\"l0\"/><label kind=\"guard\">z &gt;= 1</label>"
    "<label kind=\"assignment\">z = 0</label></transition></template>" +
    driftingPairTemplates + "<system>A = T(); B = T(); system A, B, P, Q;</system></nta>";

struct RobustCase {
    const char* query;
    const char* verdict;
};

// Loads the document under the options (lines of "name value") and checks each query in one session.
void expectVerdicts(const std::string& document, const std::string& options,
                    const std::vector<RobustCase>& cases) {
    std::string request = "setOptions\n" + options + "\n.\n" + newModelRequest(document);
    for (const RobustCase& test : cases)
        request += modelCheckRequest(test.query);
    const SessionOutcome outcome = runServerSession(request);
    EXPECT_EQ(0, outcome.status);
    size_t position = outcome.reply.find("\n0\n.\n");
    ASSERT_NE(std::string::npos, position) << outcome.reply.substr(0, 400);
    for (const RobustCase& test : cases) {
        SCOPED_TRACE(test.query);
        const size_t found = outcome.reply.find("\nok\n", position);
        ASSERT_NE(std::string::npos, found);
        const size_t verdict = found + 4;
        EXPECT_EQ(test.verdict, outcome.reply.substr(verdict, outcome.reply.find('\n', verdict) - verdict));
        position = found + 1;
    }
}

void expectVerdicts(const std::string& document, int trace, const std::vector<RobustCase>& cases) {
    expectVerdicts(document, "trace " + std::to_string(trace), cases);
}

TEST(RobustVerdicts, WithAndWithoutATraceTheSearchGivesTheVerdictsOfDrift) {
    const std::vector<RobustCase> pair = {
        {"E<>* x == 1 && y == 0", "T"},
        // Only once drift has moved x and y apart.
        {"E<> x > y && y > 0", "F"},
        {"E<>* x > y && y > 0", "T"},
        {"E<>* y - x > 0 && y - x < 1", "T"},
        {"A[]* x == y || x == 0 || y == 0", "F"},
        // Each clock is bounded by its invariant.
        {"E<>* x > 1", "F"},
        {"A[]* x <= 1 && y <= 1", "T"},
    };
    const std::vector<RobustCase> resetting = {
        {"E<>* false", "F"},
        {"A[]* true", "T"},
        {"E<>* P.b && R.x > 7 && S(0).d", "T"},
        {"E<>* S(0).b && S(0).x > 1", "T"},
        {"E<>* P.b && P.x > 0", "T"},
        // Time passes in a ring only until it is back in a, where x is then at least 1.
        {"E<>* S(0).a && S(0).x < 1 && R.y > 5", "F"},
        {"A[]* S(0).a && S(0).x < 1 imply R.y < 1", "T"},
    };
    // Where only drift reaches the goal the verdict comes without a trace. The pair's queries compare
    // its clocks, for which no fastest trace is searched.
    for (int trace : {0, 1, 2}) {
        SCOPED_TRACE(trace);
        expectVerdicts(driftingPair, trace, pair);
        // The extreme reduction forgets the states of the loops' cycles, on which a plain search for
        // the trace of a goal that only drift reaches would never end.
        expectVerdicts(pairBesideTwoLoops, "reduction 3\ntrace " + std::to_string(trace),
                       {{"E<>* x > y && y > 0", "T"}, {"A[]* x <= y || y == 0", "F"}});
    }
    for (int trace : {0, 1, 2, 3}) {
        SCOPED_TRACE(trace);
        expectVerdicts(resettingProcesses(0), trace, resetting);
    }
    // The limit of the loop starts from the zone that came round it, not from the union that also
    // holds the initial zone.
    const std::vector<RobustCase> loop = {
        {"E<>* P.x == 1 && P.y == 0", "F"},    {"E<>* P.x == 1 && P.y < 1", "F"},
        {"A[]* P.y == 0 imply P.x == 0", "T"}, {"E<>* P.x == 1 && P.y == 1", "T"},
        {"E<>* P.x == 1 && P.y > 7", "T"},
    };
    for (int trace : {0, 1, 2, 3}) {
        SCOPED_TRACE(trace);
        expectVerdicts(loopBesideAClockNeverReset, trace, loop);
        // Two rings, on which a search that followed each zone as it comes met too many to end.
        expectVerdicts(resettingProcesses(1), trace, {resetting[0], resetting[1], resetting[5]});
    }
    // Two loops beside one ring: the maximal constants keep their clocks apart in far more
    // zones than the lower and upper bounds the search takes.
    expectVerdicts(resettingProcesses(0, true), 0,
                   {resetting[0],
                    resetting[1],
                    resetting[2],
                    resetting[5],
                    {"E<>* R.y > 1 && R2.y < 1", "T"},
                    {"E<>* S(0).a && S(0).x < 1 && R2.y > 5", "F"}});
}

// Over convex hulls a goal found is a maybe until a trace confirms it. A goal that a run without drift
// reaches gets that run's trace and is certain; one that only drift reaches has no such trace and stays
// a maybe, as without a trace.
TEST(RobustVerdicts, OverConvexHullsOnlyAGoalWithATraceIsCertain) {
    const std::vector<RobustCase> withoutTrace = {
        {"E<>* x == 1 && y == 0", "M"},
        {"E<>* x > y && y > 0", "M"},
        {"A[]* x == y || x == 0 || y == 0", "N"},
    };
    const std::vector<RobustCase> withTrace = {
        {"E<>* x == 1 && y == 0", "T"},
        {"E<>* x > y && y > 0", "M"},
        {"A[]* x == y || x == 0 || y == 0", "N"},
    };
    expectVerdicts(driftingPair, "representation 3\ntrace 0", withoutTrace);
    for (const char* trace : {"trace 1", "trace 2"})
        expectVerdicts(driftingPair, std::string("representation 3\n") + trace, withTrace);
}

TEST(RobustVerdicts, LowerUpperAndMaximalBoundsGiveTheSameVerdictsOnBoundariesAndOneSidedClocks) {
    struct Model {
        const char* document;
        std::vector<RobustCase> cases;
    };
    const std::vector<Model> models = {
        {pairWithOneSidedClocks,
         {
             // R may wait in r0 or r1 for ever, and S in s2, while the drift adds up.
             {"E<>* R.r1 && P.x == 1 && Q.y > 0 && Q.y < 1", "T"},
             {"E<> R.r1 && P.x == 1 && Q.y > 0 && Q.y < 1", "F"},
             {"E<>* S.s2 && R.r0 && P.x == 1 && Q.y > 0 && Q.y < 1", "T"},
             // S is in s1 before time 2, too soon for drift to add up; R is in r1 only after 3.
             {"E<>* S.s1 && P.x == 1 && Q.y > 0 && Q.y < 1", "F"},
             {"E<>* S.s1 && R.r1", "F"},
             {"E<>* S.s1 && R.z < 2 && P.x == 1 && Q.y == 1", "T"},
             // The strict guards hold at the boundaries for every drift.
             {"E<>* S.s1 && S.w >= 2", "F"},
             {"E<>* S.s1 && S.w > 1", "T"},
             {"E<>* R.r1 && R.z <= 3", "F"},
             {"A[]* S.s1 imply S.w < 2", "T"},
             {"A[]* R.r1 imply R.z > 3", "T"},
         }},
        {pairResetTogether,
         {
             {"E<>* P.x == 2 && P.y == 2", "T"},
             {"E<>* P.x > 1 && P.y < 1", "F"},
             {"E<>* P.x >= 2 && P.y < 2", "F"},
             {"E<>* P.y > 2", "F"},
             {"A[]* P.y <= 2", "T"},
         }},
        {periodicWithLateExit,
         {
             {"E<>* P.a && P.x > 0 && P.x < 1 && P.y > 3", "T"},
             {"E<>* P.a && P.x > 0 && P.x < 1 && P.y == 3", "F"},
             {"E<>* P.b && P.x > 0 && P.x < 1 && P.y == 3", "F"},
             {"E<>* P.b && P.x > 5 && P.y > 5 && P.y < 6", "F"},
             {"E<>* P.b && P.x < 1 && P.y > 9", "T"},
             {"A[]* P.b imply P.y >= 3", "T"},
         }},
    };
    for (const char* extrapolation : {"extrapolation 3", "extrapolation 4"}) {
        SCOPED_TRACE(extrapolation);
        for (const Model& model : models)
            expectVerdicts(model.document, extrapolation, model.cases);
    }
}

}  // namespace
