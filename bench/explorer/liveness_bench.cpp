// Liveness and leads-to checks of the benchmark models (bench/models), loaded from XML and compiled as
// the model checker does, with the stages it registers for these query kinds (models with guarded
// broadcast receivers get the special liveness transition stage), per-location extrapolation and no
// trace. Argument: N (written into the model's "const int N").
//
// Counters: explored (transitions the depth-first search took), stored (states in the shared store
// when the search ends: the liveness passed list, plus the reachability list of a leads-to check),
// holds (the verdict, 1 or 0) and the peak resident size of the process.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiled_bench_model.h"
#include "explorer/css.h"
#include "explorer/leads_to_checker.h"
#include "explorer/liveness_checker.h"
#include "explorer/passed_list.h"
#include "explorer/special_liveness_transition_filter.h"
#include "explorer/stop_sinks.h"
#include "explorer/successor_filter.h"
#include "explorer/transition_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "support/benchmark_models.h"
#include "tests/explorer/support/search_harness.h"

namespace {

pipeline::Connectable* createBenchPassedList(pipeline::StageRegistry&, const char*) {
    return createCSSPassedList().release();
}

// One model loaded and compiled, with the registry and store of its checks.
class LivenessBench {
  public:
    LivenessBench(const char* file, int64_t n) : model(file, n) {
        if (!model.loaded()) return;
        // Per-location maximal constants: with the lower/upper kind the train-gate leads-to
        // properties come out wrong (see the note).
        model.options.extrapolation = 3;
        System& system = *model.system;
        registerExplorerStages(registry, model.options, system);
        registry.set("passed-list", createBenchPassedList);
        const bool special = system.hasPriorities || system.hasGuardedBroadcastReceivers;
        registry.set("transition-filter-liveness", !special ? createTransitionFilter
                                                   : system.hasPriorities
                                                       ? createSpecialLivenessTransitionFilterPriorities
                                                       : createSpecialLivenessTransitionFilterBroadcast);
        registry.set("successor-filter-liveness",
                     special ? createBlockingSuccessorFilter : createSuccessorFilter);
    }

    bool loaded() const { return model.loaded(); }

    // E[] with this path condition: whether a witness path exists.
    bool existsAlways(const std::string& pathCondition) {
        CountingJob job(kindExistsAlways);
        ExpressionHandle condition = model.formula(pathCondition);
        std::unique_ptr<pipeline::Connectable> checker(createLivenessChecker(registry, "liveness"));
        configure(*checker, job);
        checker->setProperty(pipeline::property::EXPRESSION, condition.get());
        return run(dynamic_cast<LivenessChecker&>(*checker), job);
    }

    // left --> right: whether it holds.
    bool leadsTo(const std::string& left, const std::string& right) {
        CountingJob job(kindLeadsTo);
        job.addExpression(Ardun::expression_t(), model.formula(left));
        job.addExpression(Ardun::expression_t(), model.formula(right)->negate());
        std::unique_ptr<pipeline::Connectable> reachabilityOwner(registry.create("reachability-filter"));
        auto* reachability = dynamic_cast<pipeline::Filter<Successor, Successor>*>(reachabilityOwner.get());
        std::unique_ptr<LeadsToChecker> checker(createLeadsToChecker(*reachability, registry));
        configure(*checker, job);
        return !run(*checker, job);
    }

    CompiledBenchModel model;
    pipeline::StageRegistry registry;
    int64_t explored = 0;
    int64_t stored = 0;

  private:
    void configure(pipeline::Connectable& checker, CountingJob& job) {
        using namespace pipeline::property;
        model.configure(checker);
        bool silent = false;
        checker.setProperty(SILENT, &silent);
        checker.setProperty(STATISTICS, &job.getStatistics());
        checker.setProperty(JOB, &job);
    }

    // Whether the checker reported a pair.
    template <class Checker>
    bool run(Checker& checker, CountingJob& job) {
        TraceStopSink sink(checker);
        checker.setSink(&sink);
        checker.start();
        Successor start{model.system->createInitialSymbolicState(nullptr), Trace::emptyTransition(), {}};
        checker.put(&start);
        stored = static_cast<int64_t>(model.store->getNodeCount());
        checker.finish();
        explored = job.progressCalls;
        return sink.isFound();
    }
};

enum class Check { leadsTo, existsAlways };

void checkModel(benchmark::State& state, const char* file, Check check, const char* left, const char* right) {
    bool holds = false;
    int64_t explored = 0;
    int64_t stored = 0;
    for (auto _ : state) {
        LivenessBench bench(file, state.range(0));
        if (!bench.loaded()) {
            state.SkipWithError("the model has errors");
            return;
        }
        holds = check == Check::leadsTo ? bench.leadsTo(left, right) : bench.existsAlways(left);
        explored = bench.explored;
        stored = bench.stored;
    }
    state.counters["holds"] = holds ? 1 : 0;
    state.counters["explored"] = static_cast<double>(explored);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["explored/s"] =
        benchmark::Counter(static_cast<double>(explored), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

// Starvation: a requesting process may wait forever while the others take turns (fails).
void BM_FischerLeadsTo(benchmark::State& state) {
    checkModel(state, "fischer.xml", Check::leadsTo, "Process(1).request", "Process(1).critical");
}
// An approaching train is either let through or halted and later sent on.
void BM_TrainGateLeadsTo(benchmark::State& state) {
    checkModel(state, "train_gate.xml", Check::leadsTo, "Train(0).near", "Train(0).crossing");
}
// A crossing train leaves within 5 time units, and the controller always takes its signal (holds).
void BM_TrainGateLeavesLeadsTo(benchmark::State& state) {
    checkModel(state, "train_gate.xml", Check::leadsTo, "Train(0).crossing", "Train(0).far");
}
// A garbled bus must broadcast the collision within SIGMA, and a broadcast needs no receiver (holds).
void BM_CsmaCdLeadsTo(benchmark::State& state) {
    checkModel(state, "csma_cd.xml", Check::leadsTo, "Bus.garbled", "Bus.free");
}
// Mutual exclusion forever (holds).
void BM_FischerExistsAlways(benchmark::State& state) {
    checkModel(state, "fischer.xml", Check::existsAlways, "!(Process(1).critical && Process(2).critical)",
               nullptr);
}
void BM_TrainGateExistsAlways(benchmark::State& state) {
    checkModel(state, "train_gate.xml", Check::existsAlways, "!(Train(0).crossing && Train(1).crossing)",
               nullptr);
}

}  // namespace

BENCHMARK(BM_FischerLeadsTo)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrainGateLeadsTo)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrainGateLeavesLeadsTo)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CsmaCdLeadsTo)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FischerExistsAlways)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrainGateExistsAlways)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
