// The plot text of statistical replies: plots ("P"), data series ("D") and comments ("C"), one per
// line, each line ending with a backslash and a newline, which the client draws. Three sources: the
// sample summary of a job gives seven histogram plots with their comments, the curve of a comparison
// of probabilities one plot, and the trajectories of a simulate query one plot with a coloured line per
// observed expression and run. Numbers take the stream's notation.
#ifndef KALVEX_STATISTICAL_PLOT_TEXT_H
#define KALVEX_STATISTICAL_PLOT_TEXT_H

#include <cstdint>
#include <iosfwd>

#include "explorer/statistical_records.h"

class AbstractJob;

// The histogram plots of a built histogram, each followed by writeComments; alpha sets the
// confidence level of the limits and the mean.
void writeFrequencyHistogram(std::ostream& out, const SampleHistogram& histogram, double alpha,
                             double epsilon);
void writeCumulativeDistribution(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                 double epsilon);
void writeProbabilityDistribution(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                  double epsilon);
void writeDensityDistribution(std::ostream& out, const SampleHistogram& histogram, double alpha,
                              double epsilon);
void writeCumulativeConfidenceIntervals(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                        double epsilon);
void writeDensityConfidenceIntervals(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                     double epsilon);
void writeProbabilityConfidenceIntervals(std::ostream& out, const SampleHistogram& histogram, double alpha,
                                         double epsilon);
// Parameters (when alpha > 0), runs, span and, with two values or more and alpha > 0, the mean.
void writeComments(std::ostream& out, const SampleHistogram& histogram, double alpha, double epsilon);

// The comparison curve, each value multiplied by `scale`.
void writePlot(std::ostream& out, const ComparisonData& comparison, double scale);
// The trajectories; the x-axis title comes from the job's run bound. Nothing when the first series has
// no run.
void writePlot(std::ostream& out, const SimulationData& simulations, const AbstractJob& job);

// The colour of a trajectory: hue in degrees and brightness at full saturation, scaled to Euclidean
// length 255, as red × 65536 + green × 256 + blue.
uint32_t trajectoryColour(float hue, float brightness);

#endif
