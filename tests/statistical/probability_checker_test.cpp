// The probability checker on small models with fixed seeds: estimates against a closed form, the
// sequential test's decisions, the run count of an estimate whose every run succeeds, box inversion,
// refused test parameters and the Zeno guard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "explorer/abstract_job.h"
#include "foundation/base/exceptions.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/location.h"
#include "statistical/probability_checker.h"
#include "support/checker_job.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::checkOnce;
using statistical_testing::OutcomeSink;
using statistical_testing::SimulationModel;

namespace property = pipeline::property;

namespace {

// Runs the probability checker on one-process models and compares its verdicts, estimates and
// refusals with values worked out in advance. A test builds a model, picks estimate or sequential
// test through the job's kind, and calls check, which wires job, query and parameters into the
// checker as properties. The verdict and feedback are returned, while the estimate, its bounds and
// the histogram are read from the job afterwards. Random draws come from a generator shared by the
// whole program, so tests whose outcome depends on chance set its seed before they check.
class ProbabilityJob : public AbstractJob {
  public:
    explicit ProbabilityJob(PropertyKind kind) : AbstractJob(property_t{0, 0, kind, {}}) {}
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// Process 0 is in the location of that name.
class InLocation : public TrivialExpression {
  public:
    // Matches by name against process 0, which is P in these models because it is the only
    // process. A name that the model lacks is simply false in every state.
    explicit InLocation(std::string name) : name(std::move(name)) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override { return state.getLocation(0)->getName() == name ? 1 : 0; }

  private:
    std::string name;
};

// P leaves l0 at exponential rate 0.5: within 2 time units with probability 1 - e^-1.
std::string exponentialExit() {
    // The exponent is rate times deadline, 0.5 * 2 = 1, so the probability is about 0.632. P has
    // no edge out of l1, so once there it stays.
    return nta("",
               templ("P", "", "",
                     location("l0", {{"exponentialrate", "0.5"}}) + location("l1") + init("l0") +
                         transition("l0", "l1")),
               "system P;");
}

// The defaults suit an estimate, for which theta is not a probability but -1; the sequential tests
// must set it.
struct Parameters {
    double theta = -1;
    double alpha = 0.05;
    double beta = 0.05;
    double epsilon = 0.05;
    double delta = 0.01;
};

struct Outcome {
    bool result;
    std::string feedback;
};

// One check of `query` (already negated for the box kinds) with runs bounded by `bound` time units
// (steps when `timeBounded` is false).
Outcome check(SimulationModel& model, ProbabilityJob& job, Expression* query, const Parameters& parameters,
              int32_t bound, bool timeBounded = true) {
    // Some tests check twice with one job, so the expressions of the previous check have to go
    // first.
    job.clearExpressions();
    // The query must be the first expression and the stop condition the second. Callers pass a new
    // object and keep no handle to it, so the job's handle is what holds it while the checker uses
    // the raw pointer.
    job.addExpression({}, ExpressionHandle(query));
    // The estimates' stop condition: never.
    job.addExpression({}, ExpressionHandle(new Constant(0)));
    job.runBoundKind = timeBounded ? 1 : 0;
    job.boundValue = bound;
    // Also marks the field for the abort test: a check that writes no estimate leaves the -1 in
    // place.
    job.value = parameters.theta;
    ProbaChecker checker;
    OutcomeSink sink;
    checker.setSink(&sink);
    std::string feedback;
    bool silent = true;
    double theta = parameters.theta;
    double alpha = parameters.alpha;
    double beta = parameters.beta;
    double epsilon = parameters.epsilon;
    double delta = parameters.delta;
    // Properties are passed as addresses, so the locals above must live until checkOnce returns;
    // the feedback string is filled through its pointer.
    checker.setProperty(property::SYSTEM, &model.system());
    checker.setProperty(property::SILENT, &silent);
    checker.setProperty(property::JOB, &job);
    checker.setProperty(property::EXPRESSION, query);
    checker.setProperty(property::PROBABILITY, &theta);
    checker.setProperty(property::ALPHA, &alpha);
    checker.setProperty(property::BETA, &beta);
    checker.setProperty(property::EPSILON, &epsilon);
    // One delta on both sides makes the indifference region symmetric, theta - delta to theta +
    // delta.
    checker.setProperty(property::DELTAMINUS, &delta);
    checker.setProperty(property::DELTAPLUS, &delta);
    checker.setProperty(property::FEEDBACK, &feedback);
    // An exception for refused parameters passes through here to the test, which then gets no
    // Outcome.
    const bool result = checkOnce(checker, model, sink);
    return {result, feedback};
}

// The interval may be at most 2 * epsilon = 0.1 wide. At 95% confidence about 95 of the 100
// intervals should cover the probability, with a standard deviation near 2.2, so the limit of 85
// leaves a wide margin for chance.
TEST(ProbaCheckerTest, EstimateOfAnExponentialDeadlineCoversTheClosedForm) {
    SimulationModel model(exponentialExit());
    const double probability = 1 - std::exp(-1.0);
    int32_t covered = 0;
    double sum = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        base::RandomGenerator::setSeed(seed);
        ProbabilityJob job(kindProbaDiamondEstimate);
        const Outcome outcome = check(model, job, new InLocation("l1"), Parameters{}, 2);
        ASSERT_TRUE(outcome.result);
        // The number of runs varies with the seed, so only the start of the count is checked.
        ASSERT_EQ(outcome.feedback.rfind("(", 0), 0u);
        EXPECT_LE(job.upperBound - job.lowerBound, 0.1);
        if (job.lowerBound <= probability && probability <= job.upperBound) ++covered;
        sum += job.value;
        // Satisfying runs' durations, all within the bound.
        EXPECT_EQ(job.histogram.label, "run duration in time");
        EXPECT_LE(job.histogram.maximum, 2.0);
    }
    EXPECT_GE(covered, 85);
    EXPECT_NEAR(sum / 100, probability, 0.01);
}

// The true probability, about 0.632, lies well outside both indifference regions, 0.49 to 0.51 and
// 0.74 to 0.76. The test should therefore accept theta 0.5 and reject 0.75, apart from the rare
// errors that alpha and beta allow.
TEST(ProbaCheckerTest, SequentialTestDecidesOnEitherSideOfTheProbability) {
    SimulationModel model(exponentialExit());
    int32_t above = 0;
    int32_t below = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        base::RandomGenerator::setSeed(seed);
        ProbabilityJob job(kindProbaDiamondCompare);
        Parameters half;
        half.theta = 0.5;
        if (check(model, job, new InLocation("l1"), half, 2).result) ++above;
        Parameters threeQuarters;
        threeQuarters.theta = 0.75;
        // Continues the random sequence where the first check stopped, so swapping the two checks
        // changes the runs that both see.
        if (!check(model, job, new InLocation("l1"), threeQuarters, 2).result) ++below;
    }
    EXPECT_GE(above, 97);
    EXPECT_GE(below, 97);
}

