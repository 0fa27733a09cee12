// The stages at the end of a simulation chain that look at every state of a run: `ConcreteQuery` asks
// whether the query expression holds (and then stops the run as satisfied), `ConcreteValue` stores the
// value of an observed expression (an integer, the value of the clock it names, or a real value).
#ifndef KALVEX_STATISTICAL_RUN_SINKS_H
#define KALVEX_STATISTICAL_RUN_SINKS_H

#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"
#include "runtime/expression.h"

class ConcreteQuery : public pipeline::Sink<ConcreteState> {
  public:
    // "verifier:EXPRESSION" (an Expression*) replaces the query expression; other keys are ignored.
    void setProperty(const char* key, void* value) override;
    // True, with both flags raised, when the query holds in the state; otherwise false and the flags
    // stay as they are. Nothing is passed on.
    bool put(ConcreteState* state) override;

    // The owner's per-run flags, set before a check.
    void setFlags(bool* stop, bool* satisfied) noexcept {
        stopFlag = stop;
        satisfiedFlag = satisfied;
    }

  private:
    bool* stopFlag = nullptr;
    bool* satisfiedFlag = nullptr;
    ExpressionHandle query;
};

class ConcreteValue : public pipeline::Sink<ConcreteState> {
  public:
    // As ConcreteQuery.
    void setProperty(const char* key, void* value) override;
    // Stores the observed value and answers true.
    bool put(ConcreteState* state) override;

    void setTarget(double* value) noexcept { target = value; }
    // The expression gives a clock's number and the clock's value is observed.
    void setIsClock(bool clock) noexcept { isClock = clock; }
    // The expression leaves a double in the state's result slot, which is observed.
    void setIsReal(bool real) noexcept { isReal = real; }

  private:
    ExpressionHandle observed;
    double* target = nullptr;
    bool isClock = false;
    bool isReal = false;
};

#endif
