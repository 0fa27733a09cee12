// The results that the statistical checkers leave in a job, as plain records: the summary of a
// sample of run values, the curve of a comparison of two probabilities, and the trajectories of a
// simulate query. The checkers fill them; the reply writer and the plot text read them. Their
// algorithms (building a histogram, confidence intervals, plot text) are free functions of the
// statistical layer.
#ifndef KALVEX_EXPLORER_STATISTICAL_RECORDS_H
#define KALVEX_EXPLORER_STATISTICAL_RECORDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/expression.h"

// The summary of a sample of doubles: extremes, sums and bucket counts.
struct SampleHistogram {
    // What the values are (the x-axis title of the plots); "values" until the histogram is built.
    std::string label = "values";
    // The values are real numbers rather than whole ones (step counts, integer expressions).
    bool realValued = false;
    // bucketCount counts; empty until built.
    std::vector<uint32_t> buckets;
    uint32_t totalRuns = 0;
    // Runs that contributed no value.
    uint32_t undisplayedRuns = 0;
    uint32_t maxBucketCount = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    // 0 until built.
    double bucketWidth = 0.0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    int32_t bucketCount = 0;
};

// The curve of a comparison of two probabilities over the run bound.
struct ComparisonData {
    // The x-axis title, "time" or "steps" once filled.
    std::string label = "values";
    std::vector<double> values;
    // x of the first value.
    double origin = 0.0;
    // count × step.
    double span = 0.0;
    double step = 0.0;
    // 0 until filled.
    uint32_t count = 0;
};

struct TrajectoryPoint {
    // Time or step.
    double x;
    double y;
};

// One observed expression of a simulate query and its values along every run.
struct SimulationSeries {
    // The expression's text.
    std::string name;
    ExpressionHandle expression;
    bool isClock = false;
    // One list of points per run.
    std::vector<std::vector<TrajectoryPoint>> trajectories;
    // A per-instance expression: the instance it observes (-1 while unbound), and that instance ended.
    int32_t instance = -1;
    bool ended = false;
};

struct SimulationData {
    // Runs to simulate.
    int32_t runs = 0;
    // With an accepting condition: how many accepted runs end the simulation.
    int32_t acceptLimit = 0;
    std::vector<SimulationSeries> series;
    // The accepting condition; empty without one.
    ExpressionHandle predicate;
    bool filtered = false;
    uint32_t acceptedRuns = 0;
    uint32_t totalRuns = 0;
};

#endif
