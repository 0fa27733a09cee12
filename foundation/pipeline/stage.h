// The typed stage interfaces through which items (states, successors, zones, verdicts) flow.
//
// Items travel as pointers and are never copied or owned by the framework. Every stage receives
// start, finish and its configuration (setProperty) from the collection that owns it; a filter
// passes items on to its next stage but never forwards those calls.
#ifndef KALVEX_FOUNDATION_PIPELINE_STAGE_H
#define KALVEX_FOUNDATION_PIPELINE_STAGE_H

#include <cstddef>

namespace pipeline {

class Connectable {
  public:
    virtual ~Connectable() = default;
    // Called once before the first item.
    virtual void start() {}
    // Called once after the last item.
    virtual void finish() {}
    // Hands a configuration value to the stage. Keys are compared by identity (see property_keys.h);
    // a stage ignores keys it does not know.
    virtual void setProperty(const char* key, void* value) {
        (void)key;
        (void)value;
    }
};

template <class T>
class Sink : public virtual Connectable {
  public:
    // True when the item was taken (stored, passed on or consumed), false when it was refused.
    virtual bool put(T* item) = 0;
};

template <class T>
class Source : public virtual Connectable {
  public:
    // Moves the next waiting item into `out`; false when nothing waits.
    virtual bool get(T& out) = 0;
};

template <class T>
class Generator {
  public:
    virtual ~Generator() = default;
    // Connects the stage that receives this stage's output.
    virtual void setSink(Sink<T>* next) = 0;
};

template <class In, class Out>
class Filter : public Sink<In>, public Generator<Out> {};

// A filter with one next stage, which it does not own.
template <class In, class Out>
class AbstractFilter : public Filter<In, Out> {
  public:
    void setSink(Sink<Out>* sink) override { next = sink; }

  protected:
    Sink<Out>* next = nullptr;
};

// A stage that keeps items for a later get: the waiting lists and stacks of a search.
template <class In, class Out>
class Buffer : public Sink<In>, public Source<Out> {
  public:
    // The number of items waiting.
    virtual size_t size() const = 0;
};

}  // namespace pipeline

#endif
