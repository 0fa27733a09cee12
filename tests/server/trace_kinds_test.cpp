// Traces of every kind (some, shortest, fastest) for the query kinds whose replies carry a trace
// section, through the real command loop. A trace is checked as a client would check it: its first
// state is the initial state, each of its transitions is among those getTransitions lists for the
// state before, with the next state as the target, and a trace to a deadlock ends in a state that has
// a deadlocked part.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/query_job.h"
#include "support/server_session.h"

namespace {

// a (x <= 5) may leave for b once x > 2, setting v; b has no edge.
const char* const waitThenStop =
    "<nta><declaration>int v; clock x;</declaration><template><name>T</name>"
    "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 5</label></location>"
    "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 2</label>"
    "<label kind=\"assignment\">v = 1</label></transition></template>"
    "<system>P = T(); system P;</system></nta>";

// l0 and l1 (both x <= 2) hand over to each other at x >= 1, resetting x, for ever or until l0 leaves
// for l2, which has no edge.
const char* const roundOrStop =
    "<nta><declaration>int v; clock x;</declaration><template><name>T</name>"
    "<location id=\"l0\"><name>l0</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<location id=\"l1\"><name>l1</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<location id=\"l2\"><name>l2</name></location><init ref=\"l0\"/>"
    "<transition><source ref=\"l0\"/><target ref=\"l1\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"l1\"/><target ref=\"l0\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">x = 0, v = 1 - v</label></transition>"
    "<transition><source ref=\"l0\"/><target ref=\"l2\"/><label kind=\"guard\">x &gt;= 1</label>"
    "</transition></template><system>P = T(); system P;</system></nta>";

// The lines of a reply, read in order.
class ReplyLines {
  public:
    explicit ReplyLines(const std::string& text) : in(text) {}

    std::string next() {
        std::string line;
        if (!std::getline(in, line)) throw std::runtime_error("the reply ends early");
        return line;
    }
    void expect(const std::string& wanted) {
        const std::string line = next();
        if (line != wanted) throw std::runtime_error("\"" + wanted + "\" expected, read \"" + line + "\"");
    }
    // A state: its locations, its constraints one by one, its variables; as a state request holds it.
    std::string state() {
        std::string text = next() + "\n.\n";
        expect(".");
        for (std::string constraint = next(); constraint != "."; constraint = next()) {
            text += constraint + "\n.\n";
            expect(".");
        }
        text += ".\n";
        text += next() + "\n.\n";
        expect(".");
        return text;
    }

