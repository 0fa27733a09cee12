// The comparison of two probabilities, Pr[bound1](op1 φ1) >= Pr[bound2](op2 φ2): is the probability of
// the first at least u1 times that of the second, or at most u0 times? Pairs of runs, one for each
// formula with its own bound and operator, go through the checker's one chain (progress, delay,
// transition, query) and feed two sequential tests at once: whether the two outcomes practically
// always agree, and Wald's test of the ratio on the pairs whose outcomes differ.
//
// With the parametric option and two bounds alike, the tests run at a row of horizons up to the bound
// (the bucket width apart, or the bound split into the bucket count, 200 when none is given), and the
// row of decisions becomes the job's comparison curve, each value at its horizon. A step-bounded
// formula is judged at a horizon by the number of steps its run took. "(N runs) " goes into the
// feedback text, N counting both formulas' runs, unless a Zeno run or a simulator diagnostic aborted
// the check: it then answers false and leaves no curve.
#ifndef KALVEX_STATISTICAL_COMPARISON_CHECKER_H
#define KALVEX_STATISTICAL_COMPARISON_CHECKER_H

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/pipeline/compound_filter.h"
#include "runtime/concrete_state.h"
#include "runtime/expression.h"
#include "statistical/run_bounds.h"
#include "statistical/run_chain.h"

class AbstractJob;
class ConcreteQuery;
class RunStart;

class ProbaCompareChecker : public pipeline::CompoundFilter<ConcreteState, bool> {
  public:
    // Creates and wires the member stages.
    ProbaCompareChecker();

    // The checker's own keys, then every key to every member.
    void setProperty(const char* key, void* value) override;
    // Builds the chain and adds "#time" to the System.
    void start() override;
    // Removes "#time".
    void finish() override;
    // The whole check from the initial state (not kept); the outcome goes to the next stage too.
    // RuntimeException for test parameters out of range and for a row of more than a million horizons,
    // before any run.
    bool put(ConcreteState* initial) override;

    // The bucket count the check used (200 when a parametric check had none).
    int32_t getBucketCount() const noexcept { return bucketCount; }

  private:
    // The clock that measures one formula's runs.
    class FormulaClock : public BoundClock {
      public:
        void set(ExpressionHandle clock) { boundClock = std::move(clock); }
    };

    // One side of the comparison.
    struct Formula {
        ExpressionHandle expression;
        FormulaClock clock;
        RunBound bound;
        bool box = false;
        ZenoGuard zeno;
    };

    // What one run showed: the formula's outcome (box already applied) and the moment the run ended,
    // its time or, for a step-bounded formula, its step count.
    struct RunOutcome {
        bool holds = false;
        double moment = 0.0;
    };

    bool check(const ConcreteState& initial);
    void readFormulas(Formula& first, Formula& second) const;
    // False when the run had to be abandoned.
    bool run(const ConcreteState& initial, RunStart& runStart, Formula& formula, RunOutcome& outcome);

    RunChain chain;
    ConcreteQuery* query;
    bool abortFlag = false;
    bool deadEnd = false;
    bool parametric = false;
    double bucketWidth = 0.0;
    int32_t bucketCount = 0;
    AbstractJob* job = nullptr;
    double deltaMinus = 0.01;
    double deltaPlus = 0.01;
    double alpha = 0.001;
    double beta = 0.001;
    double u0 = 0.9;
    double u1 = 1.1;
    int32_t steps = 0;
    std::string* feedback = nullptr;
    int64_t runs = 0;
    // The flags of the current run, which the query stage raises.
    bool stop = false;
    bool satisfied = false;
};

#endif
