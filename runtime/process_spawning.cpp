// Starting a process of a dynamic template in a concrete state: an ended instance of the template is
// reused in place, re-initialised by the spawner when the arguments differ from its last ones (unless
// its compiled form holds their values, when only a spawn with those very arguments reuses it);
// otherwise the spawner instantiates a new process and the state grows to hold it.
// Growing may move the state's value vectors; callers holding pointers into them fetch them again.
#include <cstdlib>
#include <new>
#include <utility>

#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/process_spawner.h"
#include "runtime/system.h"
#include "runtime/variables.h"

ProcessHandle SpawnRecord::findEnded(const std::vector<int32_t>& arguments) const {
    for (size_t position = static_cast<size_t>(liveCount); position < instances.size(); ++position) {
        const ProcessHandle& instance = instances[position];
        if (instance->reusableWithOtherArguments || instance->spawnArguments == arguments) return instance;
    }
    return nullptr;
}

void SpawnRecord::take(Process& process) {
    const auto position = static_cast<size_t>(process.spawnPosition);
    const auto firstEnded = static_cast<size_t>(liveCount);
    std::swap(instances[position], instances[firstEnded]);
    instances[position]->spawnPosition = static_cast<int32_t>(position);
    process.spawnPosition = liveCount;
    activeIndices.push_back(process.getIndex());
    ++liveCount;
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
    ProcessHandle process = record.findEnded(arguments);
    if (process != nullptr) {
        // Readied before it is taken: a failure leaves the bookkeeping as it was.
        if (process->spawnArguments != arguments) spawner.reinitialiseProcess(*process, arguments);
        record.take(*process);
    } else {
        process = spawner.instantiateProcess(templateNumber, arguments);
        if (!concrete->getVariableVector().extend(
                static_cast<int32_t>(process->intVariables.size() + process->parameters.size())) ||
            !concrete->getFPVariableVector().extend(static_cast<int32_t>(process->fpVariables.size())))
            throw std::bad_alloc();
        if (!concrete->getClockValuation().extend(static_cast<int32_t>(process->clocks.size())))
            throw std::bad_alloc();
        record.add(process);
        if (!concrete->extendLocations(1)) throw std::bad_alloc();
    }
    process->spawnArguments = arguments;
    // A constant of the process holds its value itself, and rebinding it to that value keeps it.
    for (Variable* variable : process->intVariables)
        variable->rebind(*concrete, variable->getInitialValue());
    for (size_t i = 0; i < process->parameters.size() && i < arguments.size(); ++i)
        process->parameters[i]->rebind(*concrete, arguments[i]);
    for (Variable* clock : process->clocks) {
        auto* clockVariable = dynamic_cast<ClockVariable*>(clock);
        const double initial = clockVariable != nullptr ? clockVariable->getInitialClockValue() : 0.0;
        clock->setValue(*concrete, truncateTowardZero(initial).value);
    }
    // A floating-point constant keeps its value too; a meta variable starts at 0.
    for (Variable* variable : process->fpVariables) {
        auto* fpVariable = dynamic_cast<FPVariable*>(variable);
        if (fpVariable != nullptr)
            fpVariable->rebindDouble(*concrete, fpVariable->getInitialDoubleValue());
        else if (!variable->isConstant())
            variable->rebindDouble(*concrete, 0.0);
    }
    concrete->setLocation(process->getIndex(), process->initialLocation);
}
