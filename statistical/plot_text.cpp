/*
 * Writes statistics as plot text: a P line with the titles, D lines that each carry one series of
 * points, and C lines with comments. The histogram writers share one scheme: plotLine, then
 * bucketSeries or cumulativeSeries with a lambda that turns a count into a height, then
 * finishPlot, which marks the mean and calls writeComments. The two writePlot overloads use the
 * same helpers for a comparison and for simulated trajectories, without a mean. Output goes
 * straight to the stream, and a series states its number of points before the points themselves,
 * so that number must be known first.
 */
#include "statistical/plot_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "explorer/abstract_job.h"
#include "statistical/run_bounds.h"
#include "statistical/sample_statistics.h"

namespace {

constexpr const char* lineEnd = "\\\n";

// NaN becomes 0 as well: std::max returns its first argument when the comparison fails, so the 0/0
// of a histogram without runs gives 0.
double clamped(double probability) {
    return std::min(1.0, std::max(0.0, probability));
}

// "D 'name' style 0xcolour count"; the points follow, then dataEnd.
void dataStart(std::ostream& out, const char* name, const char* style, const char* colour, uint32_t count) {
    out << "D '" << name << "' " << style << " 0x" << colour << ' ' << count;
}

void point(std::ostream& out, double x, double y) {
    out << ' ' << x << ' ' << y;
}

void dataEnd(std::ostream& out) {
    out << ' ' << lineEnd;
}

void plotLine(std::ostream& out, const char* title, const std::string& xTitle, const char* yTitle) {
    out << "P '" << title << "' '" << xTitle << "' '" << yTitle << '\'' << lineEnd;
}

// A negative count becomes 0 before the conversion; -1 would otherwise turn into a loop over
// 4294967295 buckets.
uint32_t bucketCountOf(const SampleHistogram& histogram) {
    return static_cast<uint32_t>(std::max<int32_t>(0, histogram.bucketCount));
}

double bucketStart(const SampleHistogram& histogram, uint32_t i) {
    return histogram.minimum + histogram.bucketWidth * i;
}

// The mean of the displayed runs, so `sum` has to leave out the undisplayed ones. With a sum of
// 240, 100 runs and 20 of them undisplayed, it is 240 / 80 = 3.
double mean(const SampleHistogram& histogram) {
    return histogram.sum / (static_cast<double>(histogram.totalRuns) - histogram.undisplayedRuns);
}

// With 20 of 100 runs undisplayed this is 0.8, the level at which a cumulative curve over the
// displayed runs ends.
double displayedShare(const SampleHistogram& histogram) {
    return 1.0 - static_cast<double>(histogram.undisplayedRuns) / histogram.totalRuns;
}

// The two-point marker at the mean from 0 up to `height`, then the comments.
void finishPlot(std::ostream& out, const SampleHistogram& histogram, double height, double alpha,
                double epsilon) {
    const double average = mean(histogram);
    dataStart(out, "average", "pl", "00DD00", 2);
    point(out, average, 0.0);
    point(out, average, height);
    dataEnd(out);
    writeComments(out, histogram, alpha, epsilon);
}

// Per bucket i, `value` of its count.
template <class Value>
void bucketSeries(std::ostream& out, const SampleHistogram& histogram, const char* name, const char* style,
                  const char* colour, Value value) {
    const uint32_t count = bucketCountOf(histogram);
    dataStart(out, name, style, colour, count);
    for (uint32_t i = 0; i < count; ++i)
        point(out, bucketStart(histogram, i), value(histogram.buckets[i]));
    dataEnd(out);
}

// For i = 0 to n, `value` of the number of values below bucket i.
template <class Value>
void cumulativeSeries(std::ostream& out, const SampleHistogram& histogram, const char* name,
                      const char* style, const char* colour, Value value) {
    // n buckets have n + 1 edges, so there is one more point than buckets. Counts 2, 3 and 5 give
    // `value` of 0, 2, 5 and 10.
    const uint32_t count = bucketCountOf(histogram);
    dataStart(out, name, style, colour, count + 1);
    uint32_t below = 0;
    for (uint32_t i = 0; i <= count; ++i) {
        point(out, bucketStart(histogram, i), value(below));
        // Added after the point is written, so that point i leaves bucket i out; the test keeps
        // the last round, i = n, from reading past the buckets.
        if (i < count) below += histogram.buckets[i];
    }
    dataEnd(out);
}

std::string hexColour(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06x", colour);
    return text;
}

// Halves away from zero, for values known to lie in 0..255 or a little beyond.
int32_t roundedComponent(double value) {
    return static_cast<int32_t>(std::round(value));
}

}  // namespace

