// Robust reachability of the benchmark models (bench/models), loaded from XML and compiled as the
// model checker does, with the stages it registers for robust queries and no trace. Argument: N
// (written into the model's "const int N"). The resetting processes and loops run under the
// extrapolation the model checker chooses for robust queries and for E<> alike (per location, lower
// and upper bounds), beside the plain search.
//
// Counters: explored (states the search path took in and expanded: covered states unfolded again and
// enlarged states included, states it dropped as covered or as repeating a cycle not, nor those of
// the breadth-first pass that finds the reachable unions first), stored (states
// in the shared store when the search ends, that is in the passed list), reached (the verdict of the E<>*
// query, 1 or 0) and the peak resident size of the process. The shift registers also run the plain
// search, whose "explored" counts the states it expanded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiled_bench_model.h"
#include "explorer/css.h"
#include "explorer/passed_list.h"
#include "explorer/robust_reachability_checker.h"
#include "explorer/stop_sinks.h"
#include "foundation/pipeline/property_keys.h"
#include "support/benchmark_models.h"
#include "tests/explorer/support/search_harness.h"

namespace {

// Counts the states it passes on that the next stage keeps.
class CountingStage : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override {
        const bool kept = next->put(successor);
        if (kept) ++count;
        return kept;
    }
    int64_t count = 0;
};

// The exact passed list, counting the states it lets through to the search path.
class CountingPassedList : public CSSPassedList {
  public:
    void setSink(pipeline::Sink<Successor>* sink) override {
        counter.setSink(sink);
        CSSPassedList::setSink(&counter);
    }
    int64_t passedOn() const { return counter.count; }

  private:
    CountingStage counter;
};

CountingPassedList* lastPassedList = nullptr;

pipeline::Connectable* createBenchPassedList(pipeline::StageRegistry&, const char*) {
    lastPassedList = new CountingPassedList();
    return lastPassedList;
}

// One model loaded and compiled, with the registry and store of its check.
class RobustBench {
  public:
    RobustBench(const char* file, int64_t n, int32_t extrapolation) : model(file, n) {
        if (!model.loaded()) return;
        if (extrapolation != 0) model.options.extrapolation = extrapolation;
        registerExplorerStages(registry, model.options, *model.system);
        registry.set("passed-list", createBenchPassedList);
    }

    bool loaded() const { return model.loaded(); }

    // E<>* goal: whether the goal is robustly reachable.
    bool reachable(const std::string& goal) {
        ExpressionHandle expression = model.formula(goal);

        using namespace pipeline::property;
        std::unique_ptr<pipeline::Connectable> owner(createRobustReachabilityChecker(registry, "robust"));
        auto& checker = dynamic_cast<RobustReachabilityChecker&>(*owner);
        CountingPassedList* passed = lastPassedList;
        model.configure(checker);
        checker.setProperty(EXPRESSION, expression.get());
        StopSink sink(checker, nullptr);
        checker.setSink(&sink);
        checker.start();
        Successor start{model.system->createInitialSymbolicState(nullptr), Trace::emptyTransition(), {}};
        checker.put(&start);
        const bool reached = sink.getReached() != nullptr;
        stored = static_cast<int64_t>(model.store->getNodeCount());
        explored = passed->passedOn();
        checker.finish();
        return reached;
    }

    CompiledBenchModel model;
    pipeline::StageRegistry registry;
    int64_t explored = 0;
    int64_t stored = 0;
};

