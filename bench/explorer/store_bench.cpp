// Throughput and memory of the passed and waiting lists on synthetic states: 10^6 states of 4
// processes, 4 integer variables and one DBM of dimension 4, 8 or 12, four states (four different
// DBMs) per discrete state. Each DBM is one of 1024 zones reached by delays, guards and resets,
// translated along clock 1 by a state-specific amount, so every stored DBM is distinct.
//
// Phases, each over all states: put into an empty list (insert), get and release as passed (get),
// put again, every state then covered by its stored copy (look-up). Lists: 0 the exact list with
// copied vectors and full 16-bit DBMs, 1 the exact list with packed vectors and minimal graphs,
// 2 the bit-state list (default 27 bits) with the compact store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/runtime/storage_bench_data.h"
#include "explorer/bit_state_passed_waiting_list.h"
#include "explorer/css_passed_waiting_list.h"
#include "foundation/dbm/dbm.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"
#include "support/benchmark_models.h"

namespace {

constexpr int32_t stateCount = 1000000;
constexpr int32_t baseZoneCount = 1024;
constexpr int32_t processCount = 4;
constexpr int32_t locationsPerProcess = 8;
constexpr int32_t variableCount = 4;
constexpr int32_t zonesPerDiscreteState = 4;

// "x3" for ("x", 3).
std::string numberedName(char prefix, uint32_t number) {
    std::string name(1, prefix);
    name += std::to_string(number);
    return name;
}

SystemHandle makeSystem(uint32_t dim) {
    SystemHandle system(new System());
    system->reserveLocations(processCount * locationsPerProcess);
    system->addClock("t(0)", 0, false);
    for (uint32_t clock = 1; clock < dim; ++clock)
        system->addClock(numberedName('x', clock), 0, false);
    for (int32_t variable = 0; variable < variableCount; ++variable)
        system->addStateVariable(numberedName('v', static_cast<uint32_t>(variable)), 0, 1000000, 0, false);
    system->addStateMetaVariable("m", 0, 10, 0);
    for (int32_t p = 0; p < processCount; ++p) {
        ProcessHandle process(new Process(locationsPerProcess, numberedName('P', static_cast<uint32_t>(p))));
        for (int32_t l = 0; l < locationsPerProcess; ++l)
            process->setLocation(
                l, system->getLocationTable().add(p, l, numberedName('l', static_cast<uint32_t>(l)), false,
                                                  false, false));
        process->initialLocation = process->getLocations().front();
        system->addProcess(process, false);
    }
    system->finaliseProcesses();
    return system;
}

class SyntheticStates {
  public:
    explicit SyntheticStates(uint32_t dim) : dim(dim), system(makeSystem(dim)), scratch(size_t{dim} * dim) {
        for (int32_t k = 0; k < baseZoneCount; ++k) {
            dbm::matrix_t zone = storage::bench::exploredZone(dim, static_cast<uint32_t>(k));
            baseZones.emplace_back(zone.getMatrix(), zone.getMatrix() + size_t{dim} * dim);
        }
    }

    // State i: discrete part i / 4, DBM i mod 1024 translated along clock 1 by i / 1024.
    SymbolicState* make(int32_t i) {
        SymbolicState* state = system->newSymbolicState();
        const int32_t discrete = i / zonesPerDiscreteState;
        for (int32_t p = 0; p < processCount; ++p)
            state->setLocation(p, system->getLocationTable().at(p * locationsPerProcess +
                                                                (discrete >> (3 * p)) % locationsPerProcess));
        int32_t* values = state->getVariables();
        values[0] = discrete % 7;
        values[1] = discrete / 7;
        values[2] = 0;
        values[3] = -1;
        state->storeFlag = 1;
        const std::vector<dbm::RawBound>& base = baseZones[static_cast<size_t>(i % baseZoneCount)];
        const auto shift = static_cast<dbm::RawBound>(2 * (i / baseZoneCount));
        for (uint32_t j = 0; j < dim * dim; ++j)
            scratch[j] = base[j];
        // x1 + shift: row 1 grows, column 1 shrinks; infinite bounds stay.
        for (uint32_t j = 0; j < dim; ++j) {
            if (j == 1) continue;
            if (scratch[1 * dim + j] != dbm::infinity) scratch[1 * dim + j] += shift;
            if (scratch[j * dim + 1] != dbm::infinity) scratch[j * dim + 1] -= shift;
        }
        state->getZone() = dbm::fed_t(scratch.data(), dim);
        return state;
    }

