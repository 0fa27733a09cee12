// The simulator of simulate queries on small models whose runs mostly do not depend on the draws: the
// trajectories of kept runs, accepting conditions and their limit, the run bound on a clock, series
// per instance of a dynamic template, aborts, and the tail log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "explorer/abstract_job.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/node_kinds.h"
#include "runtime/basic_expressions.h"
#include "statistical/plot_text.h"
#include "statistical/simulation_tail_log.h"
#include "statistical/simulator.h"
#include "support/simulation_fixture.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::OutcomeLog;
using statistical_testing::SimulationModel;

namespace property = pipeline::property;

namespace {

// A simulate query compiled into a job as the model checker compiles it: the run bound (a clock
// bound's expression first), one series per observed expression, the accepting condition.
class SimulationJob : public AbstractJob {
  public:
    SimulationJob(CompiledSystem& model, const Ardun::expression_t& query)
        : AbstractJob(property_t{
              0, 0, query.getKind() == Ardun::SIMULATE_FILTERED ? kindSimulateFiltered : kindSimulate,
              query}) {
        Compiler& compiler = *model.compiler;
        const uint32_t size = query.getSize();
        const bool filtered = getKind() == kindSimulateFiltered;
        simulations.runs = query[0].getValue();
        if (query[1].getKind() == Ardun::CONSTANT) {
            runBoundKind = query[1].getValue() != 0 ? 1 : 0;
        } else {
            runBoundKind = 2;
            addExpression(query[1], compiler.compileForeach(query[1], false));
        }
        boundValue = compiler.evaluateConstant(query[2]);
        compiler.realValuedSeries = false;
        for (uint32_t i = 3; i < (filtered ? size - 2 : size); ++i) {
            SimulationSeries series;
            series.name = query[i].toString();
            series.expression = compiler.compileForeach(query[i], true);
            addExpression(query[i], series.expression);
            simulations.series.push_back(std::move(series));
        }
        model.system->queryUsesFPFunctions = compiler.realValuedSeries;
        if (filtered) {
            simulations.predicate = compiler.buildFormula(query[size - 2], nullptr);
            simulations.filtered = true;
            simulations.acceptLimit = query[size - 1].getValue();
        }
    }

    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

struct Outcome {
    bool result;
    std::string feedback;
};

// One simulation with the keys the model checker sets, in its order.
Outcome simulate(SimulationModel& model, SimulationJob& job) {
    ProbaSimulator simulator;
    OutcomeLog sink;
    simulator.setSink(&sink);
    bool silent = true;
    ExpressionHandle never(new Constant(0));
    std::string feedback;
    int32_t resolution = 256;
    double timeStep = 0.01;
    double samplingTime = 0;
    simulator.setProperty(property::SYSTEM, &model.system());
    simulator.setProperty(property::SILENT, &silent);
    simulator.setProperty(property::JOB, &job);
    simulator.setProperty(property::EXPRESSION, never.get());
    simulator.setProperty(property::SMCSTOPCONDITION, never.get());
    simulator.setProperty(property::FEEDBACK, &feedback);
    simulator.setProperty(property::SMCRESOLUTION, &resolution);
    simulator.setProperty(property::DELTATIME, &timeStep);
    simulator.setProperty(property::SMCSAMPLINGTIME, &samplingTime);
    simulator.start();
    // After the query's compilation, which may add variables (a foreach binds one).
    std::unique_ptr<ConcreteState> start(model.system().createInitialConcreteState());
    bool result;
    try {
        result = simulator.put(start.get());
    } catch (...) {
        simulator.finish();
        throw;
    }
    simulator.finish();
    EXPECT_EQ(sink.count, 1);
    EXPECT_EQ(sink.received, result);
    return {result, feedback};
}

Outcome simulate(SimulationModel& model, const std::string& query, std::unique_ptr<SimulationJob>& job) {
    job = std::make_unique<SimulationJob>(model.compiled, model.compiled.query(query));
    return simulate(model, *job);
}

// x rises to 1 and drops to 0 at every whole time unit; i counts the drops. No draw changes a run.
std::string sawtooth() {
    return nta("clock x; int[0,100] i;",
               templ("P", "", "",
                     location("l0", {{"invariant", "x <= 1"}}) + init("l0") +
                         transition("l0", "l0", {{"guard", "x >= 1"}, {"assignment", "x = 0, i = i + 1"}})),
               "system P;");
}

std::vector<TrajectoryPoint> points(std::initializer_list<TrajectoryPoint> list) {
    return list;
}

std::string text(const std::vector<TrajectoryPoint>& trajectory) {
    std::ostringstream out;
    for (const TrajectoryPoint& point : trajectory)
        out << " (" << point.x << "," << point.y << ")";
    return out.str();
}

TEST(ProbaSimulatorTest, EveryRunGivesEachSeriesOneTrajectory) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    const Outcome outcome = simulate(model, "simulate 3 [<=3] {i, 10 - i, P.l0}", job);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.feedback, "");
    const SimulationData& simulations = job->simulations;
    EXPECT_EQ(simulations.acceptedRuns, 3u);
    EXPECT_EQ(simulations.totalRuns, 3u);
    ASSERT_EQ(simulations.series.size(), 3u);
    EXPECT_EQ(simulations.series[0].name, "i");
    EXPECT_EQ(simulations.series[1].name, "10 - i");
    for (const SimulationSeries& series : simulations.series) {
        ASSERT_EQ(series.trajectories.size(), 3u);
        EXPECT_EQ(text(series.trajectories[1]), text(series.trajectories[0]));
        EXPECT_EQ(text(series.trajectories[2]), text(series.trajectories[0]));
    }
    // Sampled before and after every delay (the delay past the bound too); straight stretches keep
    // their ends only.
    EXPECT_EQ(text(simulations.series[0].trajectories[0]),
              text(points({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}})));
    EXPECT_EQ(simulations.series[1].trajectories[0].back().y, 7);
    EXPECT_EQ(text(simulations.series[2].trajectories[0]), text(points({{0, 1}, {4, 1}})));
}

