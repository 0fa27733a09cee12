// The expected-value checker on small models: the mean of Poisson counts against its closed form, the
// states a run's extreme is taken from (up to the bound, not the one past it), a constant expression,
// observed clocks and the Zeno guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "statistical/expectation_checker.h"
#include "statistical/sample_statistics.h"
#include "support/checker_job.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::CheckerJob;
using statistical_testing::checkOnce;
using statistical_testing::expectationJob;
using statistical_testing::OutcomeSink;
using statistical_testing::SimulationModel;

namespace property = pipeline::property;

namespace {

// What the checker hands back outside the job: the value returned by checkOnce and the text left
// in the FEEDBACK string. The mean, the histogram and the abort flag are read from the job
// instead.
struct Outcome {
    bool result;
    std::string feedback;
};

// Runs one check on a fresh checker and sink, so nothing carries over between calls but the model
// and the job. Properties are passed as addresses of locals, which therefore have to stay in scope
// until checkOnce returns. The job is updated in place, and callers read their results from it
// afterwards.
Outcome check(SimulationModel& model, CheckerJob& job) {
    ProbaEChecker checker;
    OutcomeSink sink;
    checker.setSink(&sink);
    std::string feedback;
    bool silent = true;
    int32_t runs = job.runCount;
    int32_t bucketCount = 0;
    double bucketWidth = 0;
    double dt = 0.01;
    checker.setProperty(property::SYSTEM, &model.system());
    checker.setProperty(property::SILENT, &silent);
    checker.setProperty(property::JOB, &job);
    // The handle is kept in a named local because the checker receives only the raw pointer behind
    // it.
    ExpressionHandle observed = job.getExpression(0);
    checker.setProperty(property::EXPRESSION, observed.get());
    checker.setProperty(property::NBRUNS, &runs);
    checker.setProperty(property::HISTOWIDTH, &bucketWidth);
    checker.setProperty(property::HISTOBARS, &bucketCount);
    checker.setProperty(property::FEEDBACK, &feedback);
    checker.setProperty(property::DELTATIME, &dt);
    const bool result = checkOnce(checker, model, sink);
    return {result, feedback};
}

// n counts the firings of a self-loop at exponential rate 2: Poisson with mean 2t by time t.
std::string poissonCounter() {
    // The loop has no guard, so n only grows and its maximum over a run is its last count: mean 2
    // * 10 = 20 for a bound of 10.
    return nta("int n;",
               templ("P", "", "",
                     location("l0", {{"exponentialrate", "2"}}) + init("l0") +
                         transition("l0", "l0", {{"assignment", "n = n + 1"}})),
               "system P;");
}

// One step a time unit, each setting v: 1 at first, then 3, 2, 7, 0; w stays 5.
std::string valueSequence() {
    const std::string step = "x <= 1";
    // The guard x >= 1 meets the invariant x <= 1, so each edge fires exactly when x is 1.
    // Resetting x gives the next location a full time unit, which keeps step k at time k.
    auto next = [](const std::string& from, const std::string& to, int value) {
        return transition(from, to,
                          {{"guard", "x >= 1"}, {"assignment", "x = 0, v = " + std::to_string(value)}});
    };
    // The loop on e resets x without touching v, so runs with bounds beyond 4 can go on while v
    // stays 0.
    return nta("int v = 1; int w = 5; clock x;",
               templ("P", "", "",
                     location("a", {{"invariant", step}}) + location("b", {{"invariant", step}}) +
                         location("c", {{"invariant", step}}) + location("d", {{"invariant", step}}) +
                         location("e", {{"invariant", step}}) + init("a") + next("a", "b", 3) +
                         next("b", "c", 2) + next("c", "d", 7) + next("d", "e", 0) +
                         transition("e", "e", {{"guard", "x >= 1"}, {"assignment", "x = 0"}})),
               "system P;");
}

TEST(ProbaECheckerTest, MeanOfPoissonCountsCoversItsClosedForm) {
    SimulationModel model(poissonCounter());
    int32_t covered = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        // Seeding before each job makes the 100 experiments differ from one another yet repeat
        // exactly from one test run to the next.
        base::RandomGenerator::setSeed(seed);
        auto job = expectationJob(model, "E[<=10; 100](max: n)");
        const Outcome outcome = check(model, *job);
        ASSERT_TRUE(outcome.result);
        ASSERT_EQ(outcome.feedback, "(100 runs) ");
        const double halfWidth = meanConfidence(job->histogram, 0.05);
        // Counts the intervals that contain 20. A count has variance 20, so the mean of 100 runs
        // has a standard error near 0.45 and the half-width is about 0.9: a mean of 19.5 covers
        // 20, one of 18.5 does not.
        if (job->value - halfWidth <= 20 && 20 <= job->value + halfWidth) ++covered;
    }
    // At level 0.05 about 95 of the 100 intervals should cover the mean; 85 leaves room for
    // chance.
    EXPECT_GE(covered, 85);
}

