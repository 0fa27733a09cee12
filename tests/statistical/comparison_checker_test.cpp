// The comparison of probabilities on small models: refused parameters, the two sequential tests on
// formulas decided at the start of every run, a closed form, the curve over horizons of time and of
// steps, the bound on the number of horizons and the Zeno guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "statistical/comparison_checker.h"
#include "support/checker_job.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::CheckerJob;
using statistical_testing::checkOnce;
using statistical_testing::comparisonJob;
using statistical_testing::OutcomeSink;
using statistical_testing::SimulationModel;

namespace property = pipeline::property;

namespace {

// The defaults form a valid set, so a test changes only the fields it is about. With bucketWidth
// and bucketCount left at 0, the checker picks the number of horizons itself.
struct Parameters {
    double alpha = 0.05;
    double beta = 0.05;
    double deltaMinus = 0.01;
    double deltaPlus = 0.01;
    double u0 = 0.9;
    double u1 = 1.1;
    bool parametric = false;
    double bucketWidth = 0;
    int32_t bucketCount = 0;
};

// bucketCount is read back from the checker after the check and can differ from the requested one:
// a request of 0 comes back as 200 for a bound of 100.
struct Outcome {
    bool result;
    std::string feedback;
    int32_t bucketCount;
};

// Runs one comparison with a fresh checker. A curve is not part of the returned value; callers
// find it in job.comparison.
Outcome check(SimulationModel& model, CheckerJob& job, const Parameters& given = {}) {
    // Properties are handed over as addresses, so the values live in a local copy that lasts until
    // checkOnce has returned.
    Parameters parameters = given;
    ProbaCompareChecker checker;
    OutcomeSink sink;
    checker.setSink(&sink);
    std::string feedback;
    bool silent = true;
    double dt = 0.01;
    checker.setProperty(property::SYSTEM, &model.system());
    checker.setProperty(property::SILENT, &silent);
    checker.setProperty(property::JOB, &job);
    checker.setProperty(property::RATIO_U0, &parameters.u0);
    checker.setProperty(property::RATIO_U1, &parameters.u1);
    checker.setProperty(property::DELTAMINUS, &parameters.deltaMinus);
    checker.setProperty(property::DELTAPLUS, &parameters.deltaPlus);
    checker.setProperty(property::DELTATIME, &dt);
    checker.setProperty(property::ALPHA, &parameters.alpha);
    checker.setProperty(property::BETA, &parameters.beta);
    checker.setProperty(property::HISTOWIDTH, &parameters.bucketWidth);
    checker.setProperty(property::HISTOBARS, &parameters.bucketCount);
    checker.setProperty(property::FEEDBACK, &feedback);
    checker.setProperty(property::CMPPARAM, &parameters.parametric);
    // The check has to finish before feedback and the bucket count are read, since both are
    // results of it.
    const bool result = checkOnce(checker, model, sink);
    return {result, feedback, checker.getBucketCount()};
}

// P leaves a at exponential rate 0.2: by time t with probability 1 - e^(-t/5).
std::string exponentialExit() {
    // No edge tests or resets y; it is there for queries that use it as their bound.
    return nta(
        "clock y;",
        templ("P", "", "",
              location("a", {{"exponentialrate", "0.2"}}) + location("b") + init("a") + transition("a", "b")),
        "system P;");
}

// n counts steps of ten time units each.
std::string slowCounter() {
    // Invariant and guard together leave x = 10 as the only moment to move, so steps fall at times
    // 10, 20, 30 and n equals the number of steps taken.
    return nta("int n; clock x;",
               templ("P", "", "",
                     location("a", {{"invariant", "x <= 10"}}) + init("a") +
                         transition("a", "a", {{"guard", "x >= 10"}, {"assignment", "x = 0, n = n + 1"}})),
               "system P;");
}

// Every case spoils the valid defaults in one respect and expects the message that names it.
TEST(ProbaCompareCheckerTest, ParametersOutOfRangeAreRefusedBeforeAnyRun) {
    SimulationModel model(exponentialExit());
    struct Case {
        const char* name;
        Parameters parameters;
        const char* error;
    };
    Parameters equalRatios;
    // Equal to the default u1, which shows that the order of the ratios must be strict.
    equalRatios.u0 = 1.1;
    Parameters noDeltaPlus;
    noDeltaPlus.deltaPlus = 0;
    Parameters wideDelta;
    wideDelta.deltaMinus = 0.99;
    Parameters noU0;
    noU0.u0 = 0;
    Parameters noU1;
    noU1.u1 = -1;
    Parameters noAlpha;
    noAlpha.alpha = 0;
    Parameters fineWidth;
    fineWidth.parametric = true;
    // A bound of 100 cut into widths of 1e-5 would need 100 / 1e-5 = ten million horizons.
    fineWidth.bucketWidth = 1e-5;
    Parameters manyBuckets;
    manyBuckets.parametric = true;
    manyBuckets.bucketCount = 2000000000;
    const Case cases[] = {
        {"u0 = u1", equalRatios, "u0 and u1 must respect u0 < u1"},
        {"deltaPlus 0", noDeltaPlus, "Invalid theta+delta = 1"},
        {"deltaMinus too large", wideDelta, "Invalid theta-delta = 0"},
        {"u0 0", noU0, "u0 must be > 0"},
        {"u1 negative", noU1, "u1 must be > 0"},
        {"alpha 0", noAlpha, "Bad value for statistical parameter alpha"},
        {"ten million horizons", fineWidth, "Bad value for statistical parameter histogram bucket width"},
        {"two billion horizons", manyBuckets, "Bad value for statistical parameter histogram bucket count"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto job = comparisonJob(model, "Pr[<=100](<> P.b) >= Pr[<=100](<> P.a)");
        try {
            check(model, *job, test.parameters);
            // Reached only if the check accepts the parameters.
            ADD_FAILURE() << "checked";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), test.error);
        }
        EXPECT_EQ(job->comparison.count, 0u);
    }
}