TEST(ProbaSimulatorTest, ClockSeriesAreFollowedInTimeSteps) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    EXPECT_TRUE(simulate(model, "simulate 1 [<=2] {x}", job).result);
    // Steps of 0.01; the corners stay, the straight stretches merge.
    EXPECT_EQ(text(job->simulations.series[0].trajectories[0]),
              text(points({{0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}, {2.01, 0.01}})));
}

TEST(ProbaSimulatorTest, StepBoundedRunsAreSampledAtEveryStepUpToTheBound) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    EXPECT_TRUE(simulate(model, "simulate 1 [#<=2] {i}", job).result);
    // The x of a step-bounded run is its step count; the second step's sample ends the run. A sample
    // held back (the repeated (0, 0)) is emitted before the next one that is stored.
    EXPECT_EQ(text(job->simulations.series[0].trajectories[0]), text(points({{0, 0}, {0, 0}, {2, 2}})));

    // A bound of 0 samples the start state only.
    EXPECT_TRUE(simulate(model, "simulate 2 [#<=0] {i}", job).result);
    EXPECT_EQ(text(job->simulations.series[0].trajectories[1]), text(points({{0, 0}})));
}

TEST(ProbaSimulatorTest, NeverAcceptingConditionKeepsNoRun) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    for (const char* query : {"simulate 5 [<=10] {x} : false", "simulate 5 [<=10] {x} : i > 20"}) {
        const Outcome outcome = simulate(model, query, job);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.feedback, "Tried 5 runs in total and found 0 accepting runs.");
        EXPECT_EQ(job->simulations.acceptedRuns, 0u);
        EXPECT_EQ(job->simulations.totalRuns, 5u);
        EXPECT_TRUE(job->simulations.series[0].trajectories.empty());
    }
}

TEST(ProbaSimulatorTest, AcceptLimitStopsAfterThatManyKeptRuns) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    const Outcome outcome = simulate(model, "simulate 5 [<=10] {x} : 2 : i >= 3", job);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.feedback, "Tried 2 runs in total and found 2 accepting runs.");
    EXPECT_EQ(job->simulations.totalRuns, 2u);
    ASSERT_EQ(job->simulations.series[0].trajectories.size(), 2u);
    // Each kept run ends at the step where the condition became true.
    EXPECT_EQ(job->simulations.series[0].trajectories[1].back().x, 3);
}

