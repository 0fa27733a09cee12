// The MITL checker on small models with fixed seeds: the Chernoff-Hoeffding run count and its refusal,
// an estimate against a closed form, the step at which a formula is decided and the time recorded for
// it, held delays of steps that move no process, quantifiers over spawned processes, and the aborts
// (Zeno runs, simulator diagnostics) that leave no estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "explorer/abstract_job.h"
#include "foundation/base/exceptions.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/system.h"
#include "statistical/mitl_checker.h"
#include "support/checker_job.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::OutcomeSink;
using statistical_testing::SimulationModel;

namespace property = pipeline::property;

namespace {

class MitlJob : public AbstractJob {
  public:
    MitlJob() : AbstractJob(property_t{0, 0, kindMitl, {}}) {}
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// A state predicate that records the location of process 0 in every state it is evaluated on.
class LocationProbe : public MitlAtom {
  public:
    LocationProbe(std::string name, std::vector<std::string>& seen)
        : MitlAtom(ExpressionHandle(new Probe(std::move(name), seen)), Ardun::expression_t()) {}

  private:
    class Probe : public TrivialExpression {
      public:
        Probe(std::string name, std::vector<std::string>& seen) : name(std::move(name)), seen(seen) {}
        void accept(ExpressionVisitor&) override {}
        int32_t evaluate(PublicState& state) override {
            seen.push_back(state.getLocation(0)->getName());
            return seen.back() == name ? 1 : 0;
        }

      private:
        std::string name;
        std::vector<std::string>& seen;
    };
};

struct Parameters {
    double alpha = 0.05;
    double epsilon = 0.05;
    double timeStep = 0.01;
};

struct Outcome {
    bool result;
    std::string feedback;
    int32_t runs;
};

// One check of the formula on the model, from an initial state made after the formula was compiled
// (quantifiers add variables to the System).
Outcome check(SimulationModel& model, MitlJob& job, MitlHandle formula, const Parameters& parameters = {}) {
    job.clearExpressions();
    job.addExpression({}, ExpressionHandle(formula.get()));
    ProbaMitl checker;
    OutcomeSink sink;
    checker.setSink(&sink);
    std::string feedback;
    bool silent = true;
    double alpha = parameters.alpha;
    double epsilon = parameters.epsilon;
    double timeStep = parameters.timeStep;
    double width = 0;
    int32_t bars = 0;
    checker.setProperty(property::SYSTEM, &model.system());
    checker.setProperty(property::SILENT, &silent);
    checker.setProperty(property::JOB, &job);
    checker.setProperty(property::EXPRESSION, formula.get());
    checker.setProperty(property::DELTATIME, &timeStep);
    checker.setProperty(property::ALPHA, &alpha);
    checker.setProperty(property::EPSILON, &epsilon);
    checker.setProperty(property::HISTOWIDTH, &width);
    checker.setProperty(property::HISTOBARS, &bars);
    checker.setProperty(property::FEEDBACK, &feedback);
    checker.start();
    std::unique_ptr<ConcreteState> initial(model.system().createInitialConcreteState());
    bool result;
    try {
        result = checker.put(initial.get());
    } catch (...) {
        checker.finish();
        throw;
    }
    checker.finish();
    EXPECT_EQ(sink.count, 1);
    EXPECT_EQ(sink.received, result);
    return {result, feedback, checker.getRunsDone()};
}

MitlHandle formulaOf(SimulationModel& model, const std::string& query) {
    return model.compiled.compiler->buildMitlFormula(model.compiled.query(query)[0]);
}

// P leaves l0 at exponential rate 0.5 for `done`.
std::string exponentialExit() {
    return nta("",
               templ("P", "", "",
                     location("l0", {{"exponentialrate", "0.5"}}) + location("done") + init("l0") +
                         transition("l0", "done")),
               "system P;");
}

// P runs through committed locations l0, l1, l2 to l3, where it stays.
std::string committedChain() {
    return nta("",
               templ("P", "", "",
                     location("l0", {}, "committed") + location("l1", {}, "committed") +
                         location("l2", {}, "committed") + location("l3") + init("l0") +
                         transition("l0", "l1") + transition("l1", "l2") + transition("l2", "l3")),
               "system P;");
}

TEST(MitlCheckerTest, RunCountFollowsTheChernoffHoeffdingBound) {
    EXPECT_EQ(738, mitlRunCount(0.05, 0.05));
    EXPECT_EQ(18445, mitlRunCount(0.05, 0.01));
    EXPECT_EQ(1, mitlRunCount(0.9, 0.9));
    // Beyond the int range, or no number at all: refused, never converted.
    for (const auto& [alpha, epsilon] : std::vector<std::pair<double, double>>{
             {0.05, 1e-5}, {0.05, 1e-6}, {0.05, 0.0}, {0.0, 0.05}, {NAN, 0.05}, {3.0, 0.05}}) {
        try {
            mitlRunCount(alpha, epsilon);
            ADD_FAILURE() << alpha << " " << epsilon;
        } catch (const SystemException& e) {
            EXPECT_STREQ(e.what(), "$Invalid_run_value");
        }
    }
}

TEST(MitlCheckerTest, RunCountBeyondTheIntRangeIsRefusedBeforeAnyRun) {
    SimulationModel model(exponentialExit());
    MitlJob job;
    std::vector<std::string> seen;
    Parameters tiny;
    tiny.epsilon = 1e-6;
    const size_t clocks = model.system().getClockIndices().size();
    EXPECT_THROW(check(model, job, MitlHandle(new LocationProbe("done", seen)), tiny), SystemException);
    EXPECT_TRUE(seen.empty());
    // The System is left as it was: "#time" came and went.
    EXPECT_EQ(model.system().getClockIndices().size(), clocks);
}

TEST(MitlCheckerTest, EventuallyWithinTwoOfAnExponentialExitIsWithinEpsilonOfTheClosedForm) {
    SimulationModel model(exponentialExit());
    const double probability = 1 - std::exp(-1.0);
    int32_t within = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        base::RandomGenerator::setSeed(seed);
        MitlJob job;
        const Outcome outcome = check(model, job, formulaOf(model, "Pr (<>[0;2] P.done)"));
        ASSERT_TRUE(outcome.result);
        ASSERT_EQ(outcome.feedback, "(738 runs) ");
        if (std::fabs(job.value - probability) <= 0.05) ++within;
        EXPECT_DOUBLE_EQ(job.lowerBound, job.value - 0.05);
        EXPECT_DOUBLE_EQ(job.upperBound, job.value + 0.05);
        // An accepted run is decided by the step that starts when P enters `done`, within 2.
        EXPECT_LE(job.histogram.maximum, 2.0);
        EXPECT_EQ(job.histogram.label, "run duration in time");
    }
    EXPECT_GE(within, 97);
}

TEST(MitlCheckerTest, FormulaTrueFromTheStartGivesOneWithTheIntervalCutAtOne) {
    SimulationModel model(exponentialExit());
    MitlJob job;
    const Outcome outcome = check(model, job, formulaOf(model, "Pr (<>[0;10] true)"));
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.feedback, "(738 runs) ");
    EXPECT_EQ(outcome.runs, 738);
    EXPECT_EQ(job.value, 1.0);
    EXPECT_EQ(job.lowerBound, 0.95);
    EXPECT_EQ(job.upperBound, 1.0);
    EXPECT_EQ(job.histogram.label, "run duration in time");
    EXPECT_EQ(job.histogram.totalRuns, 738u);
    EXPECT_EQ(job.histogram.undisplayedRuns, 0u);
    EXPECT_GT(job.histogram.bucketCount, 0);

