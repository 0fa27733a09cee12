/*
 * Compiles query texts into jobs and checks what compilation leaves behind: the ordered expression
 * list, thresholds, run bounds, simulation series and the checker's bound table. A QueryModel
 * turns a text into a RecordingJob, compileProperty fills that job, and the tests read it back as
 * source texts and as values on the initial state. Both views are needed, because a negated
 * formula keeps its original text and shows the negation only when evaluated.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "explorer/property_kind.h"
#include "foundation/base/exceptions.h"
#include "language/model/node_kinds.h"
#include "runtime/symbolic_state.h"
#include "support/loaded_model.h"
#include "support/query_job.h"

namespace {

// v starts at 0 and becomes 1 on the edge from a to b; x is a clock.
const std::string model =
    modelDocument("int v; clock x;", "P = T(); system P;",
                  "<label kind=\"guard\">x &gt; 2</label><label kind=\"assignment\">v = 1</label>");

struct PropertyCompilationTest : testing::Test {
    QueryModel query{model};

    // The source texts of the job's expressions.
    static std::vector<std::string> sources(const AbstractJob& job) {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < job.getExpressionCount(); ++i)
            texts.push_back(job.getSourceExpression(i).toString());
        return texts;
    }

    // The job's expressions evaluated on the initial state (negated formulas show as 0 where the
    // formula holds).
    std::vector<int32_t> initialValues(const AbstractJob& job) {
        std::vector<int32_t> values;
        // Each expression gets its own initial state, released again once evaluated. Results are
        // reduced to 0 or 1, so v + 1 and a true condition both show as 1.
        for (int32_t i = 0; i < job.getExpressionCount(); ++i) {
            SymbolicState* state = query.checker->getSystem()->createInitialSymbolicState(nullptr);
            values.push_back(job.getExpression(i)->evaluate(*state) != 0 ? 1 : 0);
            state->release();
        }
        return values;
    }
};

TEST_F(PropertyCompilationTest, EachKindLeavesItsFormulasInOrderNegatedWhereACounterexampleIsSought) {
    struct Case {
        const char* query;
        std::vector<std::string> sources;
        std::vector<int32_t> initialValues;
    };
    // v is 0 at the start, so "v == 0" holds there and a value of 0 for it means the compiled
    // formula is negated. A[] and A<> negate theirs, E<> and E[] do not, and a leads-to negates
    // only its second formula, hence {1, 0}. Among the probability queries the box form is negated
    // and the diamond form is not.
    const Case cases[] = {
        {"A[] v == 0", {"v == 0"}, {0}},
        {"E<> v == 0", {"v == 0"}, {1}},
        {"E[] v == 0", {"v == 0"}, {1}},
        {"A<> v == 0", {"v == 0"}, {0}},
        {"v == 0 --> v == 0", {"v == 0", "v == 0"}, {1, 0}},
        {"Pr[<=10]([] v == 0) >= 0.5", {"v == 0"}, {0}},
        {"Pr[<=10](<> v == 0) >= 0.5", {"v == 0"}, {1}},
        {"Pr[<=10]([] v == 0)", {"v == 0", "true"}, {0, 0}},
        {"Pr[<=10](<> v == 0)", {"v == 0", "true"}, {1, 0}},
        {"Pr[<=10](<> v == 0) >= Pr[<=10]([] v == 0)", {"v == 0", "v == 0"}, {1, 0}},
        {"E[<=10; 5](max: v + 1)", {"v + 1"}, {1}},
        {"sup{v == 0}: x, v", {"v == 0", "x", "v"}, {1, 1, 0}},
        {"inf: v", {"true", "v"}, {1, 0}},
    };
    // An estimate without a threshold carries a second expression, "true", whose value of 0 shows
    // it negated. sup and inf put their condition first and fill in "true" when none is given:
    // "inf: v" becomes "true", "v" with the values 1 and 0.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        std::unique_ptr<RecordingJob> job = query.job(test.query);
        ASSERT_NE(job, nullptr);
        query.checker->compileProperty(*job);
        EXPECT_EQ(sources(*job), test.sources);
        EXPECT_EQ(initialValues(*job), test.initialValues);
        // A second compilation replaces the list instead of extending it.
        query.checker->compileProperty(*job);
        EXPECT_EQ(job->getExpressionCount(), static_cast<int32_t>(test.sources.size()));
    }
}

TEST_F(PropertyCompilationTest, AComposedScenarioLeavesItsObserverLeadsToPairAndAnUncomposedOneNothing) {
    std::unique_ptr<RecordingJob> parsed = query.job("v == 0 --> v == 1");
    const Ardun::expression_t observer =
        Ardun::expression_t::createBinary(Ardun::SCENARIO_OBSERVER, parsed->property[0], parsed->property[1]);
    RecordingJob composed(property_t{1, 0, kindScenario, observer});
    query.checker->compileProperty(composed);
    EXPECT_EQ(sources(composed), (std::vector<std::string>{"v == 0", "v == 1"}));
    // "v == 1" is false at the start, so its value of 1 shows that the second formula is negated,
    // as in an ordinary leads-to.
    EXPECT_EQ(initialValues(composed), (std::vector<int32_t>{1, 1}));

    // A constant in place of the observer node compiles to an empty list and not to an error.
    RecordingJob uncomposed(property_t{1, 0, kindScenario, Ardun::expression_t::createConstant(1)});
    query.checker->compileProperty(uncomposed);
    EXPECT_EQ(uncomposed.getExpressionCount(), 0);
}

TEST_F(PropertyCompilationTest, StatisticalQueriesReadTheirThresholdRunBoundsAndRunCounts) {
    std::unique_ptr<RecordingJob> test = query.job("Pr[<=10](<> v == 1) >= 0.25");
    query.checker->compileProperty(*test);
    EXPECT_EQ(test->value, 0.25);
    EXPECT_EQ(test->runBoundKind, 1);
    EXPECT_EQ(test->boundValue, 10);

    std::unique_ptr<RecordingJob> estimate = query.job("Pr[#<=7]([] v == 0)");
    query.checker->compileProperty(*estimate);
    // Without a threshold in the query, value is -1, which no probability can be.
    EXPECT_EQ(estimate->value, -1.0);
    EXPECT_EQ(estimate->runBoundKind, 0);
    EXPECT_EQ(estimate->boundValue, 7);

    std::unique_ptr<RecordingJob> comparison = query.job("Pr[<=10](<> v == 1) >= Pr[#<=4]([] v == 0)");
    query.checker->compileProperty(*comparison);
    // Each side of the comparison keeps its own operator and bound: the left one a time bound
    // (kind 1) of 10, the right one a step bound (kind 0) of 4.
    EXPECT_EQ(comparison->operator1, Ardun::DIAMOND);
    EXPECT_EQ(comparison->operator2, Ardun::BOX);
    EXPECT_EQ(comparison->runBoundKind, 1);
    EXPECT_EQ(comparison->boundValue, 10);
    EXPECT_EQ(comparison->boundKind2, 0);
    EXPECT_EQ(comparison->boundValue2, 4);

    std::unique_ptr<RecordingJob> expectation = query.job("E[<=10; 5](min: x)");
    query.checker->compileProperty(*expectation);
    EXPECT_EQ(expectation->runCount, 5);
    EXPECT_EQ(expectation->takeMaximum, 0);
    EXPECT_TRUE(expectation->boundIsClock);
}

TEST_F(PropertyCompilationTest, AClockRunBoundIsAppendedWhereTheBoundIsRead) {
    std::unique_ptr<RecordingJob> estimate = query.job("Pr[x<=10](<> v == 1)");
    query.checker->compileProperty(*estimate);
    EXPECT_EQ(estimate->runBoundKind, 2);
    EXPECT_EQ(estimate->boundValue, 10);
    // The clock is the last entry here, after the formula and the added "true", so its index is 2.
    EXPECT_EQ(sources(*estimate), (std::vector<std::string>{"v == 1", "true", "x"}));

    std::unique_ptr<RecordingJob> simulation = query.job("simulate 3 [x<=10] {v, x}");
    query.checker->compileProperty(*simulation);
    // A simulation puts the clock of its bound first instead. The list holds x twice: entry 0 is
    // the bound, entry 2 the observed x, and the observed expressions start at index 1.
    EXPECT_EQ(sources(*simulation), (std::vector<std::string>{"x", "v", "x"}));
}

TEST_F(PropertyCompilationTest, RunBoundsAndRunCountsOutOfRangeAreRefused) {
    struct Case {
        const char* query;
        const char* error;
    };
    // A time bound of 0 is refused, on the right side of a comparison too, and so is an
    // expectation over 0 or 1 runs. A step bound of 0 is accepted, which the null error marks.
    // Fractions are refused by form rather than by value: 3.0 fails although it equals 3.
    const Case cases[] = {
        {"Pr[<=0](<> v == 1) >= 0.5", "$Invalid_bound_value"},
        {"Pr[<=0](<> v == 1)", "$Invalid_bound_value"},
        {"Pr[<=10](<> v == 1) >= Pr[<=0](<> v == 0)", "$Invalid_bound_value"},
        {"simulate 2 [<=0] {v}", "$Invalid_bound_value"},
        {"E[<=10; 0](max: v)", "$Invalid_run_value"},
        {"E[<=10; 1](max: v)", "$Invalid_run_value"},
        {"E[<=0; 3](max: v)", "$Invalid_bound_value"},
        {"Pr[#<=0](<> v == 1) >= 0.5", nullptr},
        // A fraction is no whole bound, on a clock or in steps too.
        {"Pr[x<=10.5](<> v == 1)", "$Invalid_bound_value"},
        {"Pr[x<=3.0](<> v == 1) >= 0.5", "$Invalid_bound_value"},
        {"Pr[#<=10.5](<> v == 1)", "$Invalid_bound_value"},
        {"E[x<=10.5; 2](max: v)", "$Invalid_bound_value"},
        {"Pr[<=10](<> v == 1) >= Pr[<=10.5](<> v == 0)", "$Invalid_bound_value"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        std::unique_ptr<RecordingJob> job = query.job(test.query);
        ASSERT_NE(job, nullptr);
        if (test.error == nullptr) {
            EXPECT_NO_THROW(query.checker->compileProperty(*job));
            continue;
        }
        try {
            query.checker->compileProperty(*job);
            ADD_FAILURE() << "accepted";
        } catch (const SystemException& error) {
            EXPECT_STREQ(error.what(), test.error);
        }
    }
}

TEST_F(PropertyCompilationTest, SimulationsGetOneSeriesPerObservedExpressionAndTheirAcceptingCondition) {
    std::unique_ptr<RecordingJob> job = query.job("simulate 4 [<=10] {v, x, v + 1, x + 1} : 2 : v == 1");
    query.checker->compileProperty(*job);
    const SimulationData& simulations = job->simulations;
    EXPECT_EQ(simulations.runs, 4);
    ASSERT_EQ(simulations.series.size(), 4u);
    const char* names[] = {"v", "x", "v + 1", "x + 1"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(simulations.series[i].name, names[i]);
        // The series points at the very expression in the job's list, not at a copy. The indices
        // agree because this bound names no clock; a clock bound would take entry 0.
        EXPECT_EQ(simulations.series[i].expression, job->getExpression(static_cast<int32_t>(i)));
    }
    EXPECT_FALSE(simulations.series[0].isClock);
    EXPECT_TRUE(simulations.series[1].isClock);
    EXPECT_TRUE(simulations.filtered);
    EXPECT_EQ(simulations.acceptLimit, 2);
    ASSERT_TRUE(simulations.predicate);
    // The condition "v == 1" is held in predicate alone, so the list still counts just the four
    // observed expressions.
    EXPECT_EQ(job->getExpressionCount(), 4);
    // Observing a clock needs the delay stage to step.
    EXPECT_TRUE(query.checker->getSystem()->queryUsesFPFunctions);

    std::unique_ptr<RecordingJob> integral = query.job("simulate 1 [<=10] {v}");
    query.checker->compileProperty(*integral);
    EXPECT_FALSE(integral->simulations.filtered);
    // Only the integer v is observed now, so the flag is off again; the setting of the query
    // before does not linger.
    EXPECT_FALSE(query.checker->getSystem()->queryUsesFPFunctions);
}

TEST_F(PropertyCompilationTest, SupremumAndInfimumTablesStartAtTheLimitsOfEachExpression) {
    QueryModel ranged(modelDocument("int[-3,9] r; int v; clock x;"));
    std::unique_ptr<RecordingJob> sup = ranged.job("sup: x, r");
    ranged.checker->compileProperty(*sup);
    const std::vector<SupInfBound>& table = ranged.checker->getBoundTable();
    ASSERT_EQ(table.size(), 2u);
    // The clock's raw bounds: "<= 0" and infinity.
    EXPECT_EQ(table[0].low, 1);
    EXPECT_EQ(table[0].high, 0x7ffffffe);
    EXPECT_FALSE(table[0].seen);
    EXPECT_EQ(table[1].low, -3);
    EXPECT_EQ(table[1].high, 9);
    EXPECT_FALSE(table[1].seen);
    // Table entry i belongs to expression i + 1: the list has the condition "true" in front of x
    // and r, which makes three.
    EXPECT_EQ(sup->getExpressionCount(), 3);

    std::unique_ptr<RecordingJob> inf = ranged.job("inf: r * r");
    ranged.checker->compileProperty(*inf);
    ASSERT_EQ(ranged.checker->getBoundTable().size(), 1u);
}

TEST_F(PropertyCompilationTest, AJobWithoutExpressionsOffersTrue) {
    std::unique_ptr<RecordingJob> job = query.job("E<> v == 1");
    EXPECT_EQ(job->getExpressionCount(), 0);
    SymbolicState* state = query.checker->getSystem()->createInitialSymbolicState(nullptr);
    // The job was never compiled and its count is 0, yet index 0 may be asked for and evaluates to
    // 1.
    EXPECT_EQ(job->getExpression(0)->evaluate(*state), 1);
    state->release();
    EXPECT_EQ(job->value, 0.0);
    EXPECT_EQ(job->histogram.label, "values");
    EXPECT_EQ(job->comparison.label, "values");
}

}  // namespace