TEST(ProbaSimulatorTest, RunEndsWhereTheConditionFirstHolds) {
    // x runs at rate 2 and nothing moves: the delay stops where x reaches 9, at time 4.5.
    SimulationModel model(nta("clock x;",
                              templ("P", "", "", location("l0", {{"invariant", "x' == 2"}}) + init("l0")),
                              "system P;"));
    std::unique_ptr<SimulationJob> job;
    const Outcome outcome = simulate(model, "simulate 1 [<=10] {x} : x >= 9", job);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.feedback, "Tried 1 runs in total and found 1 accepting runs.");
    EXPECT_EQ(text(job->simulations.series[0].trajectories[0]), text(points({{0, 0}, {4.5, 9}})));
}

TEST(ProbaSimulatorTest, ClockBoundMeasuresTheRunsWithThatClockBeforeTheSeries) {
    // c is reset at time 1, so it lags the global time by 1; i is the last series.
    const std::string step = "x = 0, i = i + 1";
    SimulationModel model(
        nta("clock x, c; int[0,100] i;",
            templ("P", "", "",
                  location("l0", {{"invariant", "x <= 1"}}) + location("l1", {{"invariant", "x <= 1"}}) +
                      init("l0") +
                      transition("l0", "l1", {{"guard", "x >= 1"}, {"assignment", step + ", c = 0"}}) +
                      transition("l1", "l1", {{"guard", "x >= 1"}, {"assignment", step}})),
            "system P;"));
    std::unique_ptr<SimulationJob> job;
    EXPECT_TRUE(simulate(model, "simulate 1 [c <= 2] {i}", job).result);
    const std::vector<TrajectoryPoint>& counter = job->simulations.series[0].trajectories[0];
    // x is c's value; the run goes on until c passes 2, at time 4.
    EXPECT_EQ(counter.front().x, 0);
    EXPECT_EQ(counter.back().x, 3);
    EXPECT_EQ(counter.back().y, 3);

    std::ostringstream plot;
    writePlot(plot, job->simulations, *job);
    EXPECT_EQ(plot.str().rfind("P 'Simulations (1)' 'c' 'value'\\\n", 0), 0u) << plot.str();
}

TEST(ProbaSimulatorTest, NoRunIsDrawnForACountOfZero) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    const Outcome outcome = simulate(model, "simulate 0 [<=10] {x}", job);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(job->simulations.totalRuns, 0u);
    EXPECT_TRUE(job->simulations.series[0].trajectories.empty());
}

// P either settles in "calm" or goes into an urgent loop in which time never passes.
std::string zenoSometimes() {
    return nta(
        "clock x;",
        templ("P", "", "",
              location("l0", {}, "urgent") + location("calm") + location("loop", {}, "urgent") + init("l0") +
                  transition("l0", "calm") + transition("l0", "loop") + transition("loop", "loop")),
        "system P;");
}

TEST(ProbaSimulatorTest, AbortKeepsTheKeptRunsOnlyAndAnswersFalse) {
    SimulationModel model(zenoSometimes());
    int32_t abortsAfterKeptRuns = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        base::RandomGenerator::setSeed(seed);
        std::unique_ptr<SimulationJob> job;
        const Outcome outcome = simulate(model, "simulate 30 [<=5] {x} : P.calm", job);
        const SimulationData& simulations = job->simulations;
        EXPECT_FALSE(outcome.result);
        // The explanation stays; no run count replaces it.
        EXPECT_EQ(outcome.feedback, "Run exceeds 100000 steps: probably Zeno behavior.\n");
        EXPECT_EQ(simulations.totalRuns, simulations.acceptedRuns);
        ASSERT_EQ(simulations.series[0].trajectories.size(), simulations.acceptedRuns);
        for (const std::vector<TrajectoryPoint>& trajectory : simulations.series[0].trajectories)
            EXPECT_EQ(trajectory.back().x, 0) << "a kept run ends at its first step";
        if (simulations.acceptedRuns > 0) ++abortsAfterKeptRuns;
    }
    EXPECT_GT(abortsAfterKeptRuns, 0);
}

// P spawns D(0), D(1), ... at every whole time unit; D(v) sets w to v at once and ends two time
// units after its spawn.
std::string spawningModel() {
    return nta(
        "clock x; int[0,100] n; dynamic D(int v);",
        templ("D", "int v", "clock c; int[0,100] w;",
              location("start", {}, "committed") + location("s", {{"invariant", "c <= 2"}}) + init("start") +
                  transition("start", "s", {{"assignment", "w = v"}}) +
                  transition("s", "s", {{"guard", "c >= 2"}, {"assignment", "exit()"}})) +
            templ("P", "", "",
                  location("l0", {{"invariant", "x <= 1"}}) + init("l0") +
                      transition("l0", "l0",
                                 {{"guard", "x >= 1"}, {"assignment", "x = 0, spawn D(n), n = n + 1"}})),
        "system P;");
}

