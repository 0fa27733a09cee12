// The simulate routine of the model checker: the keys its checker receives in order (a recording
// stage stands for it), the start state of a query sent with a state of its own, and a simulation
// end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/dbm/federation_transformations.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/concrete_state.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "server/statistical_key_columns.h"
#include "support/loaded_model.h"
#include "support/query_job.h"

namespace property = pipeline::property;

namespace {

// What the stage standing for the simulator received.
struct Recorded {
    // Property keys by their text, mixed with "sink", "start", "put" and "finish" for the calls,
    // so that one comparison covers the order of both.
    std::vector<std::string> events;
    // Per watched expression (the query's and the stop condition): it is a constant.
    std::vector<bool> watchedConstant;
    int resolution = 0;
    std::string location;
    int32_t value = -1;
    std::vector<double> clockValues;
};

// Stands at the place of the simulator without running anything: it notes each call and answers a
// start state with true, which the caller then sees as the result's found flag.
class RecordingSimulator : public pipeline::AbstractFilter<ConcreteState, bool> {
  public:
    // The record is held by reference because the stage itself is handed over to the model checker
    // in a unique_ptr; the test reads the record after the run, so it must outlive the stage.
    explicit RecordingSimulator(Recorded& recorded) : recorded(recorded) {}

    void setProperty(const char* key, void* value) override {
        recorded.events.emplace_back(key);
        if (key == property::EXPRESSION || key == property::SMCSTOPCONDITION)
            recorded.watchedConstant.push_back(static_cast<Expression*>(value)->isConstant());
        // The value arrives as an untyped pointer, and the key alone tells its type. The number is
        // copied out at once, so the record does not depend on how long the pointer stays valid.
        if (key == property::SMCRESOLUTION) recorded.resolution = *static_cast<int*>(value);
    }
    void setSink(pipeline::Sink<bool>* sink) override {
        // The base class has to receive the sink as well, since put sends its outcome on through
        // next.
        pipeline::AbstractFilter<ConcreteState, bool>::setSink(sink);
        recorded.events.emplace_back("sink");
    }
    void start() override { recorded.events.emplace_back("start"); }
    void finish() override { recorded.events.emplace_back("finish"); }
    bool put(ConcreteState* state) override {
        recorded.events.emplace_back("put");
        recorded.location = state->getLocation(0)->getName();
        recorded.value = state->getVariables()[0];
        const ClockValuation& clocks = state->getClockValuation();
        // Copies all clocks, the reference clock at index 0 included, so a model with the one
        // clock x gives two numbers.
        recorded.clockValues.assign(clocks.values, clocks.values + clocks.total);
        bool outcome = true;
        return next->put(&outcome);
    }

