// The probability checker of the queries Pr[bound](<> φ) and Pr[bound]([] φ), alone (an estimate) or
// compared with a bound θ (a hypothesis test). It simulates runs from copies of the initial state
// through its own chain (progress, delay, transition, query) until Wald's sequential test decides
// between "at least θ + δ+" and "at most θ - δ-", or until the exact binomial interval of the estimate
// is at most 2ε wide. The box forms come with the negated formula, and each run's outcome is inverted.
//
// The estimate, its interval and the histogram of the satisfying runs' durations go into the job;
// "(N runs) " goes into the feedback text unless a Zeno run or a simulator diagnostic aborted the
// check, which then answers false and leaves the job's numbers alone.
#ifndef KALVEX_STATISTICAL_PROBABILITY_CHECKER_H
#define KALVEX_STATISTICAL_PROBABILITY_CHECKER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pipeline/compound_filter.h"
#include "runtime/concrete_state.h"
#include "statistical/run_bounds.h"
#include "statistical/run_chain.h"

class AbstractJob;
class ConcreteQuery;
class RunStart;

class ProbaChecker : public pipeline::CompoundFilter<ConcreteState, bool>, private BoundClock {
  public:
    // Creates and wires the member stages.
    ProbaChecker();

    // The checker's own keys, then every key to every member.
    void setProperty(const char* key, void* value) override;
    // Builds the chain and adds "#time" to the System.
    void start() override;
    // Removes "#time".
    void finish() override;
    // The whole check from the initial state (not kept); the outcome goes to the next stage too.
    bool put(ConcreteState* initial) override;

  private:
    // One run's outcome before inversion; sets `aborted` instead when the run had to be abandoned.
    bool run(const ConcreteState& initial, RunStart& runStart, std::unique_ptr<ConcreteState>& runState,
             bool& aborted);
    bool check(const ConcreteState& initial);
    std::string histogramLabel() const;

    RunChain chain;
    ConcreteQuery* query;

    RunBound bound;
    bool abortFlag = false;
    bool deadEnd = false;
    bool stopCondition = false;
    double bucketWidth = 0.0;
    int32_t bucketCount = 0;
    AbstractJob* job = nullptr;
    bool invert = false;
    bool estimate = true;
    double theta = 0.5;
    double epsilon = 0.1;
    double deltaMinus = 0.01;
    double deltaPlus = 0.01;
    double alpha = 0.001;
    double beta = 0.001;
    int32_t steps = 0;
    std::string* feedback = nullptr;
    int32_t successes = 0;
    int32_t runs = 0;
    // The flags of the current run, which the query stage raises.
    bool stop = false;
    bool satisfied = false;
    ZenoGuard zeno;
};

#endif
