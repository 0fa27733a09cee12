// Run conditions and observed values that read a clock through arithmetic (x + 0.5 >= 3, sqrt(x) > 1,
// x * 2 > 5), and clocks in formulas of metric interval temporal logic (read at the states a run
// enters), through the real command loop, on two models whose answers follow by hand: in `freeClocks` x and y
// are the time; in `resetAtTwo` x is reset at time 2 exactly. Every estimate must hold the true probability
// in its interval, every mean must be the exact extreme within its half-width, and every filtered simulation
// must accept the runs in which the condition certainly becomes true.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/server_session.h"

namespace {

const std::string freeClocks =
    "<nta><declaration>clock x, y;</declaration><template><name>T</name><location id=\"a\"><name>l0</name>"
    "</location><init ref=\"a\"/></template><system>P = T(); system P;</system></nta>";

const std::string resetAtTwo =
    "<nta><declaration>clock x, y;</declaration><template><name>T</name>"
    "<location id=\"a\"><name>l0</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<location id=\"b\"><name>l1</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= 2</label>"
    "<label kind=\"assignment\">x = 0</label></transition></template><system>P = T(); system "
    "P;</system></nta>";

enum class Answer { probability, verdict, mean, accepted };

struct Case {
    const std::string* model;
    const char* query;
    Answer kind;
    // The true probability, the mean's exact value, or the accepted runs; a verdict is true.
    double expected;
};

void expectAnswer(const Case& test) {
    SCOPED_TRACE(test.query);
    const SessionOutcome outcome =
        runServerSession(newModelRequest(*test.model) + modelCheckRequest(test.query) + "version\n");
    ASSERT_EQ(0, outcome.status);
    const std::string& reply = outcome.reply;
    ASSERT_NE(std::string::npos, reply.find("version")) << reply.substr(0, 800);
    const std::string context = reply.substr(0, 800);
    switch (test.kind) {
        case Answer::probability: {
            const std::optional<Interval> interval = replyInterval(reply);
            ASSERT_TRUE(interval) << context;
            EXPECT_LE(interval->lower, test.expected) << context;
            EXPECT_GE(interval->upper, test.expected) << context;
            break;
        }
        case Answer::verdict:
            EXPECT_NE(std::string::npos, reply.find("\nok\nT\nM (")) << context;
            break;
        case Answer::mean: {
            // R mean ± half-width
            const std::string estimate = replyLine(reply, "R ");
            char* end = nullptr;
            const double mean = std::strtod(estimate.c_str(), &end);
            ASSERT_NE(end, estimate.c_str()) << context;
            const size_t sign = estimate.find("\xc2\xb1 ");
            ASSERT_NE(std::string::npos, sign) << context;
            const double halfWidth = std::strtod(estimate.c_str() + sign + 3, nullptr);
            EXPECT_LE(std::fabs(mean - test.expected), halfWidth + 1e-9) << context;
            break;
        }
        case Answer::accepted: {
            const std::string text = replyLine(reply, "M Tried ");
            const std::string found = " runs in total and found " +
                                      std::to_string(static_cast<int>(test.expected)) + " accepting runs.";
            EXPECT_NE(std::string::npos, text.find(found)) << context;
            break;
        }
    }
}

TEST(ClockValuesInRuns, ConditionsAndExtremesThatReadAClockThroughArithmeticAreFollowedThroughDelays) {
    const Case cases[] = {
        {&freeClocks, "Pr[<=10](<> x + 0.5 >= 3)", Answer::probability, 1},
        {&freeClocks, "Pr[<=10](<> x * 1.0 >= 2.5)", Answer::probability, 1},
        {&freeClocks, "Pr[<=10](<> sqrt(x) > 1)", Answer::probability, 1},
        {&freeClocks, "Pr[<=10](<> fabs(x - 5) < 0.25)", Answer::probability, 1},
        {&freeClocks, "Pr[<=10](<> x * 2 > 5)", Answer::probability, 1},
        {&freeClocks, "Pr[<=10]([] sqrt(x) < 3)", Answer::probability, 0},
        {&freeClocks, "Pr[<=10](<> sqrt(x) > 1) >= 0.9", Answer::verdict, 1},
        {&resetAtTwo, "Pr[<=5](<> x + 0.5 >= 3)", Answer::probability, 1},
        {&resetAtTwo, "Pr[<=2](<> sqrt(x) > 1)", Answer::probability, 1},
        {&freeClocks, "E[<=10; 100](max: x)", Answer::mean, 10},
        {&resetAtTwo, "E[<=10; 100](max: x)", Answer::mean, 8},
        {&freeClocks, "simulate 20 [<=10] {x} : x >= 2.5", Answer::accepted, 20},
        {&freeClocks, "simulate 100 [<=10] {x} : sqrt(x) > 1", Answer::accepted, 100},
        {&resetAtTwo, "simulate 100 [<=10] {x} : x + 0.5 >= 3", Answer::accepted, 100},
        // Never true within the bound: x stays below 10, and below 8 after the reset.
        {&freeClocks, "Pr[<=10](<> sqrt(x) > 4)", Answer::probability, 0},
        {&resetAtTwo, "Pr[<=10](<> x * 1.0 > 8.5)", Answer::probability, 0},
        {&resetAtTwo, "Pr[<=10]([] sqrt(x) < 3)", Answer::probability, 1},
        // Mixed with clock constraints, which stay exact.
        {&freeClocks, "Pr[<=10](<> x >= 2.5 && sqrt(y) > 2)", Answer::probability, 1},
        {&freeClocks, "Pr[<=10](<> x - y > 0.5 || sqrt(x) > 3.5)", Answer::probability, 0},
        {&resetAtTwo, "Pr[<=10](<> sqrt(x) > 2.5) >= Pr[<=10](<> sqrt(y) > 1)", Answer::verdict, 1},
        {&freeClocks, "simulate 10 [<=10] {y} : fabs(y - 5) < 0.25", Answer::accepted, 10},
        // Atoms of metric interval temporal logic are read when the run enters a state, clock
        // constraints too: here only at 0, where x is 0.
        {&freeClocks, "Pr(<>[0;10] (x >= 2.5))", Answer::probability, 0},
        {&freeClocks, "Pr(<>[0;10] (sqrt(x) > 1))", Answer::probability, 0},
        {&freeClocks, "Pr([][0;10] (sqrt(x) < 3))", Answer::probability, 1},
        {&resetAtTwo, "Pr([][0;10] (x <= 8))", Answer::probability, 1},
        {&resetAtTwo, "Pr(<>[0;10] (x * 1.0 > 8.5))", Answer::probability, 0},
        // The value just before the reset, at the bound within a delay, on a clock that bounds the run,
        // and a comparison observed as an extreme.
        {&resetAtTwo, "E[<=3; 20](max: x)", Answer::mean, 2},
        {&resetAtTwo, "E[<=5; 20](max: x)", Answer::mean, 3},
        {&resetAtTwo, "E[y<=10; 20](max: x)", Answer::mean, 8},
        {&resetAtTwo, "E[<=10; 20](min: y)", Answer::mean, 0},
        {&resetAtTwo, "E[<=10; 20](max: x + 1)", Answer::mean, 9},
        {&freeClocks, "E[<=10; 20](min: y - 1)", Answer::mean, -1},
        {&freeClocks, "E[<=10; 20](max: x * 2 > 5)", Answer::mean, 1},
        {&resetAtTwo, "E[<=10; 20](max: x * 2 > 17)", Answer::mean, 0},
    };
    for (const Case& test : cases)
        expectAnswer(test);
}

// A clock plus or minus an integer, constant or variable, takes the values the clock reaches, moved by
// the integer, to the last bit: every run has the same extreme, so the half-width is 0. In `loopWithV`
// the run's last delay crosses the bound at random times; in `freeWithV` it ends beyond the bound.
TEST(ClockValuesInRuns, ExtremesOfAClockPlusOrMinusAnIntegerAreExact) {
    const std::string freeWithV =
        "<nta><declaration>int v = 2; clock x;</declaration><template><name>T</name><location id=\"a\">"
        "<name>l0</name></location><init ref=\"a\"/></template><system>P = T(); system P;</system></nta>";
    const std::string loopWithV =
        "<nta><declaration>int v = 2; clock x;</declaration><template><name>T</name><location id=\"a\">"
        "<name>l0</name><label kind=\"exponentialrate\">3</label></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"a\"/></transition></template>"
        "<system>P = T(); system P;</system></nta>";
    struct Case {
        const std::string* model;
        const char* query;
        const char* estimate;
    };
    const Case cases[] = {
        {&freeWithV, "E[<=10; 40](max: x - 2)", "8 \xc2\xb1 0\\"},
        {&freeWithV, "E[<=10; 40](max: x - v)", "8 \xc2\xb1 0\\"},
        {&freeWithV, "E[<=10; 40](max: x + v)", "12 \xc2\xb1 0\\"},
        {&loopWithV, "E[<=10; 200](max: x - 2)", "8 \xc2\xb1 0\\"},
        {&loopWithV, "E[<=10; 200](max: x - v)", "8 \xc2\xb1 0\\"},
        {&loopWithV, "E[<=10; 200](max: x + v)", "12 \xc2\xb1 0\\"},
        {&loopWithV, "E[<=7; 200](max: x - v)", "5 \xc2\xb1 0\\"},
        {&loopWithV, "E[<=10; 200](min: x - v)", "-2 \xc2\xb1 0\\"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(*test.model) + modelCheckRequest(test.query));
        EXPECT_EQ(0, outcome.status);
        EXPECT_EQ(test.estimate, replyLine(outcome.reply, "R ")) << outcome.reply.substr(0, 800);
    }
}

// Arithmetic over a clock is sampled at the time step of the statistical option: fabs(x - 5.2) < 0.1
// holds for 0.2 time units, which steps of 0.5 from 0 (5.0, 5.5) step over.
TEST(ClockValuesInRuns, ArithmeticOverAClockIsSampledAtTheTimeStepOfTheOptions) {
    const std::string query = "Pr[<=10](<> fabs(x - 5.2) < 0.1)";
    struct Case {
        const char* timeStep;
        const char* interval;
    };
    const Case cases[] = {{"0.01", "R [0..902606,1]"}, {"0.5", "R [0,0..0973938]"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.timeStep);
        const std::string options =
            std::string("setOptions\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 ") +
            test.timeStep + "\n.\n";
        const SessionOutcome outcome =
            runServerSession(newModelRequest(freeClocks) + options + modelCheckRequest(query));
        EXPECT_EQ(0, outcome.status);
        EXPECT_NE(std::string::npos, outcome.reply.find(test.interval)) << outcome.reply.substr(0, 800);
    }
}

}  // namespace
