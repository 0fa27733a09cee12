// Formulas of metric interval temporal logic whose windows open after 0, through the real command
// loop, on models whose answers follow by hand: P waits a delay D uniform on [L, U] in A (invariant
// x <= U, guard x >= L), then stays in B for ever. A window reads its formulas at the instants when
// the run enters a state within it, and nowhere else.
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

// A window that stays open on such a run adds the same obligation at every step: the formula keeps
// its size, and its rewriting its depth, until the step limit calls the run Zeno.
TEST(FormulaWindows, NestedWindowsOnARunWhereNoTimePassesEndAtTheStepLimit) {
    const char* const queries[] = {
        "Pr (<>[3;4] true)",
        "Pr (<>[0;5] (<>[3;4] true))",
        "Pr ([][0;5] ([][3;4] true))",
        "Pr ((true R[3;4] true) R[0;5] true)",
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