TEST(ProbaSimulatorTest, EveryInstanceOfAPerInstanceExpressionGetsItsOwnSeries) {
    SimulationModel model(spawningModel());
    std::unique_ptr<SimulationJob> job;
    EXPECT_TRUE(simulate(model, "simulate 2 [<=4] {n, foreach (p : D) (p.w)}", job).result);
    const std::vector<SimulationSeries>& series = job->simulations.series;
    // n, the foreach itself, then D(0) .. D(3) of the first run and D(0) .. D(3) of the second.
    ASSERT_EQ(series.size(), 10u);
    EXPECT_TRUE(series[1].trajectories[0].empty());
    EXPECT_TRUE(series[1].trajectories[1].empty());
    for (size_t k = 2; k < series.size(); ++k) {
        SCOPED_TRACE(k);
        const size_t run = k < 6 ? 0 : 1;
        const int32_t value = static_cast<int32_t>(k < 6 ? k - 2 : k - 6);
        EXPECT_EQ(series[k].name, "p.w");
        EXPECT_GE(series[k].instance, 1);
        ASSERT_EQ(series[k].trajectories.size(), 2u);
        EXPECT_TRUE(series[k].trajectories[1 - run].empty());
        const std::vector<TrajectoryPoint>& trajectory = series[k].trajectories[run];
        ASSERT_FALSE(trajectory.empty());
        EXPECT_EQ(trajectory.front().x, value + 1);
        EXPECT_EQ(trajectory.front().y, 0);
        EXPECT_EQ(trajectory.back().y, value);
        EXPECT_LE(trajectory.back().x, value + 3);
    }
    // The second run's instances reuse the processes of the first.
    EXPECT_LE(model.system().getExtendedProcesses().size(), 4u);
}

// Runs the test in a directory of its own, with KALVEX_DUMP_STATE set.
class TailLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kalvex-tail-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        char* previous = ::getcwd(nullptr, 0);
        ASSERT_NE(previous, nullptr);
        origin = previous;
        std::free(previous);
        ASSERT_EQ(::chdir(directory.c_str()), 0);
        ::setenv("KALVEX_DUMP_STATE", "1", 1);
    }

    void TearDown() override {
        ::unsetenv("KALVEX_DUMP_STATE");
        EXPECT_EQ(::chdir(origin.c_str()), 0);
        for (const char* name : {SimulationTailLog::fileName, "elsewhere"})
            ::unlink((directory + "/" + name).c_str());
        ::rmdir(directory.c_str());
    }

    static std::string contents(const std::string& name) {
        std::ifstream in(name);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::string directory;
    std::string origin;
};

TEST_F(TailLogTest, OneLineOfLastSamplesPerRun) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    {
        std::ofstream stale(SimulationTailLog::fileName);
        stale << "stale\n";
    }
    simulate(model, "simulate 2 [<=2] {i, 10 - i}", job);
    EXPECT_EQ(contents(SimulationTailLog::fileName), " 3 2 3 8\n 3 2 3 8\n");
}

TEST_F(TailLogTest, NoLogThroughALinkOrIntoAFileWithAnotherName) {
    SimulationModel model(sawtooth());
    std::unique_ptr<SimulationJob> job;
    {
        std::ofstream target("elsewhere");
        target << "kept\n";
    }
    ASSERT_EQ(::symlink("elsewhere", SimulationTailLog::fileName), 0);
    simulate(model, "simulate 1 [<=2] {x}", job);
    EXPECT_EQ(contents("elsewhere"), "kept\n");
    struct stat status {};
    ASSERT_EQ(::lstat(SimulationTailLog::fileName, &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    ASSERT_EQ(::unlink(SimulationTailLog::fileName), 0);
    ASSERT_EQ(::link("elsewhere", SimulationTailLog::fileName), 0);
    simulate(model, "simulate 1 [<=2] {x}", job);
    EXPECT_EQ(contents("elsewhere"), "kept\n");
    EXPECT_EQ(job->simulations.acceptedRuns, 1u);
}

}  // namespace
