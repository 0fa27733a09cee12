// Fastest and shortest traces: every search ends with the verdict of the search without a trace, in
// about its time, and the trace it gives reaches the goal as early, or in as few steps, as any run can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/property_kind.h"
#include "explorer/trace.h"
#include "runtime/clock_scale.h"
#include "server/model_checker.h"
#include "support/query_job.h"

namespace {

// The status of the query, checked to its end.
int32_t status(const std::string& model, const std::string& query, const Options& options) {
    QueryModel checked(model, options);
    std::unique_ptr<BoundedJob> job = boundedJob(checked, query);
    if (!job) throw std::runtime_error("query error: " + query);
    checked.checker->run(*job);
    return job->getStatus();
}

// The least time at which some run reaches the goal, as the cost of a fastest trace counts it (2c
// where the goal holds at time c, 2c + 1 where it holds only after c), in units of 1/2^shift (the
// unit of the goal's finest fraction). It is asked of the model with a clock of its own that nothing
// resets: c is the least for which `E<> goal && t < c + 1` holds, attained when `t <= c` does too.
// -1 when no run reaches the goal up to the limit.
int32_t earliestCost(const std::string& model, const std::string& goal, int32_t limit, int32_t shift) {
    std::string observed = model;
    observed.insert(observed.find("<declaration>") + 13, "clock t; ");
    auto reached = [&](const char* comparison, int32_t c) {
        const std::string bound = fractionText(static_cast<double>(c) / static_cast<double>(1 << shift));
        return status(observed, "E<> (" + goal + ") && t " + comparison + bound, Options()) ==
               statusSatisfied;
    };
    int32_t low = 0;
    int32_t high = limit << shift;
    if (!reached("< ", high + 1)) return -1;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (reached("< ", middle + 1)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return 2 * low + (reached("<= ", low) ? 0 : 1);
}

// The unit of a query's check: the most fraction bits among its numbers.
int32_t fractionShift(const std::string& query) {
    int32_t shift = 0;
    auto digit = [&](size_t at) {
        return at < query.size() && std::isdigit(static_cast<unsigned char>(query[at]));
    };
    for (size_t at = query.find('.'); at != std::string::npos; at = query.find('.', at + 1)) {
        size_t start = at;
        while (start > 0 && digit(start - 1))
            --start;
        // A number, not a process name ending in a digit before a field.
        if (start == at || !digit(at + 1) ||
            (start > 0 && std::isalpha(static_cast<unsigned char>(query[start - 1]))))
            continue;
        shift = std::max(shift, fractionBits(std::stod(query.substr(start))));
    }
    return shift;
}

// Whether some run reaches the goal within the number of steps, asked of the model with a step counter
// that every transition counts once (a binary synchronisation by its sender).
bool reachedWithin(const std::string& model, const std::string& goal, int32_t steps) {
    const std::string most = std::to_string(steps + 1);
    const std::string count = "steps = steps &lt; " + most + " ? steps + 1 : " + most;
    const std::string assignment = "<label kind=\"assignment\">";
    std::string counted = model;
    counted.insert(counted.find("<declaration>") + 13, "int[0," + most + "] steps; ");
    for (size_t at = counted.find("<transition>"); at != std::string::npos;
         at = counted.find("<transition>", at + 1)) {
        const size_t end = counted.find("</transition>", at);
        const std::string edge = counted.substr(at, end - at);
        if (edge.find("?</label>") != std::string::npos) continue;
        const size_t updates = edge.find(assignment);
        if (updates != std::string::npos) {
            counted.insert(at + updates + assignment.size(), count + ", ");
        } else {
            counted.insert(end, assignment + count + "</label>");
        }
    }
    return status(counted, "E<> (" + goal + ") && steps <= " + std::to_string(steps), Options()) ==
           statusSatisfied;
}

// Whether the job's trace, replayed in the unit of its check, ends in its goal.
bool replaysToGoal(QueryModel& model, const AbstractJob& job) {
    const ClockScaleScope scale(job.clockScaleShift);
    OwnedState start(model.checker->createStartState());
    ExpressionHandle goal = job.getExpression(0);
    return static_cast<bool>(model.checker->rebuildTrace(*start, *job.trace, goal.get()));
}

// The cost of the job's trace: replayed with time kept exactly, in the unit of its check, the
// earliest time at which it is in its goal. -1 when it does not replay to the goal.
int32_t traceCost(QueryModel& model, const AbstractJob& job) {
    const ClockScaleScope scale(job.clockScaleShift);
    OwnedState start(model.checker->createStartState());
    ExpressionHandle goal = job.getExpression(0);
    PathHandle last = model.checker->rebuildTrace(*start, *job.trace, goal.get());
    if (!last) return -1;
    OwnedState reached(last->getState().clone());
    // The goal narrows the zone to where it holds.
    goal->evaluate(*reached);
    return timeCost(*reached);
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
    // The goal holds at 1.5 after P1's reset at 0; a path that resets later reaches it only after 1.5.
    const std::string attained = sharedModel("fastest_goal_attained_or_approached.xml");
    // Depth first, a search under a cost would take minutes on these; without one a fraction of a second.
    const std::string deep = sharedModel("long_searches/optimal_traces_deep_under_depth_first.xml");
    const std::string longer = sharedModel("long_searches/optimal_traces_long_under_depth_first.xml");
    // A deadlock is decided on the zone, which the cost bound cuts through the time clock: a state
    // whose only edge is enabled after that bound must not count as deadlocked.
    const std::string oneGuard = sharedModel("fastest_trace_to_deadlock_after_one_guard.xml");
    const std::string deadlocking = sharedModel("fastest_trace_to_deadlock_random_network.xml");
    // The earliest deadlock comes just after time 0: the bound cuts every clock to 0, and the
    // extrapolation frees the time clock again, so the cut leaves no mark on the zone.
    const std::string justAfterStart = sharedModel("fastest_trace_to_deadlock_just_after_the_start.xml");
    const std::vector<int> everyOrder = {0, 1, 2};
    const Case cases[] = {
        {oneGuard, "E<> deadlock", "deadlock", statusSatisfied, everyOrder, {0, 1, 2, 3}},
        {oneGuard, "A[] not deadlock", "deadlock", statusNotSatisfied, everyOrder, {0, 1, 2, 3}},
        {deadlocking, "E<> deadlock", "deadlock", statusSatisfied, everyOrder, {0, 1, 2, 3}},
        {deadlocking, "A[] not deadlock", "deadlock", statusNotSatisfied, everyOrder, {0, 1, 2, 3}},
        {justAfterStart, "E<> deadlock", "deadlock", statusSatisfied, everyOrder, {0, 1, 2, 3}},
        {justAfterStart, "A[] not deadlock", "deadlock", statusNotSatisfied, everyOrder, {0, 1, 2, 3}},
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
        {attained,
         "E<> P0.l2 && P0.x0 <= 6.5 && P1.x0 >= 1.5",
         "P0.l2 && P0.x0 <= 6.5 && P1.x0 >= 1.5",
         statusSatisfied,
         everyOrder,
         {0, 2, 3, 4}},
        {attained,
         "E<> P0.l2 && P0.x0 <= 13 && P1.x0 >= 3",
         "P0.l2 && P0.x0 <= 13 && P1.x0 >= 3",
         statusSatisfied,
         everyOrder,
         {0}},
        {deep, "E<> P0.l3 && P0.x0 > 5.625", "P0.l3 && P0.x0 > 5.625", statusSatisfied, everyOrder, {0}},
        {longer,
         "E<> P1.x1 <= 3.125 && P2.x0 > 7.25",
         "P1.x1 <= 3.125 && P2.x0 > 7.25",
         statusSatisfied,
         everyOrder,
         {0}},
        {longer, "E<> P1.x1 <= 3 && P2.x0 > 7", "P1.x1 <= 3 && P2.x0 > 7", statusSatisfied, everyOrder, {0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const int32_t shift = fractionShift(test.query);
        const int32_t earliest = test.goal != nullptr ? earliestCost(test.model, test.goal, 200, shift) : -1;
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
                    EXPECT_EQ(job->clockScaleShift, shift);
                    EXPECT_EQ(traceCost(fastest, *job), earliest);
                }
            }
        }
    }
}

// Depth first, a search under the depth cost expanded every state again each time a shorter path
// reached it, for minutes where the search without a trace takes a fraction of a second.
TEST(ShortestTraces, EverySearchOrderEndsWithTheFewestSteps) {
    struct Case {
        std::string model;
        const char* query;
        const char* goal;
    };
    const std::string deep = sharedModel("long_searches/optimal_traces_deep_under_depth_first.xml");
    const std::string longer = sharedModel("long_searches/optimal_traces_long_under_depth_first.xml");
    const Case cases[] = {
        {deep, "E<> P0.l3 && P0.x0 > 5.625", "P0.l3 && P0.x0 > 5.625"},
        {deep, "E<> P0.l3 && P0.x0 > 5", "P0.l3 && P0.x0 > 5"},
        {longer, "E<> P1.x1 <= 3.125 && P2.x0 > 7.25", "P1.x1 <= 3.125 && P2.x0 > 7.25"},
        {longer, "E<> P1.x1 <= 3 && P2.x0 > 7", "P1.x1 <= 3 && P2.x0 > 7"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        int32_t length = -1;
        for (int order : {0, 1, 2}) {
            SCOPED_TRACE("order " + std::to_string(order));
            ASSERT_EQ(status(test.model, test.query, searchOptions(order, 0, 0)), statusSatisfied);
            QueryModel shortest(test.model, searchOptions(order, 0, 2));
            std::unique_ptr<BoundedJob> job = boundedJob(shortest, test.query);
            ASSERT_NE(job, nullptr);
            ASSERT_NO_THROW(shortest.checker->run(*job));
            EXPECT_EQ(job->getStatus(), statusSatisfied);
            ASSERT_TRUE(job->trace);
            EXPECT_TRUE(replaysToGoal(shortest, *job));
            if (length < 0) length = job->trace->length();
            EXPECT_EQ(job->trace->length(), length);
        }
        // No run is shorter.
        EXPECT_TRUE(reachedWithin(test.model, test.goal, length));
        EXPECT_FALSE(reachedWithin(test.model, test.goal, length - 1));
    }
}

}  // namespace
