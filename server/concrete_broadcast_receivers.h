// Who must take part in a broadcast on a concrete state: every process with a receiving edge on the
// channel whose guards hold there.
#ifndef KALVEX_SERVER_CONCRETE_BROADCAST_RECEIVERS_H
#define KALVEX_SERVER_CONCRETE_BROADCAST_RECEIVERS_H

#include <cstdint>

class ConcreteState;
class Edge;
class Process;

// Whether one of the transition's edges is the process's.
bool moves(const Edge* const* transition, const Process& process);

// Whether the process, from the location the state has it in, can receive on the broadcast channel
// with its guards holding on the state's values.
bool mustReceive(const Process& process, int32_t channel, ConcreteState& state);

#endif
