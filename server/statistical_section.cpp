// The statistical section of a query reply: the model checker's result text as the M line, then a
// block of interval or mean lines and plot text, escaped and ended by the line ".". Which block a job
// gets depends on what its checker left in it, tested in this order: the trajectories of a simulate
// query; a built histogram (the sample of an estimate, expected value or formula query), with its
// interval or mean line and plots; a probability or mean without a histogram; nothing but a
// comparison curve, if any.
#include <locale>
#include <sstream>

#include "server/query_reply.h"
#include "server/reply_writer.h"
#include "server/result_text.h"
#include "statistical/plot_text.h"
#include "statistical/sample_statistics.h"

namespace {

// The kinds whose checkers leave a probability interval in the job.
bool hasInterval(PropertyKind kind) noexcept {
    return kind == kindProbaBoxEstimate || kind == kindProbaDiamondEstimate || kind == kindMitl;
}

void writeInterval(std::ostream& block, const AbstractJob& job) {
    block << "R [" << clampProbability(job.lowerBound) << ',' << clampProbability(job.upperBound) << "]\\\n";
}

// The exact binomial interval of the accepted runs among all runs, not clamped. With no run made
// there is nothing to narrow the interval (and the binomial bounds have no such case).
void writeAcceptanceInterval(std::ostream& block, const SimulationData& simulations, double alpha) {
    double lower = 0;
    double upper = 1;
    if (simulations.totalRuns > 0) {
        lower = binomialLowerBound(simulations.totalRuns, simulations.acceptedRuns, alpha);
        upper = binomialUpperBound(simulations.totalRuns, simulations.acceptedRuns, alpha);
    }
    block << "R [" << lower << ',' << upper << "]\\\n";
}

void writeComparison(std::ostream& block, const AbstractJob& job) {
    if (job.comparison.count != 0) writePlot(block, job.comparison, 1.0);
}

// The plots of a histogram; an estimate of the diamond form adds the confidence intervals of the
// density and of the probability.
void writeHistogramPlots(std::ostream& block, const SampleHistogram& histogram, bool withIntervals,
                         double alpha, double epsilon) {
    writeDensityDistribution(block, histogram, alpha, epsilon);
    if (withIntervals) writeDensityConfidenceIntervals(block, histogram, alpha, epsilon);
    writeProbabilityDistribution(block, histogram, alpha, epsilon);
    if (withIntervals) writeProbabilityConfidenceIntervals(block, histogram, alpha, epsilon);
    writeCumulativeDistribution(block, histogram, alpha, epsilon);
    writeCumulativeConfidenceIntervals(block, histogram, alpha, epsilon);
    writeFrequencyHistogram(block, histogram, alpha, epsilon);
}

}  // namespace

void writeStatisticalSection(std::ostream& out, const ModelChecker& checker, const AbstractJob& job,
                             const Options& options) {
    const double alpha = options.alpha;
    const double epsilon = options.epsilon;
    const PropertyKind kind = reportedKind(job);
    const SampleHistogram& histogram = job.histogram;
    std::ostringstream block;
    block.imbue(std::locale::classic());
    if (kind == kindSimulate || kind == kindSimulateFiltered) {
        // An abandoned simulation keeps its kept runs' plot but estimates nothing.
        if (job.simulations.filtered && !job.aborted) writeAcceptanceInterval(block, job.simulations, alpha);
        writePlot(block, job.simulations, job);
    } else if (!histogram.buckets.empty() && histogram.bucketWidth > 0) {
        if (hasInterval(kind)) {
            writeInterval(block, job);
        } else if (kind == kindProbaExpected) {
            block << "R " << job.value << " \u00b1 " << meanConfidence(histogram, alpha) << "\\\n";
        }
        // The box form's estimate carries its interval only.
        if (kind != kindProbaBoxEstimate) {
            writeHistogramPlots(block, histogram, kind == kindProbaDiamondEstimate, alpha, epsilon);
            writeComparison(block, job);
        }
    } else if (job.value >= 0) {
        // An abandoned check estimated nothing; a test against 0 still holds its bound as value.
        if (hasInterval(kind) && !job.aborted) writeInterval(block, job);
        writeComparison(block, job);
    } else {
        writeComparison(block, job);
    }
    writeResultLine(out, checker.getResultText());
    writeEscaped(out, block.str());
}
