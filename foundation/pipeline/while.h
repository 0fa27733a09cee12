// A filter that fans each item out to every sink connected to it, in connection order, stopping at
// the first sink that refuses it.
#ifndef KALVEX_FOUNDATION_PIPELINE_WHILE_H
#define KALVEX_FOUNDATION_PIPELINE_WHILE_H

#include <vector>

#include "foundation/pipeline/stage.h"

namespace pipeline {

template <class T>
class While : public Filter<T, T> {
  public:
    // Appends: a While may be connected to several sinks, none of which it owns.
    void setSink(Sink<T>* sink) override { sinks.push_back(sink); }
    // Forgets every sink, so that a chain wired again does not deliver twice.
    void clearSinks() noexcept { sinks.clear(); }

    // True exactly when every sink accepted the item (and when there are no sinks).
    bool put(T* item) override {
        for (Sink<T>* sink : sinks) {
            if (!sink->put(item)) return false;
        }
        return true;
    }

  private:
    std::vector<Sink<T>*> sinks;
};

}  // namespace pipeline

#endif