// With n successes in n runs the exact binomial lower bound is (alpha / 2)^(1 / n). For 35 runs
// 0.025^(1/35) is about 0.89997, an interval just wider than 0.1; for 36 it is 0.902606, which is
// narrow enough. No seed is needed because the initial state decides each run.
TEST(ProbaCheckerTest, QueryHoldingInitiallyStopsTheEstimateAtThirtySixRuns) {
    SimulationModel model(exponentialExit());
    ProbabilityJob job(kindProbaDiamondEstimate);
    const Outcome outcome = check(model, job, new InLocation("l0"), Parameters{}, 10);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.feedback, "(36 runs) ");
    EXPECT_EQ(job.value, 1.0);
    EXPECT_NEAR(job.lowerBound, 0.902606, 1e-6);
    EXPECT_EQ(job.upperBound, 1.0);
    EXPECT_EQ(job.histogram.totalRuns, 36u);
    EXPECT_EQ(job.histogram.undisplayedRuns, 0u);
    // Runs decided in the initial state are recorded with duration 0.
    EXPECT_EQ(job.histogram.maximum, 0.0);

    // A step bound of 0 still tests the initial state first.
    ProbabilityJob steps(kindProbaDiamondEstimate);
    EXPECT_EQ(check(model, steps, new InLocation("l0"), Parameters{}, 0, false).feedback, "(36 runs) ");
    EXPECT_EQ(steps.histogram.label, "run length in steps");
}

// A negated query that holds means that the box formula is violated, so the estimate is 0 although
// the query itself succeeds each time.
TEST(ProbaCheckerTest, BoxFormsInvertEachRun) {
    SimulationModel model(exponentialExit());
    // [] P.l1 comes negated: it fails at once in every run.
    ProbabilityJob job(kindProbaBoxEstimate);
    EXPECT_TRUE(check(model, job, new InLocation("l0"), Parameters{}, 10).result);
    EXPECT_EQ(job.value, 0.0);
    EXPECT_EQ(job.lowerBound, 0.0);
    // For a box formula the violating runs are the ones with a recorded duration, so none is left
    // out here.
    EXPECT_EQ(job.histogram.undisplayedRuns, 0u);
}

