// Spawning in a concrete state: the first instance of a template grows the state by its variables,
// parameters, clocks and one location slot; an ended instance is reused in place, readied by the
// spawner for other arguments, re-initialised and rebound, with no new process and no growth. An
// instance compiled for its arguments waits for a spawn with those.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/process_spawner.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

// Stands in for the compiler: each instance has one variable (initial 4), one parameter, one clock
// and one location. Readied for other arguments, its variable starts at ten times the argument.
class FakeSpawner : public ProcessSpawner {
  public:
    explicit FakeSpawner(System& system) : system(system) {}

    // Any template index gets the same kind of worker. The variable, constant and clock are
    // entered with a trailing true, where the fixtures pass false for static ones, and are then
    // listed on the process. An empty argument list makes at(0) throw std::out_of_range.
    ProcessHandle instantiateProcess(int32_t, const std::vector<int32_t>& arguments) override {
        ++instantiated;
        ProcessBuilder builder(system, "Worker", {"run"}, true);
        Variable* variable = system.addStateVariable("count", 0, 99, 4, true);
        Variable* parameter = system.addConstant(arguments.at(0), true);
        Variable* clock = system.addClock("z", 0, true);
        builder.process->intVariables = {variable};
        builder.process->parameters = {parameter};
        builder.process->clocks = {clock};
        builder.process->dynamicTemplate = 0;
        builder.process->priority = -1;
        // The flag is copied when the instance is built, so a test must set it before the first
        // spawn; a later change leaves existing instances as they are.
        builder.process->reusableWithOtherArguments = reusable;
        return builder.finish();
    }

    // The arguments are recorded before the refusal, so even a failed attempt leaves an entry. The
    // throw comes before the process is touched, which keeps its name and initial value as they
    // were.
    void reinitialiseProcess(Process& process, const std::vector<int32_t>& arguments) override {
        reinitialised.push_back(arguments);
        if (failing) throw std::runtime_error("refused");
        // Argument 3 gives 30. The variable is declared for 0 to 99, so arguments 0 to 9 stay in
        // range.
        process.intVariables[0]->setInitialValue(10 * arguments.at(0));
        process.name = "Worker(" + std::to_string(arguments.at(0)) + ")";
    }

    System& system;
    int instantiated = 0;
    std::vector<std::vector<int32_t>> reinitialised;
    bool reusable = true;
    bool failing = false;
};

struct SpawningNetwork {
    // Main is finalised before the template and the state are made, so the state starts with the
    // static part alone. Main is process 0 and the first worker process 1. Three locations cover
    // Main and the two workers a test spawns at most.
    SpawningNetwork() {
        system->reserveLocations(3);
        system->addClock("t(0)", 0, false);
        system->addStateVariable("n", 0, 9, 0, false);
        ProcessBuilder main(*system, "Main", {"idle"});
        main.finish();
        system->finaliseProcesses();
        system->addDynamicTemplate({0, 1});
        state.reset(system->createInitialConcreteState());
    }

    // Members are destroyed in reverse order: the state first, then the spawner, which holds a
    // reference to the system, and the system last. Keep this order when adding members.
    SystemHandle system{new System()};
    FakeSpawner spawner{*system};
    std::unique_ptr<ConcreteState> state;
};

