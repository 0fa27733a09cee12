// Whole-state-space reachability searches of the benchmark models (bench/models), loaded from XML and
// compiled as the model checker does, with the model checker's defaults: breadth first, no trace, the
// automatic extrapolation (per-location lower/upper constants, or per-location constants for models
// with priorities, guarded broadcast receivers or clock copies). The goal holds nowhere, so every
// reachable state is stored. Arguments: N (written into the model's "const int N") and the
// representation (0 full DBMs, 1 minimal graphs); for the scalar-set variant of Fischer's protocol,
// N and whether symmetry reduction is on (minimal graphs); for CSMA/CD with a committed `free` bus
// location, N and the search order (minimal graphs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/runtime/storage_bench_data.h"
#include "compiler/compiler.h"
#include "explorer/symmetry_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "support/benchmark_models.h"
#include "tests/explorer/support/search_harness.h"

namespace {

void registerSymmetry(pipeline::StageRegistry& registry) {
    registry.set("symmetry-filter", createSymmetryFilter);
}

// CSMA/CD with the bus's `free` committed: a station that finds the bus free must start at once.
std::string committedBusText(int64_t n) {
    std::string xml = benchmarkModelText("csma_cd.xml", n);
    const std::string free = "<location id=\"free\"><name>free</name></location>";
    const size_t at = xml.find(free);
    if (at == std::string::npos) throw std::runtime_error("no free location in csma_cd.xml");
    xml.replace(at, free.size(), "<location id=\"free\"><name>free</name><committed/></location>");
    return xml;
}

void searchModelText(benchmark::State& state, const std::string& text, int64_t representation, int32_t order,
                     bool symmetry) {
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(text.c_str(), document, true);
    if (document.hasErrors()) {
        state.SkipWithError("the model has errors");
        return;
    }
    ChannelRegistry::clear();
    base::Handle<Compiler> compiler(new Compiler(&document));
    SystemHandle system = compiler->compile();
    system->finaliseProcesses();
    SearchOptions options;
    options.representation = static_cast<int32_t>(representation);
    options.order = order;
    options.trace = false;
    options.silent = false;
    options.extrapolation =
        system->hasPriorities || system->hasGuardedBroadcastReceivers || system->hasClockCopies ? 3 : 4;
    int64_t expanded = 0;
    int64_t stored = 0;
    double storeBytes = 0;
    for (auto _ : state) {
        SearchHarness harness(*system, options, symmetry ? registerSymmetry : nullptr);
        harness.chain->setProperty(
            pipeline::property::SCALARSET_INFO,
            const_cast<std::vector<ScalarsetRecord>*>(&compiler->getScalarsetInfo().getRecords()));
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), ExpressionHandle(new Constant(0)));
        if (harness.search(*job)) state.SkipWithError("the goal was reached");
        expanded = job->progressCalls;
        stored = job->getStatistics().findStatistic("Size")->getValue();
        storeBytes = static_cast<double>(storage::bench::allocatedBytes(harness.store->getAllocator()) +
                                         storage::bench::allocatedBytes(harness.store->getNodePool()));
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["expanded/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["store B/stored"] = storeBytes / static_cast<double>(stored);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

void searchModel(benchmark::State& state, const char* name, int64_t representation, bool symmetry) {
    searchModelText(state, benchmarkModelText(name, state.range(0)), representation, 0, symmetry);
}

void BM_FischerModel(benchmark::State& state) {
    searchModel(state, "fischer.xml", state.range(1), false);
}
void BM_FischerScalarsetModel(benchmark::State& state) {
    searchModel(state, "fischer_scalarset.xml", 1, state.range(1) != 0);
}
void BM_CsmaCdModel(benchmark::State& state) {
    searchModel(state, "csma_cd.xml", state.range(1), false);
}
// Arguments: N and the search order (0 breadth first, 1 depth first); minimal graphs.
void BM_CsmaCdCommittedBusModel(benchmark::State& state) {
    searchModelText(state, committedBusText(state.range(0)), 1, static_cast<int32_t>(state.range(1)), false);
}
void BM_TrainGateModel(benchmark::State& state) {
    searchModel(state, "train_gate.xml", state.range(1), false);
}

}  // namespace

BENCHMARK(BM_FischerModel)
    ->ArgsProduct({{4, 5, 6, 7, 8, 9}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FischerScalarsetModel)
    ->ArgsProduct({{4, 5, 6, 7, 8}, {0, 1}})
    ->Args({12, 1})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CsmaCdModel)->ArgsProduct({{2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CsmaCdCommittedBusModel)
    ->ArgsProduct({{2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TrainGateModel)
    ->ArgsProduct({{2, 3, 4, 5, 6, 7, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
