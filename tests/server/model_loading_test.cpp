/*
 * Feeds model texts to the loading handlers through string streams and checks both the reply and
 * what the server state holds afterwards. The state lives as long as one test, so consecutive
 * loads show whether a failed model removes the previous system or leaves it in place. A text that
 * does not parse keeps the old system, while a failure after parsing leaves none. Two writers of
 * reply text are also tested directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/model_loading.h"
#include "server/protocol_errors.h"
#include "server/standard_stages.h"
#include "support/allocation_limit.h"
#include "support/loaded_model.h"

namespace {

struct ModelLoadingTest : testing::Test {
    ServerState state;

    ModelLoadingTest() {
        state.reset();
        if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
            registerStandardStages(pipeline::standardStages());
    }

    std::string load(const std::string& document, bool variant3 = false) {
        // A line with a single dot ends the block; without it the handler would run into the end
        // of the input.
        std::istringstream in(document + "\n.\n");
        std::ostringstream out;
        Session session{in, out, state};
        if (variant3) {
            handleNewXMLSystem3(session);
        } else {
            handleNewXMLSystem2(session);
        }
        return out.str();
    }
};

TEST_F(ModelLoadingTest, EveryModelOfTheCorpusLoads) {
    for (const auto& entry : std::filesystem::directory_iterator("../models")) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        // Set for each file, since the state is shared by the whole loop and would otherwise keep
        // the value from the file before.
        state.oldSyntax = entry.path().filename().string().starts_with("old_syntax");
        std::string reply = load(text.str());
        // The dot closes the list of diagnostics and the 1 after it reports success, so a model
        // that loads with warnings passes too.
        EXPECT_NE(reply.find("\n.\n1\n"), std::string::npos) << reply;
        EXPECT_TRUE(state.currentSystem);
        EXPECT_TRUE(state.currentChecker);
    }
}

TEST_F(ModelLoadingTest, DiagnosticsGiveColumnsFromOneAndEscapeThePathAndMessage) {
    Ardun::diagnostic_t diagnostic;
    diagnostic.start = Ardun::lineInfo_t(0, 0, 1, "/nta/template[1]/label[1]");
    diagnostic.end = diagnostic.start;
    // Positions count from zero and columns from one, so 10 and 14 are printed as 11 and 15.
    diagnostic.startPosition = 10;
    diagnostic.endPosition = 14;
    diagnostic.message = "$syntax_error: unexpected .";
    std::ostringstream out;
    writeDiagnostics(out, "error", {diagnostic});
    // Each text field ends with a dot, and a dot inside it is doubled: the message ending in one
    // dot therefore ends in three.
    EXPECT_EQ(out.str(), "error\n/nta/template[1]/label[1].\n1 11 1 15\n$syntax_error: unexpected ...\n");
    std::ostringstream names;
    writeNameList(names, {});
    writeNameList(names, {"a", "b.c"});
    // The empty list still writes its line and the closing dot. Names are not escaped, so b.c
    // keeps a single dot.
    EXPECT_EQ(names.str(), "\n.\na b.c \n.\n");
}

TEST_F(ModelLoadingTest, AModelThatFailsToCompileLeavesNoSystem) {
    load(modelDocument("int v; clock x;"));
    EXPECT_TRUE(state.currentSystem);
    // The text parses, but 7 lies outside the range 0 to 3, so the failure comes when the model is
    // compiled, after the old system has been given up.
    std::string reply = load(modelDocument("int[0,3] v = 7;"));
    EXPECT_TRUE(reply.starts_with("ok\nerror\n")) << reply;
    EXPECT_TRUE(reply.ends_with(".\n0\n")) << reply;
    EXPECT_FALSE(state.currentSystem);
    EXPECT_FALSE(state.currentChecker);
    EXPECT_THROW(state.obtainModelChecker(), ProtocolError);
}

TEST_F(ModelLoadingTest, AModelThatRunsOutOfMemoryWhileBuiltIsRejectedAndLeavesNoSystem) {
    load(modelDocument("int v; clock x;"));
    std::string reply;
    {
        // Ends with this block, so the checks and the second load below run without the limit.
        AllocationLimit limit(1 << 20);
        reply = load(modelDocument("int a[1000000];"));
    }
    EXPECT_EQ(reply, "ok\nerror\n/nta.\n0 0 0 0\n$memory_exhausted.\n.\n0\n");
    EXPECT_FALSE(state.currentSystem);
    EXPECT_FALSE(state.currentChecker);
    // The server stays usable: an ordinary model loads after the failure.
    EXPECT_NE(load(modelDocument("int v; clock x;")).find("\n.\n1\n"), std::string::npos);
}

TEST_F(ModelLoadingTest, AnUndefinedInitialStateGivesItsOwnReplyAndLeavesNoSystem) {
    load(modelDocument("int v; clock x;"));
    // v starts at 0, so the condition v > 0 is false at the start. The error belongs to no place
    // in the text, hence the path /nta and four zeros.
    EXPECT_EQ(load(modelDocument("int v;", "P = T(); system P;", "", "v > 0")),
              "ok\nerror\n/nta.\n0 0 0 0\n$The_initial_state_is_undefined.\n.\n0\n");
    EXPECT_FALSE(state.currentSystem);
}

TEST_F(ModelLoadingTest, ARejectedModelKeepsThePreviousOne) {
    load(modelDocument("int v; clock x;"));
    // Kept only to compare identity; the state still owns the system.
    Ardun::TimedAutomataSystem* previous = state.currentSystem.get();
    std::string reply =
        load(modelDocument("int v;", "P = T(); system P;", "<label kind=\"guard\">v ==</label>"));
    EXPECT_TRUE(reply.starts_with("ok\nerror\n")) << reply;
    EXPECT_TRUE(reply.ends_with(".\n0\n")) << reply;
    EXPECT_EQ(state.currentSystem.get(), previous);
    // The system survives but its checker does not, so the call below has to build a new one from
    // the kept system without throwing.
    EXPECT_FALSE(state.currentChecker);
    state.obtainModelChecker();
}

TEST_F(ModelLoadingTest, ABlockCutByTheEndOfInputIsAProtocolViolation) {
    // Calls the handler directly, because load would add the closing dot.
    std::istringstream in("<nta>");
    std::ostringstream out;
    Session session{in, out, state};
    try {
        handleNewXMLSystem2(session);
        FAIL() << "no exception";
    } catch (const ProtocolError& error) {
        EXPECT_STREQ(error.what(), "Protocol violation when receiving system");
    }
}

TEST_F(ModelLoadingTest, TheCheckersOwnClockAndVariablesAreNeverListed) {
    const std::string expected = "ok\n.\n1\nv \n.\nt(0) x \n.\nP\nT\n.\n.\n0\n.\n";
    // Criterion 1 adds the clock #tau and criterion 3 the variable #depth, yet the reply must be
    // the same for both.
    for (int criterion : {1, 3}) {
        SCOPED_TRACE(criterion);
        state.options.traceKind = 2;
        state.options.traceCriterion = criterion;
        EXPECT_EQ(load(modelDocument("int v; clock x;")), expected);
        // Looks inside the compiled system to show that the extra clock or variable exists and is
        // merely left out of the lists.
        SystemHandle system = state.obtainModelChecker().getSystem();
        if (criterion == 1) {
            EXPECT_EQ(system->getClockVariable(tauClock)->getName(), "#tau");
        } else {
            EXPECT_NE(system->findVariable("#depth"), nullptr);
        }
    }
}

}  // namespace