  private:
    Recorded& recorded;
};

Options statisticalOptions() {
    Options options;
    options.setStatisticalDefaults();
    return options;
}

// Runs the recording stage in place of the real simulator, with the key column chosen by the kind
// of the job. The job must have gone through model.prepare first, as in both callers.
CheckResult runRecorded(QueryModel& model, RecordingJob& job, Recorded& recorded) {
    return model.checker->runStatisticalChecker(std::make_unique<RecordingSimulator>(recorded),
                                                statisticalKeyColumn(job.getKind()));
}

TEST(SimulateRoutineTest, TheSimulatorReceivesTheKeyColumnOfBothKindsInOrder) {
    // The sink is connected before the first key arrives, and the keys are complete before start.
    // One start state is put for the whole query, although both queries ask for 2 runs.
    const std::vector<std::string> expected = {"sink",
                                               "verifier:SYSTEM",
                                               "verifier:SILENT",
                                               "verifier:JOB",
                                               "verifier:EXPRESSION",
                                               "verifier:SMCSTOPCONDITION",
                                               "verifier:FEEDBACK",
                                               "verifier:SMCRESOLUTION",
                                               "verifier:DELTATIME",
                                               "verifier:SMCSAMPLINGTIME",
                                               "verifier:STATISTICS",
                                               "start",
                                               "put",
                                               "finish"};
    const Options options = statisticalOptions();
    QueryModel model(modelDocument("int v; clock x;"), options);
    // The first query has no accepting condition; the second watches two expressions and accepts
    // runs by v == 1. Both kinds must produce the same column.
    for (const char* query : {"simulate 2 [<=10] {v}", "simulate 2 [<=10] {v, x} : 1 : v == 1"}) {
        SCOPED_TRACE(query);
        std::unique_ptr<RecordingJob> job = model.job(query);
        model.prepare(*job);
        Recorded recorded;
        EXPECT_TRUE(runRecorded(model, *job, recorded).found);
        EXPECT_EQ(recorded.events, expected);
        // The watched expression and the stop condition: the constant false, not the job's own.
        EXPECT_EQ(recorded.watchedConstant, std::vector<bool>({true, true}));
        EXPECT_EQ(recorded.resolution, options.resolution);
    }
}

TEST(SimulateRoutineTest, ASentStateGivesItsLocationsValuesAndOneValuationOfItsZone) {
    QueryModel model(modelDocument("int v; clock x;"), statisticalOptions());
    // Builds a job whose start state has P in its second location, v = 3 and lowest <= x <=
    // highest. Clock 0 is the reference, so the upper bound is written as x - 0 <= highest and the
    // lower one as 0 - x <= -lowest. The state is attached before prepare runs.
    auto withStart = [&](int32_t lowest, int32_t highest) {
        std::unique_ptr<RecordingJob> job = model.job("simulate 1 [<=10] {v}");
        SystemHandle system = model.checker->getSystem();
        SymbolicState* start = system->createInitialSymbolicState(nullptr);
        start->setLocation(0, system->getProcess(0)->getLocations()[1]);
        start->getVariables()[0] = 3;
        start->getZone().setInit();
        dbm::constrain(start->getZone(), 1, 0, dbm::lessEqual(highest));
        dbm::constrain(start->getZone(), 0, 1, dbm::lessEqual(-lowest));
        job->setStartState(start);
        model.prepare(*job);
        return job;
    };

    // With both bounds at 2 the zone is the single point x = 2, so the valuation taken from it is
    // known exactly. The later call with 3 and 1 asks for x >= 3 and x <= 1, which no value meets.
    std::unique_ptr<RecordingJob> job = withStart(2, 2);
    Recorded recorded;
    runRecorded(model, *job, recorded);
    EXPECT_EQ(recorded.location, "b");
    EXPECT_EQ(recorded.value, 3);
    // The reference clock and x (the recording stage adds no "#time").
    EXPECT_EQ(recorded.clockValues, std::vector<double>({0, 2}));

    // An empty zone fails before any run; the checker is finished all the same.
    job = withStart(3, 1);
    Recorded refused;
    try {
        runRecorded(model, *job, refused);
        ADD_FAILURE() << "no failure";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "No clock valuation for empty federations");
    }
    EXPECT_EQ(std::count(refused.events.begin(), refused.events.end(), "put"), 0);
    // The stage gets its finish even though it was never given a state.
    EXPECT_EQ(refused.events.back(), "finish");
}

TEST(SimulateRoutineTest, ASimulationKeepsEveryRunWithoutAnAcceptingCondition) {
    // The assignment sets v to 1, and the bound x <= 2 lies well below the run length of 10.
    // Whatever delay is drawn, v therefore starts at 0 and has reached 1 by the end of a run.
    QueryModel model(modelDocument("int v; clock x;", "P = T(); system P;",
                                   "<label kind=\"assignment\">v = 1</label>", "x <= 2"),
                     statisticalOptions());
    std::unique_ptr<RecordingJob> job = model.job("simulate 3 [<=10] {v}");
    EXPECT_TRUE(model.check(*job).found);
    EXPECT_EQ(job->simulations.acceptedRuns, 3u);
    EXPECT_EQ(job->simulations.totalRuns, 3u);
    ASSERT_EQ(job->simulations.series.size(), 1u);
    for (const std::vector<TrajectoryPoint>& trajectory : job->simulations.series[0].trajectories) {
        // Stops the test here, because front and back on an empty vector are undefined.
        ASSERT_FALSE(trajectory.empty());
        EXPECT_EQ(trajectory.front().y, 0);
        EXPECT_EQ(trajectory.back().y, 1);
    }
}

}  // namespace
