// What the statistical checkers share at the end of a run: the time of a run, the bound tests, the
// Zeno guard, the query and value sinks, and the sampling of observed expressions into trajectories.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "explorer/abstract_job.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"
#include "statistical/run_bounds.h"
#include "statistical/run_sinks.h"
#include "statistical/trajectory_sampling.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using statistical_testing::setClock;
using statistical_testing::SimulationModel;
using statistical_testing::SuccessorLog;

namespace {

// A job with no query behind it. The overrides only make the class concrete; each test sets the
// bound kind, the bound value, the expressions and the series it needs by hand.
class RunJob : public AbstractJob {
  public:
    RunJob() : AbstractJob(property_t{0, 0, kindSimulate, {}}) {}
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// A model with clocks x and t; during a check "#time" is added after them.
std::string twoClocks() {
    // The tests below refer to these clocks by number as well as by name: x is clock 1 and t is
    // clock 2. Declaring another clock before them would shift those numbers.
    return nta("clock x, t;", templ("P", "", "", location("l0") + init("l0")), "system P;");
}

// The double value of the clock with the given number, left in the result slot.
class ClockReading : public TrivialExpression {
  public:
    explicit ClockReading(int32_t clock) : clock(clock) {}
    void accept(ExpressionVisitor&) override {}
    // The returned 0 carries no reading. The clock's value goes into state.resultSlot, so the
    // caller has to take it from there.
    int32_t evaluate(PublicState& state) override {
        state.getClockValue(clock, state.resultSlot);
        return 0;
    }

