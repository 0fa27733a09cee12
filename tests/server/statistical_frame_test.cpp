// The frame the statistical checkers run in, with a recording stage standing for the checker: the
// keys it receives in order and what they point to, the one concrete start state, the outcome, and
// finishing after a failed run. And the probability routine end to end on a model whose runs do not
// depend on the draws.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/pipeline/property_keys.h"
#include "runtime/concrete_state.h"
#include "runtime/location.h"
#include "server/statistical_key_columns.h"
#include "support/loaded_model.h"
#include "support/query_job.h"

namespace property = pipeline::property;

namespace {

// What the checker receives, in order.
struct Recorded {
    std::vector<std::string> events;
    bool silent = false;
    // This and the next three are kept as plain addresses, so a test can check that the checker
    // was given the job's or model checker's own object and not a copy.
    void* job = nullptr;
    void* feedback = nullptr;
    void* probability = nullptr;
    Expression* expression = nullptr;
    // Keeps -1 if no start state arrives, which differs from both expected counts, 0 and 1.
    int32_t enteredAtStart = -1;
};

// Answers the start state with a fixed outcome, or throws in its place when told to fail. That
// lets a test steer the result and the failure path without any simulation.
class RecordingChecker : public pipeline::AbstractFilter<ConcreteState, bool> {
  public:
    RecordingChecker(Recorded& recorded, bool outcome, bool fails = false)
        : recorded(recorded), outcome(outcome), fails(fails) {}

    void setProperty(const char* key, void* value) override {
        recorded.events.emplace_back(key);
        // The flag is read while the key is being set, unlike the pointers below, since here its
        // value matters and not its address.
        if (key == property::SILENT) recorded.silent = *static_cast<bool*>(value);
        if (key == property::JOB) recorded.job = value;
        if (key == property::FEEDBACK) recorded.feedback = value;
        if (key == property::PROBABILITY) recorded.probability = value;
        if (key == property::EXPRESSION) recorded.expression = static_cast<Expression*>(value);
    }
    void setSink(pipeline::Sink<bool>* sink) override {
        pipeline::AbstractFilter<ConcreteState, bool>::setSink(sink);
        recorded.events.emplace_back("sink");
    }
    void start() override { recorded.events.emplace_back("start"); }
    void finish() override { recorded.events.emplace_back("finish"); }
    bool put(ConcreteState* state) override {
        // Noted before the possible throw, so a failing run leaves "put" in the record too.
        recorded.events.emplace_back("put");
        recorded.enteredAtStart = state->getLocation(0)->entered;
        if (fails) throw std::runtime_error("run failed");
        // The sink takes a pointer to a bool that it could write to; a local copy keeps the
        // configured outcome unchanged.
        bool value = outcome;
        return next->put(&value);
    }

