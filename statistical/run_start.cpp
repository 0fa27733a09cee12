#include "statistical/run_start.h"

#include "runtime/system.h"

RunStart::RunStart(System& system)
    : system(system),
      records(system.getDynamicTemplates().size()),
      spawnedProcesses(system.getExtendedProcesses().size()) {}

std::unique_ptr<ConcreteState> RunStart::copy(const ConcreteState& initial) {
    auto state = std::make_unique<ConcreteState>(initial);
    for (SpawnRecord& record : records) {
        record.liveCount = 0;
        record.activeIndices.clear();
    }
    state->setSpawnRecords(&records, false);
    const int32_t missing =
        static_cast<int32_t>(system.getExtendedProcesses().size()) - state->getExtendedProcessCount();
    if (missing > 0) state->extendLocations(missing);
    const int32_t staticCount = state->getProcessCount();
    for (int32_t process = staticCount; process < staticCount + state->getExtendedProcessCount(); ++process)
        state->setLocation(process, nullptr);
    return state;
}

void RunStart::takeUpSpawned(pipeline::Connectable& transitions) {
    if (system.getExtendedProcesses().size() == spawnedProcesses) return;
    transitions.start();
    spawnedProcesses = system.getExtendedProcesses().size();
}
