// Robust reachability of the benchmark models (bench/models), loaded from XML and compiled as the
// model checker does, with the stages it registers for robust queries and no trace. Argument: N
// (written into the model's "const int N").
//
// Counters: explored (states the search path took in, each of which was expanded: covered states
// unfolded again and enlarged states included), stored (states in the shared store when the search
// ends, that is in the passed list), reached (the verdict of the E<>* query, 1 or 0) and the peak
// resident size of the process.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "explorer/css.h"
#include "explorer/passed_list.h"
#include "explorer/robust_reachability_checker.h"
#include "explorer/stop_sinks.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/readers/parser.h"
#include "language/readers/system_builder.h"
#include "language/typecheck/load_xml_model.h"
#include "language/typecheck/type_checker.h"
#include "runtime/channel_registry.h"
#include "support/benchmark_models.h"
#include "tests/explorer/support/search_harness.h"

namespace {

// Keeps the property the parser reports instead of handing it on.
class PropertyKeepingBuilder : public Ardun::SystemBuilder {
  public:
    using SystemBuilder::SystemBuilder;
    void property() override { properties.push_back(popExpression()); }

    std::vector<Ardun::expression_t> properties;
};

// Counts the states it passes on.
class CountingStage : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override {
        ++count;
        return next->put(successor);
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
    RobustBench(const char* file, int64_t n) {
        Ardun::loadXmlModelBuffer(benchmarkModelText(file, n).c_str(), document, true);
        if (document.hasErrors()) return;
        ChannelRegistry::clear();
        compiler = new Compiler(&document);
        system = compiler->compile();
        system->finaliseProcesses();
        options.trace = false;
        registerExplorerStages(registry, options, *system);
        registry.set("passed-list", createBenchPassedList);
    }

    bool loaded() const { return system.get() != nullptr; }

    // E<>* goal: whether the goal is robustly reachable.
    bool reachable(const std::string& goal) {
        PropertyKeepingBuilder builder(&document);
        Ardun::parsePropertyText(("E<> " + goal).c_str(), builder);
        Ardun::TypeChecker typeChecker(document);
        typeChecker.checkProperty(builder.properties.front());
        ExpressionHandle expression = compiler->buildFormula(builder.properties.front()[0], nullptr);
        expression->accept(queryInfo);

        using namespace pipeline::property;
        std::unique_ptr<pipeline::Connectable> owner(createRobustReachabilityChecker(registry, "robust"));
        auto& checker = dynamic_cast<RobustReachabilityChecker&>(*owner);
        CountingPassedList* passed = lastPassedList;
        store = new CSS(*system, false);
        checker.setProperty(SYSTEM, system.get());
        checker.setProperty(COLOR_STATE_SET, store.get());
        checker.setProperty(TRACESTORE, nullptr);
        int32_t reduction = 0;
        checker.setProperty(SPACEOPT, &reduction);
        bool lowerUpper = options.extrapolation == 4;
        checker.setProperty(EXTRAPOLATE_LU, &lowerUpper);
        checker.setProperty(EXPRESSION_INFO, &queryInfo);
        checker.setProperty(EXPRESSION, expression.get());
        StopSink sink(checker, nullptr);
        checker.setSink(&sink);
        checker.start();
        Successor start{system->createInitialSymbolicState(nullptr), Trace::emptyTransition(), {}};
        checker.put(&start);
        const bool reached = sink.getReached() != nullptr;
        stored = static_cast<int64_t>(store->getNodeCount());
        explored = passed->passedOn();
        checker.finish();
        return reached;
    }

    Ardun::TimedAutomataSystem document;
    base::Handle<Compiler> compiler;
    SystemHandle system;
    SearchOptions options;
    pipeline::StageRegistry registry;
    CSSHandle store;
    ExtrapolationInfo queryInfo;
    int64_t explored = 0;
    int64_t stored = 0;
};

void checkModel(benchmark::State& state, const char* file, const char* goal) {
    bool reached = false;
    int64_t explored = 0;
    int64_t stored = 0;
    for (auto _ : state) {
        RobustBench bench(file, state.range(0));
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

}  // namespace

BENCHMARK(BM_RoundaboutRobustFalse)->DenseRange(2, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoundaboutRobustGoal)->DenseRange(2, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FischerRobustMutex)->DenseRange(2, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrainGateRobustCrossing)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
