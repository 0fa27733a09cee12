#include "statistical/run_start.h"

#include <new>

#include "runtime/system.h"
#include "runtime/value_vectors.h"

namespace {

template <typename Value>
void growTo(ValueVector<Value>& values, int32_t total) {
    if (values.total() < total && !values.extend(total - values.total())) throw std::bad_alloc();
}

}  // namespace

std::unique_ptr<ConcreteState> newRunState(const ConcreteState& start,
                                           std::vector<SpawnRecord>& spawnRecords) {
    auto state = std::make_unique<ConcreteState>(start);
    for (SpawnRecord& record : spawnRecords) {
        record.liveCount = 0;
        record.activeIndices.clear();
    }
    state->setSpawnRecords(&spawnRecords, false);
    const System& system = *state->getSystem();
    const int32_t missing =
        static_cast<int32_t>(system.getExtendedProcesses().size()) - state->getExtendedProcessCount();
    if (missing > 0) state->extendLocations(missing);
    const int32_t staticCount = state->getProcessCount();
    for (int32_t process = staticCount; process < staticCount + state->getExtendedProcessCount(); ++process)
        state->setLocation(process, nullptr);
    // A reused process keeps the cells it was given when it was first spawned.
    growTo(state->getVariableVector(), system.getIntSlotCount() + system.getExtendedIntSlotCount());
    growTo(state->getFPVariableVector(), static_cast<int32_t>(system.getFPVariableIndices().size() +
                                                              system.getExtendedFPVariableIndices().size()));
    return state;
}