    System& getSystem() { return *system; }

  private:
    uint32_t dim;
    SystemHandle system;
    std::vector<std::vector<dbm::RawBound>> baseZones;
    std::vector<dbm::RawBound> scratch;
};

// Gives every state handed on back to the pool.
class ReleasingSink : public pipeline::Sink<Successor> {
  public:
    bool put(Successor* successor) override {
        successor->state->release();
        return true;
    }
};

void BM_PassedWaitingList(benchmark::State& state) {
    const auto dim = static_cast<uint32_t>(state.range(0));
    const auto kind = static_cast<int32_t>(state.range(1));
    SyntheticStates states(dim);
    double insertSeconds = 0, getSeconds = 0, lookupSeconds = 0;
    double storeBytes = 0, residentBytes = 0;
    int32_t stored = 0;
    for (auto _ : state) {
        const int64_t residentBefore = statusKilobytes("VmRSS");
        CSSHandle store(new CSS(states.getSystem(), kind != 0));
        std::unique_ptr<PassedWaitingList> list =
            kind == 2 ? createCSSBitStateHashingPassedWaitingList() : createCSSPassedWaitingList();
        ReleasingSink goal;
        int32_t queue = 0;
        list->setSink(&goal);
        list->setProperty(pipeline::property::STATE_ORDER, &queue);
        list->setProperty(pipeline::property::COLOR_STATE_SET, store.get());
        list->start();
        Successor successor;

        double start = cpuSeconds();
        for (int32_t i = 0; i < stateCount; ++i) {
            successor.state = states.make(i);
            list->put(&successor);
        }
        double end = cpuSeconds();
        insertSeconds = end - start;

        SymbolicState* target = states.getSystem().newSymbolicState();
        SymbolicStateReference* reference;
        start = cpuSeconds();
        while (list->get(reference)) {
            reference->getState(*target);
            reference->release(false);
        }
        end = cpuSeconds();
        getSeconds = end - start;
        target->release();

        stored = kind == 2 ? stateCount : list->storedCount();
        storeBytes = static_cast<double>(storage::bench::allocatedBytes(store->getAllocator()) +
                                         storage::bench::allocatedBytes(store->getNodePool()));
        residentBytes = 1024.0 * static_cast<double>(statusKilobytes("VmRSS") - residentBefore);

        start = cpuSeconds();
        for (int32_t i = 0; i < stateCount; ++i) {
            successor.state = states.make(i);
            list->put(&successor);
        }
        end = cpuSeconds();
        lookupSeconds = end - start;
    }
    state.counters["ns/insert"] = 1e9 * insertSeconds / stateCount;
    state.counters["ns/get"] = 1e9 * getSeconds / stateCount;
    state.counters["ns/lookup"] = 1e9 * lookupSeconds / stateCount;
    state.counters["stored"] = stored;
    state.counters["store B/state"] = storeBytes / stateCount;
    state.counters["RSS B/state"] = residentBytes / stateCount;
}

BENCHMARK(BM_PassedWaitingList)
    ->ArgsProduct({{4, 8, 12}, {0, 1, 2}})
    ->ArgNames({"dim", "list"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// Making a synthetic state alone, to subtract from the figures above.
void BM_MakeSyntheticState(benchmark::State& state) {
    SyntheticStates states(static_cast<uint32_t>(state.range(0)));
    int32_t i = 0;
    for (auto _ : state) {
        states.make(i)->release();
        i = (i + 1) % stateCount;
    }
}

BENCHMARK(BM_MakeSyntheticState)->Arg(4)->Arg(8)->Arg(12);

}  // namespace