void writeFrequencyHistogram(std::ostream& out, const SampleHistogram& histogram, double alpha,
                             double epsilon) {
    plotLine(out, "Frequency Histogram", histogram.label, "count");
    bucketSeries(out, histogram, "count", "b", "0000FF", [](uint32_t count) { return count; });
    finishPlot(out, histogram, histogram.maxBucketCount, alpha, epsilon);
}

void writeCumulativeDistribution(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                 double epsilon) {
    // Held as double so that `below / runs` is not an integer division. It counts the undisplayed
    // runs too, so the curve stays below 1 when some are left out.
    const double runs = histogram.totalRuns;
    plotLine(out, "Cumulative Probability Distribution", histogram.label, "probability");
    cumulativeSeries(out, histogram, "cumulative", "l", "000000",
                     [runs](uint32_t below) { return below / runs; });
    finishPlot(out, histogram, displayedShare(histogram), alpha, epsilon);
}

void writeProbabilityDistribution(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                  double epsilon) {
    const double runs = histogram.totalRuns;
    plotLine(out, "Probability Distribution", histogram.label, "probability");
    bucketSeries(out, histogram, "probability", "b", "0000FF",
                 [runs](uint32_t count) { return clamped(count / runs); });
    finishPlot(out, histogram, histogram.maxBucketCount / runs, alpha, epsilon);
}

// The height is a bucket's share of the runs divided by its width: 30 of 100 runs in a bucket of
// width 0.5 give 0.6. The marker height is computed the same way from the fullest bucket.
void writeDensityDistribution(std::ostream& out, const SampleHistogram& histogram, double alpha,
                              double epsilon) {
    const double runs = histogram.totalRuns;
    const double width = histogram.bucketWidth;
    plotLine(out, "Probability Density Distribution", histogram.label, "probability density");
    bucketSeries(out, histogram, "density", "b", "0000FF",
                 [runs, width](uint32_t count) { return std::max(0.0, count / (width * runs)); });
    finishPlot(out, histogram, (histogram.maxBucketCount / runs) / width, alpha, epsilon);
}

void writeCumulativeConfidenceIntervals(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                        double epsilon) {
    // Kept as an integer for the bound functions, hence the cast in the curve between them. Each
    // limit treats the runs below an edge as the successes among all runs.
    const uint32_t runs = histogram.totalRuns;
    plotLine(out, "Cumulative Probability Confidence Intervals", histogram.label, "probability");
    cumulativeSeries(out, histogram, "upper limit", "k", "0000DD",
                     [runs, alpha](uint32_t below) { return binomialUpperBound(runs, below, alpha); });
    cumulativeSeries(out, histogram, "cumulative probability", "l", "000000",
                     [runs](uint32_t below) { return below / static_cast<double>(runs); });
    cumulativeSeries(out, histogram, "lower limit", "k", "DD0000",
                     [runs, alpha](uint32_t below) { return binomialLowerBound(runs, below, alpha); });
    finishPlot(out, histogram, displayedShare(histogram), alpha, epsilon);
}