// Four spawns run in turn: 7 builds process 1, 7 again reuses it as it is, 3 reuses it after
// readying, and 5 finds process 1 live and builds process 2.
TEST(ProcessSpawning, FirstSpawnGrowsAndEndedInstanceIsReinitialisedForNewArguments) {
    SpawningNetwork network;
    System& system = *network.system;
    FakeSpawner& spawner = network.spawner;
    ConcreteState& state = *network.state;
    const int32_t ints = state.getVariableVector().total();
    const int32_t clocks = state.getClockValuation().total;

    system.spawn(0, {7}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 1);
    EXPECT_EQ(state.getVariableVector().total(), ints + 2) << "variable plus parameter";
    EXPECT_EQ(state.getClockValuation().total, clocks + 1);
    EXPECT_EQ(state.getExtendedProcessCount(), 1);
    Process* worker = system.getProcess(1);
    EXPECT_EQ(state.getLocation(1), worker->initialLocation);
    EXPECT_EQ(worker->intVariables[0]->getValue(state), 4);
    EXPECT_EQ(worker->parameters[0]->getValue(state), 7);
    EXPECT_EQ(worker->spawnArguments, std::vector<int32_t>{7});
    // A reference and not a copy: the last checks read the same record after the further spawns.
    const SpawnRecord& record = state.getSpawnRecords()->at(0);
    EXPECT_EQ(record.liveCount, 1);
    EXPECT_EQ(record.activeIndices, std::vector<int32_t>{1});

    // With its own arguments the instance needs no readying.
    worker->intVariables[0]->setValue(state, 9);
    // Ending takes the process index. The instance stays in the system and keeps its slot in the
    // state, where a null location shows that it has ended.
    state.removeProcess(1);
    EXPECT_EQ(state.getLocation(1), nullptr);
    system.spawn(0, {7}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 1) << "the ended instance is reused";
    EXPECT_TRUE(spawner.reinitialised.empty());
    EXPECT_EQ(state.getLocation(1), worker->initialLocation);
    EXPECT_EQ(worker->intVariables[0]->getValue(state), 4) << "re-initialised";

    // The 9 differs from both starting values, 4 and 30, so a reuse that left the old value in
    // place would be noticed.
    worker->intVariables[0]->setValue(state, 9);
    state.removeProcess(1);
    system.spawn(0, {3}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 1) << "the ended instance is reused for other arguments";
    EXPECT_EQ(spawner.reinitialised, std::vector<std::vector<int32_t>>{{3}});
    EXPECT_EQ(state.getVariableVector().total(), ints + 2);
    EXPECT_EQ(state.getClockValuation().total, clocks + 1);
    EXPECT_EQ(state.getExtendedProcessCount(), 1);
    EXPECT_EQ(state.getLocation(1), worker->initialLocation);
    EXPECT_EQ(worker->intVariables[0]->getValue(state), 30) << "the initial value readied for 3";
    EXPECT_EQ(worker->parameters[0]->getValue(state), 3) << "rebound";
    EXPECT_EQ(worker->spawnArguments, std::vector<int32_t>{3});
    EXPECT_EQ(worker->name, "Worker(3)");

    system.spawn(0, {5}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 2) << "no ended instance is left";
    EXPECT_EQ(record.liveCount, 2);
    EXPECT_EQ(record.activeIndices, (std::vector<int32_t>{1, 2}));
}