// A pair agrees when both formulas hold or both fail; the first two rows cover one case each. The
// counts fit Wald's sequential test with alpha = beta = 0.05: ln 19 / ln(0.99 / 0.98) is about
// 290.02, so 291 pairs, and with 0.9 / 1.9 against 1.1 / 2.1 it is about 29.3, so 30 pairs. Each
// pair costs two runs, hence 582 and 60.
TEST(ProbaCompareCheckerTest, FormulasDecidedAtTheStartDecideByAgreementOrByTheRatio) {
    SimulationModel model(exponentialExit());
    struct Case {
        const char* query;
        bool result;
        const char* feedback;
    };
    const Case cases[] = {
        // Every pair agrees: the agreement test accepts after 291 pairs.
        {"Pr[<=10](<> P.a) >= Pr[<=10](<> true)", true, "(582 runs) "},
        {"Pr[<=10](<> false) >= Pr[<=10]([] P.b)", true, "(582 runs) "},
        // Every pair differs: the ratio test decides after 30 pairs.
        {"Pr[<=10](<> P.a) >= Pr[<=10](<> false)", true, "(60 runs) "},
        {"Pr[<=10]([] P.b) >= Pr[#<=10]([] true)", false, "(60 runs) "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        auto job = comparisonJob(model, test.query);
        const Outcome outcome = check(model, *job);
        EXPECT_EQ(outcome.result, test.result);
        EXPECT_EQ(outcome.feedback, test.feedback);
        EXPECT_EQ(job->comparison.count, 0u);
    }
}

TEST(ProbaCompareCheckerTest, ClearlyLargerProbabilityIsFoundLarger) {
    SimulationModel model(exponentialExit());
    // 1 - e^-2 against 1 - e^-0.2.
    int32_t larger = 0;
    // A fixed seed for each round makes the tally repeatable.
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        base::RandomGenerator::setSeed(seed);
        auto job = comparisonJob(model, "Pr[<=10](<> P.b) >= Pr[<=1](<> P.b)");
        if (check(model, *job).result) ++larger;
    }
    // The probabilities are about 0.86 and 0.18, but a sequential test may err, so a few wrong
    // answers are tolerated.
    EXPECT_GE(larger, 97);
}

TEST(ProbaCompareCheckerTest, BoundClocksFollowTheFormulas) {
    // y is never reset, so a bound on y is a bound on time; the first bound's clock comes first.
    SimulationModel model(exponentialExit());
    int32_t larger = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        base::RandomGenerator::setSeed(seed);
        auto job = comparisonJob(model, "Pr[y<=10](<> P.b) >= Pr[y<=1](<> P.b)");
        // Two formulas, then the clocks of the two bounds. ASSERT ends the test here if that
        // layout changes, before a check runs on it.
        ASSERT_EQ(job->getExpressionCount(), 4);
        if (check(model, *job).result) ++larger;
    }
    // If the bounds were exchanged, the first probability would be the smaller one and the tally
    // would collapse.
    EXPECT_GE(larger, 19);
}

