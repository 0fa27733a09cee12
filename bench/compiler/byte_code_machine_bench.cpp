// Time per executed instruction of the byte-code machine on a concrete state: a guard and an update of
// ten instructions each (halt included), appended behind barriers so the folder leaves them as they
// are.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "compiler/program.h"
#include "runtime/concrete_state.h"
#include "runtime/system.h"

namespace {

// The operands list only refers to an array that lives until the end of the full expression
// holding the braces, so a Step must be consumed within the call it is written in.
struct Step {
    Opcode opcode;
    std::initializer_list<int32_t> operands;
};

// Program and state are both built from system, so system is declared first: members are
// constructed in declaration order.
struct Machine {
    Machine() : system(new System()), program(new Program(system.get())) {
        x = static_cast<int32_t>(system->addStateVariable("x", 0, 10, 2, false)->getIndex());
        a0 = static_cast<int32_t>(system->addStateVariable("a[0]", -100, 100, 3, false)->getIndex());
        a1 = static_cast<int32_t>(system->addStateVariable("a[1]", -100, 100, 1, false)->getIndex());
        state = std::make_unique<ConcreteState>(system.get());
        // Slots 0, 1 and 2 follow the order of the registrations above, giving x = 2, a[0] = 3 and
        // a[1] = 1.
        state->getVariables()[0] = 2;
        state->getVariables()[1] = 3;
        state->getVariables()[2] = 1;
    }

    int32_t appendUnfolded(std::initializer_list<Step> steps) {
        const int32_t start = program->currentAddress();
        for (const Step& step : steps) {
            // Asking for the address is the barrier that keeps the folder from merging this
            // instruction with earlier ones; the result itself is not needed.
            program->currentAddress();
            program->append(0, 0, step.opcode, step.operands);
        }
        return start;
    }

    SystemHandle system;
    ProgramHandle program;
    std::unique_ptr<ConcreteState> state;
    int32_t x, a0, a1;
};

void runTenInstructions(benchmark::State& benchmarkState, Machine& machine, int32_t start) {
    int32_t sum = 0;
    for (auto _ : benchmarkState) {
        sum += machine.program->execute(*machine.state, start);
        benchmark::DoNotOptimize(sum);
    }
    // The factor 10 is fixed, so a program passed in must execute exactly ten instructions. The
    // inverted rate is seconds per instruction: 10,000,000 iterations taking 1 s are 10^8
    // instructions, or 10 ns each.
    benchmarkState.counters["ns/instruction"] =
        benchmark::Counter(static_cast<double>(benchmarkState.iterations()) * 10,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// x < 3 && a[0] <= 5 && a[1]
void BM_Guard(benchmark::State& benchmarkState) {
    Machine machine;
    // With the initial values, 2 < 3 and 3 <= 5 hold and a[1] is 1, so both And instructions see
    // true operands. Nothing is stored, so the iterations are alike.
    const int32_t start = machine.appendUnfolded({{Opcode::Lid, {machine.x}},
                                                  {Opcode::Push, {3}},
                                                  {Opcode::Less, {}},
                                                  {Opcode::Lid, {machine.a0}},
                                                  {Opcode::Push, {5}},
                                                  {Opcode::LessEqual, {}},
                                                  {Opcode::And, {}},
                                                  {Opcode::Lid, {machine.a1}},
                                                  {Opcode::And, {}},
                                                  {Opcode::Halt, {}}});
    runTenInstructions(benchmarkState, machine, start);
}
BENCHMARK(BM_Guard)->Iterations(10000000);

// x = a[0] + 1, a[1] = a[0]
void BM_Update(benchmark::State& benchmarkState) {
    Machine machine;
    // Each assignment pushes the variable's index, then the value, then stores; Pop clears the
    // first result before the second begins. a[0] stays 3, so every iteration writes 4 to x and 3
    // to a[1].
    const int32_t start = machine.appendUnfolded({{Opcode::Push, {machine.x}},
                                                  {Opcode::Lid, {machine.a0}},
                                                  {Opcode::Push, {1}},
                                                  {Opcode::Plus, {}},
                                                  {Opcode::Store, {}},
                                                  {Opcode::Pop, {}},
                                                  {Opcode::Push, {machine.a1}},
                                                  {Opcode::Lid, {machine.a0}},
                                                  {Opcode::Store, {}},
                                                  {Opcode::Halt, {}}});
    runTenInstructions(benchmarkState, machine, start);
}
BENCHMARK(BM_Update)->Iterations(10000000);

}  // namespace
