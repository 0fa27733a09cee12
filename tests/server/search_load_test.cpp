// The load that progress lines report: every exploration a query runs registers the states it has
// waiting, the cycle test of a supremum too while it builds its graphs, and none is left registered
// once the check is over, whatever the search keeps for the next query.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/query_job.h"

namespace {

// At each progress call, the first "Load" registered: its group and value.
class LoadRecordingJob : public RecordingJob {
  public:
    explicit LoadRecordingJob(const property_t& property) : RecordingJob(property) {}
    void progress() override {
        RecordingJob::progress();
        for (const StatisticDescriptor& statistic : getStatistics().getStatistics()) {
            if (statistic.name != "Load") continue;
            const int32_t load = statistic.provider->getStatistic(statistic.id);
            if (load > 0) groupsLoaded.push_back(statistic.group);
            return;
        }
    }
    // The group of each load above 0 that a call found.
    std::vector<std::string> groupsLoaded;
};

std::unique_ptr<LoadRecordingJob> loadJob(QueryModel& model, const std::string& query) {
    PropertyBuilderHandle builder = model.checker->createPropertyBuilder();
    builder->parse(query.c_str());
    EXPECT_FALSE(model.document->hasErrors()) << query;
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    return std::make_unique<LoadRecordingJob>(builder->getProperties().front());
}

Options withProgress() {
    Options options;
    options.progress = true;
    return options;
}

bool contains(const std::vector<std::string>& groups, const std::string& group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

TEST(SearchLoad, EachSearchReportsItsWaitingStatesAndLeavesNoLoadBehind) {
    struct Case {
        const char* query;
        // The group whose load is seen above 0 while the check runs.
        const char* group;
    };
    // Four processes: each search has states waiting. E<> stops at its goal with states still
    // waiting in a list that the model checker keeps; leads-to runs a search and liveness checks.
    const std::vector<Case> cases = {
        {"E<> P(1).cs", "Passed/Waiting set"},
        {"A[] not (P(1).cs && P(2).cs)", "Passed/Waiting set"},
        {"E<> deadlock", "Passed/Waiting set"},
        {"P(1).req --> P(1).cs", "Passed/Waiting set"},
        {"A<> P(1).x > 3", "Waiting stack"},
        {"E[] P(1).x <= 5", "Waiting stack"},
        {"sup{P(1).cs}: P(2).x", "Passed/Waiting set"},
    };
    QueryModel model(sharedModel("fischer_mutual_exclusion.xml"), withProgress());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        std::unique_ptr<LoadRecordingJob> job = loadJob(model, test.query);
        model.check(*job);
        EXPECT_TRUE(contains(job->groupsLoaded, test.group));
        EXPECT_FALSE(job->getStatistics().findStatistic("Load").has_value());
    }
}

// P0 may wait in l0 for ever while P2 loops: the supremum is infinite, which only the cycle test
// shows; its graphs have nodes waiting while they are built.
TEST(SearchLoad, TheCycleTestOfASupremumReportsTheNodesWaitingInItsGraphs) {
    QueryModel model(sharedModel("clock_beside_four_looping_processes.xml"), withProgress());
    std::unique_ptr<LoadRecordingJob> job = loadJob(model, "sup: P0.x0");
    model.check(*job);
    EXPECT_TRUE(contains(job->groupsLoaded, "Zone graph"));
    EXPECT_TRUE(contains(job->groupsLoaded, "Passed/Waiting set"));
    EXPECT_FALSE(job->getStatistics().findStatistic("Load").has_value());
}

}  // namespace
