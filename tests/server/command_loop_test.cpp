/*
 * Feeds the command loop a table of handlers that throw different kinds of exception, and checks
 * the reply, the exit status and what remains in the server state. A test names one command per
 * line; the fixture runs the loop over string streams until it returns and keeps the output. A
 * full stop ends an error reply, so one inside a message is doubled: 1.5 comes back as 1..5. The
 * state lives as long as the fixture, so runs within one test share it.
 */
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "compiler/expression_analyser.h"
#include "foundation/base/exceptions.h"
#include "runtime/runtime_errors.h"
#include "server/command_loop.h"
#include "server/protocol_errors.h"
#include "support/loaded_model.h"

namespace {

// Commands that fail in each way a handler can, to show how the loop answers each.
constexpr Command failingCommands[] = {
    {"quit", nullptr},
    {"ok", [](Session& session) { session.out << "ok\n.\n"; }},
    {"protocol", [](Session&) { throw ProtocolError("Bad %s", "thing. Really"); }},
    {"input", [](Session&) { throw InputError("$Unknown_identifier: x"); }},
    {"memory", [](Session&) { throw std::bad_alloc(); }},
    {"model", [](Session&) { throw RuntimeException("Invalid theta+delta = %g", 1.5); }},
    {"runtime", [](Session&) { throw std::runtime_error("$The_initial_state_is_not_defined"); }},
    {"bug", [](Session&) { throw Bug("Internal error"); }},
    {"logic", [](Session&) { throw std::out_of_range("No clock valuation for empty federations"); }},
    {"domain", [](Session&) { throw std::domain_error("Error in function: Domain error on argument -1"); }},
    {"range", [](Session&) { throw UndefinedRangeException("$Undefined_range"); }},
    {"partial",
     [](Session& session) {
         // Written before the throw, so that a test can see this unfinished reply is dropped.
         session.out << "ok\n1 0 ";
         throw CannotEvaluateExpression("Clock rate(-1) must be 0 or 1", 0, 0);
     }},
    {"progress",
     [](Session& session) {
         // Unlike text put in session.out, this reaches the client although the command then
         // fails.
         session.progress << "progress\n0 .\n";
         session.out << "ok\n";
         throw ProtocolError("$Cannot_generate_trace");
     }},
};

struct CommandLoopTest : testing::Test {
    ServerState state;
    std::string reply;

    CommandLoopTest() { state.reset(); }

    int run(const std::string& request, bool withModelChecker = false) {
        // Loaded anew on each such run, since an earlier run in the same test may have dropped the
        // checker.
        if (withModelChecker) loadCurrentModel(state);
        std::istringstream in(request);
        std::ostringstream out;
        Session session{in, out, state};
        int status = runCommandLoop(session, failingCommands);
        reply = out.str();
        return status;
    }
};

TEST_F(CommandLoopTest, ClientFaultsAreAnsweredAndTheLoopGoesOn) {
    EXPECT_EQ(run("protocol\ninput\nmemory\nok\n"), 0);
    EXPECT_EQ(reply,
              "error\nBad thing.. Really.\n"
              "error\n$Unknown_identifier: x.\n"
              "error\n$memory_exhausted\n.\n"
              "ok\n.\n");
}

TEST_F(CommandLoopTest, ProtocolFaultsKeepTheModelChecker) {
    // The closing quit matters: running out of input releases the checker too, which would hide
    // that the faults kept it.
    EXPECT_EQ(run("protocol\ninput\nquit\n", true), 0);
    EXPECT_TRUE(state.currentChecker);
}

TEST_F(CommandLoopTest, AFailedModelOrQueryIsAnsweredAndDropsTheModelChecker) {
    for (const char* command :
         {"model\nok\n", "runtime\nok\n", "logic\nok\n", "memory\nok\n", "domain\nok\n", "range\nok\n"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run(command, true), 0);
        EXPECT_FALSE(state.currentChecker);
        EXPECT_TRUE(state.currentSystem);
    }
    // No checker is loaded for this run; one loop answers all five failures in turn and still
    // reaches ok.
    EXPECT_EQ(run("model\nruntime\nlogic\ndomain\nrange\nok\n"), 0);
    EXPECT_EQ(reply,
              "error\nInvalid theta+delta = 1..5.\n"
              "error\n$The_initial_state_is_not_defined.\n"
              "error\nNo clock valuation for empty federations.\n"
              "error\nError in function: Domain error on argument -1.\n"
              "error\n$Undefined_range.\n"
              "ok\n.\n");
}

TEST_F(CommandLoopTest, AReplyCutByAFailureGivesWayToTheErrorReplyAlone) {
    EXPECT_EQ(run("partial\nprogress\nok\n", true), 0);
    EXPECT_EQ(reply,
              "error\nClock rate(-1) must be 0 or 1.\n"
              "progress\n0 .\nerror\n$Cannot_generate_trace.\n"
              "ok\n.\n");
    EXPECT_TRUE(state.currentSystem);
}

TEST_F(CommandLoopTest, ABugIsAnsweredAndEndsTheLoopWithStatusOne) {
    // The ok after bug gets no reply, because the loop has already stopped.
    EXPECT_EQ(run("bug\nok\n"), 1);
    EXPECT_EQ(reply, "error\nInternal error.\n");
}

TEST_F(CommandLoopTest, EndOfInputReleasesTheModelChecker) {
    // The command has no newline after it, yet it is still run before the input ends.
    EXPECT_EQ(run("ok", true), 0);
    EXPECT_EQ(reply, "ok\n.\n");
    EXPECT_FALSE(state.currentChecker);
}

}  // namespace
