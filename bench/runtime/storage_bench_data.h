// Inputs of the storage benchmarks: state vectors and zones shaped like explored ones, and the
// memory the storages take from their allocator.
#ifndef KALVEX_BENCH_RUNTIME_STORAGE_BENCH_DATA_H
#define KALVEX_BENCH_RUNTIME_STORAGE_BENCH_DATA_H

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/data_allocator.h"
#include "foundation/base/murmur_hash.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/matrix_handle.h"

namespace storage::bench {

using Vector = std::vector<int32_t>;

// Words in use, as the allocator reports them: the blocks handed out, rounding included.
inline uint64_t allocatedBytes(const base::DataAllocator& allocator) {
    std::ostringstream statistics;
    allocator.printStatistics(statistics);
    std::string text = statistics.str();
    size_t line = text.find("Memory allocated");
    return std::stoull(text.substr(text.find(':', line) + 1));
}

// The bucket array a storage table has grown to after `entries` insertions with growShift 0
// (65536 pointers at first, doubled whenever the entries outnumber the buckets).
inline uint64_t bucketBytes(uint64_t entries) {
    uint64_t buckets = 0x10000;
    while (buckets - 1 < entries)
        buckets *= 2;
    return buckets * sizeof(void*);
}

// Integer values as a state holds them: mostly 0..maxValue, with runs of -1 (unset or "none").
inline Vector stateVector(std::mt19937& random, uint32_t length, int32_t maxValue) {
    Vector values;
    values.reserve(length);
    std::uniform_int_distribution<int32_t> value(0, maxValue);
    std::uniform_int_distribution<uint32_t> runLength(1, 5);
    while (values.size() < length) {
        if (random() % 10 == 0) {
            for (uint32_t n = runLength(random); n > 0 && values.size() < length; --n)
                values.push_back(-1);
        } else {
            values.push_back(value(random));
        }
    }
    return values;
}

inline uint32_t hashOf(const Vector& values) {
    return base::murmurHash2(values.data(), values.size() * sizeof(int32_t), 0);
}

inline uint32_t hashOf(const dbm::matrix_t& zone) {
    uint32_t dim = zone.getDimension();
    return base::murmurHash2(zone.getMatrix(), size_t{dim} * dim * sizeof(dbm::RawBound), dim);
}

// A zone reached by a few rounds of delay, invariant, guard and reset.
inline dbm::matrix_t exploredZone(uint32_t dim, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<dbm::RawBound> zone(size_t{dim} * dim);
    dbm::setInit(zone.data(), dim);
    std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
    std::uniform_int_distribution<int32_t> constant(1, 40);
    for (uint32_t step = 0; step < 3 * dim; ++step) {
        std::vector<dbm::RawBound> next = zone;
        dbm::up(next.data(), dim);
        bool nonEmpty =
            dbm::constrain(next.data(), dim, clock(random), 0, dbm::lessEqual(constant(random) + 40));
        nonEmpty =
            nonEmpty && dbm::constrain(next.data(), dim, 0, clock(random), dbm::lessEqual(-constant(random)));
        uint32_t i = clock(random);
        uint32_t j = clock(random);
        if (i != j)
            nonEmpty = nonEmpty && dbm::constrain(next.data(), dim, i, j, dbm::lessThan(constant(random)));
        if (!nonEmpty) continue;
        if (random() % 2 == 0) dbm::updateValue(next.data(), dim, clock(random), 0);
        zone = next;
    }
    return dbm::matrix_t(zone.data(), dim);
}

}  // namespace storage::bench

#endif
