// Fastest traces: every search ends with the verdict of the search without a trace, and the trace it
// gives reaches the goal as early as any run can.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/property_kind.h"
#include "explorer/trace.h"
#include "server/model_checker.h"
#include "support/query_job.h"

namespace {

// Options as the client sets them, with progress, which reaches the job and bounds the search.
Options searchOptions(int order, int extrapolation, int trace) {
    Options options;
    options.progress = true;
    options.order = order;
    options.extrapolation = extrapolation;
    options.traceKind = trace == 3 ? 2 : trace;
    options.traceCriterion = trace == 3 ? 1 : trace == 2 ? 3 : 0;
    return options;
}

// The status of the query, checked to its end.
int32_t status(const std::string& model, const std::string& query, const Options& options) {
    QueryModel checked(model, options);
    std::unique_ptr<BoundedJob> job = boundedJob(checked, query);
    if (!job) throw std::runtime_error("query error: " + query);
    checked.checker->run(*job);
    return job->getStatus();
}

// The earliest time at which some run reaches the goal, asked of the model with a clock of its own
// that nothing resets: the least c for which `E<> goal && t < c + 1` holds (a goal first reached
// just after c is reached before c + 1, as one reached at c is). -1 when none up to the limit does.
int32_t earliestTime(const std::string& model, const std::string& goal, int32_t limit) {
    std::string observed = model;
    observed.insert(observed.find("<declaration>") + 13, "clock t; ");
    auto reachedBefore = [&](int32_t c) {
        return status(observed, "E<> (" + goal + ") && t < " + std::to_string(c + 1), Options()) ==
               statusSatisfied;
    };
    if (!reachedBefore(limit)) return -1;
    int32_t low = 0;
    int32_t high = limit;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (reachedBefore(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The earliest time at which the job's trace, replayed with time kept exactly, is in its goal.
int32_t traceTime(QueryModel& model, const AbstractJob& job) {
    SymbolicState* start = model.checker->createStartState();
    ExpressionHandle goal = job.getExpression(0);
    PathHandle last = model.checker->rebuildTrace(*start, *job.trace, goal.get());
    start->release();
    if (!last) return -1;
    SymbolicState* reached = last->getState().clone();
    // The goal narrows the zone to where it holds.
    goal->evaluate(*reached);
    const int32_t time = timeCost(*reached);
    reached->release();
    return time;
}

std::string benchModel(const std::string& name) {
    std::ifstream file("../../bench/models/" + name);
    EXPECT_TRUE(file.good()) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// l0 (x <= 2) resets x as often as it likes; l1 needs x > 3, which the invariant never lets come.
// Time grows without bound while no other value does.
const char* const resetLoop =
    "<nta><declaration>clock x;</declaration><template><name>Cyc</name>"
    "<location id=\"a\"><name>l0</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<location id=\"b\"><name>l1</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 3</label></transition>"
    "</template><system>system Cyc;</system></nta>";

TEST(FastestTraces, EverySearchEndsWithTheRightVerdictAndTheEarliestTrace) {
    struct Case {
        std::string model;
        const char* query;
        // Where a trace is given: the state it leads to, as the observer's query states it.
        const char* goal;
        int32_t expected;
        // Searches without a trace that end, each order under each extrapolation.
        std::vector<int> orders;
        std::vector<int> extrapolations;
    };
    const std::string hull = sharedModel("over_approximation_spurious_goals_hide_a_reachable_one.xml");
    const std::string endless = sharedModel("fastest_trace_depth_first_endless.xml");
    const std::string trains = benchModel("train_gate_circular_queue.xml");
    const std::vector<int> everyOrder = {0, 1, 2};
    const Case cases[] = {
        {resetLoop, "E<> Cyc.l1", nullptr, statusNotSatisfied, everyOrder, {0, 1, 2, 3, 4}},
        {hull, "E<> P2.l3", "P2.l3", statusSatisfied, everyOrder, {0, 2, 3, 4}},
        // Without extrapolation only the cost bound bounds the clocks.
        {hull, "E<> P2.l3", "P2.l3", statusSatisfied, {0}, {1}},
        {hull, "A[] !P2.l3", "P2.l3", statusNotSatisfied, everyOrder, {0, 2, 3, 4}},
        {hull, "E<>* P2.l3", nullptr, statusSatisfied, everyOrder, {0, 2, 3, 4}},
        {endless, "E<> P1.l1", nullptr, statusNotSatisfied, everyOrder, {0, 3, 4}},
        // Depth first, the difference extrapolation takes seconds here even without a trace.
        {endless, "E<> P1.l1", nullptr, statusNotSatisfied, {0}, {2}},
        {trains, "E<> T1.Cross && T2.Cross", nullptr, statusNotSatisfied, everyOrder, {0, 2, 3, 4}},
        {trains,
         "E<> T1.Cross && T2.Appr",
         "T1.Cross && T2.Appr",
         statusSatisfied,
         everyOrder,
         {0, 1, 2, 3, 4}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const int32_t earliest = test.goal != nullptr ? earliestTime(test.model, test.goal, 200) : -1;
        if (test.goal != nullptr) {
            ASSERT_GE(earliest, 0);
        }
        const bool goalReached =
            test.expected == (test.query[0] == 'A' ? statusNotSatisfied : statusSatisfied);
        for (int order : test.orders) {
            for (int extrapolation : test.extrapolations) {
                SCOPED_TRACE("order " + std::to_string(order) + " extrapolation " +
                             std::to_string(extrapolation));
                // The same search without a trace gives the verdict.
                ASSERT_EQ(status(test.model, test.query, searchOptions(order, extrapolation, 0)),
                          test.expected);
                QueryModel fastest(test.model, searchOptions(order, extrapolation, 3));
                std::unique_ptr<BoundedJob> job = boundedJob(fastest, test.query);
                ASSERT_NE(job, nullptr);
                ASSERT_NO_THROW(fastest.checker->run(*job));
                EXPECT_EQ(job->getStatus(), test.expected);
                EXPECT_EQ(static_cast<bool>(job->trace), goalReached);
                if (test.goal != nullptr && job->trace) {
                    EXPECT_EQ(traceTime(fastest, *job), earliest);
                }
            }
        }
    }
}

}  // namespace
