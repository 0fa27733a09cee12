// Formulas of metric interval temporal logic whose windows open after 0, through the real command
// loop, on models whose answers follow by hand: P waits a delay D uniform on [L, U] in A (invariant
// x <= U, guard x >= L), then stays in B for ever. A window reads its formulas at the instants when
// the run enters a state within it, and nowhere else; a state entered exactly at a bound is within.
#include <gtest/gtest.h>

#include <pthread.h>

#include <optional>
#include <string>

#include "support/server_session.h"

namespace {

std::string uniformDelay(int lower, int upper) {
    return "<nta><declaration>clock x;</declaration><template><name>P</name>"
           "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= " +
           std::to_string(upper) +
           "</label></location><location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= " +
           std::to_string(lower) + "</label></transition></template><system>system P;</system></nta>";
}

const std::string nothingHappens =
    "<nta><declaration></declaration><template><name>P</name><location id=\"a\"><name>l0</name></location>"
    "<init ref=\"a\"/></template><system>system P;</system></nta>";

// Many runs at a small error probability: the interval misses the true value about once in a
// thousand checks.
const std::string preciseEstimates = "setOptions\nstatistical 0.01 0.01 0.001 0.05 0.02\n.\n";

struct Case {
    const std::string model;
    const char* query;
    double probability;
};

TEST(FormulaWindows, WindowsSeeTheStatesTheRunEntersWithinThem) {
    const std::string twoToTen = uniformDelay(2, 10);
    const std::string oneToThree = uniformDelay(1, 3);
    const Case cases[] = {
        // The only state is entered at 0.
        {nothingHappens, "Pr(<>[3;4] true)", 0},
        {nothingHappens, "Pr(<>[0;4] true)", 1},
        // A is entered at 0 only, B at D.
        {twoToTen, "Pr(<>[3;4] P.A)", 0},
        {twoToTen, "Pr(<>[3;4] P.B)", 1.0 / 8},
        {twoToTen, "Pr(true U[3;4] P.B)", 1.0 / 8},
        {twoToTen, "Pr(<>[3;10] P.B)", 7.0 / 8},
        // False only at the step in A that passes the whole window: D > 4.
        {twoToTen, "Pr([][3;4] P.B)", 1.0 / 4},
        {twoToTen, "Pr(false R[3;4] P.B)", 1.0 / 4},
        // B entered at D <= 5 has B at its instants D + 1 and D + 2 and beyond.
        {twoToTen, "Pr(<>[0;5] ([][1;2] P.B))", 3.0 / 8},
        {twoToTen, "Pr(P.A U[0;5] P.B)", 3.0 / 8},
        // Clock atoms are read at the instants of entry too: x is D when B is entered.
        {twoToTen, "Pr(<>[3;4] (P.A && x >= 0))", 0},
        {twoToTen, "Pr(<>[0;10] x >= 3)", 7.0 / 8},
        {twoToTen, "Pr(<>[0;10] P.B && x >= 3)", 7.0 / 8},
        // A run condition, not a formula, sees x grow within the delay.
        {twoToTen, "Pr[<=10](<> x >= 3)", 1},
        {oneToThree, "Pr(<>[4;5] P.B)", 0},
        // B is entered at D, and the eventually within asks for an entered state in [D + 1, D + 2],
        // where there is none: an until whose window has not opened when the run ends is false.
        {oneToThree, "Pr([][0;5] (<>[1;2] P.B))", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const SessionOutcome outcome =
            runServerSession(preciseEstimates + newModelRequest(test.model) + modelCheckRequest(test.query));
        ASSERT_EQ(0, outcome.status);
        const std::string context = outcome.reply.substr(0, 800);
        const std::optional<Interval> interval = replyInterval(outcome.reply);
        ASSERT_TRUE(interval) << context;
        EXPECT_LE(interval->lower, test.probability) << context;
        EXPECT_GE(interval->upper, test.probability) << context;
    }
}

// P loops at exponential rate 1, so the run's time is a sum of random delays, while Q leaves A at
// exactly `instant`, where its invariant and its guard stop the delay.
std::string leavesAtAnInstant(int instant, const std::string& guard) {
    return "<nta><declaration>clock x, y; int v;</declaration><template><name>P</name>"
           "<location id=\"a\"><name>A</name><label kind=\"exponentialrate\">1</label></location>"
           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
           "<label kind=\"assignment\">x = 0, v = v + 1</label></transition></template>"
           "<template><name>Q</name><location id=\"a\"><name>A</name><label kind=\"invariant\">y &lt;= " +
           std::to_string(instant) +
           "</label></location><location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">" +
           guard + "</label></transition></template><system>system P, Q;</system></nta>";
}

// The case's probability is exactly 0 or 1: at the default ε = 0.05, an estimate of exactly 1 is
// [0.95, 1] and one of exactly 0 is [0, 0.05].
void expectCertain(const Case& test) {
    SCOPED_TRACE(test.query);
    const SessionOutcome outcome =
        runServerSession(newModelRequest(test.model) + modelCheckRequest(test.query));
    ASSERT_EQ(0, outcome.status);
    const std::string context = outcome.reply.substr(0, 800);
    const std::optional<Interval> interval = replyInterval(outcome.reply);
    ASSERT_TRUE(interval) << context;
    EXPECT_NEAR(test.probability == 1 ? 0.95 : 0, interval->lower, 1e-9) << context;
    EXPECT_NEAR(test.probability == 1 ? 1 : 0.05, interval->upper, 1e-9) << context;
}

// The state that Q enters at its instant is within every window that has the instant as a bound, on
// every run: the answers are exactly 0 or 1, whatever delays of P came before.
TEST(FormulaWindows, AStateEnteredExactlyAtABoundIsWithinTheWindowOnEveryRun) {
    const std::string atTwo = leavesAtAnInstant(2, "y &gt;= 2");
    const std::string atTen = leavesAtAnInstant(10, "y == 10");
    const Case cases[] = {
        {atTwo, "Pr(<>[2;2] Q.B)", 1},   {atTwo, "Pr([][0;2] Q.A)", 0},     {atTwo, "Pr(Q.A U[0;2] Q.B)", 1},
        {atTwo, "Pr(<>[1;2] Q.B)", 1},   {atTen, "Pr(<>[0;10] Q.B)", 1},    {atTen, "Pr([][0;10] Q.A)", 0},
        {atTen, "Pr(<>[10;10] Q.B)", 1}, {atTen, "Pr(Q.A U[0;10] Q.B)", 1},
    };
    for (const Case& test : cases)
        expectCertain(test);
}

// P enters its k-th state at 0.1 k with v == k: the run's time is a sum of tenths, which binary
// floating point rounds (three steps give 0.30000000000000004, thirteen 1.3000000000000003).
const std::string tenthSteps =
    "<nta><declaration>clock x; int v;</declaration><template><name>P</name>"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 0.1</label></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"guard\">x &gt;= 0.1</label><label kind=\"assignment\">x = 0, v = v + 1</label>"
    "</transition></template><system>system P;</system></nta>";

// A window first read at 0.3, where v == 3 is entered, ends at 1.3, where v == 13 is entered: that
// state is on the bound, though the sums that reach the two instants differ in their last bits.
TEST(FormulaWindows, AStateEnteredOnABoundReachedInTenthsIsWithinTheWindow) {
    const Case cases[] = {
        {tenthSteps, "Pr(<>[0;5] ((v == 3) /\\ (<>[1;1] (v == 13))))", 1},
        {tenthSteps, "Pr(<>[0;5] ((v == 3) /\\ ([][0;1] (v <= 12))))", 0},
        {tenthSteps, "Pr(<>[0;5] ((v == 3) /\\ (<>[0;1] (v == 13))))", 1},
    };
    for (const Case& test : cases)
        expectCertain(test);
}

// One urgent location with an unguarded self-loop: a run where no time ever passes.
const std::string zenoLoop =
    "<nta><declaration>int n;</declaration><template><name>T</name><location id=\"a\"><urgent/></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/></transition></template>"
    "<system>P = T(); system P;</system></nta>";

// The session on a thread with a stack of one MiB.
SessionOutcome onSmallStack(const std::string& request) {
    struct Call {
        const std::string* request;
        SessionOutcome outcome;
    } call{&request, {-1, ""}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    const auto body = [](void* argument) -> void* {
        auto* session = static_cast<Call*>(argument);
        session->outcome = runServerSession(*session->request);
        return nullptr;
    };
    EXPECT_EQ(0, pthread_create(&thread, &attributes, body, &call));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return call.outcome;
}

// A window that stays open on such a run adds the same obligation at every step, at every depth of
// nesting: the formula keeps its size, and its rewriting its depth, until the step limit calls the run
// Zeno.
TEST(FormulaWindows, NestedWindowsOnARunWhereNoTimePassesEndAtTheStepLimit) {
    const char* const queries[] = {
        "Pr (<>[3;4] true)",
        "Pr (<>[0;5] (<>[3;4] true))",
        "Pr ([][0;5] ([][3;4] true))",
        "Pr ((true R[3;4] true) R[0;5] true)",
        "Pr (<>[0;1] (<>[0;1] (<>[0;1] n > 5)))",
        "Pr (<>[0;1] (<>[0;1] (<>[0;1] false)))",
        "Pr ([][0;1] ([][0;1] ([][0;1] n == 0)))",
        "Pr ([][0;1] (([][5;5] true) \\/ ([][1;1] n > 5)))",
        ("Pr (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] (<>[0;1] "
         "false))))))))))"),
    };
    std::string request = newModelRequest(zenoLoop);
    for (const char* query : queries)
        request += modelCheckRequest(query);
    const SessionOutcome outcome = onSmallStack(request + "version\n");
    ASSERT_EQ(0, outcome.status);
    const std::string zeno = "\nok\nF\nM Run exceeds 100000 steps: probably Zeno behavior..\n";
    size_t position = 0;
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        position = outcome.reply.find(zeno, position);
        ASSERT_NE(std::string::npos, position) << outcome.reply.substr(0, 800);
        ++position;
    }
    EXPECT_NE(std::string::npos, outcome.reply.find("version", position));
}

}  // namespace
