// The per-successor work of a transition on the System: applying the updates of a three-edge
// transition (plain and modest), and stepping a zone back over it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

// variable := variable + 1 (bounded), then clock := 0.
class StepUpdate : public TrivialExpression {
  public:
    StepUpdate(Variable* variable, Variable* clock) : variable(variable), clock(clock) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        // The remainder keeps the counter in 0..9 however often the update runs on one state: 9
        // becomes (9 + 1) % 10 = 0.
        variable->setValue(state, (variable->getValue(state) + 1) % 10);
        clock->setValue(state, 0);
        return 1;
    }

  private:
    Variable* variable;
    Variable* clock;
};

// Three processes with one self-loop each: guard x_i >= 2, update n_i := n_i + 1, x_i := 0.
struct ThreeEdgeTransition {
    // Clocks and counters are added in a first loop that collects their pointers; the second loop
    // picks them by process number for each edge's update.
    ThreeEdgeTransition() : system(new System()) {
        system->reserveLocations(3);
        // Added ahead of the x clocks, so that x0, x1 and x2 come after it as clocks 1, 2 and 3,
        // the numbers the guards use.
        system->addClock("t(0)", 0, false);
        std::vector<Variable*> clocks;
        std::vector<Variable*> counters;
        for (int32_t i = 0; i < 3; ++i) {
            clocks.push_back(system->addClock(std::string(1, 'x').append(std::to_string(i)), 0, false));
            counters.push_back(
                system->addStateVariable(std::string(1, 'n').append(std::to_string(i)), 0, 10, 0, false));
        }
        for (int32_t i = 0; i < 3; ++i) {
            ProcessHandle process(new Process(1, std::string(1, 'P').append(std::to_string(i))));
            Location* location = system->getLocationTable().add(i, 0, "a", false, false, false);
            process->setLocation(0, location);
            process->initialLocation = location;
            EdgeHandle edge(new Edge());
            edge->source = location;
            // Source and target are the same location, so taking the transition leaves the
            // processes where they were and it can be applied again.
            edge->target = location;
            // The guard is written as a difference from clock 0: for i = 1 it bounds clock 0 minus
            // clock 2 by -2, which is x1 >= 2.
            edge->setGuard(constant(1),
                           ExpressionHandle(new ClockExpr(ClockExpr::Term(
                               constant(0), constant(i + 1), constant(-2), false, {}, {}, 0, 0, {}))),
                           "x >= 2");
            edge->setAssignment(ExpressionHandle(new StepUpdate(counters[static_cast<size_t>(i)],
                                                                clocks[static_cast<size_t>(i)])),
                                "n++, x = 0");
            edge->setSynchronisation(constant(0), {}, "tau");
            edges.push_back(edge);
            process->setEdges({edge});
            system->addProcess(process, false);
        }
        // Comes after all three processes are added and before a benchmark asks for an initial
        // state.
        system->finaliseProcesses();
        for (const EdgeHandle& edge : edges)
            transition.push_back(edge.get());
        // The benchmarks pass only the array's data pointer, without a length; the null entry
        // marks the end after the three edges.
        transition.push_back(nullptr);
    }

    SystemHandle system;
    // Handles to the edges that transition points to by raw pointer; they must live as long as it
    // does.
    std::vector<EdgeHandle> edges;
    std::vector<const Edge*> transition;
};

void BM_ApplyUpdates(benchmark::State& run) {
    ThreeEdgeTransition network;
    // Argument 0 measures the plain updates, 1 the modest ones.
    network.system->modestMode = run.range(0) != 0;
    SymbolicState* state = network.system->createInitialSymbolicState(nullptr);
    for (auto _ : run) {
        // The state is not reset between iterations: each one starts from the values the last one
        // left.
        network.system->applyUpdates(*state, network.transition.data());
        benchmark::DoNotOptimize(state->getVariables());
    }
    state->release();
}
BENCHMARK(BM_ApplyUpdates)->Arg(0)->Arg(1);

void BM_StepBack(benchmark::State& run) {
    ThreeEdgeTransition network;
    SymbolicState* state = network.system->createInitialSymbolicState(nullptr);
    // Dimension 4 is t(0) plus the three x clocks; adding a process would need a larger one.
    dbm::fed_t target(4);
    for (auto _ : run) {
        // stepBack changes target in place, so each iteration must start again from the same zone;
        // this reset is part of the measured time.
        target.setZero();
        network.system->stepBack(*state, network.transition.data(), target, nullptr);
        benchmark::DoNotOptimize(target.isEmpty());
    }
    state->release();
}
BENCHMARK(BM_StepBack);

}  // namespace
