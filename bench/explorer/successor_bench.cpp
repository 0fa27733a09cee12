// Successor generation on the benchmark models (bench/models, N replaced per run): the chain
// transition -> copy (or priority) -> successor -> delay expands states breadth first, without a
// passed list, until a fixed number of states has been expanded. Every target is queued while the
// expanded and queued states together stay below that number, and given back at once after.
//
// Counters per model and N: states expanded, successors (targets the delay stage passed on) per
// second of processor time on warm pools (and on cold ones), the peak number of states held, and the
// heap allocations per successor once the frontier is full (from then on every target is given back
// at once, so the chain runs in its steady state); run each N in a process of its own
// (--benchmark_filter) to read its peak resident memory (VmHWM) cleanly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "explorer/delay_filter.h"
#include "explorer/lazy_copy_filter.h"
#include "explorer/priority_filter.h"
#include "explorer/successor_filter.h"
#include "explorer/successor_filter_broadcast.h"
#include "explorer/transition_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/channel_registry.h"
#include "runtime/edge_array.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/benchmark_models.h"
#include "tests/runtime/support/allocation_counter.h"

namespace {

constexpr int64_t expansionLimit = 200000;

// The frontier of the breadth-first expansion: a ring of fixed room, filled by the chain's last stage.
class Frontier : public pipeline::Sink<Successor> {
  public:
    explicit Frontier(size_t room) : ring(room) {}

    bool put(Successor* successor) override {
        ++successors;
        if (expanded + static_cast<int64_t>(count) < expansionLimit && count < ring.size()) {
            ring[(first + count) % ring.size()] = successor->state;
            ++count;
            peak = std::max(peak, count);
        } else {
            if (!full) {
                full = true;
                successorsWhenFull = successors;
                allocationsWhenFull = allocation_counter::count();
            }
            successor->state->release();
        }
        return true;
    }

    SymbolicState* take() {
        SymbolicState* state = ring[first];
        first = (first + 1) % ring.size();
        --count;
        return state;
    }

    void push(SymbolicState* state) {
        ring[(first + count) % ring.size()] = state;
        ++count;
    }

    std::vector<SymbolicState*> ring;
    size_t first = 0;
    size_t count = 0;
    size_t peak = 0;
    int64_t expanded = 0;
    int64_t successors = 0;
    bool full = false;
    int64_t successorsWhenFull = 0;
    size_t allocationsWhenFull = 0;
};

struct Chain {
    TransitionFilter transition;
    std::unique_ptr<pipeline::Filter<Successor, Successor>> copy;
    std::unique_ptr<SuccessorFilter> successor;
    DelayFilter delay;

    Chain(System& system, Frontier& frontier) {
        if (system.hasPriorities)
            copy = std::make_unique<PriorityFilter>();
        else
            copy = std::make_unique<LazyCopyFilter>();
        if (system.hasGuardedBroadcastReceivers)
            successor = std::make_unique<SuccessorFilterBroadcast>();
        else
            successor = std::make_unique<SuccessorFilter>();
        transition.setSink(copy.get());
        copy->setSink(successor.get());
        successor->setSink(&delay);
        delay.setSink(&frontier);
        for (pipeline::Connectable* stage : std::initializer_list<pipeline::Connectable*>{
                 &transition, copy.get(), successor.get(), &delay}) {
            stage->setProperty(pipeline::property::SYSTEM, &system);
            stage->start();
        }
    }
};

struct Exploration {
    double seconds;
    int64_t expanded;
    int64_t successors;
    size_t peakHeld;
    // Heap allocations per successor once the frontier was full.
    double steadyAllocationsPerSuccessor;
};

// One breadth-first expansion from the initial state; every state is back in the pool afterwards.
Exploration explore(System& system) {
    Frontier frontier(static_cast<size_t>(expansionLimit));
    Chain chain(system, frontier);
    frontier.push(system.createInitialSymbolicState(nullptr));
    const double start = cpuSeconds();
    while (frontier.count > 0 && frontier.expanded < expansionLimit) {
        ++frontier.expanded;
        chain.transition.put(frontier.take());
    }
    const double seconds = cpuSeconds() - start;
    const size_t allocationsAtEnd = allocation_counter::count();
    while (frontier.count > 0)
        frontier.take()->release();
    const double steady =
        frontier.full
            ? static_cast<double>(allocationsAtEnd - frontier.allocationsWhenFull) /
                  static_cast<double>(std::max<int64_t>(frontier.successors - frontier.successorsWhenFull, 1))
            : 0;
    return {seconds, frontier.expanded, frontier.successors, frontier.peak, steady};
}

// A first expansion fills the free-state pool and the matrix pools (as a search's store would keep
// them small, this growth belongs to the benchmark's frontier, not to the chain); the second one,
// on warm pools, is the measured one.
void expandBreadthFirst(benchmark::State& run, const std::string& file) {
    const auto n = static_cast<int32_t>(run.range(0));
    const std::string text = benchmarkModelText(file, n);
    for (auto _ : run) {
        run.PauseTiming();
        ChannelRegistry::clear();
        EdgeArrayPool::clear();
        Ardun::TimedAutomataSystem document;
        Ardun::loadXmlModelBuffer(text.c_str(), document, true);
        if (!document.getErrors().empty()) {
            run.SkipWithError("the model has errors");
            return;
        }
        CompilerHandle compiler(new Compiler(&document));
        SystemHandle system = compiler->compile();
        system->finaliseProcesses();
        const int64_t residentBefore = statusKilobytes("VmRSS");
        const Exploration cold = explore(*system);
        const int64_t resident = statusKilobytes("VmRSS");
        run.ResumeTiming();
        const Exploration warm = explore(*system);
        run.PauseTiming();
        run.counters["states"] = static_cast<double>(warm.expanded);
        run.counters["successors"] = static_cast<double>(warm.successors);
        run.counters["successors/s"] = static_cast<double>(warm.successors) / warm.seconds;
        run.counters["coldSuccessors/s"] = static_cast<double>(cold.successors) / cold.seconds;
        run.counters["peakHeld"] = static_cast<double>(warm.peakHeld);
        run.counters["cpu_s"] = warm.seconds;
        run.counters["VmHWM_kB"] = static_cast<double>(statusKilobytes("VmHWM"));
        run.counters["rssGrowth_kB"] = static_cast<double>(resident - residentBefore);
        run.counters["steadyAllocs/succ"] = warm.steadyAllocationsPerSuccessor;
        system = nullptr;
        compiler = nullptr;
        run.ResumeTiming();
    }
}

void BM_ExpandFischer(benchmark::State& run) {
    expandBreadthFirst(run, "fischer.xml");
}
void BM_ExpandCsmaCd(benchmark::State& run) {
    expandBreadthFirst(run, "csma_cd.xml");
}
void BM_ExpandTrainGate(benchmark::State& run) {
    expandBreadthFirst(run, "train_gate.xml");
}

}  // namespace

BENCHMARK(BM_ExpandFischer)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandCsmaCd)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandTrainGate)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
