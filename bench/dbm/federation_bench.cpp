// Federation minus one DBM, alone and followed by mergeReduce(0, 1) as the exploration calls it, for
// federations of 1, 4, 16 and 64 overlapping DBMs of dimensions 8 and 16. Each iteration subtracts
// from a copy of the same federation (the copy shares its body and DBMs until the subtraction
// unshares it). Counters: DBMs left, DBM bodies and federation list nodes taken per iteration.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/matrix_pool.h"
#include "foundation/dbm/merge_reduce.h"
#include "foundation/dbm/scratch_buffer.h"

namespace {

using dbm::RawBound;
using Matrix = std::vector<RawBound>;

// A box of clock intervals in [0, 60] with one difference constraint, as guards and invariants
// leave them.
Matrix randomZone(uint32_t dim, std::mt19937& random) {
    std::uniform_int_distribution<int32_t> start(0, 30);
    std::uniform_int_distribution<int32_t> width(5, 30);
    std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
    for (;;) {
        Matrix zone(dim * dim);
        dbm::setInit(zone.data(), dim);
        for (uint32_t i = 1; i < dim; ++i) {
            int32_t low = start(random);
            zone[i] = dbm::lessEqual(-low);
            zone[i * dim] = dbm::lessEqual(low + width(random));
        }
        uint32_t i = clock(random), j = clock(random);
        if (i != j) zone[i * dim + j] = dbm::lessThan(width(random));
        if (dbm::closure(zone.data(), dim)) return zone;
    }
}

// Three clocks bounded on both sides and one difference between them.
Matrix subtrahendZone(uint32_t dim) {
    Matrix zone(dim * dim);
    dbm::setInit(zone.data(), dim);
    zone[1] = dbm::lessEqual(-15);
    zone[1 * dim] = dbm::lessEqual(30);
    zone[2] = dbm::lessEqual(-10);
    zone[2 * dim] = dbm::lessEqual(35);
    zone[3 * dim] = dbm::lessEqual(25);
    zone[1 * dim + 2] = dbm::lessEqual(10);
    dbm::closure(zone.data(), dim);
    return zone;
}

dbm::fed_t federationOf(uint32_t dim, uint32_t count) {
    std::mt19937 random(dim * 1000 + count);
    dbm::fed_t federation(dim);
    for (uint32_t k = 0; k < count; ++k) {
        Matrix zone = randomZone(dim, random);
        federation.pushNode(dbm::FedNode::create(nullptr, dbm::matrix_t(zone.data(), dim)));
    }
    return federation;
}

template <bool mergeAfterwards>
void BM_FederationMinusDBM(benchmark::State& state) {
    uint32_t dim = static_cast<uint32_t>(state.range(0));
    uint32_t count = static_cast<uint32_t>(state.range(1));
    dbm::fed_t federation = federationOf(dim, count);
    Matrix subtrahend = subtrahendZone(dim);
    dbm::ScratchBuffer<uint32_t, dbm::bitMatrixWords(16)> graph(dbm::bitMatrixWords(dim));
    state.counters["graph"] = dbm::dropTrivialLowerBounds(
        subtrahend.data(), dim, graph.data(), dbm::analyseMinimalGraph(subtrahend.data(), dim, graph.data()));

    uint64_t bodiesBefore = dbm::matrixPool().bodiesTaken;
    uint64_t nodesBefore = dbm::federationPoolCounters().nodesTaken;
    uint32_t left = 0;
    for (auto _ : state) {
        dbm::fed_t difference = federation;
        difference -= subtrahend.data();
        if (mergeAfterwards) dbm::mergeReduce(difference, 0, 1);
        left = difference.size();
        benchmark::DoNotOptimize(difference);
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["dbms"] = left;
    state.counters["bodies"] = static_cast<double>(dbm::matrixPool().bodiesTaken - bodiesBefore) / iterations;
    state.counters["nodes"] =
        static_cast<double>(dbm::federationPoolCounters().nodesTaken - nodesBefore) / iterations;
}

void federationSizes(benchmark::internal::Benchmark* benchmark) {
    for (int64_t dim : {8, 16}) {
        for (int64_t count : {1, 4, 16, 64})
            benchmark->Args({dim, count});
    }
    benchmark->ArgNames({"dim", "dbms"});
}

BENCHMARK(BM_FederationMinusDBM<false>)->Apply(federationSizes);
BENCHMARK(BM_FederationMinusDBM<true>)->Apply(federationSizes);

}  // namespace
