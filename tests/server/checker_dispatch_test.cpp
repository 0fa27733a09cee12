#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/stop_sinks.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "server/standard_stages.h"
#include "support/loaded_model.h"
#include "support/query_job.h"

namespace {

// What the search pipeline of the model checker receives, in order.
std::vector<std::string> events;
// Whether the sink it was connected to keeps the cheapest goal.
bool minCostSink = false;
// Whether the recorded search reports the start state as a goal.
bool reportsGoal = false;

class RecordingSearch : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    void setProperty(const char* key, void*) override { events.emplace_back(key); }
    void setSink(pipeline::Sink<Successor>* sink) override {
        pipeline::AbstractFilter<Successor, Successor>::setSink(sink);
        if (sink == nullptr) return;
        events.emplace_back("sink");
        minCostSink = dynamic_cast<MinCostSink*>(sink) != nullptr;
    }
    void start() override { events.emplace_back("start"); }
    void finish() override { events.emplace_back("finish"); }
    bool put(Successor* successor) override {
        events.emplace_back("put");
        if (reportsGoal) return next->put(successor);
        successor->state->release();
        return false;
    }
};

pipeline::Connectable* createRecordingSearch(pipeline::StageRegistry&, const char*) {
    return new RecordingSearch();
}

struct CheckerDispatchTest : testing::Test {
    void SetUp() override {
        if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
            registerStandardStages(pipeline::standardStages());
        pipeline::standardStages().set("reachability-filter", createRecordingSearch);
        events.clear();
        reportsGoal = false;
    }
    void TearDown() override { pipeline::standardStages().set("reachability-filter", nullptr); }

    // The events after the search pipeline was configured for the compilation.
    static std::vector<std::string> routineEvents() {
        std::vector<std::string> tail;
        for (const std::string& event : events) {
            tail.push_back(event);
            if (event == "verifier:EXTRAPOLATE_LU") tail.clear();
        }
        return tail;
    }
};

TEST_F(CheckerDispatchTest, ReachabilityConfiguresTheSearchPipelineThenRunsItOnce) {
    struct Case {
        const char* name;
        int traceKind;
        int representation;
        std::vector<std::string> expected;
        bool minCost;
    };
    // The search leaves the job's statistics when it ends: the list stays for the next query.
    const std::vector<std::string> plain = {
        "verifier:STATISTICS", "sink",  "verifier:JOB", "verifier:SUP_FEEDBACK",
        "verifier:EXPRESSION", "start", "put",          "finish",
        "verifier:STATISTICS"};
    // The over-approximation's search gets the flag for an undecided goal, and lets it go after.
    std::vector<std::string> checked = plain;
    checked.insert(checked.begin() + 5, {"verifier:CHECKTRACE", "verifier:UNDECIDED"});
    checked.insert(checked.end() - 1, "verifier:UNDECIDED");
    // An optimal trace is looked for only once a first search without costs reached a goal.
    std::vector<std::string> costsLeftOut = plain;
    costsLeftOut.insert(costsLeftOut.begin() + 5, "verifier:PRUNING");
    costsLeftOut.insert(costsLeftOut.end() - 1, "verifier:PRUNING");
    const Case cases[] = {
        {"no trace", 0, 1, plain, false},
        {"some trace", 1, 1, plain, false},
        {"no trace, over-approximation", 0, 3, plain, false},
        {"some trace, over-approximation", 1, 3, checked, false},
        {"shortest trace", 2, 1, costsLeftOut, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Options options;
        options.traceKind = test.traceKind;
        options.traceCriterion = test.traceKind == 2 ? 3 : 0;
        options.representation = test.representation;
        QueryModel model(modelDocument("int v; clock x;"), options);
        std::unique_ptr<RecordingJob> job = model.job("E<> v == 1");
        events.clear();
        CheckResult result = model.check(*job);
        // The minimum-cost sink announces its bound when it is made.
        std::vector<std::string> expected = test.expected;
        if (test.minCost) expected.insert(expected.begin(), "verifier:MINCOST");
        EXPECT_EQ(routineEvents(), expected);
        EXPECT_EQ(minCostSink, test.minCost);
        EXPECT_FALSE(result.found);
    }
}

TEST_F(CheckerDispatchTest, AGoalKeptBySinkIsFoundWithItsTraceIndex) {
    Options options;
    options.traceKind = 1;
    QueryModel model(modelDocument("int v; clock x;"), options);
    reportsGoal = true;
    std::unique_ptr<RecordingJob> job = model.job("E<> v == 0");
    CheckResult result = model.check(*job);
    EXPECT_TRUE(result.found);
    // The start state is the first entry of the trace store.
    EXPECT_EQ(result.traceStart, 0);
    EXPECT_EQ(result.traceEnd, -1);
}

TEST_F(CheckerDispatchTest, AnUnknownTraceKindIsABug) {
    Options options;
    options.traceKind = 3;
    QueryModel model(modelDocument("int v; clock x;"), options);
    std::unique_ptr<RecordingJob> job = model.job("E<> v == 1");
    try {
        model.check(*job);
        ADD_FAILURE() << "checked";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Cannot handle the requested trace type.");
    }
}

}  // namespace
