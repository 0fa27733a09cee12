// The values of the property keys that carry functions: "verifier:PRUNING" and
// "verifier:PRIORITYFUNCTION" hand over a function from a state to an int as the untyped value
// itself.
#ifndef KALVEX_EXPLORER_PROPERTY_VALUES_H
#define KALVEX_EXPLORER_PROPERTY_VALUES_H

#include "runtime/symbolic_state.h"

inline SymbolicState::CostFunction costFunctionOf(void* value) noexcept {
    return reinterpret_cast<SymbolicState::CostFunction>(value);
}

inline void* propertyValueOf(SymbolicState::CostFunction function) noexcept {
    return reinterpret_cast<void*>(function);
}

#endif
