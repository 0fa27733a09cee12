// Whether time may pass in a state and the past of a zone there, as the depth-first checkers need them
// when they step back around cycles and look for deadlocked parts.
#ifndef KALVEX_EXPLORER_TIME_PASSAGE_H
#define KALVEX_EXPLORER_TIME_PASSAGE_H

#include "foundation/dbm/federation.h"
#include "runtime/symbolic_state.h"

// No process is in an urgent or committed location and no urgent synchronisation is enabled.
inline bool timeMayPass(SymbolicState& state) {
    return !state.isUrgentOrCommitted(-1) && !state.hasUrgentSynchronisation(-1, nullptr);
}

// The past of the zone in the state: the clocks the state's locations stop keep their values.
void takePast(SymbolicState& state, dbm::fed_t& zone);

#endif
