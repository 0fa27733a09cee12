/*
 * Checks the text in which query results are reported: the bounds of sup and inf queries, and the
 * closing lines of statistical ones. Real queries are parsed against a small loaded model, but the
 * numbers behind each answer are written by hand into bound records or job fields, so the tests
 * pin down wording and number formatting rather than any search. Each fixture loads its model in
 * the constructor, and its helper then turns a query string into a job for the formatter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/basic_expressions.h"
#include "server/property_builder.h"
#include "server/result_text.h"
#include "server/server_state.h"
#include "support/loaded_model.h"

namespace {

// Carries a parsed property and its result fields to the formatters without running anything; a
// message passed to error is dropped.
class TestJob : public AbstractJob {
  public:
    explicit TestJob(const property_t& property) : AbstractJob(property) {}
    bool done() override { return true; }
    void progress() override {}
    void error(const char*) override {}
};

// Even, so under the encoding below it counts as a strict bound, which is why an unbounded clock
// prints as "x < inf" and not "x <= inf".
constexpr int32_t rawInfinity = 0x7ffffffe;

// A clock bound keeps its strictness in the lowest bit: 5 becomes 11 when weak and 10 when strict.
int32_t weakBound(int32_t value) {
    return value * 2 + 1;
}

int32_t strictBound(int32_t value) {
    return value * 2;
}

struct SupInfTextTest : testing::Test {
    ServerState state;

    SupInfTextTest() {
        state.reset();
        loadCurrentModel(state, modelDocument("int[-5,5] v; clock x;"));
    }

    // The text of the query with the records given, its expressions listed as compilation leaves
    // them: the condition, then one per listed element.
    std::string text(const std::string& query, const std::vector<SupInfBound>& bounds) {
        PropertyBuilderHandle builder = state.obtainModelChecker().createPropertyBuilder();
        builder->parse(query.c_str());
        // The ASSERT macros need a void function, so a query with errors is recorded as a failure
        // here and the helper carries on.
        EXPECT_FALSE(state.currentSystem->hasErrors()) << query;
        const property_t& property = builder->getProperties().at(0);
        TestJob job(property);
        // The constants are fillers: the expected texts show the condition as parsed, such as "v
        // == 1", and never this 1.
        job.addExpression(property.expression[0], ExpressionHandle(new Constant(1)));
        const Ardun::expression_t& list = property.expression[1];
        for (uint32_t i = 0; i < list.getSize(); ++i)
            job.addExpression(list[i], ExpressionHandle(new Constant(0)));
        // Only a pointer is passed, without a length, so bounds must hold one record for each
        // listed expression, in the order of the query.
        return supInfResultText(job, bounds.data());
    }
};

TEST_F(SupInfTextTest, ClockBoundsPrintWithTheirStrictnessAndUnknownEntriesAsQuestionMarks) {
    EXPECT_EQ("sup{true}:\nx <= 5\n", text("sup: x", {{weakBound(5), rawInfinity, true}}));
    EXPECT_EQ("sup{true}:\nx < 5\n", text("sup: x", {{strictBound(5), rawInfinity, true}}));
    EXPECT_EQ("sup{true}:\nx < inf\n", text("sup: x", {{rawInfinity, rawInfinity, true}}));
    EXPECT_EQ("sup{v == 1}:\nx ???\n", text("sup{v == 1}: x", {{weakBound(0), rawInfinity, false}}));
    // An inf query prints the second number of the record where sup prints the first: weakBound(2)
    // is 5, odd and therefore weak, giving ">= 2", while the 1 in front goes unused.
    EXPECT_EQ("inf{true}:\nx >= 2\n", text("inf: x", {{weakBound(0), weakBound(2), true}}));
    EXPECT_EQ("inf{true}:\nx > 2\n", text("inf: x", {{weakBound(0), strictBound(2), true}}));
    EXPECT_EQ("inf{true}:\nx ???\n", text("inf: x", {{weakBound(0), rawInfinity, false}}));
}

TEST_F(SupInfTextTest, IntegersPrintTheirRunningExtremeWhetherOrNotAStateMadeItKnown) {
    // Integer records are plain, clock records encoded: the first number is 3 in both, since
    // weakBound(1) is 3, yet it prints as 3 for v and as 1 for x.
    EXPECT_EQ("sup{true}:\nv <= 3\nx <= 1\n",
              text("sup: v, x", {{3, 5, true}, {weakBound(1), rawInfinity, true}}));
    EXPECT_EQ("sup{true}:\nv <= -5\n", text("sup: v", {{-5, 5, false}}));
    EXPECT_EQ("inf{v > 0}:\nv >= -4\nv + 1 >= 5\n",
              text("inf{v > 0}: v, v + 1", {{-5, -4, true}, {-4, 5, false}}));
}

}  // namespace

namespace {

struct StatisticalTextTest : testing::Test {
    ServerState state;
    Options options;

    StatisticalTextTest() {
        state.reset();
        loadCurrentModel(state, modelDocument("int v; clock x;"));
        options.setStatisticalDefaults();
    }

    std::unique_ptr<TestJob> job(const std::string& query) {
        PropertyBuilderHandle builder = state.obtainModelChecker().createPropertyBuilder();
        builder->parse(query.c_str());
        EXPECT_FALSE(state.currentSystem->hasErrors()) << query;
        return std::make_unique<TestJob>(builder->getProperties().at(0));
    }
};

TEST_F(StatisticalTextTest, ProbabilityQueriesAppendTheirVerdictLineToTheRunCount) {
    struct Case {
        const char* query;
        double value, lowerBound, upperBound;
        Outcome outcome;
        const char* expected;
    };
    // A comparison prints its bound moved by 0.01 towards the accepted hypothesis: 0.5 becomes
    // 0.51 under H0, 0.25 becomes 0.24 under H1. An estimate prints its interval and not the
    // value, and a value of -1 with outcomeNotFound adds no text.
    const Case cases[] = {
        {"Pr[<=10](<> v == 1) >= 0.5", 0.5, 0, 0, outcomeFound,
         "(74 runs) H0: Pr(<> ...) >= 0.51\nwith confidence 0.95.\n"},
        {"Pr[<=10]([] v == 0) >= 0.5", 0.5, 0, 0, outcomeFound,
         "(74 runs) H0: Pr([] ...) >= 0.51\nwith confidence 0.95.\n"},
        {"Pr[<=10](<> v == 1) >= 0.25", 0.25, 0, 0, outcomeNotFound,
         "(74 runs) H1: Pr(<> ...) <= 0.24\nwith confidence 0.95.\n"},
        {"Pr[<=10](<> v == 1)", 0.5, 0.25, 0.75, outcomeFound,
         "(74 runs) Pr(<> ...) in [0.25,0.75]\nwith confidence 0.95.\n"},
        // An interval beyond the unit interval is clamped.
        {"Pr[<=10]([] v == 0)", 0.99, -1e-9, 1.02, outcomeFound,
         "(74 runs) Pr([] ...) in [0,1]\nwith confidence 0.95.\n"},
        {"Pr[<=10](<> v == 1)", -1, 0, 0, outcomeNotFound, "(74 runs) "},
        // A test against a bound of 0 ran as an estimate and reads as one.
        {"Pr[<=10](<> v == 1) >= 0.0", 0.5, 0.4, 0.6, outcomeFound,
         "(74 runs) Pr(<> ...) in [0.4,0.6]\nwith confidence 0.95.\n"},
        {"Pr[<=10]([] v == 0) >= 0.0", 0.5, 0.4, 0.6, outcomeFound,
         "(74 runs) Pr([] ...) in [0.4,0.6]\nwith confidence 0.95.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        std::unique_ptr<TestJob> checked = job(test.query);
        checked->value = test.value;
        checked->lowerBound = test.lowerBound;
        checked->upperBound = test.upperBound;
        // The formatter appends, so the run count already in the string has to survive in front of
        // the verdict.
        std::string text = "(74 runs) ";
        appendStatisticalResultText(text, *checked, options, test.outcome);
        EXPECT_EQ(text, test.expected);
    }
}

// With aborted set, neither a comparison nor an estimate may add a verdict, so the string comes
// back exactly as it went in.
TEST_F(StatisticalTextTest, AnAbandonedCheckKeepsItsDiagnosticAlone) {
    const std::string zeno = "Run exceeds 100000 steps: probably Zeno behavior.\n";
    for (const char* query : {"Pr[<=10](<> v == 1) >= 0.5", "Pr[<=10](<> v == 1)"}) {
        SCOPED_TRACE(query);
        std::unique_ptr<TestJob> checked = job(query);
        checked->aborted = true;
        std::string text = zeno;
        appendStatisticalResultText(text, *checked, options, outcomeNotFound);
        EXPECT_EQ(text, zeno);
    }
}

TEST_F(StatisticalTextTest, OnlyATestAgainstABoundAboveZeroIsReportedAsATest) {
    EXPECT_EQ(reportedKind(*job("Pr[<=10](<> v == 1) >= 0.5")), kindProbaDiamondCompare);
    EXPECT_EQ(reportedKind(*job("Pr[<=10]([] v == 1) >= 0.5")), kindProbaBoxCompare);
    // A bound of 0.0 changes the reported kind from comparison to estimate, while diamond or box
    // is kept.
    EXPECT_EQ(reportedKind(*job("Pr[<=10](<> v == 1) >= 0.0")), kindProbaDiamondEstimate);
    EXPECT_EQ(reportedKind(*job("Pr[<=10]([] v == 1) >= 0.0")), kindProbaBoxEstimate);
    EXPECT_EQ(reportedKind(*job("Pr[<=10](<> v == 1)")), kindProbaDiamondEstimate);
    EXPECT_EQ(reportedKind(*job("E<> v == 1")), kindReachable);
}

}  // namespace
