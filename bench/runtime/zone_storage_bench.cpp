// Stored zones: bytes per zone and time per store and per relation of a live DBM to a stored one,
// for zones shaped like explored ones of dimensions 4 to 16 (3 to 15 clocks). A cache hit relates
// one stored zone over and over; a miss cycles through 4096 stored zones, so the 373-slot cache of
// decoded zones never holds the one asked for. "Equal" relates each stored zone to a copy of itself
// (the case that needs the whole stored zone), "Different" to another explored zone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "bench/runtime/storage_bench_data.h"
#include "foundation/dbm/encoded_dbm.h"
#include "runtime/zone_storage.h"

namespace {

using dbm::matrix_t;

constexpr uint32_t zoneCount = 4096;

// Seconds per operation, shown with an SI prefix (n for nanoseconds).
benchmark::Counter timePer(uint64_t operations) {
    return benchmark::Counter(static_cast<double>(operations),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct ZoneSet {
    std::vector<matrix_t> zones;
    std::vector<uint32_t> hashes;
};

const ZoneSet& zonesOf(uint32_t dim) {
    static std::map<uint32_t, ZoneSet> sets;
    ZoneSet& set = sets[dim];
    if (!set.zones.empty()) return set;
    for (uint32_t i = 0; i < zoneCount; ++i) {
        set.zones.push_back(storage::bench::exploredZone(dim, 1000 * dim + i));
        set.hashes.push_back(storage::bench::hashOf(set.zones.back()));
    }
    return set;
}

// Each zone stored twice, the second time finding the first.
template <int32_t kind>
void BM_ZoneStore(benchmark::State& state) {
    const auto dim = static_cast<uint32_t>(state.range(0));
    const ZoneSet& set = zonesOf(dim);
    uint64_t bytes = 0;
    uint64_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
        base::Handle<storage::ZoneStorage> zones = storage::createZoneStorage(allocator.get(), 0, kind);
        std::vector<storage::StorageHandle> handles;
        handles.reserve(2 * zoneCount);
        state.ResumeTiming();
        for (int round = 0; round < 2; ++round) {
            for (uint32_t i = 0; i < zoneCount; ++i)
                handles.push_back(zones->store(set.zones[i], set.hashes[i]));
        }
        state.PauseTiming();
        bytes = storage::bench::allocatedBytes(*allocator);
        std::sort(handles.begin(), handles.end());
        stored = static_cast<uint64_t>(std::unique(handles.begin(), handles.end()) - handles.begin());
        zones.release();
        allocator.release();
        state.ResumeTiming();
    }
    state.counters["bytes/zone"] = static_cast<double>(bytes) / static_cast<double>(stored);
    state.counters["store"] = timePer(state.iterations() * 2 * zoneCount);
}

enum Cache : int64_t { hit = 0, miss = 1 };
enum Live : int64_t { equal = 0, different = 1 };

template <int32_t kind>
void BM_ZoneRelation(benchmark::State& state) {
    const auto dim = static_cast<uint32_t>(state.range(0));
    const bool cacheHit = state.range(1) == hit;
    const bool sameZone = state.range(2) == equal;
    const ZoneSet& set = zonesOf(dim);
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    base::Handle<storage::ZoneStorage> zones = storage::createZoneStorage(allocator.get(), 0, kind);
    std::vector<storage::StorageHandle> handles;
    std::vector<matrix_t> live;
    for (uint32_t i = 0; i < zoneCount; ++i) {
        handles.push_back(zones->store(set.zones[i], set.hashes[i]));
        const matrix_t& source = set.zones[sameZone ? i : (i + 1) % zoneCount];
        live.emplace_back(source.getMatrix(), dim);
    }
    // Decoding puts the zone in the cache: a full-form zone that was stored long ago is cached no other
    // way.
    matrix_t decoded;
    zones->decode(decoded, handles[0]);
    const uint32_t cycle = cacheHit ? 1 : zoneCount;
    uint64_t relations = 0;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zones->relation(live[i], handles[i]));
        if (++i == cycle) i = 0;
        ++relations;
    }
    state.counters["relation"] = timePer(relations);
}

// The zone library's relationToEncoded alone, on the same zones in the same order as the miss case
// (minimal graph with 16-bit values, exact): what the storage adds is the rest.
void BM_RelationToEncodedKernel(benchmark::State& state) {
    const auto dim = static_cast<uint32_t>(state.range(0));
    const bool sameZone = state.range(2) == equal;
    const ZoneSet& set = zonesOf(dim);
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    std::vector<const uint32_t*> encoded;
    std::vector<matrix_t> live;
    for (uint32_t i = 0; i < zoneCount; ++i) {
        encoded.push_back(dbm::encode(set.zones[i].getMatrix(), dim, true, true, allocator.get(),
                                      base::allocateCallback, 0));
        const matrix_t& source = set.zones[sameZone ? i : (i + 1) % zoneCount];
        live.emplace_back(source.getMatrix(), dim);
    }
    std::vector<dbm::RawBound> scratch(size_t{dim} * dim);
    uint64_t relations = 0;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dbm::relationToEncoded(live[i].getMatrix(), dim, encoded[i], scratch.data()));
        if (++i == zoneCount) i = 0;
        ++relations;
    }
    state.counters["relation"] = timePer(relations);
}

void dimensions(benchmark::internal::Benchmark* benchmark) {
    for (int64_t dim : {4, 8, 12, 16})
        benchmark->Arg(dim);
    benchmark->Unit(benchmark::kMillisecond)->Iterations(5);
}

void relationCases(benchmark::internal::Benchmark* benchmark) {
    for (int64_t live : {equal, different}) {
        for (int64_t cache : {hit, miss}) {
            for (int64_t dim : {4, 8, 12, 16})
                benchmark->Args({dim, cache, live});
        }
    }
    benchmark->ArgNames({"dim", "miss", "different"});
}

void kernelCases(benchmark::internal::Benchmark* benchmark) {
    for (int64_t live : {equal, different}) {
        for (int64_t dim : {4, 8, 12, 16})
            benchmark->Args({dim, miss, live});
    }
    benchmark->ArgNames({"dim", "miss", "different"});
}

BENCHMARK(BM_ZoneStore<0>)->Apply(dimensions);
BENCHMARK(BM_ZoneStore<1>)->Apply(dimensions);
BENCHMARK(BM_ZoneStore<2>)->Apply(dimensions);
BENCHMARK(BM_ZoneStore<3>)->Apply(dimensions);
BENCHMARK(BM_ZoneRelation<1>)->Apply(relationCases);
BENCHMARK(BM_ZoneRelation<3>)->Apply(relationCases);
BENCHMARK(BM_RelationToEncodedKernel)->Apply(kernelCases);

}  // namespace
