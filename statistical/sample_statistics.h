// The summary of a sample of run values (a job's SampleHistogram): extremes, sums and bucket counts
// built once from the whole sample, and the confidence intervals read from it: the Student-t
// half-width of the mean and the exact (Clopper-Pearson) binomial bounds of a probability.
#ifndef KALVEX_STATISTICAL_SAMPLE_STATISTICS_H
#define KALVEX_STATISTICAL_SAMPLE_STATISTICS_H

#include <cstdint>
#include <string>
#include <vector>

#include "explorer/statistical_records.h"

// Fills every field of the histogram from the sample (in the order the runs produced it); an empty
// sample leaves it unbuilt. A requested width above 0 decides the buckets, else a requested count
// above 0, else the square root of the sample size. Raises RuntimeException "Bad value for statistical
// parameter histogram bucket count" (or "... bucket width") before allocating more than a million
// buckets, and the width message for a negative width.
void build(SampleHistogram& histogram, bool realValued, uint32_t requestedCount, double requestedWidth,
           const std::vector<double>& sample, uint32_t totalRuns, std::string label);

// The half-width of the two-sided Student-t confidence interval of the sample mean at level 1 - alpha.
// Raises RuntimeException for fewer than two values or alpha / 2 outside (0, 1).
double meanConfidence(const SampleHistogram& histogram, double alpha);

// The exact binomial confidence bounds of a probability after `successes` of `trials` (trials > 0),
// each at probability alpha / 2: 0 for no success, 1 when every trial succeeded.
double binomialLowerBound(uint32_t trials, uint32_t successes, double alpha);
double binomialUpperBound(uint32_t trials, uint32_t successes, double alpha);

#endif
