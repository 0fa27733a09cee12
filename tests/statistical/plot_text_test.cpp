// The plot text of statistical replies: exact lines of the histogram plots and comments, the
// comparison curve and the colours of simulated trajectories.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "explorer/abstract_job.h"
#include "statistical/plot_text.h"
#include "statistical/sample_statistics.h"

namespace {

// Checks the text that the statistical plot writers put on a stream, mostly by exact comparison.
// Histogram tests turn a small sample into a SampleHistogram, render it with one writer and cut
// the text into lines that are checked by index, while comparison and simulation tests fill their
// data by hand and compare the whole text or its start. Expected figures rely on the default six
// significant digits of a fresh string stream, and a line ends in a backslash followed by a
// newline. The job class only supplies the argument that the simulation writer takes.
class PlotJob : public AbstractJob {
  public:
    PlotJob() : AbstractJob(property_t{0, 0, kindSimulate, {}}) {}
    // The overrides are empty because the job serves as a plain data holder here: the only field
    // the tests set on it is runBoundKind.
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

SampleHistogram histogramOf(const std::vector<double>& sample, bool realValued, uint32_t totalRuns) {
    SampleHistogram histogram;
    // The same two zeros go with widths of 1, 1.75 and 2 in the tests below, so the buckets follow
    // from the sample. totalRuns may exceed the sample size; the difference is reported as
    // remaining runs.
    build(histogram, realValued, 0, 0, sample, totalRuns, "run length in steps");
    return histogram;
}

// Takes the writer as a template argument so that a plot function can be passed by name; epsilon
// is fixed at 0.01, which is what the parameter comments expect.
template <class Writer>
std::string textOf(Writer writer, const SampleHistogram& histogram, double alpha = 0.05) {
    std::ostringstream out;
    writer(out, histogram, alpha, 0.01);
    return out.str();
}

// The lines of a text, each without its "\\\n" end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The search resumes after the two characters of the line end. For "a\\\nb\\\n" the ends are
    // found at 1 and 4, and start finishes at 6, the text's size.
    for (size_t end = text.find("\\\n"); end != std::string::npos; end = text.find("\\\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Text without a final line end would otherwise be dropped unnoticed. Empty text passes with
    // start at 0 and gives no lines.
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// With width 2 the buckets start at 1 and 3 and hold two values each, hence the points (1, 2) and
// (3, 2). The marker is a vertical line at the mean 10 / 4 = 2.5, from 0 up to the tallest bar.
TEST(HistogramPlotTest, FrequencyHistogramWritesBarsMarkerAndComments) {
    const SampleHistogram histogram = histogramOf({1, 2, 3, 4}, false, 4);
    const std::vector<std::string> lines = linesOf(textOf(writeFrequencyHistogram, histogram));
    // An ASSERT, since the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "P 'Frequency Histogram' 'run length in steps' 'count'");
    EXPECT_EQ(lines[1], "D 'count' b 0x0000FF 2 1 2 3 2 ");
    EXPECT_EQ(lines[2], "D 'average' pl 0x00DD00 2 2.5 0 2.5 2 ");
    EXPECT_EQ(lines[3], "C Parameters: \u03b1=0.05, \u03b5=0.01, bucket width=2, bucket count=2 ");
    EXPECT_EQ(lines[4], "C Runs: 4 in total, 4 (100%) displayed, 0 (0%) remaining ");
    EXPECT_EQ(lines[5], "C Span of displayed sample: [1, 4] ");
    // rfind with position 0 can match only at the start, so this is a prefix test; the half-width
    // after the sign is left open.
    EXPECT_EQ(lines[6].rfind("C Mean of displayed sample: 2.5 \u00b1 ", 0), 0u) << lines[6];
}

// Four equal values span nothing, so the bucket is so narrow that both of its edges print as 3 and
// the cumulative curve rises from 0 to 4 / 4 = 1 on the spot.
TEST(HistogramPlotTest, OneBucketHoldingEveryRunReachesProbabilityOne) {
    const SampleHistogram histogram = histogramOf({3, 3, 3, 3}, true, 4);
    EXPECT_EQ(linesOf(textOf(writeProbabilityDistribution, histogram))[1],
              "D 'probability' b 0x0000FF 1 3 1 ");
    EXPECT_EQ(linesOf(textOf(writeCumulativeDistribution, histogram))[1],
              "D 'cumulative' l 0x000000 2 3 0 3 1 ");
    const std::vector<std::string> limits = linesOf(textOf(writeCumulativeConfidenceIntervals, histogram));
    EXPECT_EQ(limits[0],
              "P 'Cumulative Probability Confidence Intervals' 'run length in steps' 'probability'");
    EXPECT_EQ(limits[1].rfind("D 'upper limit' k 0x0000DD 2 3 "), 0u);
    // The last five characters are the final point (3, 1): the upper limit ends at 1, while its
    // starting height is not pinned down.
    EXPECT_EQ(limits[1].substr(limits[1].size() - 5), " 3 1 ") << limits[1];
    EXPECT_EQ(limits[2], "D 'cumulative probability' l 0x000000 2 3 0 3 1 ");
    // The lower limit starts at 0; its height at the end is left open.
    EXPECT_EQ(limits[3].rfind("D 'lower limit' k 0xDD0000 2 3 0 3 "), 0u) << limits[3];
}

// Probabilities are taken over all four runs and not over the two that gave a value, so the curve
// ends at 2 / 4 = 0.5 and the marker at the mean 1.5 is drawn only that high.
TEST(HistogramPlotTest, UndisplayedRunsKeepTheCumulativeCurveBelowOne) {
    // Two of four runs gave a value: the whole numbers 1 and 2 share one bucket of width 1.
    const SampleHistogram histogram = histogramOf({1, 2}, false, 4);
    const std::vector<std::string> lines = linesOf(textOf(writeCumulativeDistribution, histogram));
    EXPECT_EQ(lines[1], "D 'cumulative' l 0x000000 2 1 0 2 0.5 ");
    EXPECT_EQ(lines[2], "D 'average' pl 0x00DD00 2 1.5 0 1.5 0.5 ");
    EXPECT_EQ(lines[4], "C Runs: 4 in total, 2 (50%) displayed, 2 (50%) remaining ");
}

TEST(HistogramPlotTest, EveryPlotHasItsTitleSeriesAndMarkerInOrder) {
    // The buckets start at 0.5 and 2.25: 0.5, 1 and 2 fall into the first and 4 into the second.
    // The fifth run has no value but still counts in the denominator, so the first density is 3 /
    // (5 * 1.75) = 0.342857.
    const SampleHistogram histogram = histogramOf({0.5, 1, 2, 4}, true, 5);
    struct Plot {
        // One pointer type for the three writers, so they must keep the same signature.
        void (*writer)(std::ostream&, const SampleHistogram&, double, double);
        std::vector<std::string> prefixes;
    };
    const std::vector<Plot> plots = {
        {writeDensityDistribution,
         {"P 'Probability Density Distribution' 'run length in steps' 'probability density'",
          "D 'density' b 0x0000FF 2 ", "D 'average' pl 0x00DD00 2 "}},
        {writeDensityConfidenceIntervals,
         {"P 'Probability Density Confidence Intervals' 'run length in steps' 'probability density'",
          "D 'upper limit' b 0xA0A0FF 2 ", "D 'lower limit' b 0x0000FF 2 ", "D 'average' pl 0x00DD00 2 "}},
        {writeProbabilityConfidenceIntervals,
         {"P 'Probability Confidence Intervals' 'run length in steps' 'probability'",
          "D 'upper limit' b 0xA0A0FF 2 ", "D 'lower limit' b 0x0000FF 2 ", "D 'average' pl 0x00DD00 2 "}},
    };
    for (const Plot& plot : plots) {
        const std::vector<std::string> lines = linesOf(textOf(plot.writer, histogram));
        // The four extra lines are the parameters, runs, span and mean comments that follow the
        // plot.
        ASSERT_EQ(lines.size(), plot.prefixes.size() + 4);
        for (size_t i = 0; i < plot.prefixes.size(); ++i)
            EXPECT_EQ(lines[i].rfind(plot.prefixes[i], 0), 0u) << lines[i];
    }
    // Density: 3 values below 1.75, 1 above, in buckets of width 1.75 over 5 runs.
    EXPECT_EQ(linesOf(textOf(writeDensityDistribution, histogram))[1],
              "D 'density' b 0x0000FF 2 0.5 0.342857 2.25 0.114286 ");
}

// Ten whole numbers in five buckets of width 2, with the mean 55 / 10 = 5.5.
TEST(HistogramCommentTest, TenRunsAllDisplayedAtNinetyFivePercent) {
    const SampleHistogram histogram = histogramOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 10);
    std::ostringstream out;
    writeComments(out, histogram, 0.05, 0.01);
    const std::vector<std::string> lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "C Parameters: \u03b1=0.05, \u03b5=0.01, bucket width=2, bucket count=5 ");
    EXPECT_EQ(lines[1], "C Runs: 10 in total, 10 (100%) displayed, 0 (0%) remaining ");
    EXPECT_EQ(lines[2], "C Span of displayed sample: [1, 10] ");
    std::ostringstream mean;
    // The half-width comes from meanConfidence itself, so this checks where and how it is printed,
    // not its value.
    mean << "C Mean of displayed sample: 5.5 \u00b1 " << meanConfidence(histogram, 0.05) << " (95% CI) ";
    EXPECT_EQ(lines[3], mean.str());
}

// The mean line needs at least two values and a usable alpha. With alpha 0 the parameters line
// goes as well, and comparing the whole text proves that both are absent.
TEST(HistogramCommentTest, OneValueOrNoLevelLeavesOutTheMean) {
    std::ostringstream single;
    writeComments(single, histogramOf({7}, true, 3), 0.05, 0.01);
    EXPECT_EQ(single.str(),
              "C Parameters: \u03b1=0.05, \u03b5=0.01, bucket width=2.22045e-16, bucket count=1 \\\n"
              "C Runs: 3 in total, 1 (33.3333%) displayed, 2 (66.6667%) remaining \\\n"
              "C Span of displayed sample: [7, 7] \\\n");
    std::ostringstream noLevel;
    writeComments(noLevel, histogramOf({1, 2}, true, 2), 0.0, 0.01);
    EXPECT_EQ(noLevel.str(),
              "C Runs: 2 in total, 2 (100%) displayed, 0 (0%) remaining \\\n"
              "C Span of displayed sample: [1, 2] \\\n");
}

// Point i lies at origin + i * step, giving 0, 2.5 and 5; the span of 7.5 is three steps, so the
// last point stands one step before its end.
TEST(ComparisonPlotTest, CurveFromOriginInStepsAndTheThreeReadings) {
    ComparisonData comparison;
    comparison.label = "time";
    comparison.values = {0.0, 0.5, 1.0};
    comparison.origin = 0.0;
    comparison.step = 2.5;
    comparison.span = 7.5;
    comparison.count = 3;
    std::ostringstream out;
    writePlot(out, comparison, 1.0);
    EXPECT_EQ(out.str(),
              "P 'Probability comparison' 'time' 'probability'\\\n"
              "D 'comparison' b 0xA0A0A0 3 0 0 2.5 0.5 5 1 \\\n"
              "C value 0.0 means less-than is true.\\\n"
              "C value 0.5 means probabilities are indistuinguishable.\\\n"
              "C value 1.0 means greater-than is true.\\\n");
}

// Colours are scaled as vectors to length 255, which is why 0.8 gives the same red as 1. Two equal
// channels become 255 / sqrt(2), about 180 or 0xb4, and three become 255 / sqrt(3), about 147 or
// 0x93. Hues -1 and 360 lie outside the range and give grey.
TEST(SimulationPlotTest, ColoursOfPureHuesAreScaledToFullLength) {
    EXPECT_EQ(trajectoryColour(0.0f, 1.0f), 0xff0000u);
    EXPECT_EQ(trajectoryColour(0.0f, 0.8f), 0xff0000u);
    EXPECT_EQ(trajectoryColour(180.0f, 1.0f), 0x00b4b4u);
    EXPECT_EQ(trajectoryColour(-1.0f, 1.0f), 0x939393u);
    EXPECT_EQ(trajectoryColour(360.0f, 1.0f), 0x939393u);
}

// Two series divide the hue circle into 0 and 180 degrees. The second run of x keeps its colour
// but has an empty name, and the 2 in the title is not the total of three trajectories.
TEST(SimulationPlotTest, FurtherRunsOfASeriesAreUnnamedAndSeriesTakeTurnsOnTheHue) {
    PlotJob job;
    job.runBoundKind = 1;
    SimulationData simulations;
    simulations.series.resize(2);
    simulations.series[0].name = "x";
    simulations.series[0].trajectories = {{{0, 0}, {1, 1}}, {{0, 2}}};
    simulations.series[1].name = "y";
    simulations.series[1].trajectories = {{{0.5, 3}}};
    std::ostringstream out;
    writePlot(out, simulations, job);
    EXPECT_EQ(out.str(),
              "P 'Simulations (2)' 'time' 'value'\\\n"
              "D 'x' l 0xff0000 2 0 0 1 1 \\\n"
              "D '' l 0xff0000 1 0 2 \\\n"
              "D 'y' l 0x00b4b4 1 0.5 3 \\\n");
    // The bound kind only changes the axis label here: 1 stands for time and 0 for steps.
    job.runBoundKind = 0;
    std::ostringstream steps;
    writePlot(steps, simulations, job);
    EXPECT_EQ(steps.str().rfind("P 'Simulations (2)' 'steps' 'value'\\\n", 0), 0u);
}

// Covers an empty series list, where there is no first series to read, and a first series without
// runs followed by one that has a run. Both calls share a stream, so one comparison checks both.
TEST(SimulationPlotTest, NothingWhenTheFirstSeriesHasNoRun) {
    PlotJob job;
    SimulationData simulations;
    std::ostringstream none;
    writePlot(none, simulations, job);
    simulations.series.resize(2);
    simulations.series[1].trajectories = {{{0, 1}}};
    writePlot(none, simulations, job);
    EXPECT_EQ(none.str(), "");
}

}  // namespace
