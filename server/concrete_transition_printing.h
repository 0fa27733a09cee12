// The stages that write the transitions enabled from a concrete state, each with the window of delays
// after which its guards hold and the window in which taking it reaches a state within the target's
// invariants. A record is one line: "0 " when every edge is controllable, else "1 "; the guard window;
// the target window; "0 "; the edges; "\n.\n ". A transition whose guards never hold is not written. A
// guard kept whole holds on every zone: it is read on the concrete state, so its transition is written
// only where it holds there, with both windows cut to no delay.
//
// The records are written behind the successor stage, which tells the receivers that take part in a
// broadcast: a broadcast whose receivers' clock guards split the source gives one transition per set
// of receivers, each with the part of the source where exactly those receivers take part (the sender
// alone where none can). Such a part may hold the concrete values at several stretches of delays
// apart; then each stretch has its own record.
#ifndef KALVEX_SERVER_CONCRETE_TRANSITION_PRINTING_H
#define KALVEX_SERVER_CONCRETE_TRANSITION_PRINTING_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

class ConcreteState;
class Edge;
class SymbolicState;
class System;

// A stretch of delays in which the concrete clock values lie in a zone: its bounds as written, and the
// delays themselves.
struct DelayWindow {
    double lower = 0;
    double upper = 0;
    bool lowerStrict = false;
    bool upperStrict = false;
    double firstDelay = 0;
    double lastDelay = 0;
};

// In front of the successor stage: drops the transitions that the concrete state cannot take at any
// delay, whatever receivers of a broadcast take part, and passes the others on. It signals the end of
// the source to the stages behind it whenever the synchronisation of the first edge changes, and at
// the end: the successor stage may hold a broadcast's transitions back until then, to split them by
// their receivers' guards, so they reach the printer in the order they came, and the receiver sets of
// one channel are still compared with one another.
//
// A broadcast receiver whose guard is kept whole holds on every zone, so the stages before this one
// take it along at every delay. Where its guard fails on the concrete state it is left out, and the
// transition is passed on only when it is the one that stands for its process staying out.
class ConcreteSourceFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    explicit ConcreteSourceFilter(ConcreteState& state) : state(state) {}

    bool put(Successor* successor) override;

  private:
    // Leaves out of the broadcast the receivers kept whole whose guards fail on the concrete state.
    // False when what is left is some other transition's to list.
    bool leaveOutFailingReceivers(Successor& successor, int32_t channel);
    // Whether leaving the receiver's process out is this transition's to list: the process can
    // receive by none of its edges, and no edge kept whole before the receiver leaves it out as well.
    bool standsForLeftOut(const Edge& receiver, int32_t channel, SymbolicState& source);

    ConcreteState& state;
    // The edges kept, reused from transition to transition.
    std::vector<const Edge*> kept;
    bool running = false;
    int32_t synchronisation = 0;
};

// The end of the concrete chain: writes the records of each transition it gets. Its source is the
// part of the source state where the transition's guards hold, which the successor stage records into
// `getRecordedSource()`; its target is let delay unless it is urgent or committed and must leave a
// zone within its invariants, else the target window is empty.
class PrintConcreteTransitionSink : public pipeline::Sink<Successor> {
  public:
    // `everyStretch`: a source that holds the concrete values at several stretches of delays gets a
    // record for each; otherwise only the first is written.
    PrintConcreteTransitionSink(System& system, ConcreteState& state, std::ostream& out, bool everyStretch);
    ~PrintConcreteTransitionSink() override;
    PrintConcreteTransitionSink(const PrintConcreteTransitionSink&) = delete;
    PrintConcreteTransitionSink& operator=(const PrintConcreteTransitionSink&) = delete;

    // A null put answers true.
    bool put(Successor* successor) override;
    SymbolicState* getRecordedSource() const noexcept { return recordedSource; }

  private:
    // Whether the target leaves a zone within its invariants.
    static bool settle(SymbolicState& target);
    void write(const Successor& successor, SymbolicState* target);

    SymbolicState* recordedSource;
    ConcreteState& state;
    std::ostream& out;
    bool everyStretch;
    // The stretches of the transition being written, reused from transition to transition.
    std::vector<DelayWindow> guards;
    std::vector<DelayWindow> reaching;
};

#endif