// Both ends of the indifference region are checked: 0.99 + 0.01 shows that a sum of exactly 1 is
// already refused, and 0.005 - 0.01 falls below 0. Estimates are not subject to this, as they run
// with theta at -1.
TEST(ProbaCheckerTest, TestParametersOutsideTheUnitIntervalAreRefusedBeforeAnyRun) {
    SimulationModel model(exponentialExit());
    ProbabilityJob job(kindProbaDiamondCompare);
    Parameters high;
    high.theta = 0.99;
    try {
        check(model, job, new InLocation("l1"), high, 2);
        // Reached only when check did not throw.
        ADD_FAILURE();
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Invalid theta+delta = 1");
    }
    Parameters low;
    low.theta = 0.005;
    try {
        check(model, job, new InLocation("l1"), low, 2);
        ADD_FAILURE();
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Invalid theta-delta = -0.005");
    }
}

// An interval can't shrink to width 0, and with alpha 0 the lower bound for successes alone would
// stay at 0, so such an estimate could not reach its stopping width.
TEST(ProbaCheckerTest, ParametersWithWhichTheCheckWouldNeverEndAreRefusedBeforeAnyRun) {
    struct Case {
        const char* name;
        PropertyKind kind;
        double theta, alpha, beta, epsilon;
        const char* message;
    };
    // Each row puts a single parameter out of range and keeps the others usable, so the message
    // can only come from the one under test. Theta is 0.5 for the tests and -1 for the estimates.
    const Case cases[] = {
        {"estimate, alpha 0", kindProbaDiamondEstimate, -1, 0, 0.05, 0.05,
         "Bad value for statistical parameter alpha"},
        // Half of the smallest positive double is 0.
        {"estimate, alpha too small to halve", kindProbaDiamondEstimate, -1, 5e-324, 0.05, 0.05,
         "Bad value for statistical parameter alpha"},
        {"estimate, alpha 1", kindProbaBoxEstimate, -1, 1, 0.05, 0.05,
         "Bad value for statistical parameter alpha"},
        {"estimate, epsilon 0", kindProbaDiamondEstimate, -1, 0.05, 0.05, 0,
         "Bad value for statistical parameter epsilon"},
        {"estimate, epsilon negative", kindProbaDiamondEstimate, -1, 0.05, 0.05, -0.1,
         "Bad value for statistical parameter epsilon"},
        {"test, alpha 0", kindProbaDiamondCompare, 0.5, 0, 0.05, 0.05,
         "Bad value for statistical parameter alpha"},
        {"test, alpha 1", kindProbaDiamondCompare, 0.5, 1, 0.05, 0.05,
         "Bad value for statistical parameter alpha"},
        {"test, beta 0", kindProbaBoxCompare, 0.5, 0.05, 0, 0.05, "Bad value for statistical parameter beta"},
        {"test, beta above 1", kindProbaDiamondCompare, 0.5, 0.05, 1.5, 0.05,
         "Bad value for statistical parameter beta"},
    };
    SimulationModel model(exponentialExit());
    for (const Case& test : cases) {
        // Adds the row's name to a failure message, as the loop shares its assertions between
        // rows.
        SCOPED_TRACE(test.name);
        ProbabilityJob job(test.kind);
        Parameters parameters;
        parameters.theta = test.theta;
        parameters.alpha = test.alpha;
        parameters.beta = test.beta;
        parameters.epsilon = test.epsilon;
        try {
            check(model, job, new InLocation("l1"), parameters, 2);
            ADD_FAILURE() << "checked";
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), test.message);
        }
        // The job is new for each row, so a zero total shows that no histogram was recorded before
        // the refusal.
        EXPECT_EQ(job.histogram.totalRuns, 0u);
    }
}

TEST(ProbaCheckerTest, ZenoRunAbortsTheCheckWithoutARunCount) {
    // An urgent location lets no time pass and its loop can always be taken, so the time bound of
    // 10 is never reached. The model has no l1, so the query can't end the run either, and only
    // the step limit does.
    SimulationModel model(
        nta("", templ("P", "", "", location("l0", {}, "urgent") + init("l0") + transition("l0", "l0")),
            "system P;"));
    ProbabilityJob job(kindProbaDiamondEstimate);
    const Outcome outcome = check(model, job, new InLocation("l1"), Parameters{}, 10);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.feedback, "Run exceeds 100000 steps: probably Zeno behavior.\n");
    // Still the theta that check stored in the job, so no estimate was written.
    EXPECT_EQ(job.value, -1.0);
    EXPECT_EQ(job.histogram.bucketCount, 0);
    EXPECT_TRUE(job.aborted);
}

}  // namespace
