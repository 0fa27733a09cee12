// Formulas of metric interval temporal logic whose windows open after 0, through the real command
// loop, on models whose answers follow by hand: P waits a delay D uniform on [L, U] in A (invariant
// x <= U, guard x >= L), then stays in B for ever. A state that holds when a window opens, and keeps
// holding into it, is seen in the window; a formula inside a window is read at every instant of it.
#include <gtest/gtest.h>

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

TEST(FormulaWindows, WindowsThatOpenAfterTheStartSeeTheStateHeldWhenTheyOpen) {
    const std::string twoToTen = uniformDelay(2, 10);
    const std::string oneToThree = uniformDelay(1, 3);
    const Case cases[] = {
        {nothingHappens, "Pr(<>[3;4] true)", 1},
        // A holds at 3 when D > 3.
        {twoToTen, "Pr(<>[3;4] P.A)", 7.0 / 8},
        {twoToTen, "Pr(<>[3;4] P.B)", 1.0 / 4},
        {twoToTen, "Pr(<>[3;10] P.B)", 1},
        // The complement of A somewhere in [3, 4].
        {twoToTen, "Pr([][3;4] P.B)", 1.0 / 8},
        {twoToTen, "Pr(true U[3;4] P.B)", 1.0 / 4},
        {twoToTen, "Pr(false R[3;4] P.B)", 1.0 / 8},
        // Some instant t of [0, 5] has B throughout [t + 1, t + 2]: D <= 6.
        {twoToTen, "Pr(<>[0;5] ([][1;2] P.B))", 1.0 / 2},
        // Some instant t of [3, 4] has B somewhere in [t, t + 1]: D <= 5.
        {twoToTen, "Pr(<>[3;4] (<>[0;1] P.B))", 3.0 / 8},
        {oneToThree, "Pr(<>[4;5] P.B)", 1},
        // At every instant t of [0, 5], B somewhere in [t + 1, t + 2]: D <= 2.
        {oneToThree, "Pr([][0;5] (<>[1;2] P.B))", 1.0 / 2},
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

}  // namespace