  private:
    std::istringstream in;
};

struct TraceText {
    std::string verdict;
    // No states where the reply says it has no trace.
    std::vector<std::string> states;
    std::vector<std::string> transitions;
};

// The verdict and trace of a query reply that starts with "ok".
TraceText readQueryReply(ReplyLines& lines) {
    TraceText trace;
    lines.expect("ok");
    trace.verdict = lines.next();
    // The result lines of a supremum or infimum, then the end of that section.
    while (lines.next() != ".") {
    }
    const std::string lengths = lines.next();
    if (lengths.rfind("-1 ", 0) == 0) return trace;
    trace.states.push_back(lines.state());
    for (std::string transition = lines.next(); !transition.empty(); transition = lines.next()) {
        lines.expect(".");
        trace.transitions.push_back(transition);
        trace.states.push_back(lines.state());
    }
    lines.expect(".");
    return trace;
}

// The reply to one symbolic step on the model: getInitialState, or getTransitions from a state.
std::string stepReply(const std::string& document, const std::string& step) {
    const SessionOutcome outcome = runServerSession(newModelRequest(document) + step);
    EXPECT_EQ(0, outcome.status);
    const size_t loaded = outcome.reply.find("\n0\n.\n");
    return loaded == std::string::npos ? "" : outcome.reply.substr(loaded + 5);
}

void expectTraceReplays(const std::string& document, const TraceText& trace, bool toDeadlock) {
    ASSERT_FALSE(trace.states.empty());
    EXPECT_EQ("ok\n" + trace.states.front(), stepReply(document, "getInitialState\n"));
    for (size_t step = 0; step < trace.transitions.size(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        const std::string listed = stepReply(document, "getTransitions\n" + trace.states[step]);
        const std::string record = "\n" + trace.transitions[step] + "\n.\n" + trace.states[step + 1];
        EXPECT_NE(std::string::npos, listed.find(record)) << listed << "\nwithout\n" << record;
    }
    if (toDeadlock) {
        // A deadlocked part of the zone is listed as a record of kind 1.
        const std::string listed = stepReply(document, "getTransitions\n" + trace.states.back());
        EXPECT_EQ(0u, listed.find("ok\n"));
        EXPECT_NE(std::string::npos, listed.find("\n1\n")) << listed;
    }
}

TEST(TraceKinds, EveryQueryKindWithATraceSectionAnswersWithATraceThatReplays) {
    const std::string oneGuard = sharedModel("fastest_trace_to_deadlock_after_one_guard.xml");
    const std::string deadlocking = sharedModel("fastest_trace_to_deadlock_random_network.xml");
    struct Case {
        std::string document;
        const char* query;
        const char* verdict;
        bool traced;
        bool toDeadlock;
    };
    const Case cases[] = {
        {waitThenStop, "A[] v == 0", "F", true, false},
        {waitThenStop, "E[] v < 2", "T", true, false},
        {waitThenStop, "A<> v == 2", "F", true, false},
        {waitThenStop, "P.a --> v == 2", "F", true, false},
        {waitThenStop, "P.a --> P.b", "T", false, false},
        {waitThenStop, "E<> deadlock", "T", true, true},
        {waitThenStop, "A[] not deadlock", "F", true, true},
        {waitThenStop, "E<> deadlock && v == 0", "F", false, false},
        // A supremum or infimum has a trace where its value goes as far as it can: time passes for
        // ever in b, and x is 0 at the start.
        {waitThenStop, "sup: x", "T", true, false},
        {waitThenStop, "inf: x", "T", true, false},
        {waitThenStop, "sup{P.a}: x", "T", false, false},
        {waitThenStop, "inf{P.b}: x", "T", false, false},
        {waitThenStop, "E<>* P.b", "T", true, false},
        {waitThenStop, "A[]* !P.b", "F", true, false},
        // Through rounds of l0 and l1: loops, and deadlocks reached after them.
        {roundOrStop, "A<> P.l2", "F", true, false},
        {roundOrStop, "E[] !P.l2", "T", true, false},
        {roundOrStop, "P.l0 --> P.l2", "F", true, false},
        {roundOrStop, "E<> deadlock && v == 1", "T", true, true},
        {roundOrStop, "A[] v == 0 imply not deadlock", "F", true, true},
        {roundOrStop, "E<>* P.l2 && v == 1", "T", true, false},
        // A deadlock reached once a guard lets time pass, alone and in a network of three processes.
        {oneGuard, "A[] not deadlock", "F", true, true},
        {deadlocking, "A[] not deadlock", "F", true, true},
    };
    // The trace option as the client sets it: some, shortest, fastest.
    for (int traceOption : {1, 2, 3}) {
        std::string request = "setOptions\ntrace " + std::to_string(traceOption) + "\n.\n";
        std::string document;
        for (const Case& test : cases) {
            if (test.document != document) request += newModelRequest(test.document);
            document = test.document;
            request += modelCheckRequest(test.query);
        }
        const SessionOutcome outcome = runServerSession(request);
        EXPECT_EQ(0, outcome.status);
        ReplyLines lines(outcome.reply);
        document.clear();
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.query) + ", trace " + std::to_string(traceOption));
            TraceText trace;
            // The greeting and the options' reply, then each model's description up to its last line.
            while (test.document != document && lines.next() != "0") {
            }
            if (test.document != document) lines.expect(".");
            document = test.document;
            ASSERT_NO_THROW(trace = readQueryReply(lines));
            EXPECT_EQ(test.verdict, trace.verdict);
            EXPECT_EQ(test.traced, !trace.states.empty());
            if (test.traced) expectTraceReplays(test.document, trace, test.toDeadlock);
        }
    }
}

// The clock that times a fastest trace must not change what getTransitions says of a state a client
// sends: x == 0 in a, taken as it is, has no transition and is deadlocked, whatever trace was asked.
TEST(TraceKinds, ASentStateHasTheSameTransitionsAfterAFastestTrace) {
    const std::string step = "getTransitions\n0 \n.\n1 0 0\n.\n.\n0 \n.\n";
    std::string replies[2];
    for (int traceOption : {0, 3}) {
        const SessionOutcome outcome =
            runServerSession("setOptions\ntrace " + std::to_string(traceOption) + "\n.\n" +
                             newModelRequest(waitThenStop) + modelCheckRequest("E<> deadlock") + step);
        EXPECT_EQ(0, outcome.status);
        replies[traceOption / 3] = outcome.reply.substr(outcome.reply.rfind("\nok\n"));
    }
    EXPECT_EQ(replies[0], replies[1]);
    EXPECT_NE(std::string::npos, replies[0].find("\n1\n0 \n.\n")) << replies[0];
}

