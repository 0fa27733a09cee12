// Whole-state-space reachability searches: Fischer's protocol (K = 10) built by hand, breadth first,
// with a goal that no state satisfies (two processes in cs), so the search stores every reachable
// symbolic state. Arguments: N, the representation (0 full DBMs, 1 minimal graphs) and the
// extrapolation (2 global maximal constants, 4 per-location lower and upper constants).
//
// Counters per search: states expanded (progress calls), successors computed (items reaching the
// extrapolation stage), states stored (the list's "Size"), successors per processor second, the
// bytes the store hands out per stored state (its allocator and node pool, as in the list benchmark),
// and the process's peak resident set after the run (VmHWM, in MiB; it only grows, run one size per
// process to read the peak of that size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bench/runtime/storage_bench_data.h"
#include "support/benchmark_models.h"
#include "tests/explorer/support/hand_network.h"
#include "tests/explorer/support/search_harness.h"

namespace {

// Counts what passes, in the symmetry stage's place (this model has none).
int64_t successorCount = 0;

class CountingStage : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override {
        ++successorCount;
        return next->put(successor);
    }
};

void registerCounter(pipeline::StageRegistry& registry) {
    registry.set("symmetry-filter", [](pipeline::StageRegistry&, const char*) -> pipeline::Connectable* {
        return new CountingStage();
    });
}

void BM_FischerWholeStateSpace(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    SearchOptions options;
    options.representation = static_cast<int32_t>(state.range(1));
    options.extrapolation = static_cast<int32_t>(state.range(2));
    options.silent = false;
    FischerNetwork network(n, 10, false);
    int64_t expanded = 0;
    int64_t stored = 0;
    int64_t successors = 0;
    double storeBytes = 0;
    for (auto _ : state) {
        SearchHarness harness(*network.system, options, registerCounter);
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), ExpressionHandle(new TwoCritical(network)));
        successorCount = 0;
        if (harness.search(*job)) state.SkipWithError("mutual exclusion violated");
        expanded = job->progressCalls;
        successors = successorCount;
        stored = job->getStatistics().findStatistic("Size")->getValue();
        storeBytes = static_cast<double>(storage::bench::allocatedBytes(harness.store->getAllocator()) +
                                         storage::bench::allocatedBytes(harness.store->getNodePool()));
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["successors"] = static_cast<double>(successors);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["successors/s"] =
        benchmark::Counter(static_cast<double>(successors), benchmark::Counter::kIsRate);
    state.counters["store B/stored"] = storeBytes / static_cast<double>(stored);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_FischerWholeStateSpace)
    ->ArgsProduct({{4, 5, 6, 7, 8, 9, 10}, {0, 1}, {4}})
    ->ArgsProduct({{4, 5, 6}, {0, 1}, {2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
