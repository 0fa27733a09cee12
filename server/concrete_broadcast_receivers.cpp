#include "server/concrete_broadcast_receivers.h"

#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"

bool isBroadcastSend(int32_t sync) {
    return sync > 0 && sync <= ChannelRegistry::size() && ChannelRegistry::entry(sync).broadcast;
}

int32_t synchronisationOf(const Edge& edge, PublicState& state) {
    const ExpressionHandle& sync = edge.getSync();
    return sync ? sync->evaluate(state) : 0;
}

bool moves(const Edge* const* transition, const Process& process) {
    for (const Edge* const* edge = transition; *edge != nullptr; ++edge)
        if ((*edge)->getProcess() == &process) return true;
    return false;
}

bool mustReceive(const Process& process, int32_t channel, ConcreteState& state) {
    const Location* location = state.getLocation(process.getIndex());
    if (location == nullptr) return false;
    for (const EdgeHandle& edge : process.getOutgoing(location->getIndex()))
        if (synchronisationOf(*edge, state) == -channel && edge->evaluateGuard(state) &&
            edge->evaluateClockGuard(state))
            return true;
    return false;
}