    // Never true: 0, cut at 0, and no accepted run to show.
    MitlJob never;
    EXPECT_TRUE(check(model, never, formulaOf(model, "Pr (<>[0;10] false)")).result);
    EXPECT_EQ(never.value, 0.0);
    EXPECT_EQ(never.lowerBound, 0.0);
    EXPECT_EQ(never.upperBound, 0.05);
    EXPECT_EQ(never.histogram.bucketCount, 0);
}

TEST(MitlCheckerTest, NextNextIsDecidedAtTheThirdRewritingOnTheStateAfterTwoSteps) {
    SimulationModel model(committedChain());
    std::vector<std::string> seen;
    MitlHandle formula(new MitlNext(MitlHandle(new MitlNext(MitlHandle(new LocationProbe("l2", seen))))));
    MitlJob job;
    EXPECT_TRUE(check(model, job, formula).result);
    EXPECT_EQ(job.value, 1.0);
    // Evaluated once per run, always on l2.
    ASSERT_EQ(seen.size(), 738u);
    for (const std::string& location : seen)
        ASSERT_EQ(location, "l2");
    // Compiler-built nodes are shared by every run, never changed.
    EXPECT_EQ(job.getExpression(0).get(), formula.get());
}

TEST(MitlCheckerTest, RunDecidedAtTheStepStartingAtTwelveAndAHalfRecordsThatTime) {
    // The clock runs at rate 2, so P leaves l0 at 12.5 exactly and l1 at 15.
    SimulationModel model(
        nta("clock x;",
            templ("P", "", "",
                  location("l0", {{"invariant", "x <= 25 && x' == 2"}}) +
                      location("l1", {{"invariant", "x <= 30 && x' == 2"}}) + location("l2") + init("l0") +
                      transition("l0", "l1", {{"guard", "x >= 25"}}) +
                      transition("l1", "l2", {{"guard", "x >= 30"}})),
            "system P;"));
    MitlJob job;
    // l1 is seen at the rewriting of the step that starts when P enters it.
    EXPECT_TRUE(check(model, job, formulaOf(model, "Pr (<>[0;20] P.l1)")).result);
    EXPECT_EQ(job.value, 1.0);
    EXPECT_EQ(job.histogram.minimum, 12.5);
    EXPECT_EQ(job.histogram.maximum, 12.5);
}