// Extrapolation 0 keeps the benchmark's default.
void checkModel(benchmark::State& state, const char* file, const char* goal, int32_t extrapolation = 0) {
    bool reached = false;
    int64_t explored = 0;
    int64_t stored = 0;
    for (auto _ : state) {
        RobustBench bench(file, state.range(0), extrapolation);
        if (!bench.loaded()) {
            state.SkipWithError("the model has errors");
            return;
        }
        reached = bench.reachable(goal);
        explored = bench.explored;
        stored = bench.stored;
    }
    state.counters["reached"] = reached ? 1 : 0;
    state.counters["explored"] = static_cast<double>(explored);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

// The whole robust state space (E<>* false, the search of A[]* true).
void BM_RoundaboutRobustFalse(benchmark::State& state) {
    checkModel(state, "roundabout.xml", "false");
}
void BM_RoundaboutRobustGoal(benchmark::State& state) {
    checkModel(state, "roundabout.xml", "P(1).c && P(2).c");
}
// Mutual exclusion (not reached).
void BM_FischerRobustMutex(benchmark::State& state) {
    checkModel(state, "fischer.xml", "Process(1).critical && Process(2).critical");
}
// Two trains on the crossing at once (not reached).
void BM_TrainGateRobustCrossing(benchmark::State& state) {
    checkModel(state, "train_gate.xml", "Train(0).crossing && Train(1).crossing");
}
// The shift registers: no clock, and a clock x <= 5 that no edge resets, where no cycle can drift and
// the robust search should cost what the plain one below costs; and a clock every shift resets,
// where each cycle is accelerated.
void BM_ShiftRegisterRobustFalse(benchmark::State& state) {
    checkModel(state, "shift_register.xml", "false");
}
void BM_ShiftRegisterClockRobustFalse(benchmark::State& state) {
    checkModel(state, "shift_register_clock.xml", "false");
}
void BM_ShiftRegisterResetRobustFalse(benchmark::State& state) {
    checkModel(state, "shift_register_reset.xml", "false");
}

// N processes whose cycles reset clocks at any time: N - 2 of them run round a ring.
void BM_ResettingProcessesRobustFalse(benchmark::State& state) {
    checkModel(state, "resetting_processes.xml", "false", 4);
}
// The same kinds of process with N loops beside one ring; a goal with a clock bound keeps more of
// the zones apart than `false` does.
void BM_ResettingLoopsRobustFalse(benchmark::State& state) {
    checkModel(state, "resetting_loops.xml", "false", 4);
}
void BM_ResettingLoopsRobustClockGoal(benchmark::State& state) {
    checkModel(state, "resetting_loops.xml", "P0.x0 < 0", 4);
}

// The plain reachability search of the whole state space (E<> false, or E<> of a goal never reached):
// breadth first, the model checker's defaults (or the given extrapolation).
void checkPlain(benchmark::State& state, const char* file, int32_t extrapolation = 0,
                const char* goal = "false") {
    int64_t expanded = 0;
    for (auto _ : state) {
        CompiledBenchModel model(file, state.range(0));
        if (!model.loaded()) {
            state.SkipWithError("the model has errors");
            return;
        }
        SearchOptions options = model.options;
        if (extrapolation != 0) options.extrapolation = extrapolation;
        // Progress reports count the expanded states.
        options.silent = false;
        SearchHarness harness(*model.system, options);
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), model.formula(goal));
        if (harness.search(*job)) state.SkipWithError("the goal was reached");
        expanded = job->progressCalls;
    }
    state.counters["explored"] = static_cast<double>(expanded);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

void BM_ShiftRegisterPlainFalse(benchmark::State& state) {
    checkPlain(state, "shift_register.xml");
}
void BM_ShiftRegisterClockPlainFalse(benchmark::State& state) {
    checkPlain(state, "shift_register_clock.xml");
}
void BM_ShiftRegisterResetPlainFalse(benchmark::State& state) {
    checkPlain(state, "shift_register_reset.xml");
}
void BM_ResettingProcessesPlainFalse(benchmark::State& state) {
    checkPlain(state, "resetting_processes.xml", 4);
}
void BM_ResettingLoopsPlainFalse(benchmark::State& state) {
    checkPlain(state, "resetting_loops.xml", 4);
}
void BM_ResettingLoopsPlainClockGoal(benchmark::State& state) {
    checkPlain(state, "resetting_loops.xml", 4, "P0.x0 < 0");
}

}  // namespace

BENCHMARK(BM_RoundaboutRobustFalse)->DenseRange(2, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoundaboutRobustGoal)->DenseRange(2, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FischerRobustMutex)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrainGateRobustCrossing)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftRegisterRobustFalse)->DenseRange(4, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftRegisterPlainFalse)->DenseRange(4, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftRegisterClockRobustFalse)->DenseRange(4, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftRegisterClockPlainFalse)->DenseRange(4, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftRegisterResetRobustFalse)->DenseRange(4, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftRegisterResetPlainFalse)->DenseRange(4, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResettingProcessesRobustFalse)->DenseRange(3, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResettingProcessesPlainFalse)->DenseRange(3, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResettingLoopsRobustFalse)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResettingLoopsRobustClockGoal)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResettingLoopsPlainFalse)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResettingLoopsPlainClockGoal)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