TEST(ProbaCompareCheckerTest, ParametricCheckDecidesEveryHorizonUpToTheBound) {
    SimulationModel model(exponentialExit());
    base::RandomGenerator::setSeed(3);
    Parameters parameters;
    parameters.parametric = true;
    auto job = comparisonJob(model, "Pr[<=100](<> P.b) >= Pr[<=100](<> false)");
    const Outcome outcome = check(model, *job, parameters);
    // No width or count was requested; 200 horizons over a bound of 100 give the spacing of 0.5
    // checked below.
    EXPECT_EQ(outcome.bucketCount, 200);
    const ComparisonData& curve = job->comparison;
    ASSERT_EQ(curve.count, 200u);
    ASSERT_EQ(curve.values.size(), 200u);
    EXPECT_EQ(curve.label, "time");
    // Each value stands at its horizon: 0.5, 1, ..., 100.
    EXPECT_EQ(curve.origin, 0.5);
    EXPECT_EQ(curve.step, 0.5);
    EXPECT_EQ(curve.span, 100.0);
    // 0.5 stands for agreement, 1 for a larger first probability and 0 for a larger second one.
    for (double value : curve.values)
        EXPECT_TRUE(value == 0.0 || value == 0.5 || value == 1.0) << value;
    // By time 100 P has surely left a.
    EXPECT_EQ(curve.values.back(), 1.0);
    EXPECT_TRUE(outcome.result);
    // rfind with position 0 can match only at the start, so this tests that the feedback begins
    // with a parenthesis. The number of runs is left open because it depends on the random draws.
    EXPECT_EQ(outcome.feedback.rfind("(", 0), 0u);

    Parameters width = parameters;
    width.bucketWidth = 10;
    auto widthJob = comparisonJob(model, "Pr[<=100](<> P.b) >= Pr[<=100](<> P.a)");
    check(model, *widthJob, width);
    // A width of 10 gives eleven horizons, one more than 100 / 10, with the first at 10 and not at
    // 0.
    EXPECT_EQ(widthJob->comparison.count, 11u);
    EXPECT_EQ(widthJob->comparison.origin, 10.0);

    // Bounds that differ give one decision and no curve.
    auto unequal = comparisonJob(model, "Pr[<=100](<> P.b) >= Pr[<=50](<> P.a)");
    // The parameters still ask for a curve, so its absence is due to the unequal bounds alone.
    check(model, *unequal, parameters);
    EXPECT_EQ(unequal->comparison.count, 0u);
}

// The horizons must be read as steps. Read as time, a bound of 10 would end the run around the
// first step and n would never reach 3.
TEST(ProbaCompareCheckerTest, StepBoundedCurveJudgesEachHorizonByTheStepsTaken) {
    // n reaches 3 at step 3, time 30: within every step horizon from 3 on.
    SimulationModel model(slowCounter());
    Parameters parameters;
    parameters.parametric = true;
    // Ten horizons over a bound of ten steps put one horizon on each step.
    parameters.bucketCount = 10;
    auto diamond = comparisonJob(model, "Pr[#<=10](<> n >= 3) >= Pr[#<=10](<> false)");
    // At horizons 1 and 2 both formulas fail, which is agreement and gives 0.5. From 3 on only the
    // first holds, which gives 1.
    EXPECT_TRUE(check(model, *diamond, parameters).result);
    EXPECT_EQ(diamond->comparison.label, "steps");
    EXPECT_EQ(diamond->comparison.values,
              (std::vector<double>{0.5, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}));

    // [] n < 3 holds up to step 2 and is broken from step 3 on.
    auto box = comparisonJob(model, "Pr[#<=10]([] n < 3) >= Pr[#<=10]([] true)");
    // Here both formulas hold at horizons 1 and 2, and from 3 on only the second does, so the
    // curve drops to 0 and the overall answer is false.
    EXPECT_FALSE(check(model, *box, parameters).result);
    EXPECT_EQ(box->comparison.values,
              (std::vector<double>{0.5, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
}

// An urgent location lets no time pass, so the self-loop can repeat forever without the run
// getting nearer to its time bound of 10. Only the step limit ends it.
TEST(ProbaCompareCheckerTest, ZenoRunAbortsTheCheckWithoutACurve) {
    SimulationModel model(
        nta("", templ("P", "", "", location("l0", {}, "urgent") + init("l0") + transition("l0", "l0")),
            "system P;"));
    Parameters parameters;
    parameters.parametric = true;
    // The first formula can never be met, so it is not decided early and its run continues into
    // the limit.
    auto job = comparisonJob(model, "Pr[<=10](<> false) >= Pr[<=10](<> true)");
    const Outcome outcome = check(model, *job, parameters);
    // False here is no verdict on the probabilities; aborted and the feedback tell the two apart.
    // The limit is reported this way and not by an exception.
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.feedback, "Run exceeds 100000 steps: probably Zeno behavior.\n");
    EXPECT_TRUE(job->aborted);
    EXPECT_EQ(job->comparison.count, 0u);
}

}  // namespace
