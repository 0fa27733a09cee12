/*
 * Both functions only scan and change no locations: one walks a null-terminated edge list, the
 * other the outgoing edges of the process's current location.
 */
#include "server/concrete_broadcast_receivers.h"

#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"

bool moves(const Edge* const* transition, const Process& process) {
    for (const Edge* const* edge = transition; *edge != nullptr; ++edge)
        if ((*edge)->getProcess() == &process) return true;
    return false;
}

bool mustReceive(const Process& process, int32_t channel, ConcreteState& state) {
    const Location* location = state.getLocation(process.getIndex());
    if (location == nullptr) return false;
    // A receiving edge evaluates to the negated channel: for channel 3 only -3 counts.
    for (const EdgeHandle& edge : process.getOutgoing(location->getIndex()))
        if (edge->evaluateSync(state) == -channel && edge->evaluateGuard(state) &&
            edge->evaluateClockGuard(state))
            return true;
    return false;
}
