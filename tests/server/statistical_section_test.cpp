// The statistical section of a reply with the job's results set by hand: which block each kind gets
// from what its checker left (interval or mean line, the plots in order, a comparison curve, the
// acceptance interval of a simulation), and a failing statistic that leaves no partial reply.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "server/property_builder.h"
#include "server/query_reply.h"
#include "server/server_state.h"
#include "statistical/sample_statistics.h"
#include "support/loaded_model.h"

namespace {

// Stands in for a finished checking job. No engine runs behind it: it reports itself done and
// ignores progress and errors, so the fields a test assigns by hand are all that the section
// writer finds, next to the property itself.
class TestJob : public AbstractJob {
  public:
    explicit TestJob(const property_t& property) : AbstractJob(property) {}
    bool done() override { return true; }
    void progress() override {}
    void error(const char*) override {}
};

// Compared as a whole vector with the titles found in a reply, so the order counts as well as the
// names.
const std::vector<std::string> probabilityPlots = {"Probability Density Distribution",
                                                   "Probability Density Confidence Intervals",
                                                   "Probability Distribution",
                                                   "Probability Confidence Intervals",
                                                   "Cumulative Probability Distribution",
                                                   "Cumulative Probability Confidence Intervals",
                                                   "Frequency Histogram"};
// The same order without the density and probability confidence plots; the cumulative confidence
// plot stays.
const std::vector<std::string> samplePlots = {
    "Probability Density Distribution", "Probability Distribution", "Cumulative Probability Distribution",
    "Cumulative Probability Confidence Intervals", "Frequency Histogram"};

struct StatisticalSectionTest : testing::Test {
    ServerState state;

    // The model has to be loaded before a query is parsed, since the queries name v. GoogleTest
    // builds a new fixture for each test, so no state passes from one test to another.
    StatisticalSectionTest() {
        state.reset();
        loadCurrentModel(state, modelDocument("int v; clock x;"));
        state.options.setStatisticalDefaults();
    }

    // Parses the query against the loaded model and wraps its first property; further properties
    // would be ignored. EXPECT_FALSE does not stop the function, so after a parse error the lookup
    // of the first property still runs.
    std::unique_ptr<TestJob> job(const std::string& query) {
        PropertyBuilderHandle builder = state.obtainModelChecker().createPropertyBuilder();
        builder->parse(query.c_str());
        EXPECT_FALSE(state.currentSystem->hasErrors()) << query;
        return std::make_unique<TestJob>(builder->getProperties().at(0));
    }