  private:
    int32_t clock;
};

// The owner's side of BoundClock, as a checker holds it.
class ClockOwner : private BoundClock {
  public:
    explicit ClockOwner(const AbstractJob& job) { takeBoundClock(job); }
    // The base is private, so only a member can hand it out. The reference lives as long as the
    // owner, which for the temporaries in the next test means until the end of the full
    // expression.
    const BoundClock& clock() const { return *this; }
};

TEST(BoundClockTest, TimeIsTheBoundClockOrTheSystemsOwnLastClock) {
    SimulationModel model(twoClocks());
    model.system().addTimeClock();
    // A clock added after the time clock takes number 4. It must not be mistaken for the run's
    // time, although it is now the last one in the valuation.
    model.system().addClock("spawned", 0.0, true);
    // The state is created after both additions, because entries 3 and 4 of its valuation are
    // written next.
    auto state = model.initialState();
    state->getClockValuation().values[3] = 4.5;
    state->getClockValuation().values[4] = 9.0;
    RunJob job;
    job.runBoundKind = 1;
    // Kind 1 reads 4.5, the time clock at number 3, and not the 9.0 of the clock added later.
    EXPECT_EQ(ClockOwner(job).clock().getTime(*state), 4.5);

    setClock(*state, "x", 2.25);
    job.runBoundKind = 2;
    // For kind 2 the job's first expression yields the number of the bound clock, here 1 for x.
    // The owner is built anew below because binding happens in its constructor.
    job.addExpression({}, ExpressionHandle(new Constant(1)));
    EXPECT_EQ(ClockOwner(job).clock().getTime(*state), 2.25);
}

// The two kinds of bound differ at equality: a time of exactly 10 still runs on, while a step
// count equal to the bound ends the run. Each kind ignores the other measure, hence the 1000 steps
// beside a time bound and the time 100.0 beside a step bound.
TEST(RunBoundTest, TimeMustExceedTheBoundAndStepsReachIt) {
    RunJob job;
    job.runBoundKind = 1;
    job.boundValue = 10;
    RunBound bound;
    bound.read(job);
    EXPECT_FALSE(bound.reached(10.0, 1000));
    // The smallest double above 10 is enough, even with no step taken.
    EXPECT_TRUE(bound.reached(std::nextafter(10.0, 11.0), 0));
    job.runBoundKind = 0;
    job.boundValue = 0;
    // The same RunBound is read a second time, so the time kind of the first reading must not
    // stick.
    bound.read(job);
    EXPECT_FALSE(bound.timeBounded);
    EXPECT_TRUE(bound.reached(0.0, 0)) << "a bound of 0 steps ends the run before its first step";
    job.boundValue = 3;
    bound.read(job);
    EXPECT_FALSE(bound.reached(100.0, 2));
    EXPECT_TRUE(bound.reached(0.0, 3));
}

// The tolerance is absolute. At bound 1 it admits exactly the next double, 1 + 2^-52, and refuses
// the one after it, 1 + 2^-51. At bound 0 it still admits 2^-52, where a tolerance relative to the
// bound would admit nothing.
TEST(RunBoundTest, SatisfiedUpToTwoToTheMinusFiftyTwoPastTheBound) {
    RunBound bound{true, 1};
    const double tolerance = std::ldexp(1.0, -52);
    EXPECT_TRUE(bound.satisfiedWithin(1.0));
    EXPECT_TRUE(bound.satisfiedWithin(1.0 + tolerance));
    EXPECT_FALSE(bound.satisfiedWithin(std::nextafter(1.0 + tolerance, 2.0)));
    RunBound zero{true, 0};
    EXPECT_TRUE(zero.satisfiedWithin(tolerance));
    EXPECT_FALSE(zero.satisfiedWithin(2 * tolerance));
}

TEST(ZenoGuardTest, TimeMustAdvanceByMoreThanThreeTenthsEveryStretch) {
    SimulationModel model(twoClocks());
    RunJob job;
    job.runBoundKind = 2;
    // Number 2 binds t, so setting t below sets the time the guard sees.
    job.addExpression({}, ExpressionHandle(new Constant(2)));
    const ClockOwner owner(job);
    auto state = model.initialState();
    // Tells at which question the guard first reports: positive in the first stretch, negative in
    // the second, 0 for no report at all.
    const auto zenoAt = [&](double advance) {
        ZenoGuard guard;
        guard.reset();
        setClock(*state, "t", 0.0);
        for (int32_t step = 1; step <= ZenoGuard::stretch; ++step) {
            if (guard.isZeno(owner.clock(), *state)) return step;
        }
        // The clock moves only after a whole stretch of questions at time 0. The guard compares
        // the time once per stretch, so this single jump counts in full.
        setClock(*state, "t", advance);
        if (guard.isZeno(owner.clock(), *state)) return ZenoGuard::stretch + 1;
        // The mark moved on: the next stretch needs as much again.
        for (int32_t step = 1; step <= ZenoGuard::stretch; ++step) {
            if (guard.isZeno(owner.clock(), *state)) return -step;
        }
        // Time has stood still since the jump, so even a guard that accepted the first stretch
        // must report here.
        return guard.isZeno(owner.clock(), *state) ? -(ZenoGuard::stretch + 1) : 0;
    };
    EXPECT_EQ(zenoAt(0.0), ZenoGuard::stretch + 1);
    EXPECT_EQ(zenoAt(0.3), ZenoGuard::stretch + 1);
    // This is the next double above 0.3. It passes the first check, and the report comes one
    // stretch later, whereas 0.3 itself is already refused at the first check.
    EXPECT_EQ(zenoAt(0.30000000000000004), -(ZenoGuard::stretch + 1));
}

TEST(ZenoGuardTest, ReportReplacesTheFeedback) {
    std::string feedback = "(3 runs) ";
    reportZenoRun(&feedback);
    EXPECT_EQ(feedback, "Run exceeds 100000 steps: probably Zeno behavior.\n");
    // A null feedback is accepted, and there is then nothing to write.
    reportZenoRun(nullptr);
}

TEST(ConcreteQueryTest, HoldingQueryStopsTheRunAsSatisfied) {
    SimulationModel model(twoClocks());
    auto state = model.initialState();
    ConcreteQuery query;
    bool stop = false;
    bool satisfied = false;
    // The query keeps pointers to both flags and raises them from put, so they have to outlive it.
    query.setFlags(&stop, &satisfied);
    query.setProperty(pipeline::property::EXPRESSION, new Constant(0));
    query.setProperty(pipeline::property::SILENT, nullptr);
    EXPECT_FALSE(query.put(state.get()));
    EXPECT_FALSE(stop);
    EXPECT_FALSE(satisfied);
    // Both flags are still false from the first put, so the true values below can come only from
    // this expression.
    query.setProperty(pipeline::property::EXPRESSION, new Constant(1));
    EXPECT_TRUE(query.put(state.get()));
    EXPECT_TRUE(stop);
    EXPECT_TRUE(satisfied);
}

TEST(ConcreteValueTest, StoresTheIntegerOrTheNamedClocksValue) {
    SimulationModel model(twoClocks());
    auto state = model.initialState();
    setClock(*state, "t", 1.75);
    ConcreteValue value;
    // Neither expected result is -1, so a put that stored nothing would show.
    double observed = -1;
    value.setTarget(&observed);
    value.setProperty(pipeline::property::EXPRESSION, new Constant(2));
    EXPECT_TRUE(value.put(state.get()));
    EXPECT_EQ(observed, 2.0);
    // The expression stays the same, but its integer is now taken as a clock number: 2 means t, so
    // 1.75 is stored instead of 2.0.
    value.setIsClock(true);
    EXPECT_TRUE(value.put(state.get()));
    EXPECT_EQ(observed, 1.75);
}

struct Sample {
    double x;
    double y;
};

// Feeds the samples as the sampler does and returns the trajectory.
std::vector<TrajectoryPoint> sampled(const std::vector<Sample>& samples, double resolution) {
    std::vector<TrajectoryPoint> trajectory;
    LastSample last;
    for (const Sample& sample : samples) {
        // The call needs the sample before this one, so last is updated only afterwards, and also
        // when nothing was appended. For (1,5), (1,5), (2,7) the second call returns false; the
        // third sees that in last and stores the held (1,5) before (2,7).
        last.appended = addTrajectoryPoint(trajectory, last, sample.x, sample.y, resolution);
        last.x = sample.x;
        last.y = sample.y;
    }
    return trajectory;
}

TEST(TrajectoryPointTest, MergingKeepsTheEndsOfStraightStretchesAndTheCorners) {
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        double resolution;
        std::vector<Sample> expected;
    };
    // In the turn-back case the fourth sample finds three points stored. The last two, (0.1,5) and
    // (0.2,-1), become (0.2,-1) and (0.15,10), so the count stays at three and (0.1,5) is lost.
    // The same turn with only two points stored is appended. The x values may run backwards, as
    // 0.15 after 0.2 shows.
    const std::vector<Case> cases = {
        {"straight line keeps its ends", {{0, 0}, {1, 1}, {2, 2}}, 0.5, {{0, 0}, {2, 2}}},
        {"corner stays", {{0, 0}, {1, 1}, {2, 2}, {3, 0}}, 0.5, {{0, 0}, {2, 2}, {3, 0}}},
        {"duplicate is held back and emitted before the next point",
         {{1, 5}, {1, 5}, {2, 7}},
         0.5,
         {{1, 5}, {1, 5}, {2, 7}}},
        {"sample between the last two points adds nothing", {{0, 0}, {2, 2}, {1, 1}}, 0.5, {{0, 0}, {2, 2}}},
        {"turn back within the resolution moves the last two points",
         {{0, 0}, {0.1, 5}, {0.2, -1}, {0.15, 10}},
         0.5,
         {{0, 0}, {0.2, -1}, {0.15, 10}}},
        {"turn back with only two points is appended",
         {{0, 0}, {0.1, 5}, {0.2, -1}},
         0.5,
         {{0, 0}, {0.1, 5}, {0.2, -1}}},
        {"turn wider than the resolution is appended",
         {{0, 0}, {1, 5}, {2, 1}, {3, 4}},
         0.5,
         {{0, 0}, {1, 5}, {2, 1}, {3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TrajectoryPoint> trajectory = sampled(c.samples, c.resolution);
        // The loop below indexes both vectors by one counter, so a difference in size has to end
        // the test here.
        ASSERT_EQ(trajectory.size(), c.expected.size());
        for (size_t i = 0; i < trajectory.size(); ++i) {
            EXPECT_EQ(trajectory[i].x, c.expected[i].x) << i;
            EXPECT_EQ(trajectory[i].y, c.expected[i].y) << i;
        }
    }
}

TEST(TrajectoryPointTest, DuplicateReportsNothingAppended) {
    std::vector<TrajectoryPoint> trajectory;
    const LastSample fresh;
    EXPECT_TRUE(addTrajectoryPoint(trajectory, fresh, 1, 5, 0.5));
    // An x that differs by 5e-10 still counts as the same sample.
    EXPECT_FALSE(addTrajectoryPoint(trajectory, {true, 1, 5}, 1 + 5e-10, 5, 0.5));
    EXPECT_EQ(trajectory.size(), 1u);
}

TEST(TrajectoryPointTest, InfiniteOrUndefinedValueOverflows) {
    for (const double y : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        std::vector<TrajectoryPoint> trajectory;
        try {
            addTrajectoryPoint(trajectory, LastSample{}, 0, y, 0.5);
            // Reached only if the call did not throw.
            ADD_FAILURE() << y;
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_STREQ(e.what(), "Overflow on observed variable");
            EXPECT_EQ(e.getPosition(), std::make_pair(0, 2147483647));
        }
        // The value is checked before anything is stored, so a refused sample leaves no point
        // behind.
        EXPECT_TRUE(trajectory.empty());
    }
    std::vector<TrajectoryPoint> trajectory;
    // The largest finite double passes: size alone is no overflow.
    EXPECT_TRUE(addTrajectoryPoint(trajectory, LastSample{}, 0, std::numeric_limits<double>::max(), 0.5));
}

TEST(PostDelayTest, SamplesEverySeriesAtTheRunsTimeOrStepThenPassesTheItemOn) {
    SimulationModel model(twoClocks());
    RunJob job;
    job.runBoundKind = 2;
    job.addExpression({}, ExpressionHandle(new Constant(2)));
    // Two series with two trajectories each, because the sampler writes to the trajectory at the
    // run index, which is 1 below.
    job.simulations.series.resize(2);
    job.simulations.series[0].expression = ExpressionHandle(new ClockReading(1));
    job.simulations.series[1].expression = ExpressionHandle(new ClockReading(2));
    for (SimulationSeries& series : job.simulations.series)
        series.trajectories.resize(2);
    PostDelay sampler;
    SuccessorLog passed;
    sampler.setSink(&passed);
    int32_t steps = 7;
    // One entry per series. The sampler gets the bare pointer, so the vector must not be resized
    // while it is in use.
    std::vector<LastSample> last(2);
    sampler.setStepCount(&steps);
    sampler.setLastSamples(last.data());
    sampler.setResolution(0.5);
    sampler.setRunIndex(1);
    sampler.setProperty(pipeline::property::JOB, &job);

    auto state = model.initialState();
    setClock(*state, "x", 3);
    setClock(*state, "t", 1.5);
    ConcreteSuccessor successor{state.get(), 0, false, nullptr};
    EXPECT_TRUE(sampler.put(&successor));
    EXPECT_EQ(passed.count, 1);
    EXPECT_EQ(passed.process, 0);
    ASSERT_EQ(job.simulations.series[0].trajectories[1].size(), 1u);
    EXPECT_EQ(job.simulations.series[0].trajectories[1][0].x, 1.5);
    EXPECT_EQ(job.simulations.series[0].trajectories[1][0].y, 3);
    EXPECT_EQ(job.simulations.series[1].trajectories[1][0].y, 1.5);
    // Run 0 belongs to another index and stays untouched.
    EXPECT_TRUE(job.simulations.series[0].trajectories[0].empty());
    EXPECT_TRUE(last[1].appended);
    EXPECT_EQ(last[1].x, 1.5);

    // Step-bounded: x is the step count.
    job.runBoundKind = 0;
    // JOB is set again to hand over the changed kind of bound.
    sampler.setProperty(pipeline::property::JOB, &job);
    setClock(*state, "x", 4);
    EXPECT_TRUE(sampler.put(&successor));
    // The x comes from the step counter behind the pointer, 7, and no longer from t. The point
    // (1.5, 3) of the first put is still stored, hence back().
    EXPECT_EQ(job.simulations.series[0].trajectories[1].back().x, 7);
    EXPECT_EQ(job.simulations.series[0].trajectories[1].back().y, 4);
}

}  // namespace