TEST(MitlCheckerTest, DelaysOfStepsThatMoveNoProcessStillMoveTheWindows) {
    // Floating dynamics: time advances in steps of 0.5 that move no process until P enters l1 at 10;
    // there it loops at rate 1, so the formula is rewritten again.
    SimulationModel model(
        nta("clock x; double r = 0.5;",
            templ("P", "", "",
                  location("l0", {{"invariant", "x <= 5 && x' == r"}}) +
                      location("l1", {{"exponentialrate", "1"}}) + init("l0") +
                      transition("l0", "l1", {{"guard", "x >= 5"}}) + transition("l1", "l1")),
            "system P;"));
    Parameters steps;
    steps.timeStep = 0.5;
    MitlJob early;
    EXPECT_TRUE(check(model, early, formulaOf(model, "Pr (<>[0;3] P.l1)"), steps).result);
    EXPECT_EQ(early.value, 0.0);
    MitlJob late;
    EXPECT_TRUE(check(model, late, formulaOf(model, "Pr (<>[0;11] P.l1)"), steps).result);
    EXPECT_EQ(late.value, 1.0);
}

TEST(MitlCheckerTest, QuantifiersExpandOverTheInstancesLiveBeforeTheStep) {
    // P spawns D(1), then D(2); each D then moves on its own, and P ends in a location it never leaves.
    SimulationModel model(
        nta("dynamic D(int v);",
            templ("D", "int v", "",
                  location("s", {}, "committed") + location("t") + init("s") + transition("s", "t")) +
                templ("P", "", "",
                      location("a", {}, "committed") + location("b", {}, "committed") + location("c") +
                          init("a") + transition("a", "b", {{"assignment", "spawn D(1)"}}) +
                          transition("b", "c", {{"assignment", "spawn D(2)"}})),
            "system P;"));
    const struct {
        const char* query;
        double value;
    } cases[] = {
        // Rewritten first over the initial state: no instance, so exists is false and forall true.
        {"Pr exists {p : D} (p.v == 1)", 0.0},
        {"Pr forall {p : D} (p.v == 3)", 1.0},
        // After one step only D(1) is live.
        {"Pr (X exists {p : D} (p.v == 1))", 1.0},
        {"Pr (X exists {p : D} (p.v == 2))", 0.0},
    };
    for (const auto& c : cases) {
        MitlJob job;
        base::RandomGenerator::setSeed(7);
        EXPECT_TRUE(check(model, job, formulaOf(model, c.query)).result) << c.query;
        EXPECT_EQ(job.value, c.value) << c.query;
    }
}

TEST(MitlCheckerTest, AZenoRunAbortsTheCheckWithoutAnEstimate) {
    SimulationModel model(
        nta("", templ("P", "", "", location("l0", {}, "urgent") + init("l0") + transition("l0", "l0")),
            "system P;"));
    MitlJob job;
    // Time never passes, so the window never closes.
    const Outcome outcome = check(model, job, formulaOf(model, "Pr (<>[0;10] false)"));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.feedback, "Run exceeds 100000 steps: probably Zeno behavior.\n");
    EXPECT_EQ(outcome.runs, 0);
    EXPECT_EQ(job.value, -1.0);
    EXPECT_EQ(job.histogram.bucketCount, 0);
}

TEST(MitlCheckerTest, ASimulatorDiagnosticStopsTheRunAtOnce) {
    // P can neither wait past 1 nor move: time-locked in its first step.
    SimulationModel model(nta("clock x;",
                              templ("P", "", "",
                                    location("l0", {{"invariant", "x <= 1"}}) + location("l1") + init("l0") +
                                        transition("l0", "l1", {{"guard", "x >= 2"}})),
                              "system P;"));
    MitlJob job;
    const Outcome outcome = check(model, job, formulaOf(model, "Pr (<>[0;10] P.l1)"));
    EXPECT_FALSE(outcome.result);
    EXPECT_NE(outcome.feedback.find("time-locked"), std::string::npos) << outcome.feedback;
    EXPECT_EQ(outcome.runs, 0);
    EXPECT_EQ(job.value, -1.0);
    EXPECT_EQ(job.histogram.bucketCount, 0);
}

}  // namespace
