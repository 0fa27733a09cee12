/*
 * Condenses a vector of run values into a histogram and computes confidence intervals. The build
 * step scans the sample for extremes and sums, settles bucket width and count, and only then
 * writes the histogram and sorts the values into buckets. The mean's interval is computed from the
 * stored sums and run counts alone, so it needs a histogram that was built before. The binomial
 * bounds work on plain counts and share no state with it.
 */
#include "statistical/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "foundation/base/exceptions.h"

namespace {

// The width of a histogram whose values are all equal (2^-52).
constexpr double degenerateWidth = 2.220446049250313e-16;
// More buckets than this are a client's mistake, not a plot.
constexpr double bucketLimit = 1000000.0;

[[noreturn]] void refuseBuckets(bool fromWidth) {
    throw RuntimeException("%s", fromWidth ? "Bad value for statistical parameter histogram bucket width"
                                           : "Bad value for statistical parameter histogram bucket count");
}

// The statistical library's own errors would escape as std::domain_error or std::overflow_error;
// checking first keeps every failure one of ours.
void checkProbabilityArgument(double probability) {
    // The negated form rejects NaN as well, for which both comparisons are false.
    if (!(probability >= 0.0 && probability <= 1.0)) {
        throw RuntimeException("Probability argument is %g, but must be >= 0 and <= 1 !", probability);
    }
}

void checkBinomialArguments(uint32_t trials, uint32_t successes, double alpha) {
    if (trials == 0) {
        throw RuntimeException("Number of trials argument is %u, but must be > 0 !", trials);
    }
    if (successes > trials) {
        throw RuntimeException("Number of successes argument is %u, but must be <= %u !", successes, trials);
    }
    // Each bound spends half of alpha on its own side, so the half is what must be a probability.
    checkProbabilityArgument(alpha / 2);
}

}  // namespace

void build(SampleHistogram& histogram, bool realValued, uint32_t requestedCount, double requestedWidth,
           const std::vector<double>& sample, uint32_t totalRuns, std::string label) {
    // Every refusal comes before the first write to the histogram, so a refused call leaves it
    // unchanged.
    if (requestedCount > bucketLimit) refuseBuckets(false);
    if (requestedWidth < 0.0) refuseBuckets(true);
    if (sample.empty()) return;

    double minimum = sample.front();
    double maximum = sample.front();
    double sum = sample.front();
    double sumOfSquares = sample.front() * sample.front();
    for (size_t i = 1; i < sample.size(); ++i) {
        const double value = sample[i];
        if (value < minimum) {
            minimum = value;
        } else if (value > maximum) {
            maximum = value;
        }
        sum += value;
        sumOfSquares += value * value;
    }
    const double range = maximum - minimum;

    // This count only serves to derive a width when none was requested; the final count is
    // computed again from range and width.
    double provisionalCount;
    if (requestedWidth > 0.0) {
        provisionalCount = std::max(1.0, std::ceil(range / requestedWidth));
    } else if (requestedCount != 0) {
        provisionalCount = requestedCount;
    } else {
        // Ten values give a square root of 3.16 and so 4 buckets.
        provisionalCount = std::max(1.0, std::ceil(std::sqrt(static_cast<double>(sample.size()))));
    }

    double width;
    if (requestedWidth != 0.0) {
        width = requestedWidth;
    } else if (realValued) {
        width = range / provisionalCount;
        if (width == 0.0) width = degenerateWidth;
    } else {
        // Other samples get a whole-number width of at least 1. A range of 10 over 4 buckets gives
        // 2.5, rounded to 3; a range of 3 over 10 buckets gives 0.3, raised to 1, and the final
        // count becomes 3 instead of 10.
        width = std::round(range / provisionalCount);
        if (width < 1.0) width = 1.0;
    }

    double bucketCount = 1.0;
    // Equal values share one bucket, and the tiny width then replaces even a requested one.
    if (range < degenerateWidth) {
        width = degenerateWidth;
    } else {
        bucketCount = std::ceil(range / width);
        // Also catches a width so small that the count is not finite.
        if (!(bucketCount <= bucketLimit)) refuseBuckets(requestedWidth > 0.0);
    }

    histogram.minimum = minimum;
    histogram.maximum = maximum;
    histogram.sum = sum;
    histogram.sumOfSquares = sumOfSquares;
    histogram.totalRuns = totalRuns;
    // The sample must not hold more values than totalRuns, since the unsigned difference would
    // wrap.
    histogram.undisplayedRuns = totalRuns - static_cast<uint32_t>(sample.size());
    histogram.realValued = realValued;
    histogram.label = std::move(label);
    histogram.bucketWidth = width;
    histogram.bucketCount = static_cast<int32_t>(bucketCount);
    histogram.buckets.assign(static_cast<size_t>(histogram.bucketCount), 0);
    const double lastBucket = bucketCount - 1.0;
    for (const double value : sample) {
        // With minimum 0, width 2.5 and 4 buckets, the value 6 falls into bucket 2, while the
        // maximum 10 yields index 4 and is counted in bucket 3.
        const double index = std::floor((value - minimum) / width);
        // Only a value landing exactly on the upper end goes past the last bucket.
        const size_t bucket =
            index < bucketCount ? static_cast<size_t>(index) : static_cast<size_t>(lastBucket);
        ++histogram.buckets[bucket];
    }
    histogram.maxBucketCount = *std::max_element(histogram.buckets.begin(), histogram.buckets.end());
}

double meanConfidence(const SampleHistogram& histogram, double alpha) {
    // Taking the undisplayed runs off the total gives back the sample size that build saw.
    const double size =
        static_cast<double>(histogram.totalRuns) - static_cast<double>(histogram.undisplayedRuns);
    const double degreesOfFreedom = size - 1.0;
    if (!(degreesOfFreedom > 0.0)) {
        throw RuntimeException("Degrees of freedom argument is %g, but must be > 0 !", degreesOfFreedom);
    }
    // Rounding can leave a hair below 0 when every value is the same.
    const double variance =
        std::max(0.0, (histogram.sumOfSquares - histogram.sum * histogram.sum / size) / degreesOfFreedom);
    // For the values 1, 2 and 3 the sum is 6 and the sum of squares 14, so the variance is (14 -
    // 36 / 3) / 2 = 1 and the standard error about 0.577.
    const double standardError = std::sqrt(variance) / std::sqrt(size);
    const double probability = alpha / 2;
    checkProbabilityArgument(probability);
    // The Student-t quantile is infinite at both ends, so these are refused before the library is
    // asked.
    if (probability == 0.0 || probability == 1.0) throw RuntimeException("%s", "Overflow Error");
    const boost::math::students_t_distribution<double> distribution(degreesOfFreedom);
    // The quantile of a lower tail is negative for probabilities under one half, hence the sign
    // change; alpha 0.05 looks up 0.025.
    return -boost::math::quantile(distribution, probability) * standardError;
}

double binomialLowerBound(uint32_t trials, uint32_t successes, double alpha) {
    checkBinomialArguments(trials, successes, alpha);
    return boost::math::binomial_distribution<double>::find_lower_bound_on_p(trials, successes, alpha / 2);
}

double binomialUpperBound(uint32_t trials, uint32_t successes, double alpha) {
    checkBinomialArguments(trials, successes, alpha);
    return boost::math::binomial_distribution<double>::find_upper_bound_on_p(trials, successes, alpha / 2);
}