// Process 1 is built for 7 and ended. The spawn with 3 must pass it over and build process 2, and
// the next spawn with 7 takes process 1 back without a third build.
TEST(ProcessSpawning, AnInstanceCompiledForItsArgumentsWaitsForASpawnWithThem) {
    SpawningNetwork network;
    System& system = *network.system;
    FakeSpawner& spawner = network.spawner;
    ConcreteState& state = *network.state;
    spawner.reusable = false;
    system.spawn(0, {7}, spawner, state);
    state.removeProcess(1);
    system.spawn(0, {3}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 2);
    EXPECT_TRUE(spawner.reinitialised.empty());
    // Counts the ended process 1 as well as the live process 2.
    EXPECT_EQ(state.getExtendedProcessCount(), 2);
    EXPECT_EQ(state.getLocation(1), nullptr);
    EXPECT_TRUE(state.isLive(2));
    EXPECT_EQ(system.getProcess(2)->parameters[0]->getValue(state), 3);
    const SpawnRecord& record = state.getSpawnRecords()->at(0);
    EXPECT_EQ(record.activeIndices, std::vector<int32_t>{2});

    system.spawn(0, {7}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 2) << "the ended instance is reused";
    EXPECT_TRUE(state.isLive(1));
    EXPECT_TRUE(state.isLive(2));
    EXPECT_EQ(record.liveCount, 2);
    // Indices stand in the order of the spawns and are not sorted, as process 1 came back after
    // process 2 had been entered. Each spawnPosition is the place in this list: process 2 at 0,
    // process 1 at 1.
    EXPECT_EQ(record.activeIndices, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(system.getProcess(1)->spawnPosition, 1);
    EXPECT_EQ(system.getProcess(2)->spawnPosition, 0);
}

// The refusal must leave no half-made spawn: the live count stays 0, the location null and the old
// argument 7 in place, so that the next attempt can pick the same instance.
TEST(ProcessSpawning, AnInstanceThatCannotBeReadiedStaysEnded) {
    SpawningNetwork network;
    System& system = *network.system;
    FakeSpawner& spawner = network.spawner;
    ConcreteState& state = *network.state;
    system.spawn(0, {7}, spawner, state);
    state.removeProcess(1);
    spawner.failing = true;
    EXPECT_THROW(system.spawn(0, {3}, spawner, state), std::runtime_error);
    const SpawnRecord& record = state.getSpawnRecords()->at(0);
    EXPECT_EQ(record.liveCount, 0);
    EXPECT_TRUE(record.activeIndices.empty());
    EXPECT_EQ(state.getLocation(1), nullptr);
    EXPECT_EQ(system.getProcess(1)->spawnArguments, std::vector<int32_t>{7});

    spawner.failing = false;
    system.spawn(0, {3}, spawner, state);
    EXPECT_EQ(spawner.instantiated, 1);
    EXPECT_TRUE(state.isLive(1));
    EXPECT_EQ(record.activeIndices, std::vector<int32_t>{1});
}

TEST(ProcessSpawning, TimeClockAfterSpawningRunsDropsTheSpawnedPartAndSpawningStillWorks) {
    SystemHandle system(new System());
    system->reserveLocations(3);
    system->addClock("t(0)", 0, false);
    ProcessBuilder main(*system, "Main", {"idle"});
    main.finish();
    system->finaliseProcesses();
    system->addDynamicTemplate({0, 1});
    FakeSpawner spawner(*system);
    const size_t variables = system->getStaticVariables().size();
    const size_t clocks = system->getClockIndices().size();
    {
        // The inner block destroys this state before the clocks change, as it has grown by a
        // worker that the system is about to drop.
        std::unique_ptr<ConcreteState> run(system->createInitialConcreteState());
        system->spawn(0, {1}, spawner, *run);
    }
    // Adding and removing the time clock cancel out for the static part, but the worker's
    // variables, clock and process are gone afterwards. The next worker therefore takes index 1
    // again.
    system->addTimeClock();
    system->removeTimeClock();
    EXPECT_EQ(system->getStaticVariables().size(), variables);
    EXPECT_EQ(system->getClockIndices().size(), clocks);
    EXPECT_TRUE(system->getExtendedProcesses().empty());
    std::unique_ptr<ConcreteState> later(system->createInitialConcreteState());
    system->spawn(0, {2}, spawner, *later);
    EXPECT_EQ(system->getProcess(1)->parameters[0]->getValue(*later), 2);
    EXPECT_EQ(later->getLocation(1), system->getProcess(1)->initialLocation);
}

// The rejection comes before the spawner is asked, hence the count of 0. The empty argument list
// never reaches instantiateProcess, which would answer it with std::out_of_range.
TEST(ProcessSpawning, SpawnNeedsAConcreteState) {
    SystemHandle system(new System());
    system->addClock("t(0)", 0, false);
    system->addDynamicTemplate({0, 0});
    FakeSpawner spawner(*system);
    SymbolicState* state = system->newSymbolicState();
    EXPECT_THROW(system->spawn(0, {}, spawner, *state), Bug);
    EXPECT_EQ(spawner.instantiated, 0);
    state->release();
}

}  // namespace
