// Whole-state-space reachability searches: Fischer's protocol (K = 10) built by hand, breadth first,
// with a goal that no state satisfies, so the search stores every reachable symbolic state.
//
// Counters per search: states expanded (progress calls), successors computed (items reaching the
// extrapolation stage), states stored (the list's "Size"), successors per processor second, and the
// growth of the resident set per stored state (the pools of earlier runs are reused, so the first
// run of a size pays for them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/explorer/support/hand_network.h"
#include "tests/explorer/support/search_harness.h"

namespace {

int64_t residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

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
    options.silent = false;
    FischerNetwork network(n, 10, false);
    int64_t expanded = 0;
    int64_t stored = 0;
    int64_t successors = 0;
    int64_t residentGrowth = 0;
    for (auto _ : state) {
        const int64_t residentBefore = residentKilobytes();
        SearchHarness harness(*network.system, options, registerCounter);
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), ExpressionHandle(new TwoCritical(network)));
        successorCount = 0;
        if (harness.search(*job)) state.SkipWithError("mutual exclusion violated");
        expanded = job->progressCalls;
        successors = successorCount;
        stored = job->getStatistics().findStatistic("Size")->getValue();
        residentGrowth = (residentKilobytes() - residentBefore) * 1024;
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["successors"] = static_cast<double>(successors);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["successors/s"] =
        benchmark::Counter(static_cast<double>(successors), benchmark::Counter::kIsRate);
    state.counters["bytes/stored"] = static_cast<double>(residentGrowth) / static_cast<double>(stored);
}

}  // namespace

BENCHMARK(BM_FischerWholeStateSpace)
    ->ArgsProduct({{4, 5, 6, 7}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