void writeDensityConfidenceIntervals(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                     double epsilon) {
    const uint32_t runs = histogram.totalRuns;
    const double width = histogram.bucketWidth;
    plotLine(out, "Probability Density Confidence Intervals", histogram.label, "probability density");
    // The limits are those of the bucket's probability; dividing by the width turns them into
    // densities, so an upper limit of 0.3 over a width of 0.5 becomes 0.6.
    bucketSeries(out, histogram, "upper limit", "b", "A0A0FF", [runs, alpha, width](uint32_t count) {
        return binomialUpperBound(runs, count, alpha) / width;
    });
    bucketSeries(out, histogram, "lower limit", "b", "0000FF", [runs, alpha, width](uint32_t count) {
        return binomialLowerBound(runs, count, alpha) / width;
    });
    finishPlot(out, histogram, binomialUpperBound(runs, histogram.maxBucketCount, alpha) / width, alpha,
               epsilon);
}

void writeProbabilityConfidenceIntervals(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                         double epsilon) {
    const uint32_t runs = histogram.totalRuns;
    plotLine(out, "Probability Confidence Intervals", histogram.label, "probability");
    bucketSeries(out, histogram, "upper limit", "b", "A0A0FF",
                 [runs, alpha](uint32_t count) { return clamped(binomialUpperBound(runs, count, alpha)); });
    bucketSeries(out, histogram, "lower limit", "b", "0000FF",
                 [runs, alpha](uint32_t count) { return clamped(binomialLowerBound(runs, count, alpha)); });
    finishPlot(out, histogram, binomialUpperBound(runs, histogram.maxBucketCount, alpha), alpha, epsilon);
}

void writeComments(std::ostream& out, const SampleHistogram& histogram, double alpha, double epsilon) {
    const uint32_t runs = histogram.totalRuns;
    const uint32_t remaining = histogram.undisplayedRuns;
    const uint32_t displayed = runs - remaining;
    const double remainingPercent = 100.0 * remaining / runs;
    // Without a positive alpha neither the parameters nor the mean with its interval is written;
    // the runs and the span still are.
    if (alpha > 0) {
        out << "C Parameters: \u03b1=" << alpha << ", \u03b5=" << epsilon
            << ", bucket width=" << histogram.bucketWidth << ", bucket count=" << histogram.bucketCount << ' '
            << lineEnd;
    }
    out << "C Runs: " << runs << " in total, " << displayed << " (" << 100.0 - remainingPercent
        << "%) displayed, " << remaining << " (" << remainingPercent << "%) remaining " << lineEnd;
    out << "C Span of displayed sample: [" << histogram.minimum << ", " << histogram.maximum << "] "
        << lineEnd;
    if (displayed > 1 && alpha > 0) {
        out << "C Mean of displayed sample: " << mean(histogram) << " \u00b1 "
            << meanConfidence(histogram, alpha) << " (" << 100.0 - 100.0 * alpha << "% CI) " << lineEnd;
    }
}

void writePlot(std::ostream& out, const ComparisonData& comparison, double scale) {
    plotLine(out, "Probability comparison", comparison.label, "probability");
    // The smaller of the stated and the stored number keeps the loop inside `values` and the
    // announced count equal to the points written.
    const uint32_t count =
        std::min<uint32_t>(comparison.count, static_cast<uint32_t>(comparison.values.size()));
    dataStart(out, "comparison", "b", "A0A0A0", count);
    for (uint32_t i = 0; i < count; ++i)
        point(out, comparison.origin + comparison.step * i, comparison.values[i] * scale);
    dataEnd(out);
    out << "C value 0.0 means less-than is true." << lineEnd;
    out << "C value 0.5 means probabilities are indistuinguishable." << lineEnd;
    out << "C value 1.0 means greater-than is true." << lineEnd;
}

