// The item that the stages of a symbolic search pass on: a state, the transition that led to it and
// an optional condition that a later stage tests on it.
//
// The stage that holds a Successor owns its state: it passes it on or gives it back to the System's
// pool. An empty edge array (first element null) marks the end of one state's successors.
#ifndef KALVEX_RUNTIME_SUCCESSOR_H
#define KALVEX_RUNTIME_SUCCESSOR_H

#include "runtime/expression.h"

class Edge;
class SymbolicState;

struct Successor {
    SymbolicState* state = nullptr;
    // Null-terminated; the sender's buffer, valid until its put returns unless it was interned.
    const Edge* const* edges = nullptr;
    ExpressionHandle predicate;
};

#endif
