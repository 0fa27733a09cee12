// Memory per stored state of a 10-process, 10-clock system: 10 location numbers, 10 integer
// variables and a zone of dimension 11, in the compact representation (compressed vectors, zones
// as minimal graphs with 16-bit values: kinds 1 and 3) and the plain one (copied vectors, full zones
// with 16-bit values: kinds 0 and 1). Every state's vectors and zone are distinct, so nothing is
// shared between states: the figures are the most a state costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/runtime/storage_bench_data.h"
#include "runtime/discrete_storage.h"
#include "runtime/zone_storage.h"

namespace {

using storage::bench::Vector;

constexpr uint32_t stateCount = 20000;
constexpr uint32_t processCount = 10;
constexpr uint32_t zoneDimension = 11;

struct States {
    std::vector<Vector> locations;
    std::vector<Vector> integers;
    std::vector<dbm::matrix_t> zones;
};

const States& states() {
    static States all = [] {
        States made;
        std::mt19937 random(2024);
        std::uniform_int_distribution<int32_t> location(0, 5);
        for (uint32_t i = 0; i < stateCount; ++i) {
            Vector locations(processCount);
            for (int32_t& l : locations)
                l = location(random);
            made.locations.push_back(locations);
            made.integers.push_back(storage::bench::stateVector(random, processCount, 10));
            made.zones.push_back(storage::bench::exploredZone(zoneDimension, i));
        }
        return made;
    }();
    return all;
}

void BM_StateFootprint(benchmark::State& state) {
    const auto discreteKind = static_cast<int32_t>(state.range(0));
    const auto zoneKind = static_cast<int32_t>(state.range(1));
    const States& all = states();
    uint64_t bytes = 0;
    for (auto _ : state) {
        base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
        base::Handle<storage::DiscreteStorage> discrete =
            storage::createDiscreteStorage(allocator.get(), 0, discreteKind);
        base::Handle<storage::ZoneStorage> zones = storage::createZoneStorage(allocator.get(), 0, zoneKind);
        for (uint32_t i = 0; i < stateCount; ++i) {
            // Distinct hashes for distinct vectors: the same vector of two states is one entry.
            benchmark::DoNotOptimize(discrete->store(all.locations[i].data(), processCount,
                                                     storage::bench::hashOf(all.locations[i])));
            benchmark::DoNotOptimize(discrete->store(all.integers[i].data(), processCount,
                                                     storage::bench::hashOf(all.integers[i])));
            benchmark::DoNotOptimize(zones->store(all.zones[i], storage::bench::hashOf(all.zones[i])));
        }
        bytes = storage::bench::allocatedBytes(*allocator);
    }
    state.counters["bytes/state"] = static_cast<double>(bytes) / stateCount;
}

BENCHMARK(BM_StateFootprint)
    ->Args({1, 3})
    ->Args({0, 1})
    ->ArgNames({"discrete", "zone"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
