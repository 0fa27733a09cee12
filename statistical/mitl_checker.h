// The checker of Pr(φ) for a formula φ of metric interval temporal logic: it draws the fixed number
// of runs that the Chernoff-Hoeffding bound asks for (the estimate is then within ε of the true
// probability with confidence 1 - α), rewrites the formula along every run until it is decided, and
// counts the runs that satisfy it. A run has no bound of its own: every window of the formula is
// bounded, so the formula is decided after a bounded time, or when time can pass forever.
//
// The estimate, its interval [p - ε, p + ε] cut to [0, 1] and the histogram of the times at which the
// accepted runs were decided go into the job, "(N runs) " into the feedback text. A Zeno run or a
// simulator diagnostic ends the check at once: the outcome is false, the feedback keeps its message,
// and the job's estimate stays -1 (undecided).
#ifndef KALVEX_STATISTICAL_MITL_CHECKER_H
#define KALVEX_STATISTICAL_MITL_CHECKER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/mitl_formula.h"
#include "foundation/pipeline/compound_filter.h"
#include "runtime/concrete_state.h"
#include "statistical/run_bounds.h"
#include "statistical/run_chain.h"

class AbstractJob;
class ConcreteMitlQuery;
class RunStart;

// ⌈ln(2/α) / (2ε²)⌉, computed in double; SystemException "$Invalid_run_value" when it is not a
// number of runs between 1 and the int range.
int32_t mitlRunCount(double alpha, double epsilon);

class ProbaMitl : public pipeline::CompoundFilter<ConcreteState, bool>, private BoundClock {
  public:
    // Creates and wires the member stages.
    ProbaMitl();

    // The checker's own keys, then every key to every member.
    void setProperty(const char* key, void* value) override;
    // Builds the chain and adds "#time" to the System.
    void start() override;
    // Removes "#time".
    void finish() override;
    // The whole check from the initial state (not kept); the outcome goes to the next stage too.
    bool put(ConcreteState* initial) override;

    int32_t getRunCount() const noexcept { return runCount; }
    int32_t getRunsDone() const noexcept { return runsDone; }

  private:
    bool check(const ConcreteState& initial);
    // One run until its formula is decided or time passes forever; false when the check was aborted.
    // `decisionTime` is the time at which the last step started.
    bool run(const ConcreteState& initial, RunStart& runStart, double& decisionTime);

    AbstractJob* job = nullptr;
    bool abort = false;
    bool runEnded = false;
    int32_t transitionCount = 0;
    double histogramWidth = 0;
    int32_t histogramBars = 0;
    std::string* feedback = nullptr;
    RunChain chain;
    ConcreteMitlQuery* query;
    int32_t runCount = 0;
    int32_t runsDone = 0;
    MitlHandle formula;
    double epsilon = 0;
    double alpha = 0;
    bool decided = false;
    bool accepted = false;
    double stepDelay = 0;
    // A formula run is Zeno when time advances by at most 1.0 in a stretch of steps.
    ZenoGuard zeno{1.0};
};

#endif