  private:
    Recorded& recorded;
    bool outcome;
    bool fails;
};

Options statisticalOptions() {
    Options options;
    options.setStatisticalDefaults();
    return options;
}

TEST(StatisticalFrameTest, TheProbabilityCheckerReceivesTheKeyColumnOfItsKindInOrder) {
    const std::vector<std::string> column = {
        "verifier:SYSTEM",         "verifier:SILENT",      "verifier:JOB",       "verifier:EXPRESSION",
        "verifier:PROBABILITY",    "verifier:DELTAMINUS",  "verifier:DELTAPLUS", "verifier:DELTATIME",
        "verifier:ALPHA",          "verifier:BETA",        "verifier:EPSILON",   "verifier:HISTOWIDTH",
        "verifier:HISTOBARS",      "verifier:SMCCOVER",    "verifier:FEEDBACK",  "verifier:SMCLOG",
        "verifier:SMCLOGFILENAME", "verifier:OPTIONTRACE", "verifier:STATISTICS"};
    // The full sequence is the sink, then the 19 keys of the column, then start, put and finish:
    // 23 events in all.
    std::vector<std::string> expected = {"sink"};
    expected.insert(expected.end(), column.begin(), column.end());
    expected.insert(expected.end(), {"start", "put", "finish"});

    QueryModel model(modelDocument("int v; clock x;"), statisticalOptions());
    // Always and eventually formulas, each once compared with a bound of 0.5 and once only
    // estimated. All four must give the same column.
    for (const char* query : {"Pr[<=10]([] v == 0) >= 0.5", "Pr[<=10](<> v == 1) >= 0.5",
                              "Pr[<=10]([] v == 0)", "Pr[<=10](<> v == 1)"}) {
        SCOPED_TRACE(query);
        std::unique_ptr<RecordingJob> job = model.job(query);
        model.prepare(*job);
        Recorded recorded;
        const CheckResult result = model.checker->runStatisticalChecker(
            std::make_unique<RecordingChecker>(recorded, true), statisticalKeyColumn(job->getKind()));
        EXPECT_EQ(recorded.events, expected);
        EXPECT_TRUE(result.found);
        // A statistical run yields no trace, so both ends are -1 even though the result is found.
        EXPECT_EQ(result.traceStart, -1);
        EXPECT_EQ(result.traceEnd, -1);
        // Progress lines are off; the values point into the job and the model checker.
        EXPECT_TRUE(recorded.silent);
        EXPECT_EQ(recorded.job, job.get());
        EXPECT_EQ(recorded.probability, &job->value);
        EXPECT_EQ(recorded.feedback, &model.checker->getResultText());
        EXPECT_EQ(recorded.expression, job->getExpression(0).get());
    }
}

TEST(StatisticalFrameTest, TheOutcomeIsTheStopSinksAndTheStartStateCountsItsLocationsOnlyForCoverage) {
    for (const bool cover : {false, true}) {
        SCOPED_TRACE(cover);
        Options options = statisticalOptions();
        options.cover = cover;
        // The entry count sits on the location, not in the concrete state. A new model for each
        // round keeps the count of one round out of the next, so the 1 with coverage on comes from
        // this start state alone.
        QueryModel model(modelDocument("int v; clock x;"), options);
        std::unique_ptr<RecordingJob> job = model.job("Pr[<=10](<> v == 1)");
        model.prepare(*job);
        Recorded recorded;
        const CheckResult result = model.checker->runStatisticalChecker(
            std::make_unique<RecordingChecker>(recorded, false), statisticalKeyColumn(job->getKind()));
        // The recording checker sends false, and the result must repeat it.
        EXPECT_FALSE(result.found);
        EXPECT_EQ(recorded.enteredAtStart, cover ? 1 : 0);
    }
}

TEST(StatisticalFrameTest, ACheckerWhoseRunFailsIsFinishedAndTheFailurePassesOn) {
    QueryModel model(modelDocument("int v; clock x;"), statisticalOptions());
    std::unique_ptr<RecordingJob> job = model.job("Pr[<=10](<> v == 1)");
    model.prepare(*job);
    Recorded recorded;
    EXPECT_THROW(
        model.checker->runStatisticalChecker(std::make_unique<RecordingChecker>(recorded, true, true),
                                             statisticalKeyColumn(job->getKind())),
        std::runtime_error);
    // Guards the index below: with fewer than two events, size() - 2 would wrap around to a huge
    // unsigned number.
    ASSERT_GE(recorded.events.size(), 2u);
    EXPECT_EQ(recorded.events[recorded.events.size() - 2], "put");
    EXPECT_EQ(recorded.events.back(), "finish");
}

TEST(StatisticalFrameTest, OnlyTheStatisticalKindsHaveAKeyColumn) {
    // An empty column is how a kind shows that it is not statistical, so callers can pass any
    // number. The kinds with a column are not one unbroken range: 45 has one, while 44 just before
    // it has none.
    for (int32_t kind : {7, 8, 9, 10, 11, 12, 13, 14, 45})
        EXPECT_FALSE(statisticalKeyColumn(kind).empty()) << kind;
    for (int32_t kind : {0, 1, 4, 41, 42, 44})
        EXPECT_TRUE(statisticalKeyColumn(kind).empty()) << kind;
}

TEST(StatisticalFrameTest, AnEstimateOfAFormulaHoldingInitiallyEndsAtThirtySixRunsWithItsVerdictText) {
    QueryModel model(modelDocument("int v; clock x;"), statisticalOptions());
    // v == 0 already holds in the start state, so every run succeeds whatever is drawn. That makes
    // the number of runs repeatable and the estimate exactly 1.0, and is why the checks below can
    // compare with fixed values instead of allowing a tolerance.
    std::unique_ptr<RecordingJob> job = model.job("Pr[<=10](<> v == 0)");
    EXPECT_TRUE(model.check(*job).found);
    // The text ends in a blank, which belongs to the expected reply.
    EXPECT_EQ(model.checker->getResultText(), "(36 runs) ");
    EXPECT_EQ(job->value, 1.0);
    // The histogram counts the same 36 runs that the text reports, so the two must change
    // together.
    EXPECT_EQ(job->histogram.totalRuns, 36u);
    EXPECT_EQ(job->histogram.label, "run duration in time");
}

}  // namespace
