// The expected-value checker of the queries E[bound; N](max: e) and E[bound; N](min: e): N runs from
// copies of the initial state through its own chain (progress, delay, transition, value), each bounded
// as the query says; in every run it takes the largest (or smallest) value the expression has in the
// states up to the bound, and reports the mean of these per-run extremes with their histogram.
//
// The value of the state in which a run ends (past the time bound, after the last allowed step, after
// a delay that never ends) is not counted. A value that changes while time passes is also taken at the
// end of every delay, before any process moves: a clock, which changes linearly, exactly, also at the
// moment the time bound falls within a delay; a value that reads a clock through arithmetic at every
// time step (the delay stage steps while the System's query mark is set). The mean and the histogram
// go into the job and "(N runs) " into the feedback text, unless a Zeno run or a simulator diagnostic
// aborted the check: it then answers false and leaves the job's numbers alone.
#ifndef KALVEX_STATISTICAL_EXPECTATION_CHECKER_H
#define KALVEX_STATISTICAL_EXPECTATION_CHECKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pipeline/compound_filter.h"
#include "runtime/concrete_state.h"
#include "statistical/run_bounds.h"
#include "statistical/run_chain.h"

class AbstractJob;
class ConcreteValue;
class RunStart;

class ProbaEChecker : public pipeline::CompoundFilter<ConcreteState, bool>, private BoundClock {
  public:
    // Creates and wires the member stages.
    ProbaEChecker();

    // The checker's own keys, then every key to every member; "verifier:EXPRESSION" is the observed
    // expression, which the delay stage also watches.
    void setProperty(const char* key, void* value) override;
    // Builds the chain and adds "#time" to the System.
    void start() override;
    // Removes "#time".
    void finish() override;
    // The whole check from the initial state (not kept); the outcome goes to the next stage too.
    bool put(ConcreteState* initial) override;

  private:
    // The delay stage's query sink: the states after the delays and those in which a watched formula
    // became true.
    class DelayEnd : public pipeline::Sink<ConcreteState> {
      public:
        explicit DelayEnd(ProbaEChecker& owner) noexcept : owner(owner) {}
        // Never ends the step.
        bool put(ConcreteState* state) override;

      private:
        ProbaEChecker& owner;
    };

    // The extreme of one run into `best`; false when the run had to be abandoned.
    bool run(const ConcreteState& initial, RunStart& runStart);
    // Takes the value at the end of a delay that began at `delayStart` with `startValue`.
    void observeDelayEnd(ConcreteState& state);
    void takeExtreme(double seen) noexcept;
    void storeResults(const std::vector<double>& values, double sum);

    RunChain chain;
    ConcreteValue* value;
    RunBound bound;
    bool abortFlag = false;
    bool deadEnd = false;
    int32_t bucketCount = 0;
    AbstractJob* job = nullptr;
    int32_t steps = 0;
    int32_t runCount = 0;
    std::string* feedback = nullptr;
    // The observed value of the last state the chain produced.
    double current = 0.0;
    // The current run's extreme, whether the maximum is sought, and the time and value at the start of
    // the delay under way.
    double best = 0.0;
    bool maximum = true;
    double delayStart = 0.0;
    double startValue = 0.0;
    // The observed expression has clock type: it changes linearly while time passes.
    bool linear = false;
    double bucketWidth = 0.0;
    ZenoGuard zeno;
};

#endif
