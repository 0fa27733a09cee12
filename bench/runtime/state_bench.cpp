// The per-state work of a search step on the run-time model: the recycled state cycle with a cached
// clock guard and the relation, and the urgency test over many processes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "runtime/clock_constraints.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

// A System of one process in one location with dim - 1 clocks.
SystemHandle systemWithClocks(int32_t dim, Location*& location) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    for (int32_t clock = 0; clock < dim; ++clock)
        system->addClock(std::string(1, 'x').append(std::to_string(clock)), 0, false);
    system->addStateVariable("n", 0, 10, 0, false);
    ProcessHandle process(new Process(1, "P"));
    location = system->getLocationTable().add(0, 0, "a", false, false, false);
    process->setLocation(0, location);
    process->initialLocation = location;
    system->addProcess(process, false);
    system->finaliseProcesses();
    return system;
}

// newSymbolicState -> clone -> cached two-term guard -> relation -> release.
void BM_StateCycle(benchmark::State& run) {
    const int32_t dim = static_cast<int32_t>(run.range(0));
    Location* location = nullptr;
    SystemHandle system = systemWithClocks(dim, location);
    ExpressionHandle guard(
        new ClockExpr(ClockExpr::Term(constant(1), constant(0), constant(7), false, {1}, {0}, 7, 7, {})));
    guard =
        conjoin(guard, ExpressionHandle(new ClockExpr(ClockExpr::Term(
                           constant(dim - 1), constant(1), constant(4), true, {dim - 1}, {1}, 4, 4, {}))));
    SymbolicState* source = system->newSymbolicState();
    source->setLocation(0, location);
    source->getZone().setInit();
    dbm::up(source->getZone());
    for (auto _ : run) {
        SymbolicState* state = system->newSymbolicState();
        source->copyDiscreteTo(*state);
        state->getZone() = source->getZone();
        SymbolicState* successor = state->clone();
        benchmark::DoNotOptimize(guard->evaluate(*successor));
        benchmark::DoNotOptimize(successor->relation(*source));
        successor->release();
        state->release();
    }
    source->release();
}
BENCHMARK(BM_StateCycle)->Arg(4)->Arg(8)->Arg(16);

// hasUrgentSynchronisation on 50 processes, each in a location with one guarded edge: with urgent
// channels every location is a candidate and every pair is compared (no edge enables), without them
// the test concludes at once.
void BM_UrgencyTest(benchmark::State& run) {
    const bool urgent = run.range(0) != 0;
    constexpr int32_t processes = 50;
    ChannelRegistry::clear();
    for (int32_t channel = 0; channel < processes; ++channel)
        ChannelRegistry::add(urgent, false, std::string(1, 'c').append(std::to_string(channel)));
    SystemHandle system(new System());
    system->reserveLocations(2 * processes);
    for (int32_t p = 0; p < processes; ++p) {
        ProcessHandle process(new Process(2, std::string(1, 'P').append(std::to_string(p))));
        Location* from = system->getLocationTable().add(p, 0, "a", false, false, false);
        Location* to = system->getLocationTable().add(p, 1, "b", false, false, false);
        process->setLocation(0, from);
        process->setLocation(1, to);
        process->initialLocation = from;
        // Even processes send on channel p + 1 and odd ones receive on channel p, so every odd
        // process's channels meet its predecessor's while no guard is enabled.
        const int32_t channel = p % 2 == 0 ? p + 1 : -(p % processes);
        EdgeHandle edge(new Edge());
        edge->source = from;
        edge->target = to;
        edge->setGuard(constant(0), constant(1), "false");
        edge->setSynchronisation(constant(channel), {channel}, "c");
        edge->setAssignment(constant(1), "");
        process->setEdges({edge});
        system->addProcess(process, false);
    }
    system->finaliseProcesses();
    SymbolicState* state = system->newSymbolicState();
    for (int32_t p = 0; p < processes; ++p)
        state->setLocation(p, system->getStaticProcesses()[static_cast<size_t>(p)]->getLocations()[0]);
    for (auto _ : run)
        benchmark::DoNotOptimize(state->hasUrgentSynchronisation(-1, nullptr));
    state->release();
    ChannelRegistry::clear();
}
BENCHMARK(BM_UrgencyTest)->Arg(0)->Arg(1);

}  // namespace
