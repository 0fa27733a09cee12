// The stages that write the transitions enabled from a concrete state, each with the window of delays
// after which its guards hold and the window in which taking it reaches a state within the target's
// invariants. A record is one line: "0 " when every edge is controllable, else "1 "; the guard window;
// the target window; "0 "; the edges; "\n.\n ". A transition whose guards never hold is not written. A
// guard kept whole holds on every zone: it is read on the concrete state, so its transition is written
// only where it holds there, with both windows cut to no delay.
#ifndef KALVEX_SERVER_CONCRETE_TRANSITION_PRINTING_H
#define KALVEX_SERVER_CONCRETE_TRANSITION_PRINTING_H

#include <ostream>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

class ConcreteState;
class SymbolicState;

// The end of the concrete chain: lets the target delay unless it is urgent or committed and accepts
// it when its invariants leave a zone. Like every stage it owns the state it is given: an accepted
// target is kept for the printer to take, a rejected one goes back to the pool.
class SuccessorSink : public pipeline::Sink<Successor> {
  public:
    SuccessorSink() = default;
    SuccessorSink(const SuccessorSink&) = delete;
    SuccessorSink& operator=(const SuccessorSink&) = delete;
    ~SuccessorSink() override;

    // A null put answers true.
    bool put(Successor* successor) override;
    // The target of the last accepting put, now the caller's; null when none was accepted since.
    SymbolicState* takeTarget() noexcept;

  private:
    SymbolicState* target = nullptr;
};

// Writes one record per transition and puts a copy of its guarded source through the stages behind
// it, which own that copy; the target they reach comes back through the sink. The end of the source
// is signalled after every transition, so a stage that holds successors back passes them on at once.
class PrintConcreteTransitionFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    PrintConcreteTransitionFilter(ConcreteState& state, SuccessorSink& sink, std::ostream& out)
        : state(state), sink(sink), out(out) {}

    bool put(Successor* successor) override;

  private:
    ConcreteState& state;
    SuccessorSink& sink;
    std::ostream& out;
};

#endif