    std::string section(const AbstractJob& checked) {
        std::ostringstream out;
        writeStatisticalSection(out, state.obtainModelChecker(), checked, state.options);
        return out.str();
    }
};

// The lines of a section, and the titles of its plots in order.
std::vector<std::string> linesOf(const std::string& text) {
    // getline drops the line ends and gives no empty line after the last one, so a text ending in
    // ".\n" has "." as its last element. An empty text gives an empty vector, on which front() and
    // back() must not be called.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> plotTitles(const std::string& text) {
    std::vector<std::string> titles;
    for (const std::string& line : linesOf(text)) {
        // rfind from position 0 is a prefix test. The title runs from index 3 to the next quote:
        // in "P 'Simulations (1)' 'time'" that quote is at 18, which leaves 15 characters.
        if (line.rfind("P '", 0) == 0) titles.push_back(line.substr(3, line.find('\'', 3) - 3));
    }
    return titles;
}

// runs is passed apart from the values because it may be larger: three values out of four runs
// means that one run gave none. Pass realValued as false for values of an integer expression such
// as v.
void fill(SampleHistogram& histogram, const std::vector<double>& values, uint32_t runs,
          bool realValued = true) {
    build(histogram, realValued, 0, 0.0, values, runs, "run duration in time");
}

TEST_F(StatisticalSectionTest, EachKindGetsTheBlockItsResultsCallFor) {
    struct Case {
        const char* name;
        const char* query;
        double value;
        bool histogram;
        const char* firstLine;
        std::vector<std::string> plots;
    };
    const std::vector<Case> cases = {
        // The interval is clamped and escaped; the diamond form adds both kinds of confidence plots.
        {"diamond estimate", "Pr[<=10](<> v == 1)", 0.5, true, "R [0,1]\\", probabilityPlots},
        // The box form carries its interval only.
        {"box estimate", "Pr[<=10]([] v == 0)", 0.5, true, "R [0,1]\\", {}},
        {"estimate without histogram", "Pr[<=10](<> v == 1)", 0.0, false, "R [0,1]\\", {}},
        {"decided test", "Pr[<=10](<> v == 1) >= 0.5", 0.5, false, ".", {}},
        // A test against 0 ran as an estimate and is reported as one.
        {"test against 0", "Pr[<=10](<> v == 1) >= 0.0", 0.5, true, "R [0,1]\\", probabilityPlots},
        {"test of the box form against 0", "Pr[<=10]([] v == 0) >= 0.0", 0.5, true, "R [0,1]\\", {}},
        // An abandoned estimate left its value at -1 and built no histogram.
        {"abandoned estimate", "Pr[<=10](<> v == 1)", -1.0, false, ".", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<TestJob> checked = job(test.query);
        checked->value = test.value;
        // Both bounds lie outside [0,1] on purpose: -0.25 must come out as 0 and 1.5 as 1, which
        // gives the expected "R [0,1]".
        checked->lowerBound = -0.25;
        checked->upperBound = 1.5;
        if (test.histogram) fill(checked->histogram, {0.5, 1.5, 2.5}, 4);
        const std::string text = section(*checked);
        EXPECT_EQ(linesOf(text).front(), test.firstLine);
        EXPECT_EQ(plotTitles(text), test.plots);
        EXPECT_EQ(linesOf(text).back(), ".");
    }
}

TEST_F(StatisticalSectionTest, AnAbandonedTestAgainstZeroShowsNoInterval) {
    // The test ran as an estimate, but a Zeno run ended it: its value is still the bound 0.
    std::unique_ptr<TestJob> checked = job("Pr[<=10](<> v == 1) >= 0.0");
    checked->value = 0;
    // The flag has to decide here. The table above has an estimate with value 0 and no histogram
    // that still shows its interval, so the value alone cannot mark an abandoned run.
    checked->aborted = true;
    EXPECT_EQ(section(*checked), ".\n");
}

TEST_F(StatisticalSectionTest, AnIntervalIsWrittenWithItsPointsDoubled) {
    std::unique_ptr<TestJob> checked = job("Pr[<=10]([] v == 0)");
    checked->value = 0.5;
    checked->lowerBound = 0.25;
    checked->upperBound = 0.75;
    fill(checked->histogram, {1.0, 2.0}, 2);
    // Comparing the whole text also shows that the box form writes no plot although a histogram is
    // present.
    EXPECT_EQ(section(*checked), "R [0..25,0..75]\\\n.\n");
}

TEST_F(StatisticalSectionTest, AnExpectedValueGetsItsMeanWithTheHalfWidthAndFivePlots) {
    std::unique_ptr<TestJob> checked = job("E[<=10; 2](max: v)");
    checked->value = 1;
    fill(checked->histogram, {0.0, 2.0}, 2, false);
    const std::string text = section(*checked);
    // Worked by hand: 0 and 2 have mean 1 and sample variance 2, so the standard error is
    // sqrt(2/2) = 1. The 97.5% Student quantile with one degree of freedom is 12.7062, which is
    // then the half-width, written with its point doubled.
    EXPECT_EQ(linesOf(text).front(), "R 1 \u00b1 12..7062\\");
    EXPECT_EQ(plotTitles(text), samplePlots);
}

TEST_F(StatisticalSectionTest, AFormulaEstimateGetsItsIntervalAndFivePlots) {
    std::unique_ptr<TestJob> checked = job("Pr (<>[0;2] v == 1)");
    checked->value = 0.5;
    checked->lowerBound = 0.45;
    checked->upperBound = 0.55;
    fill(checked->histogram, {1.0, 2.0}, 10);
    const std::string text = section(*checked);
    EXPECT_EQ(linesOf(text).front(), "R [0..45,0..55]\\");
    EXPECT_EQ(plotTitles(text), samplePlots);
    // Without a histogram the interval stands alone.
    std::unique_ptr<TestJob> undisplayed = job("Pr (<>[0;2] v == 1)");
    undisplayed->value = 0;
    // Only the upper bound is assigned; the expected 0 on the left relies on the lower bound a new
    // job starts with.
    undisplayed->upperBound = 0.05;
    EXPECT_EQ(section(*undisplayed), "R [0,0..05]\\\n.\n");
}

TEST_F(StatisticalSectionTest, AComparisonCurveComesAloneOrAfterTheHistogramPlots) {
    std::unique_ptr<TestJob> checked = job("Pr[<=10](<> v == 1) >= Pr[<=10](<> v == 0)");
    // A value of -1 with no histogram leaves an estimate with a bare ".", but here it must not
    // suppress the curve.
    checked->value = -1;
    checked->comparison = {"time", {0.0, 1.0}, 5.0, 10.0, 5.0, 2};
    EXPECT_EQ(plotTitles(section(*checked)), std::vector<std::string>{"Probability comparison"});
    // The same job is written a second time, now with a histogram: the five sample plots come
    // first and the curve last.
    fill(checked->histogram, {1.0, 2.0}, 2);
    std::vector<std::string> expected = samplePlots;
    expected.push_back("Probability comparison");
    EXPECT_EQ(plotTitles(section(*checked)), expected);
}

TEST_F(StatisticalSectionTest, AFilteredSimulationGetsTheExactIntervalOfItsAcceptedRuns) {
    std::unique_ptr<TestJob> checked = job("simulate 5 [<=10] {v} : v == 1");
    checked->simulations.filtered = true;
    checked->simulations.totalRuns = 5;
    checked->simulations.acceptedRuns = 0;
    // The exact 95% binomial (Clopper-Pearson) interval: with 0 of 5 accepted the upper end is 1 -
    // 0.025^(1/5) = 1 - 0.478176 = 0.521824. With 5 of 5 it is mirrored, so the lower end becomes
    // 0.478176.
    EXPECT_EQ(section(*checked), "R [0,0..521824]\\\n.\n");
    checked->simulations.acceptedRuns = 5;
    EXPECT_EQ(section(*checked), "R [0..478176,1]\\\n.\n");
    // No run was made: no binomial bound, the interval says nothing.
    checked->simulations.totalRuns = 0;
    checked->simulations.acceptedRuns = 0;
    EXPECT_EQ(section(*checked), "R [0,1]\\\n.\n");
}

TEST_F(StatisticalSectionTest, ASimulationGetsItsTrajectories) {
    std::unique_ptr<TestJob> checked = job("simulate 1 [<=10] {v}");
    checked->runBoundKind = 1;
    SimulationSeries series;
    series.name = "v";
    // One trajectory of two points, (0,0) and (1,1). The data line gives the number of points, 2,
    // and then the coordinates pair by pair.
    series.trajectories = {{{0, 0}, {1, 1}}};
    checked->simulations.series.push_back(series);
    EXPECT_EQ(section(*checked), "P 'Simulations (1)' 'time' 'value'\\\nD 'v' l 0xff0000 2 0 0 1 1 \\\n.\n");
}

TEST_F(StatisticalSectionTest, AStatisticOutsideItsDomainFailsTheReplyBeforeAnythingIsWritten) {
    ModelChecker& checker = state.obtainModelChecker();
    std::unique_ptr<TestJob> checked = job("E[<=10; 2](max: v)");
    checked->setStatus(statusSatisfied);
    checked->value = 3;
    // One value: the mean has no confidence interval.
    fill(checked->histogram, {3.0}, 1, false);
    // The stream belongs to the test, not to section(), whose local stream would be lost with the
    // exception. It must still be empty after the throw, so the statistics have to be computed
    // before the first character of the reply goes out.
    std::ostringstream out;
    EXPECT_THROW(writeQueryReply(out, checker, *checked, state.options), RuntimeException);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
