// The sample summary: bucket widths and counts for whole and real values, the refusal of absurd bucket
// counts, the Student-t half-width of the mean and the exact binomial bounds.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "statistical/sample_statistics.h"

namespace {

// 2^-52, the gap between 1 and the next double. A sample without spread gets this width instead of
// 0.
constexpr double degenerateWidth = 2.220446049250313e-16;

// A requested count or width of 0 means that none was requested. The last two fields are the
// expected result.
struct HistogramCase {
    const char* name;
    std::vector<double> sample;
    bool realValued;
    uint32_t requestedCount;
    double requestedWidth;
    double width;
    std::vector<uint32_t> buckets;
};

TEST(SampleHistogramTest, BucketWidthAndCountsFollowTheRequestAndTheKindOfValues) {
    // For 1 to 4 the spread is 3 and two buckets give a width of 1.5. Real values keep it, and 4,
    // on the upper end, joins 3 in the last bucket; whole numbers round it up to 2. Ten buckets
    // over 0 to 1 have width 0.1, so 0.5 falls into bucket 5, and 1 into bucket 9 instead of a
    // bucket 10 that does not exist. For whole numbers that 0.1 is raised to 1, which leaves a
    // single bucket.
    const std::vector<HistogramCase> cases = {
        {"whole numbers round the width", {1, 2, 3, 4}, false, 0, 0, 2, {2, 2}},
        {"real value on the upper end goes to the last bucket", {1, 2, 3, 4}, true, 0, 0, 1.5, {2, 2}},
        {"identical values share one tiny bucket", {5, 5, 5}, true, 0, 0, degenerateWidth, {3}},
        {"requested count", {0, 0.5, 1}, true, 10, 0, 0.1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"requested width", {0, 1}, true, 0, 0.25, 0.25, {1, 0, 0, 1}},
        {"whole numbers never narrower than 1", {0, 1}, false, 10, 0, 1, {2}},
    };
    for (const HistogramCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleHistogram histogram;
        build(histogram, c.realValued, c.requestedCount, c.requestedWidth, c.sample, 7,
              "run length in steps");
        EXPECT_DOUBLE_EQ(histogram.bucketWidth, c.width);
        EXPECT_EQ(histogram.bucketCount, static_cast<int32_t>(c.buckets.size()));
        EXPECT_EQ(histogram.buckets, c.buckets);
        // This is the height of the fullest bucket, not a limit on their number.
        EXPECT_EQ(histogram.maxBucketCount, *std::max_element(c.buckets.begin(), c.buckets.end()));
        EXPECT_EQ(histogram.totalRuns, 7u);
        // Runs that gave no value count as undisplayed: with 7 runs and 4 values there are 3.
        EXPECT_EQ(histogram.undisplayedRuns, 7u - c.sample.size());
        EXPECT_EQ(histogram.label, "run length in steps");
        EXPECT_EQ(histogram.realValued, c.realValued);
    }
}

TEST(SampleHistogramTest, SumsExtremesAndSquaresFollowTheSample) {
    SampleHistogram histogram;
    // The sample is not sorted, so the extremes cannot be read off its ends. The squares add up to
    // 9 + 1 + 4 = 14.
    build(histogram, true, 0, 0, {3, -1, 2}, 3, "run duration in time");
    EXPECT_EQ(histogram.minimum, -1);
    EXPECT_EQ(histogram.maximum, 3);
    EXPECT_EQ(histogram.sum, 4);
    EXPECT_EQ(histogram.sumOfSquares, 14);
}

TEST(SampleHistogramTest, EmptySampleLeavesTheHistogramUnbuilt) {
    SampleHistogram histogram;
    // An empty sample changes nothing: the label keeps its default and even the 5 runs are not
    // recorded.
    build(histogram, true, 0, 0, {}, 5, "run duration in time");
    EXPECT_EQ(histogram.label, "values");
    EXPECT_EQ(histogram.bucketCount, 0);
    EXPECT_TRUE(histogram.buckets.empty());
    EXPECT_EQ(histogram.totalRuns, 0u);
}

TEST(SampleHistogramTest, MoreThanAMillionBucketsAreRefusedBeforeAllocation) {
    // Returns the text of the refusal, or "built". The histogram is declared outside the try block
    // so that the handler can check that it is still unbuilt.
    const auto message = [](uint32_t count, double width) {
        SampleHistogram histogram;
        try {
            build(histogram, true, count, width, {0, 1}, 2, "values");
        } catch (const RuntimeException& e) {
            EXPECT_EQ(histogram.bucketCount, 0);
            return std::string(e.what());
        }
        return std::string("built");
    };
    EXPECT_EQ(message(1000001, 0), "Bad value for statistical parameter histogram bucket count");
    EXPECT_EQ(message(0, 1e-7), "Bad value for statistical parameter histogram bucket width");
    // The spread of 1 would need about 1e300 buckets, which no integer type holds, so the limit
    // has to be checked before the quotient is converted.
    EXPECT_EQ(message(0, 1e-300), "Bad value for statistical parameter histogram bucket width");
    EXPECT_EQ(message(0, -1), "Bad value for statistical parameter histogram bucket width");
    // A million buckets is exactly the limit and still allowed; a width of 1e-7 would need ten
    // million.
    EXPECT_EQ(message(0, 1e-6), "built");
}

TEST(MeanConfidenceTest, TwoValuesGiveTheStudentQuantileWithOneDegreeOfFreedom) {
    SampleHistogram histogram;
    build(histogram, true, 0, 0, {0, 2}, 2, "values");
    // The variance is (4 - 2*2/2) / 1 = 2, so the standard error is sqrt(2)/sqrt(2) = 1 and the
    // half-width is the 0.975 quantile itself. At level 1.0 it is the median, 0.
    EXPECT_NEAR(meanConfidence(histogram, 0.05), 12.7062047, 1e-6);
    EXPECT_EQ(meanConfidence(histogram, 1.0), 0.0);
}

TEST(MeanConfidenceTest, IdenticalValuesGiveZeroRatherThanNotANumber) {
    SampleHistogram histogram;
    build(histogram, true, 0, 0, {0.3, 0.3, 0.3, 0.3, 0.3}, 5, "values");
    // The sums leave a variance a hair below 0 here.
    EXPECT_EQ(meanConfidence(histogram, 0.05), 0.0);
}

TEST(MeanConfidenceTest, ArgumentsOutsideTheDistributionsDomainAreOurOwnErrors) {
    SampleHistogram single;
    // One value leaves 0 degrees of freedom. The 3 runs do not help, because only the values in
    // the sample count.
    build(single, true, 0, 0, {4}, 3, "values");
    EXPECT_THROW(meanConfidence(single, 0.05), RuntimeException);
    SampleHistogram pair;
    build(pair, true, 0, 0, {0, 2}, 2, "values");
    // Levels above 0 and up to 1 are accepted. NaN compares false with everything, so the check
    // must be one that NaN fails too.
    EXPECT_THROW(meanConfidence(pair, 0.0), RuntimeException);
    EXPECT_THROW(meanConfidence(pair, -0.5), RuntimeException);
    EXPECT_THROW(meanConfidence(pair, 2.0), RuntimeException);
    EXPECT_THROW(meanConfidence(pair, std::nan("")), RuntimeException);
}

TEST(BinomialBoundsTest, ClopperPearsonBoundsAtHalfTheLevelOnEachSide) {
    using boost::math::binomial_distribution;
    for (const uint32_t trials : {1u, 10u, 36u}) {
        for (uint32_t successes = 0; successes <= trials; ++successes) {
            // Compared exactly: the level 0.05 is split into 0.025 for each side. The loop
            // includes 0 successes and all successes, where one of the bounds is the end of the
            // range.
            EXPECT_EQ(binomialLowerBound(trials, successes, 0.05),
                      binomial_distribution<double>::find_lower_bound_on_p(trials, successes, 0.025));
            EXPECT_EQ(binomialUpperBound(trials, successes, 0.05),
                      binomial_distribution<double>::find_upper_bound_on_p(trials, successes, 0.025));
        }
        EXPECT_EQ(binomialLowerBound(trials, 0, 0.05), 0.0);
        EXPECT_EQ(binomialUpperBound(trials, trials, 0.05), 1.0);
    }
    // With all 36 runs successful the lower bound is the 36th root of 0.025.
    EXPECT_NEAR(binomialLowerBound(36, 36, 0.05), 0.902606, 1e-6);
    EXPECT_THROW(binomialLowerBound(0, 0, 0.05), RuntimeException);
    EXPECT_THROW(binomialUpperBound(3, 4, 0.05), RuntimeException);
    EXPECT_THROW(binomialUpperBound(3, 1, 3.0), RuntimeException);
}

}  // namespace
