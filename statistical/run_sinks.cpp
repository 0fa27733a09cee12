/*
 * Evaluates an expression on each state it is given and reports through pointers supplied by the
 * owner. The expression and those pointers must be set before the first put.
 */
#include "statistical/run_sinks.h"

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"

namespace {

// The new expression is counted before the old one is dropped, so giving the same one again is safe.
void replaceExpression(ExpressionHandle& expression, const char* key, void* value) {
    if (key == pipeline::property::EXPRESSION) expression = ExpressionHandle(static_cast<Expression*>(value));
}

}  // namespace

void ConcreteQuery::setProperty(const char* key, void* value) {
    replaceExpression(query, key, value);
}

bool ConcreteQuery::put(ConcreteState* state) {
    // Any nonzero value counts as true. The flags are only raised here, so the owner has to clear
    // them between runs.
    if (query->evaluate(*state) == 0) return false;
    *stopFlag = true;
    *satisfiedFlag = true;
    return true;
}

void ConcreteValue::setProperty(const char* key, void* value) {
    replaceExpression(observed, key, value);
}

bool ConcreteValue::put(ConcreteState* state) {
    // Evaluated even for a real observation, because this call is what fills the result slot read
    // next.
    const int32_t value = observed->evaluate(*state);
    if (isReal) {
        *target = state->resultSlot;
    } else if (isClock) {
        const ClockValuation& clocks = state->getClockValuation();
        if (value < 0 || value >= clocks.total) throw Bug("ConcreteValue: no such clock");
        *target = clocks.values[value];
    } else {
        *target = static_cast<double>(value);
    }
    return true;
}
