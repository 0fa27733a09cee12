// The delay stage of the stochastic concrete semantics: given a concrete state, it decides how much
// time passes before the next discrete step and which process takes that step, advances the clocks
// at their current rates and hands the state on.
//
// No time passes while a process must act at once (a committed location, an urgent location, an
// enabled urgent broadcast send, an invariant at its bound); one of those processes is then drawn.
// Otherwise every process draws a delay: uniform between the time its first edge becomes enabled and
// the bound its invariant or an urgent-channel edge sets, or, without such a bound, that time plus an
// exponential draw at the location's rate. The smallest delay wins (ties drawn uniformly). While the
// model has no global state, a process keeps its drawn delay until it moves (a race); models whose
// dynamics need following in small steps advance by at most the time step. The delay may also be cut
// by the run's time bound, the invariants, and the moment a watched expression or stop condition
// becomes true; in the last two cases the state goes to the owner's query sink instead. A query whose
// values change while time passes in ways no delay can foresee (a clock read through arithmetic)
// observes the delays: the System's query mark makes the delay advance by at most the time step, and
// the state after every finite delay above 0 goes to the query sink before any process moves.
//
// A handshake on a binary channel is its sender's to draw: the sending edge becomes enabled once some
// other process's receiving edge is enabled too, and a delay drawn so is never kept. A receiver draws
// no delay for it, but is not stuck while a sender may come; where the receiver must act at once and
// can only receive, the processes that can send to it now are drawn in its place.
#ifndef KALVEX_STATISTICAL_CONCRETE_DELAY_H
#define KALVEX_STATISTICAL_CONCRETE_DELAY_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/random_generator.h"
#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"
#include "runtime/expression.h"
#include "statistical/concrete_successor.h"
#include "statistical/simulator_diagnostics.h"

class CSDecorator;
class Location;

class ConcreteDelay : public pipeline::AbstractFilter<ConcreteState, ConcreteSuccessor>, private SimuError {
  public:
    // "verifier:SYSTEM", "verifier:FEEDBACK" (a std::string*), "verifier:EXPRESSION" (watched),
    // "verifier:SMCCOVER", "verifier:SMCSTOPCONDITION", "verifier:SMCDELAYVARIABLE", "verifier:DELTATIME".
    void setProperty(const char* key, void* value) override;
    // One delay step on the state, in place. False when a diagnostic abandoned the run (the state is
    // then unchanged); otherwise what the receiving stage answered.
    bool put(ConcreteState* state) override;

    // What the owning checker sets directly.
    using SimuError::setErrorFlag;
    using SimuError::setFeedback;
    // The clock that measures the run's time bound (an expression giving its number); null: the
    // System's own last clock, "#time" while a statistical check runs.
    void setBoundClock(Expression* clock) { boundClock = ExpressionHandle(clock); }
    // Below 1: the run is not bounded by time.
    void setTimeBound(int32_t bound) noexcept { timeBound = bound; }
    // A time-bounded run ends at its bound: after a delay that takes the bound clock past it no process
    // moves, so that what a step beyond the bound would do, an error included, is no part of the run.
    void setRunEnd(std::optional<int32_t> bound) noexcept { runEnd = bound; }
    // Receives the state when the watched expression or the stop condition becomes true within a delay.
    void setQuerySink(pipeline::Sink<ConcreteState>* sink) noexcept { querySink = sink; }
    // The query sink also receives the state after every finite delay above 0; when it answers true
    // the step ends there, no process moving.
    void setObservesDelays(bool observes) noexcept { observesDelays = observes; }
    // Set to true by a step that found no finite delay.
    void setInfiniteDelayFlag(bool* flag) noexcept { infiniteDelayFlag = flag; }
    // Receives the stop condition's outcome at every delay step.
    void setStopFlag(bool* flag) noexcept { stopFlag = flag; }
    // Before each run: no process keeps a drawn delay.
    void clearStoredDelays();
    // One flag per process: its stored delay is valid. The transition stage clears the flags of the
    // processes that move.
    std::vector<bool>& hasStoredDelay() noexcept { return storedDelayValid; }

  private:
    // What one process's delay came to.
    enum class Outcome { Delay, LeftOut, Abandoned };

    Outcome delayOf(ConcreteState& state, int32_t process, const Location& location, CSDecorator& decorator,
                    double& delay);
    // The run-time delay bound of the owner, from the bound clock's value and rate.
    double timeBoundDelay(ConcreteState& state) const;
    // The number of the clock that measures the run's bound.
    int32_t boundClockNumber(ConcreteState& state) const;
    bool pastRunEnd(ConcreteState& state) const;
    // Clocks by their rates (clock 0 stays), snapped to integers within 1e-10; stored delays and
    // coverage follow.
    void advance(ConcreteState& state, double delay);
    void checkInvariants(ConcreteState& state) const;
    void setUrgentMode();
    // Adds a process that must act at once to the step's candidates, or the senders it takes a
    // handshake with when it can only receive on binary channels.
    void addUrgentMover(ConcreteState& state, int32_t process, const Location& location,
                        int32_t processCount);
    // Once only, so a process is not drawn more often for being added on several grounds.
    void addCandidate(int32_t process);
    // The delay after which a process other than `process` has an edge enabled that takes the other side
    // of the handshake `sync`: 0 when one is enabled now, infinite when none will be.
    double partnerEnabling(ConcreteState& state, int32_t process, int32_t sync, CSDecorator& decorator) const;
    void collectCommittedMovers(ConcreteState& state, int32_t processCount);

    ExpressionHandle watchExpression;
    ExpressionHandle stopCondition;
    ExpressionHandle boundClock;
    int32_t timeBound = 0;
    std::optional<int32_t> runEnd;
    pipeline::Sink<ConcreteState>* querySink = nullptr;
    bool* infiniteDelayFlag = nullptr;
    bool* stopFlag = nullptr;
    bool hasWatchExpression = false;
    bool coverage = false;
    bool hasStopCondition = false;
    bool observesDelays = false;
    std::vector<bool> storedDelayValid;
    std::vector<double> storedDelay;
    double* delayVariable = nullptr;
    base::RandomGenerator random;
    double timeStep = 0.01;

    // Per-step tables, kept so a step allocates nothing once they have grown.
    std::vector<double> rates;
    std::vector<int32_t> candidates;
    std::vector<int32_t> ties;
    // In a committed state: the committed processes' enabled receptions as (process, channel).
    std::vector<std::pair<int32_t, int32_t>> committedReceives;
    bool urgentMode = false;
    // The smallest invariant bound of the step.
    double invariantBound = 0;
    // The delay stepping follows the dynamics in steps of `timeStep`.
    bool stepping = false;
};

#endif
