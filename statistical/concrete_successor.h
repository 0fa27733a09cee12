// The item between the delay stage and the transition stage of a simulation chain: the state after
// the delay and the process that is to take the next step.
#ifndef KALVEX_STATISTICAL_CONCRETE_SUCCESSOR_H
#define KALVEX_STATISTICAL_CONCRETE_SUCCESSOR_H

#include <cstdint>
#include <utility>
#include <vector>

class ConcreteState;

struct ConcreteSuccessor {
    // Changed in place by the stages, owned by the chain's driver.
    ConcreteState* state = nullptr;
    // -1 when no process can move.
    int32_t process = -1;
    // The choice was made without letting time pass.
    bool urgent = false;
    // When set, only edges whose synchronisation value is the second member of some pair may fire.
    const std::vector<std::pair<int32_t, int32_t>>* allowedSyncs = nullptr;
};

#endif
