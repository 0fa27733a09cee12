// Diagnostic traces as sequences of transitions: forward iterators that a job reads to replay the
// path to a found state.
//
// A trace holds only transitions (interned edge arrays, never owned); the states are recomputed by
// replaying them from the initial state. Traces are counted snapshots: later changes of the store
// they came from do not reach them.
#ifndef KALVEX_EXPLORER_TRACE_H
#define KALVEX_EXPLORER_TRACE_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "foundation/base/object.h"

class Edge;

using Transition = const Edge* const*;

class Trace : public base::Object {
  public:
    // The shared empty transition: one terminating null. It stands for "no transition" where a
    // transition is expected (a first step, the start of a replay).
    static Transition emptyTransition() noexcept;

    // Back to the first transition.
    virtual void rewind() = 0;
    // On to the next transition; no effect at the end.
    virtual void next() = 0;
    virtual int32_t length() const = 0;
    // The transition at the position; only meaningful before the end.
    virtual Transition current() const = 0;
    virtual bool atEnd() const = 0;
};

using TraceHandle = base::Handle<Trace>;

// The trace without transitions.
class NullTrace : public Trace {
  public:
    void rewind() override {}
    void next() override {}
    int32_t length() const override { return 0; }
    Transition current() const override { return emptyTransition(); }
    bool atEnd() const override { return true; }
};

// The transitions of a stored chain, oldest first.
class MTSTrace : public Trace {
  public:
    void pushFront(Transition transition) { transitions.push_front(transition); }

    void rewind() override { position = 0; }
    void next() override {
        if (!atEnd()) ++position;
    }
    int32_t length() const override { return static_cast<int32_t>(transitions.size()); }
    Transition current() const override { return transitions[position]; }
    bool atEnd() const override { return position >= transitions.size(); }

  private:
    std::deque<Transition> transitions;
    size_t position = 0;
};

// One trace followed by another (the path to a loop, then the loop); the parts are shared.
class ConcatTrace : public Trace {
  public:
    ConcatTrace(TraceHandle first, TraceHandle second);

    void rewind() override;
    void next() override;
    int32_t length() const override { return first->length() + second->length(); }
    Transition current() const override { return part->current(); }
    bool atEnd() const override { return !part; }

  private:
    TraceHandle first;
    TraceHandle second;
    // The part being walked; empty after the last transition of the second.
    TraceHandle part;
};

// A trace of exactly one transition.
class OneStepTrace : public Trace {
  public:
    explicit OneStepTrace(Transition transition) : transition(transition) {}

    void rewind() override { done = false; }
    void next() override { done = true; }
    int32_t length() const override { return 1; }
    Transition current() const override { return transition; }
    bool atEnd() const override { return done; }

  private:
    Transition transition;
    bool done = false;
};

// Both parts when both have transitions, else the one that has (the second when neither has).
TraceHandle concatenateTraces(const TraceHandle& first, const TraceHandle& second);

#endif
