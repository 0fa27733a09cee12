// Interning of state vectors: bytes per distinct vector and time per store and equals, for both
// discrete storages and for a plain hash set of vectors. Each of 140000 distinct vectors (20 to 200
// values, mostly 0..10 with runs of -1) is stored twice in shuffled order, so half the stores find
// their vector already there and the table doubles twice on the way.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

#include "bench/runtime/storage_bench_data.h"
#include "runtime/discrete_storage.h"

namespace {

using storage::bench::Vector;

constexpr uint32_t distinctCount = 140000;
constexpr uint32_t hotCount = 1024;

struct VectorStream {
    std::vector<Vector> distinct;
    std::vector<uint32_t> hashes;
    // Every distinct index twice, shuffled.
    std::vector<uint32_t> order;
};

const VectorStream& streamOf(uint32_t length) {
    static std::map<uint32_t, VectorStream> streams;
    VectorStream& stream = streams[length];
    if (!stream.distinct.empty()) return stream;
    std::mt19937 random(length);
    for (uint32_t i = 0; i < distinctCount; ++i) {
        stream.distinct.push_back(storage::bench::stateVector(random, length, 10));
        stream.hashes.push_back(storage::bench::hashOf(stream.distinct.back()));
    }
    for (uint32_t i = 0; i < 2 * distinctCount; ++i)
        stream.order.push_back(i % distinctCount);
    std::shuffle(stream.order.begin(), stream.order.end(), random);
    return stream;
}

// Seconds per operation, shown with an SI prefix (n for nanoseconds).
benchmark::Counter timePer(uint64_t operations) {
    return benchmark::Counter(static_cast<double>(operations),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void reportFootprint(benchmark::State& state, uint64_t bytes, uint64_t tableBytes, uint64_t operations) {
    state.counters["bytes/vector"] = static_cast<double>(bytes) / distinctCount;
    state.counters["with_table"] = static_cast<double>(bytes + tableBytes) / distinctCount;
    state.counters["store"] = timePer(operations);
}

template <int32_t kind>
void BM_DiscreteStore(benchmark::State& state) {
    const auto length = static_cast<uint32_t>(state.range(0));
    const VectorStream& stream = streamOf(length);
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
        base::Handle<storage::DiscreteStorage> discrete =
            storage::createDiscreteStorage(allocator.get(), 0, kind);
        state.ResumeTiming();
        for (uint32_t index : stream.order)
            benchmark::DoNotOptimize(
                discrete->store(stream.distinct[index].data(), length, stream.hashes[index]));
        state.PauseTiming();
        bytes = storage::bench::allocatedBytes(*allocator);
        discrete.release();
        allocator.release();
        state.ResumeTiming();
    }
    reportFootprint(state, bytes, storage::bench::bucketBytes(distinctCount),
                    state.iterations() * stream.order.size());
}

// Stores again (operation 0) or compares (operation 1) vectors already stored: all 140000 of them
// in the shuffled order (cold: the vectors and entries come from memory), or the first 1024 (hot:
// they stay in cache).
template <int32_t kind>
void BM_DiscreteFound(benchmark::State& state) {
    const auto length = static_cast<uint32_t>(state.range(0));
    const bool hot = state.range(1) == 1;
    const bool compare = state.range(2) == 1;
    const VectorStream& stream = streamOf(length);
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    base::Handle<storage::DiscreteStorage> discrete =
        storage::createDiscreteStorage(allocator.get(), 0, kind);
    std::vector<storage::StorageHandle> handles;
    for (uint32_t i = 0; i < distinctCount; ++i)
        handles.push_back(discrete->store(stream.distinct[i].data(), length, stream.hashes[i]));
    std::vector<uint32_t> order = stream.order;
    if (hot) {
        order.resize(hotCount);
        for (uint32_t i = 0; i < hotCount; ++i)
            order[i] = i;
    }
    uint64_t operations = 0;
    for (auto _ : state) {
        if (compare) {
            for (uint32_t index : order)
                benchmark::DoNotOptimize(
                    discrete->equals(stream.distinct[index].data(), length, handles[index]));
        } else {
            for (uint32_t index : order)
                benchmark::DoNotOptimize(
                    discrete->store(stream.distinct[index].data(), length, stream.hashes[index]));
        }
        operations += order.size();
    }
    state.counters[compare ? "equals" : "store"] = timePer(operations);
}

// Every byte the plain set asks for (nodes, bucket array and the vectors' buffers), and what the
// heap spends on them: the usable size of each block plus its 8-byte header.
uint64_t countedBytes = 0;
uint64_t heapBytes = 0;

template <class T>
struct CountingAllocator {
    using value_type = T;
    CountingAllocator() = default;
    template <class U>
    CountingAllocator(const CountingAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        countedBytes += n * sizeof(T);
        T* block = std::allocator<T>{}.allocate(n);
        heapBytes += malloc_usable_size(block) + 8;
        return block;
    }
    void deallocate(T* block, size_t n) noexcept {
        countedBytes -= n * sizeof(T);
        heapBytes -= malloc_usable_size(block) + 8;
        std::allocator<T>{}.deallocate(block, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>&) const noexcept {
        return true;
    }
};

using CountedVector = std::vector<int32_t, CountingAllocator<int32_t>>;

struct CountedVectorHash {
    size_t operator()(const CountedVector& values) const noexcept {
        return base::murmurHash2(values.data(), values.size() * sizeof(int32_t), 0);
    }
};

void BM_UnorderedSetStore(benchmark::State& state) {
    const auto length = static_cast<uint32_t>(state.range(0));
    const VectorStream& stream = streamOf(length);
    uint64_t bytes = 0;
    uint64_t heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        countedBytes = 0;
        heapBytes = 0;
        auto set = std::make_unique<std::unordered_set<CountedVector, CountedVectorHash, std::equal_to<>,
                                                       CountingAllocator<CountedVector>>>();
        state.ResumeTiming();
        for (uint32_t index : stream.order) {
            const Vector& values = stream.distinct[index];
            benchmark::DoNotOptimize(set->insert(CountedVector(values.begin(), values.end())));
        }
        state.PauseTiming();
        bytes = countedBytes;
        heap = heapBytes;
        set.reset();
        state.ResumeTiming();
    }
    reportFootprint(state, bytes, 0, state.iterations() * stream.order.size());
    state.counters["heap_bytes/vector"] = static_cast<double>(heap) / distinctCount;
}

void lengths(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(20)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_DiscreteStore<0>)->Apply(lengths);
BENCHMARK(BM_DiscreteStore<1>)->Apply(lengths);
BENCHMARK(BM_UnorderedSetStore)->Apply(lengths);
void foundCases(benchmark::internal::Benchmark* benchmark) {
    for (int64_t operation : {0, 1}) {
        for (int64_t hot : {0, 1}) {
            for (int64_t length : {20, 60, 200})
                benchmark->Args({length, hot, operation});
        }
    }
    benchmark->ArgNames({"length", "hot", "equals"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DiscreteFound<0>)->Apply(foundCases);
BENCHMARK(BM_DiscreteFound<1>)->Apply(foundCases);

}  // namespace
