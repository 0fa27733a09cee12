// Starting a process of a dynamic template in a concrete state: an ended instance of the template spawned
// with the same arguments is reused in place, otherwise the spawner instantiates a new process and the
// state grows to hold it.
// Growing may move the state's value vectors; callers holding pointers into them fetch them again.
#include <cstdlib>
#include <new>
#include <utility>

#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/process_spawner.h"
#include "runtime/system.h"
#include "runtime/variables.h"

ProcessHandle SpawnRecord::take(const std::vector<int32_t>& arguments) {
    size_t found = static_cast<size_t>(liveCount);
    while (found < instances.size() && instances[found]->spawnArguments != arguments)
        ++found;
    if (found == instances.size()) return nullptr;
    std::swap(instances[found], instances[static_cast<size_t>(liveCount)]);
    instances[found]->spawnPosition = static_cast<int32_t>(found);
    ProcessHandle process = instances[static_cast<size_t>(liveCount)];
    process->spawnPosition = liveCount;
    activeIndices.push_back(process->getIndex());
    ++liveCount;
    return process;
}

void SpawnRecord::add(ProcessHandle process) {
    // The live instances come first: an ended one in the new instance's place moves to the end.
    instances.push_back(process);
    const size_t position = static_cast<size_t>(liveCount);
    std::swap(instances[position], instances.back());
    instances.back()->spawnPosition = static_cast<int32_t>(instances.size()) - 1;
    process->spawnPosition = liveCount;
    activeIndices.push_back(process->getIndex());
    ++liveCount;
}

bool ClockValuation::extend(int32_t n) {
    const int32_t grown = total + n;
    auto* newValues =
        static_cast<double*>(std::calloc(static_cast<size_t>(grown > 0 ? grown : 1), sizeof(double)));
    if (newValues == nullptr) return false;
    for (int32_t clock = 0; clock < total; ++clock)
        newValues[clock] = values[clock];
    std::free(values);
    values = newValues;
    extendedCount += n;
    total = baseCount + extendedCount;
    return true;
}

void System::spawn(int32_t templateNumber, const std::vector<int32_t>& arguments, ProcessSpawner& spawner,
                   PublicState& state) {
    ConcreteState* concrete = state.asConcrete();
    if (concrete == nullptr) throw Bug("System::spawn needs a concrete state");
    const DynamicTemplate& dynamicTemplate = dynamicTemplates.at(static_cast<size_t>(templateNumber));
    if (concrete->getSpawnRecords() == nullptr)
        concrete->setSpawnRecords(new std::vector<SpawnRecord>(), true);
    std::vector<SpawnRecord>& records = *concrete->getSpawnRecords();
    if (records.size() <= static_cast<size_t>(dynamicTemplate.dynamicIndex))
        records.resize(static_cast<size_t>(dynamicTemplate.dynamicIndex) + 1);
    SpawnRecord& record = records[static_cast<size_t>(dynamicTemplate.dynamicIndex)];
    ProcessHandle process = record.take(arguments);
    if (process == nullptr) {
        process = spawner.instantiateProcess(templateNumber, arguments);
        process->spawnArguments = arguments;
        if (!concrete->getVariableVector().extend(
                static_cast<int32_t>(process->intVariables.size() + process->parameters.size())) ||
            !concrete->getFPVariableVector().extend(static_cast<int32_t>(process->fpVariables.size())))
            throw std::bad_alloc();
        if (!concrete->getClockValuation().extend(static_cast<int32_t>(process->clocks.size())))
            throw std::bad_alloc();
        record.add(process);
        if (!concrete->extendLocations(1)) throw std::bad_alloc();
    }
    for (Variable* variable : process->intVariables)
        variable->setValue(*concrete, variable->getInitialValue());
    for (size_t i = 0; i < process->parameters.size() && i < arguments.size(); ++i)
        process->parameters[i]->rebind(*concrete, arguments[i]);
    for (Variable* clock : process->clocks) {
        auto* clockVariable = dynamic_cast<ClockVariable*>(clock);
        const double initial = clockVariable != nullptr ? clockVariable->getInitialClockValue() : 0.0;
        clock->setValue(*concrete, truncateTowardZero(initial).value);
    }
    for (Variable* variable : process->fpVariables) {
        auto* fpVariable = dynamic_cast<FPVariable*>(variable);
        variable->rebindDouble(*concrete, fpVariable != nullptr ? fpVariable->getInitialDoubleValue() : 0.0);
    }
    concrete->setLocation(process->getIndex(), process->initialLocation);
}