void writePlot(std::ostream& out, const SimulationData& simulations, const AbstractJob& job) {
    // Nothing is written then, not even the title. The test also guards front() below and the
    // division of the hue circle by the number of series.
    if (simulations.series.empty() || simulations.series.front().trajectories.empty()) return;
    std::string xTitle;
    // Kinds above 1 are titled with the source text of the clock that bounds the runs.
    if (job.runBoundKind == 0) {
        xTitle = "steps";
    } else if (job.runBoundKind == 1 || job.runBoundKind < 0) {
        xTitle = "time";
    } else {
        xTitle = job.getSourceExpression(boundClockIndex(job)).toString();
    }
    out << "P 'Simulations (" << simulations.series.front().trajectories.size() << ")' '" << xTitle
        << "' 'value'" << lineEnd;
    // Hue and brightness follow in single precision by repeated steps, so the colours of many series
    // or runs are those of the accumulated sums.
    const float hueStep = 360.0f / static_cast<float>(simulations.series.size());
    // Three series get the hues 0, 120 and 240.
    float hue = 0.0f;
    for (const SimulationSeries& series : simulations.series) {
        // Four trajectories get 1.0, 0.9, 0.8 and 0.7. The divisor is the series' own count, so
        // series of different sizes step differently; an empty series never uses its step.
        const float brightnessStep = 0.4f / static_cast<float>(series.trajectories.size());
        float brightness = 1.0f;
        bool first = true;
        for (const std::vector<TrajectoryPoint>& trajectory : series.trajectories) {
            // Only the first trajectory carries the series name; the others have an empty one.
            out << "D '" << (first ? series.name : std::string()) << "' l 0x"
                << hexColour(trajectoryColour(hue, brightness)) << ' ' << trajectory.size();
            for (const TrajectoryPoint& sample : trajectory)
                point(out, sample.x, sample.y);
            dataEnd(out);
            first = false;
            brightness -= brightnessStep;
        }
        hue += hueStep;
    }
}

// Turns a hue in degrees and a brightness into 0xRRGGBB. The 60-degree sector picks which
// component is full, which is 0 and which lies between; then the three are scaled together, as a
// vector, to length 255.
uint32_t trajectoryColour(float hue, float brightness) {
    int32_t value = 255;
    if (!(brightness > 1.0f)) {
        value = std::clamp(static_cast<int32_t>(std::clamp(brightness, 0.0f, 1.0f) * 255.0f), 0, 255);
    }
    int32_t red = value;
    int32_t green = value;
    int32_t blue = value;
    // A hue outside 0 to 360 keeps the three components equal, a grey, and so does 360 itself,
    // which gives sector 6 and matches no case.
    if (hue >= 0.0f && hue <= 360.0f) {
        const float sectorPosition = hue / 60.0f;
        const float sector = std::floor(sectorPosition);
        float fraction = sectorPosition - sector;
        const int32_t sectorIndex = static_cast<int32_t>(sector);
        // In even sectors the middle component rises with the hue, in odd ones it falls: with
        // value 255, hue 15 gives x = 64 and hue 75 gives x = 191.
        if (sectorIndex % 2 == 0) fraction = 1.0f - fraction;
        const int32_t x = roundedComponent(value * (1.0f - fraction));
        switch (sectorIndex) {
            case 0:
                red = value, green = x, blue = 0;
                break;
            case 1:
                red = x, green = value, blue = 0;
                break;
            case 2:
                red = 0, green = value, blue = x;
                break;
            case 3:
                red = 0, green = x, blue = value;
                break;
            case 4:
                red = x, green = 0, blue = value;
                break;
            case 5:
                red = value, green = 0, blue = x;
                break;
            default:
                break;
        }
    }
    const double length = std::sqrt(static_cast<double>(red * red + green * green + blue * blue));
    // Black has no direction to scale and would divide by 0.
    if (length == 0.0) return 0;
    // Hue 60 at full brightness starts as (255, 255, 0) with a length of about 360.6 and ends as
    // (180, 180, 0), which is 0xb4b400.
    const double scale = 255.0 / length;
    const auto scaled = [scale](int32_t component) {
        // Rounding must not pass 255, or the sum below would carry into the next component.
        return std::min(255, roundedComponent(component * scale));
    };
    return static_cast<uint32_t>(scaled(red)) * 65536u + static_cast<uint32_t>(scaled(green)) * 256u +
           static_cast<uint32_t>(scaled(blue));
}
