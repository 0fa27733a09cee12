// Who must take part in a broadcast on a concrete state: every process with a receiving edge on the
// channel whose guards hold there.
#ifndef KALVEX_SERVER_CONCRETE_BROADCAST_RECEIVERS_H
#define KALVEX_SERVER_CONCRETE_BROADCAST_RECEIVERS_H

#include <cstdint>

class ConcreteState;
class Edge;
class Process;
class PublicState;

// Whether the synchronisation value is a send on a broadcast channel.
bool isBroadcastSend(int32_t sync);

// The synchronisation the edge evaluates to on the state; 0 for none.
int32_t synchronisationOf(const Edge& edge, PublicState& state);

// Whether one of the transition's edges is the process's.
bool moves(const Edge* const* transition, const Process& process);

// Whether the process, from the location the state has it in, can receive on the broadcast channel
// with its guards holding on the state's values.
bool mustReceive(const Process& process, int32_t channel, ConcreteState& state);

#endif
