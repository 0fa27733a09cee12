// Whether time may pass in a state, as the checkers ask before they delay, step back around cycles
// and look for deadlocked parts; the past, future and divergence of a zone there come with it.
#ifndef KALVEX_EXPLORER_TIME_PASSAGE_H
#define KALVEX_EXPLORER_TIME_PASSAGE_H

#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"

// No process is in an urgent or committed location and no urgent synchronisation is enabled.
inline bool timeMayPass(SymbolicState& state) {
    return !state.isUrgentOrCommitted(-1) && !state.hasUrgentSynchronisation(-1, nullptr);
}

#endif
