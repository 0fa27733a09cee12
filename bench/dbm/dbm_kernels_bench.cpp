// The zone kernels of the exploration's inner loop, on zones shaped like explored ones: clocks reset
// together (classes), guards and invariants (bounds and differences), for dimensions 3 to 24.
// Operations that change their input work on a fresh copy each iteration; BM_Copy is that cost alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/extrapolation.h"

namespace {

using dbm::RawBound;
using Matrix = std::vector<RawBound>;

// A zone reached by a few steps of delay, invariant, guard and reset, as the exploration meets them.
Matrix exploredZone(uint32_t dim, uint32_t seed) {
    std::mt19937 random(seed);
    Matrix zone(dim * dim);
    dbm::setInit(zone.data(), dim);
    std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
    std::uniform_int_distribution<int32_t> constant(1, 40);
    for (uint32_t step = 0; step < 3 * dim; ++step) {
        Matrix next = zone;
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
    return zone;
}

// An entry of the zone that a constraint can tighten by one without emptying it: the upper bound of
// the clock with the loosest finite upper bound, or else its lower bound.
dbm::ClockConstraint tighteningOf(const Matrix& zone, uint32_t dim, uint32_t clock) {
    RawBound upper = zone[clock * dim];
    if (upper != dbm::infinity && upper - 2 > -zone[clock]) return {clock, 0, upper - 2};
    return {0, clock, zone[clock] - 2};
}

struct Fixture {
    explicit Fixture(uint32_t dimension)
        : dim(dimension), zone(exploredZone(dimension, 7 + dimension)), work(zone.size()) {}
    uint32_t dim;
    Matrix zone;
    Matrix work;
    void reset() { std::memcpy(work.data(), zone.data(), zone.size() * sizeof(RawBound)); }
};

void BM_Copy(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        f.reset();
        benchmark::DoNotOptimize(f.work.data());
        benchmark::ClobberMemory();
    }
}

void BM_Closure(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    // Loosen the closed zone's implied entries back to infinity wherever a bound of clock 1 implies them.
    for (uint32_t j = 2; j < f.dim; ++j)
        f.zone[j] = dbm::lessEqualZero;
    for (uint32_t i = 2; i < f.dim; ++i)
        f.zone[i * f.dim] = dbm::infinity;
    for (auto _ : state) {
        f.reset();
        benchmark::DoNotOptimize(dbm::closure(f.work.data(), f.dim));
    }
}

void BM_ConstrainPairClosure(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    dbm::ClockConstraint c = tighteningOf(f.zone, f.dim, 1);
    for (auto _ : state) {
        f.reset();
        benchmark::DoNotOptimize(dbm::constrain(f.work.data(), f.dim, c.i, c.j, c.value));
    }
}

void BM_ConstrainAllMarkedClosure(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    dbm::ClockConstraint constraints[3];
    for (uint32_t k = 0; k < 3; ++k)
        constraints[k] = tighteningOf(f.zone, f.dim, 1 + k % (f.dim - 1));
    for (auto _ : state) {
        f.reset();
        benchmark::DoNotOptimize(dbm::constrainAll(f.work.data(), f.dim, constraints, 3));
    }
}

void BM_UpAndLUExtrapolation(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    std::vector<int32_t> lower(f.dim, 0);
    std::vector<int32_t> upper(f.dim, 0);
    for (uint32_t i = 1; i < f.dim; ++i) {
        lower[i] = i % 5 == 0 ? dbm::noBound : static_cast<int32_t>(10 + 3 * i);
        upper[i] = static_cast<int32_t>(20 + 2 * i);
    }
    for (auto _ : state) {
        f.reset();
        dbm::up(f.work.data(), f.dim);
        dbm::extrapolateLUBounds(f.work.data(), f.dim, lower.data(), upper.data());
        benchmark::DoNotOptimize(f.work.data());
    }
}

// A zone against its own future: Subset, found only after the last entry.
void BM_Relation(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    Matrix later = f.zone;
    dbm::up(later.data(), f.dim);
    for (auto _ : state)
        benchmark::DoNotOptimize(dbm::relation(f.zone.data(), later.data(), f.dim));
}

struct Buffer {
    std::vector<uint32_t> words = std::vector<uint32_t>(4096);
};

uint32_t* reuseBuffer(uint32_t words, void* context) {
    auto* buffer = static_cast<Buffer*>(context);
    if (buffer->words.size() < words) buffer->words.resize(words);
    return buffer->words.data();
}

void BM_EncodeMinimalGraph16(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    Buffer buffer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm::encode(f.zone.data(), f.dim, true, true, &buffer, reuseBuffer, 0));
    }
}

// Relation of a zone to its stored future without a scratch matrix: the stored constraints alone
// answer Subset.
void BM_RelationToEncodedInexact(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    Matrix later = f.zone;
    dbm::up(later.data(), f.dim);
    Buffer stored;
    dbm::encode(later.data(), f.dim, true, true, &stored, reuseBuffer, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm::relationToEncoded(f.zone.data(), f.dim, stored.words.data(), nullptr));
    }
}

// Relation of a zone to its own stored form with a scratch matrix: every stored constraint matches,
// so only decoding tells Equal from Subset.
void BM_RelationToEncodedExactDecodes(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    Buffer stored;
    dbm::encode(f.zone.data(), f.dim, true, true, &stored, reuseBuffer, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dbm::relationToEncoded(f.zone.data(), f.dim, stored.words.data(), f.work.data()));
    }
}

void BM_EncodedEquals(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)));
    Buffer stored;
    dbm::encode(f.zone.data(), f.dim, true, true, &stored, reuseBuffer, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(dbm::encodedEquals(f.zone.data(), f.dim, stored.words.data()));
}

void dimensions(benchmark::internal::Benchmark* benchmark) {
    for (int dim : {3, 6, 12, 24})
        benchmark->Arg(dim);
}

BENCHMARK(BM_Copy)->Apply(dimensions);
BENCHMARK(BM_Closure)->Apply(dimensions);
BENCHMARK(BM_ConstrainPairClosure)->Apply(dimensions);
BENCHMARK(BM_ConstrainAllMarkedClosure)->Apply(dimensions);
BENCHMARK(BM_UpAndLUExtrapolation)->Apply(dimensions);
BENCHMARK(BM_Relation)->Apply(dimensions);
BENCHMARK(BM_EncodeMinimalGraph16)->Apply(dimensions);
BENCHMARK(BM_RelationToEncodedInexact)->Apply(dimensions);
BENCHMARK(BM_RelationToEncodedExactDecodes)->Apply(dimensions);
BENCHMARK(BM_EncodedEquals)->Apply(dimensions);

}  // namespace
