// Word allocator against malloc for fixed block sizes, and the intrusive hash table at 10^6 entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "foundation/base/data_allocator.h"
#include "foundation/base/hash_table.h"
#include "foundation/base/murmur_hash.h"

namespace {

constexpr size_t blocksPerRound = 1024;

// Allocates a round of blocks and frees them again, as a store does with the states of one level.
void BM_DataAllocatorAllocateFree(benchmark::State& state) {
    const auto words = static_cast<uint32_t>(state.range(0));
    base::DataAllocator allocator;
    std::vector<uint32_t*> blocks(blocksPerRound);
    for (auto _ : state) {
        for (uint32_t*& block : blocks) {
            block = allocator.allocate(words);
            block[0] = words;
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < blocks.size(); i += 2)
            allocator.deallocate(blocks[i], words);
        for (size_t i = 1; i < blocks.size(); i += 2)
            allocator.deallocate(blocks[i], words);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * blocksPerRound));
}
BENCHMARK(BM_DataAllocatorAllocateFree)->Arg(2)->Arg(9)->Arg(36)->Arg(144);

void BM_MallocFree(benchmark::State& state) {
    const auto words = static_cast<size_t>(state.range(0));
    std::vector<uint32_t*> blocks(blocksPerRound);
    for (auto _ : state) {
        for (uint32_t*& block : blocks) {
            block = static_cast<uint32_t*>(malloc(words * sizeof(uint32_t)));
            block[0] = static_cast<uint32_t>(words);
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < blocks.size(); i += 2)
            free(blocks[i]);
        for (size_t i = 1; i < blocks.size(); i += 2)
            free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * blocksPerRound));
}
BENCHMARK(BM_MallocFree)->Arg(2)->Arg(9)->Arg(36)->Arg(144);

struct Entry : base::HashNode {
    uint32_t key;
};

constexpr size_t tableEntries = 1000000;

std::vector<Entry> makeEntries() {
    std::vector<Entry> entries(tableEntries);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].key = static_cast<uint32_t>(i);
        entries[i].hash = base::murmurHash2(&entries[i].key, sizeof(uint32_t), 0);
    }
    return entries;
}

const Entry* find(const base::HashTable& table, uint32_t key, uint32_t hash) {
    for (base::HashNode* node = table.getChain(hash); node != nullptr; node = node->next) {
        const auto* entry = static_cast<const Entry*>(node);
        if (entry->hash == hash && entry->key == key) return entry;
    }
    return nullptr;
}

// Inserts 10^6 entries into a table that starts at its default size, doublings included.
void BM_HashTableInsert(benchmark::State& state) {
    std::vector<Entry> entries = makeEntries();
    for (auto _ : state) {
        base::HashTable table;
        for (Entry& entry : entries)
            table.insert(&entry);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tableEntries));
}
BENCHMARK(BM_HashTableInsert)->Unit(benchmark::kMillisecond);

// Looks up every entry of a table of 10^6, hashing the key each time as a store does.
void BM_HashTableFind(benchmark::State& state) {
    std::vector<Entry> entries = makeEntries();
    base::HashTable table;
    for (Entry& entry : entries)
        table.insert(&entry);
    for (auto _ : state) {
        for (uint32_t key = 0; key < tableEntries; ++key) {
            benchmark::DoNotOptimize(find(table, key, base::murmurHash2(&key, sizeof key, 0)));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tableEntries));
}
BENCHMARK(BM_HashTableFind)->Unit(benchmark::kMillisecond);

// Hashing the words of a square matrix, as the zone stores do per state.
void BM_MurmurHash2(benchmark::State& state) {
    std::vector<uint32_t> words(static_cast<size_t>(state.range(0)), 0x12345678u);
    for (auto _ : state)
        benchmark::DoNotOptimize(base::murmurHash2(words.data(), words.size() * 4, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * words.size() * 4));
}
BENCHMARK(BM_MurmurHash2)->Arg(16)->Arg(100)->Arg(1024);

}  // namespace
