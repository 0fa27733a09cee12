// A sink that hands each item to a function object (a bound member function, an appender ...).
#ifndef KALVEX_FOUNDATION_PIPELINE_FUNCTION_TO_SINK_ADAPTER_H
#define KALVEX_FOUNDATION_PIPELINE_FUNCTION_TO_SINK_ADAPTER_H

#include <utility>

#include "foundation/pipeline/stage.h"

namespace pipeline {

template <class F, class T>
class FunctionToSinkAdapter : public Sink<T> {
  public:
    explicit FunctionToSinkAdapter(F function) : function(std::move(function)) {}

    bool put(T* item) override { return static_cast<bool>(function(item)); }

  private:
    F function;
};

}  // namespace pipeline

#endif
