// The stages that write the transitions enabled from a concrete state, each with the window of delays
// after which its guards hold and the window in which taking it reaches a state within the target's
// invariants. A record is one line: "0 " when every edge is controllable, else "1 "; the guard window;
// the target window; "0 "; the edges; "\n.\n ". A transition whose guards never hold is not written.
#ifndef KALVEX_SERVER_CONCRETE_TRANSITION_PRINTING_H
#define KALVEX_SERVER_CONCRETE_TRANSITION_PRINTING_H

#include <ostream>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

class ConcreteState;

class PrintConcreteTransitionFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    PrintConcreteTransitionFilter(const ConcreteState& state, std::ostream& out) : state(state), out(out) {}

    bool put(Successor* successor) override;

  private:
    const ConcreteState& state;
    std::ostream& out;
};

// The end of the concrete chain: lets the target delay unless it is urgent or committed and accepts
// it when its invariants leave a zone. The caller keeps the target.
class SuccessorSink : public pipeline::Sink<Successor> {
  public:
    bool put(Successor* successor) override;
};

#endif
