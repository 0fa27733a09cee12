/*
 * Prepares a separate state for each run while the spawn records are shared between runs. Each
 * copy resets those records, so an earlier copy should no longer be simulated once a new one is
 * made.
 */
#include "statistical/run_start.h"

#include <new>

#include "runtime/system.h"
#include "runtime/value_vectors.h"

namespace {

template <typename Value>
void growTo(ValueVector<Value>& values, int32_t total) {
    // Vectors only grow: with 5 cells and a total of 8, three are added, and a larger vector is
    // left as it is.
    if (values.total() < total && !values.extend(total - values.total())) throw std::bad_alloc();
}

}  // namespace

RunStart::RunStart(System& system)
    : system(system),
      records(system.getDynamicTemplates().size()),
      spawnedProcesses(system.getExtendedProcesses().size()) {}

std::unique_ptr<ConcreteState> RunStart::copy(const ConcreteState& start) {
    auto state = std::make_unique<ConcreteState>(start);
    for (SpawnRecord& record : records) {
        record.liveCount = 0;
        record.activeIndices.clear();
    }
    state->setSpawnRecords(&records, false);
    // Room is needed for processes that earlier runs added to the System but the start state
    // lacks: 6 known and 4 in the state give 2 more locations.
    const int32_t missing =
        static_cast<int32_t>(system.getExtendedProcesses().size()) - state->getExtendedProcessCount();
    if (missing > 0 && !state->extendLocations(missing)) throw std::bad_alloc();
    const int32_t staticCount = state->getProcessCount();
    for (int32_t process = staticCount; process < staticCount + state->getExtendedProcessCount(); ++process)
        state->setLocation(process, nullptr);
    growTo(state->getVariableVector(), system.getIntSlotCount() + system.getExtendedIntSlotCount());
    growTo(state->getFPVariableVector(), static_cast<int32_t>(system.getFPVariableIndices().size() +
                                                              system.getExtendedFPVariableIndices().size()));
    return state;
}

void RunStart::takeUpSpawned(pipeline::Connectable& transitions) {
    // Restarting is limited to steps after the process count changed.
    if (system.getExtendedProcesses().size() == spawnedProcesses) return;
    transitions.start();
    spawnedProcesses = system.getExtendedProcesses().size();
}
