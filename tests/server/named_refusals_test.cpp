// A refusal of client text says what it refuses: a number that cannot be read in a state names its
// field, and an array too large to expand names the array even when the dimension that does not fit
// is an inner one. Each refusal is one error reply, and the next command is answered.
#include <gtest/gtest.h>

#include <string>

#include "support/server_session.h"

namespace {

// Two processes P and Q of a template with a local n: the variables are v, P.n and Q.n, the clocks
// t(0) and x.
const std::string twoProcesses =
    "<nta><declaration>int v; clock x;</declaration><template><name>T</name><declaration>int n;"
    "</declaration><location id=\"a\"><name>a</name></location><location id=\"b\"><name>b</name></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/></transition></template>"
    "<system>P = T(); Q = T(); system P, Q;</system></nta>";

TEST(NamedRefusals, ANumberThatCannotBeReadInAStateIsNamed) {
    const std::string loadReply = runServerSession(newModelRequest(twoProcesses)).reply;
    ASSERT_TRUE(loadReply.starts_with("ok\n.\n1\n")) << loadReply;
    struct Case {
        std::string request;
        // The message of the error reply, escaped.
        const char* message;
    };
    const std::string step = "concreteGetSuccessor\n";
    const std::string transitions = "getTransitions\n";
    const Case cases[] = {
        // The concrete state: an unused number, the processes and their locations, the value count,
        // the values of v, P.n, Q.n, t(0) and x; then the template transitions chosen.
        {step + "zero 2 0 0 5 0 0 0 0 0 0\n.\n", "the first number of the state"},
        {step + "0 two 0 0 5 0 0 0 0 0 0\n.\n", "the process count"},
        {step + "0 2 a 0 5 0 0 0 0 0 0\n.\n", "the location of process P"},
        {step + "0 2 0 b 5 0 0 0 0 0 0\n.\n", "the location of process Q"},
        {step + "0 2 0 0 five 0 0 0 0 0 0\n.\n", "the value count"},
        {step + "0 2 0 0 5 one 0 0 0 0 0\n.\n", "variable v"},
        {step + "0 2 0 0 5 0 0 n 0 0 0\n.\n", "variable Q..n"},
        {step + "0 2 0 0 5 0 0 0 0 x 0\n.\n", "clock x"},
        {step + "0 2 0 0 5 0 0 0 0 0 k\n.\n", "the number of template transitions"},
        {step + "0 2 0 0 5 0 0 0 0 0 -1\n.\n", "the number of template transitions"},
        {step + "0 2 0 0 5 0 0 0 0 0 1 p 0 0\n.\n", "a process number"},
        {step + "0 2 0 0 5 0 0 0 0 0 1 0 t 0\n.\n", "a transition number"},
        {step + "0 2 0 0 5 0 0 0 0 0 1 0 0 m\n.\n", "a select value count"},
        {step + "0 2 0 0 5 0 0 0 0 0 1 0 0 1 s\n.\n", "a select value"},
        // The symbolic state: the locations, the clock constraints up to a line ".", the values of v,
        // P.n and Q.n.
        {transitions + "a 0 \n.\n.\n0 0 0 \n.\n", "the location of process P"},
        {transitions + "0 0 \n.\n1\n0 w\n.\n.\n0 0 0 \n.\n", "a clock constraint"},
        {transitions + "0 0 \n.\n.\n0 q 0 \n.\n", "variable P..n"},
        {"modelCheckFromState\n0 0 \n.\n.\n0 0 q \n.\nE<> true\n.\n", "variable Q..n"},
        // A constraint line that does not start with an integer keeps the message it always had.
        {transitions + "0 0 \n.\nx 0 2\n.\n.\n0 0 0 \n.\n", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.request);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(twoProcesses) + test.request + "concreteModelCheck\n");
        EXPECT_EQ(outcome.status, 0);
        ASSERT_TRUE(outcome.reply.starts_with(loadReply));
        const std::string message = test.message == nullptr ? "" : std::string(" for ") + test.message;
        EXPECT_EQ(outcome.reply.substr(loadReply.size()),
                  "error\nBad integer value" + message + ".\nok\n.\n");
    }
}

TEST(NamedRefusals, AnArrayTooLargeToExpandIsNamedByItsNameWhicheverDimensionDoesNotFit) {
    struct Case {
        const char* declarations;
        const char* named;
    };
    const Case cases[] = {
        {"int a[2][1000000000];", "array a (1000000000 elements"},
        {"int a[1000000000][2];", "array a (2000000000 elements"},
        {"struct { int b[2][1000000000]; } r;", "array r..b (1000000000 elements"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.declarations);
        const std::string document = "<nta><declaration>" + std::string(test.declarations) +
                                     "</declaration><template><name>T</name><location id=\"a\"/>"
                                     "<init ref=\"a\"/></template><system>system T;</system></nta>";
        const SessionOutcome outcome = runServerSession(newModelRequest(document) + "concreteModelCheck\n");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(
            outcome.reply.find("Too large to expand in the available memory: " + std::string(test.named)),
            std::string::npos)
            << outcome.reply;
        EXPECT_TRUE(outcome.reply.ends_with("\n.\n0\nok\n.\n")) << outcome.reply;
    }
}

}  // namespace
