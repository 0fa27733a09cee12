/*
 * Runs single queries the whole way from text to verdict and checks the job's status, and also
 * which compiled system the checker used. The run helper takes a query through the builder, a job
 * and the checker of the fixture's state, so a model has to be loaded first. Reuse of a
 * compilation is seen by comparing the address of the checker's system before and after a query.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "server/job.h"
#include "server/model_checker.h"
#include "server/server_state.h"
#include "server/standard_stages.h"
#include "support/loaded_model.h"

namespace {

struct QueryRunTest : testing::Test {
    static void SetUpTestSuite() {
        // The stage registry is shared beyond this suite and may already be filled, so one known
        // stage name is looked up before the set is registered.
        if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
            registerStandardStages(pipeline::standardStages());
    }

    ServerState state;
    std::ostringstream out;

    QueryRunTest() { state.reset(); }

    // Runs the query's one property as a job; its status.
    int32_t run(const std::string& query) {
        ModelChecker& checker = state.obtainModelChecker();
        PropertyBuilderHandle builder = checker.createPropertyBuilder();
        builder->parse(query.c_str());
        EXPECT_FALSE(state.currentSystem->hasErrors()) << query;
        JobHandle job(new Job(builder->getProperties().at(0), out));
        checker.run(*job);
        checker.setJob(nullptr, Ardun::expression_t(), false);
        return job->getStatus();
    }
};

TEST_F(QueryRunTest, WithReuseAPlainQueryAfterAnotherKeepsTheCompilationAndOtherKindsCompileAfresh) {
    state.options.reuse = true;
    loadCurrentModel(state, modelDocument("int v; clock x;", "P = T(); system P;", "", "x <= 3"));
    ModelChecker& checker = state.obtainModelChecker();

    EXPECT_EQ(statusSatisfied, run("E<> P.b"));
    const SystemHandle afterReachable = checker.getSystem();
    EXPECT_EQ(statusSatisfied, run("A[] v == 0"));
    // The invariance query reuses the compilation of the reachability query before it. E[] gets a
    // new one, and so does the plain query that follows E[].
    EXPECT_EQ(afterReachable.get(), checker.getSystem().get());
    EXPECT_EQ(statusNotSatisfied, run("E[] P.a"));
    const SystemHandle afterLiveness = checker.getSystem();
    EXPECT_NE(afterReachable.get(), afterLiveness.get());
    EXPECT_EQ(statusSatisfied, run("E<> P.b"));
    EXPECT_NE(afterLiveness.get(), checker.getSystem().get());
}

TEST_F(QueryRunTest, ADeadlockQueryCompilesAfreshAndSoDoesTheQueryAfterIt) {
    state.options.reuse = true;
    loadCurrentModel(state, modelDocument("int v; clock x;"));
    ModelChecker& checker = state.obtainModelChecker();

    EXPECT_EQ(statusSatisfied, run("E<> P.b"));
    const SystemHandle plain = checker.getSystem();
    EXPECT_EQ(statusSatisfied, run("E<> deadlock"));
    const SystemHandle deadlock = checker.getSystem();
    EXPECT_NE(plain.get(), deadlock.get());
    EXPECT_EQ(statusSatisfied, run("E<> P.b"));
    EXPECT_NE(deadlock.get(), checker.getSystem().get());
}

TEST_F(QueryRunTest, AGoalReachedWhileAClockStoodStillIsOnlyMaybeReached) {
    loadCurrentModel(state,
                     modelDocument("int v; clock x, y;", "P = T(); system P;", "", "x <= 3 && y' == 0"));
    // The rate y' == 0 stops clock y. That weakens both verdicts, the positive one of E<> and the
    // negative one of A[], to their maybe forms.
    EXPECT_EQ(statusMaybeSatisfied, run("E<> P.b"));
    EXPECT_EQ(statusMaybeNotSatisfied, run("A[] not P.b"));
}

TEST_F(QueryRunTest, AnExpressionThatCannotBeEvaluatedGivesTheErrorStatusAndEntersTheModelsErrorList) {
    loadCurrentModel(state, modelDocument("int v; clock x;"));
    // v is 0 at the start, so 10 / v divides by zero. The query parses without error, which the
    // helper checks, so the entry in the error list comes from the run.
    EXPECT_EQ(statusError, run("E<> 10 / v == 1"));
    ASSERT_TRUE(state.currentSystem->hasErrors());
}

}  // namespace