// Searches that answer at once without a trace answer the same with every trace kind. Robust queries
// beside loops that reset clocks: followed zone by zone instead of on the unions of the zones reached,
// or kept apart by the depth of a shortest trace, their searches took hundreds of times as long, or
// did not end. E[] and A<> beside two timed loops under the extrapolations that keep a clock that
// nothing resets exact: the clock that times a fastest run made every round of the loops new.
TEST(TraceKinds, EveryTraceKindGivesTheVerdictOfTheSearchWithoutATrace) {
    const std::string resetting = sharedModel("three_processes_resetting_two_clocks_on_self_loops.xml");
    const std::string random = sharedModel("random_network_robust_goal_unreachable.xml");
    const std::string loops = sharedModel("two_timed_loops_side_by_side.xml");
    // a (x <= 2) loops at x >= 1, resetting x, and may leave for b once y - x >= 3: a comparison of two
    // clocks, beside which no fastest trace is searched; E[] and A<> search for none anyway.
    const std::string comparedClocks =
        "<nta><declaration>clock x, y;</declaration><template><name>T</name>"
        "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 2</label></location>"
        "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 1</label>"
        "<label kind=\"assignment\">x = 0</label></transition>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">y - x &gt;= 3</label>"
        "</transition></template><system>P = T(); system P;</system></nta>";
    struct Row {
        std::string document;
        const char* query;
        const char* verdict;
        std::vector<const char*> optionSets;
        bool traced;
    };
    // a leaves for b at x >= 5, or through d and c, where y stands still, from x >= 1: the first goal
    // found, the verdict's, meets no stopped clock; the search for a faster trace does.
    const std::string stopwatchOnAFasterWay =
        "<nta><declaration>clock x, y;</declaration><template><name>T</name>"
        "<location id=\"a\"><name>a</name></location><location id=\"b\"><name>b</name></location>"
        "<location id=\"c\"><name>c</name><label kind=\"invariant\">y' == 0</label></location>"
        "<location id=\"d\"><name>d</name></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= "
        "5</label></transition>"
        "<transition><source ref=\"a\"/><target ref=\"d\"/></transition>"
        "<transition><source ref=\"d\"/><target ref=\"c\"/></transition>"
        "<transition><source ref=\"c\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= "
        "1</label></transition>"
        "</template><system>P = T(); system P;</system></nta>";
    // start (x <= 4) goes to the urgent l while x <= 1 or once x >= 3, l on to done under the same
    // guards or to bad at x == 2: the convex hull of l's two zones meets x == 2, where l is stuck.
    const std::string hullGap =
        "<nta><declaration>clock x;</declaration><template><name>H</name>"
        "<location id=\"s\"><name>start</name><label kind=\"invariant\">x &lt;= 4</label></location>"
        "<location id=\"l\"><name>l</name><urgent/></location><location id=\"b\"><name>bad</name></location>"
        "<location id=\"d\"><name>done</name></location><init ref=\"s\"/>"
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x &lt;= "
        "1</label></transition>"
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x &gt;= "
        "3</label></transition>"
        "<transition><source ref=\"l\"/><target ref=\"d\"/><label kind=\"guard\">x &lt;= "
        "1</label></transition>"
        "<transition><source ref=\"l\"/><target ref=\"d\"/><label kind=\"guard\">x &gt;= "
        "3</label></transition>"
        "<transition><source ref=\"l\"/><target ref=\"b\"/><label kind=\"guard\">x == 2</label></transition>"
        "</template><system>P = H(); system P;</system></nta>";
    // Two processes go round two locations each, a step every 1 to 2 time units, while R loops in l
    // without a guard and may leave for done once y >= 3. The extreme reduction forgets the states of
    // every cycle that avoids the initial one, and a cost bound does not cut a cycle that takes no time.
    const std::string loopsBesideAZeroTimeLoop =
        "<nta><template><name>T</name><declaration>clock x;</declaration>"
        "<location id=\"l0\"><name>l0</name><label kind=\"invariant\">x &lt;= 2</label></location>"
        "<location id=\"l1\"><name>l1</name><label kind=\"invariant\">x &lt;= 2</label></location>"
        "<init ref=\"l0\"/><transition><source ref=\"l0\"/><target ref=\"l1\"/>"
        "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label></transition>"
        "<transition><source ref=\"l1\"/><target ref=\"l0\"/><label kind=\"guard\">x &gt;= 1</label>"
        "<label kind=\"assignment\">x = 0</label></transition></template>"
        "<template><name>R</name><declaration>clock y;</declaration><location "
        "id=\"l\"><name>l</name></location>"
        "<location id=\"d\"><name>done</name></location><init ref=\"l\"/>"
        "<transition><source ref=\"l\"/><target ref=\"l\"/></transition>"
        "<transition><source ref=\"l\"/><target ref=\"d\"/><label kind=\"guard\">y &gt;= "
        "3</label></transition>"
        "</template><system>P = T(); Q = T(); system P, Q, R;</system></nta>";
    const std::vector<const char*> bothOrders = {"extrapolation 2\norder 0\n", "extrapolation 3\norder 1\n"};
    const std::vector<const char*> keptClock = {"extrapolation 1\norder 0\n", "extrapolation 2\norder 1\n"};
    const Row rows[] = {
        {resetting, "E<>* P0.l1", "F", bothOrders, false},
        {resetting, "A[]* not P0.l1", "T", bothOrders, false},
        // y is reset only while x <= 2, so x - y > 1 takes a reset of y first.
        {resetting, "E<>* P0.x > 3 && P0.y < 2", "T", bothOrders, true},
        {resetting, "A[]* not (P0.x > 3 && P0.y < 2)", "F", bothOrders, true},
        {random,
         "E<>* P3.l2 && 7.625 >= P0.x0 && P2.x1 <= 4.75 && 6.875 >= P1.x0",
         "F",
         {"extrapolation 2\n", "extrapolation 3\n"},
         false},
        {benchModel("resets_at_any_time.xml"), "E<>* false", "F", {""}, false},
        {benchModel("resets_at_any_time.xml"), "A[]* true", "T", {""}, false},
        {benchModel("resetting_loops.xml"), "E<>* false", "F", {""}, false},
        {benchModel("resetting_loops.xml"), "A[]* true", "T", {""}, false},
        {loops, "E[] true", "T", keptClock, true},
        {loops, "A<> false", "F", keptClock, true},
        {stopwatchOnAFasterWay, "E<> P.b", "T", {""}, true},
        {stopwatchOnAFasterWay, "E<>* P.b", "T", {""}, true},
        {stopwatchOnAFasterWay, "A[] not P.b", "F", {""}, true},
        // Depth first and without extrapolation, the plain search for the trace never reaches the goal
        // that the robust search finds: it searches with the maximal constants instead.
        {sharedModel("random_network_with_a_stopwatch.xml"),
         "E<>* P0.l3",
         "M",
         {"extrapolation 1\norder 1\n"},
         true},
        {loopsBesideAZeroTimeLoop, "E<> R.done", "T", {"reduction 3\n"}, true},
        {loopsBesideAZeroTimeLoop, "E<>* R.done", "T", {"reduction 3\n"}, true},
        // Over convex hulls the run found may be one of the hulls only: no trace replays to confirm it.
        {hullGap, "E[] not P.done", "M", {"representation 3\n"}, false},
        {hullGap, "A<> P.done", "N", {"representation 3\n"}, false},
        {hullGap, "P.l --> P.done", "N", {"representation 3\n"}, false},
        {comparedClocks, "E[] P.a", "T", {""}, true},
        {comparedClocks, "A<> P.b", "F", {""}, true},
    };
    for (const Row& row : rows) {
        for (const char* options : row.optionSets) {
            SCOPED_TRACE(std::string(row.query) + " under " + options);
            std::string request = newModelRequest(row.document);
            for (int traceOption : {0, 1, 2, 3})
                request += "setOptions\n" + std::string(options) + "trace " + std::to_string(traceOption) +
                           "\n.\n" + modelCheckRequest(row.query);
            const SessionOutcome outcome = runServerSession(request);
            EXPECT_EQ(0, outcome.status);
            ReplyLines lines(outcome.reply);
            while (lines.next() != "0") {
            }
            lines.expect(".");
            std::vector<TraceText> traces;
            for (int traceOption : {0, 1, 2, 3}) {
                SCOPED_TRACE("trace " + std::to_string(traceOption));
                lines.expect("ok");
                lines.expect(".");
                TraceText trace;
                ASSERT_NO_THROW(trace = readQueryReply(lines));
                EXPECT_EQ(row.verdict, trace.verdict);
                EXPECT_EQ(row.traced && traceOption != 0, !trace.states.empty());
                if (!trace.states.empty()) expectTraceReplays(row.document, trace, false);
                traces.push_back(trace);
            }
            EXPECT_LE(traces[2].transitions.size(), traces[1].transitions.size());
        }
    }
}

}  // namespace
