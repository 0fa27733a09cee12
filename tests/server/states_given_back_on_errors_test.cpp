// A query or a symbolic step that a stage refuses gets its error reply and gives every state it took
// from the System's pool back: the start state that never entered a chain whose stage refused to
// start, and the states a stage held when the error passed through it. Under the sanitizers a state
// kept back also fails the process as a leak.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/system.h"
#include "server/session.h"
#include "server/standard_stages.h"
#include "server/symbolic_simulation_commands.h"
#include "support/loaded_model.h"
#include "support/query_job.h"
#include "support/server_session.h"

namespace {

// x - y <= 2 on the only edge: the local extrapolation refuses the model when a search starts.
const std::string diagonalModel =
    "<nta><declaration>clock x, y;</declaration><template><name>P</name>"
    "<location id=\"a\"><name>l0</name></location><location id=\"b\"><name>l1</name></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"guard\">x - y &lt;= 2</label></transition></template><system>system P;</system></nta>";

// l2 (committed, initial) leads to l0, where x runs backwards, and l0 to the committed l1.
const std::string backwardRateModel =
    "<nta><declaration>clock x;</declaration><template><name>P</name>"
    "<location id=\"c\"><name>l2</name><committed/></location>"
    "<location id=\"a\"><name>l0</name><label kind=\"invariant\">x' == -1</label></location>"
    "<location id=\"b\"><name>l1</name><committed/></location><init ref=\"c\"/>"
    "<transition><source ref=\"c\"/><target ref=\"a\"/></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/></transition></template>"
    "<system>system P;</system></nta>";

// The state text of P in the location of that index, x = 0.
std::string stateIn(int location) {
    return std::to_string(location) + " \n.\n0 1 0\n.\n1 0 0\n.\n.\n\n.\n";
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool allStatesInPool(const System& system) {
    return system.getFreeStateCount() == system.getStateCount();
}

}  // namespace

const char* const refusedQueries[] = {"E<> P.l1",      "E[] P.l0", "A<> P.l1",
                                      "P.l0 --> P.l1", "sup: x",   "E<>* P.l1"};

TEST(StatesGivenBackOnErrors, EveryQueryKindRefusedWhenItsSearchStartsGivesItsStartStateBack) {
    Options options;
    options.extrapolation = 3;
    QueryModel model(diagonalModel, options);
    for (const char* query : refusedQueries) {
        SCOPED_TRACE(query);
        std::unique_ptr<RecordingJob> job = model.job(query);
        try {
            model.check(*job);
            ADD_FAILURE() << "the local extrapolation took a difference constraint";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), "$Local_extrapolation_is_used_with_diagonal_constraints");
        }
        EXPECT_TRUE(allStatesInPool(*model.checker->getSystem()));
    }
    // The difference extrapolation takes the model, and a search that ends holds nothing either.
    options.extrapolation = 2;
    QueryModel accepted(diagonalModel, options);
    std::unique_ptr<RecordingJob> job = accepted.job("E<> P.l1");
    EXPECT_TRUE(accepted.check(*job).found);
    EXPECT_TRUE(allStatesInPool(*accepted.checker->getSystem()));
}

TEST(StatesGivenBackOnErrors, TransitionsRefusedByABackwardClockRateGiveEveryStateBack) {
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    ServerState state;
    loadCurrentModel(state, backwardRateModel);
    // From l2 the successor in l0 cannot let time pass; from l0 the transition to l1 is found, and
    // the deadlocked part of l0 cannot be computed.
    for (int location : {0, 1}) {
        SCOPED_TRACE(location);
        std::istringstream in(stateIn(location));
        std::ostringstream out;
        Session session{in, out, state};
        try {
            handleGetTransitions(session);
            ADD_FAILURE() << "the rate -1 was taken";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), "[P.l0:x] Clock rate(-1) must be 0 or 1.");
        }
        EXPECT_TRUE(allStatesInPool(*state.currentChecker->getSystem()));
    }
}

TEST(StatesGivenBackOnErrors, TheCommandLoopAnswersEachRefusalAndTheNextCommand) {
    std::string request = "setOptions\nextrapolation 3\n.\n" + newModelRequest(diagonalModel);
    for (const char* query : refusedQueries)
        request += modelCheckRequest(query);
    request += newModelRequest(backwardRateModel) + "getTransitions\n" + stateIn(0) + "getTransitions\n" +
               stateIn(1) + "version\n";
    const SessionOutcome outcome = runServerSession(request);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(occurrences(outcome.reply, "error\n$Local_extrapolation_is_used_with_diagonal_constraints.\n"),
              std::size(refusedQueries));
    EXPECT_EQ(occurrences(outcome.reply, "error\n[P..l0:x] Clock rate(-1) must be 0 or 1...\n"), 2u);
    EXPECT_NE(outcome.reply.find("version"), std::string::npos) << outcome.reply;
}