TEST(ProbaECheckerTest, ExtremesComeFromTheStatesUpToTheBound) {
    SimulationModel model(valueSequence());
    struct Case {
        const char* query;
        double mean;
    };
    // v is 1, 3, 2 at times (and steps) 0, 1, 2; then 7 and 0, past the bounds.
    const Case cases[] = {
        {"E[<=2; 3](max: v)", 3},  {"E[<=2; 3](min: v)", 1},  {"E[#<=2; 3](max: v)", 3},
        {"E[#<=2; 3](min: v)", 1}, {"E[#<=0; 3](max: v)", 1}, {"E[<=3; 3](max: v)", 7},
        {"E[<=4; 3](min: v)", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        auto job = expectationJob(model, test.query);
        const Outcome outcome = check(model, *job);
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.feedback, "(3 runs) ");
        // The model is deterministic, so all three runs give the same small integer and their mean
        // can be compared exactly. With bound 3 the state entered at time 3 counts, giving 7; with
        // bound 2 it does not, giving 3.
        EXPECT_EQ(job->value, test.mean);
        EXPECT_EQ(job->histogram.totalRuns, 3u);
        EXPECT_EQ(job->histogram.undisplayedRuns, 0u);
        EXPECT_FALSE(job->histogram.realValued);
    }
}

TEST(ProbaECheckerTest, ConstantExpressionGivesItsValueInOneBucket) {
    SimulationModel model(valueSequence());
    auto job = expectationJob(model, "E[<=10; 4](max: w)");
    ASSERT_TRUE(check(model, *job).result);
    EXPECT_EQ(job->value, 5.0);
    EXPECT_EQ(job->histogram.label, "max: w");
    EXPECT_EQ(job->histogram.bucketCount, 1);
    EXPECT_EQ(job->histogram.buckets[0], 4u);
    // Four equal samples have no spread, so the interval shrinks to the point 5.
    EXPECT_EQ(meanConfidence(job->histogram, 0.05), 0.0);

    auto minimum = expectationJob(model, "E[<=10; 4](min: w + 1)");
    ASSERT_TRUE(check(model, *minimum).result);
    EXPECT_EQ(minimum->histogram.label, "min: w + 1");
}

TEST(ProbaECheckerTest, ObservedClockGivesRealValues) {
    // x reaches 3 in a; in b every loop resets it, so a run's largest x is its longest stay in b (up
    // to the bound), when that is above 3.
    SimulationModel model(
        nta("clock x;",
            templ("P", "", "",
                  location("a", {{"invariant", "x <= 3"}}) + location("b", {{"exponentialrate", "1"}}) +
                      init("a") + transition("a", "b", {{"guard", "x >= 3"}}) +
                      transition("b", "b", {{"assignment", "x = 0"}})),
            "system P;"));
    base::RandomGenerator::setSeed(7);
    auto job = expectationJob(model, "E[<=10; 20](max: x)");
    ASSERT_TRUE(job->boundIsClock);
    ASSERT_TRUE(check(model, *job).result);
    EXPECT_TRUE(job->histogram.realValued);
    EXPECT_EQ(job->histogram.label, "max: x");
    // Location a can be left only when x is exactly 3, so every run sees at least that value.
    EXPECT_GE(job->histogram.minimum, 3.0);
    // x starts at 0 and grows no faster than time, so the bound of 10 limits it too.
    EXPECT_LE(job->histogram.maximum, 10.0);
    EXPECT_LT(job->histogram.minimum, job->histogram.maximum);
}

TEST(ProbaECheckerTest, ZenoRunAbortsTheCheckWithoutAMean) {
    // Time cannot pass in an urgent location, and the unguarded loop is always enabled, so steps
    // pile up at time 0 and the bound of 10 is never reached.
    SimulationModel model(
        nta("int v;", templ("P", "", "", location("l0", {}, "urgent") + init("l0") + transition("l0", "l0")),
            "system P;"));
    auto job = expectationJob(model, "E[<=10; 5](max: v)");
    // v stays 0, so no run could produce -1; finding it unchanged afterwards shows that no mean
    // was written.
    job->value = -1;
    const Outcome outcome = check(model, *job);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.feedback, "Run exceeds 100000 steps: probably Zeno behavior.\n");
    EXPECT_TRUE(job->aborted);
    EXPECT_EQ(job->value, -1.0);
    EXPECT_EQ(job->histogram.bucketCount, 0);
}

}  // namespace
