// A quantifier over bounds of one clock, `forall (k : int[0,N]) x >= k`, whose N + 1 values become one
// conjunction of N + 1 clock constraints. Loading: a model with it as the guard of its only edge is
// read, type-checked and compiled (the guard is compiled to byte code and to its conjunction). Query:
// the same formula as the state formula of a query on a loaded model is parsed, type-checked, built
// into its conjunction and applied to the initial zone. Both report the time per constraint, which
// stays flat as N grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "compiler/compiler.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/channel_registry.h"
#include "runtime/symbolic_state.h"
#include "support/typed_query.h"

namespace {

std::string quantifier(int64_t upper) {
    return "forall (k : int[0," + std::to_string(upper) + "]) x >= k";
}

std::string modelWithGuard(const std::string& guard) {
    std::string escaped;
    for (char c : guard)
        escaped += c == '>' ? std::string("&gt;") : std::string(1, c);
    return "<nta><declaration>clock x;</declaration><template><name>T</name><location id=\"a\"><name>a</name>"
           "</location><location id=\"b\"><name>b</name></location><init ref=\"a\"/><transition><source "
           "ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">" +
           escaped + "</label></transition></template><system>P = T(); system P;</system></nta>";
}

void perConstraint(benchmark::State& state) {
    state.counters["per constraint"] =
        benchmark::Counter(static_cast<double>(state.range(0) + 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadGuardOverClockBounds(benchmark::State& state) {
    const std::string document = modelWithGuard(quantifier(state.range(0)));
    for (auto _ : state) {
        Ardun::TimedAutomataSystem parsed;
        Ardun::loadXmlModelBuffer(document.c_str(), parsed, true);
        if (parsed.hasErrors()) throw std::logic_error(parsed.getErrors().front().message);
        ChannelRegistry::clear();
        CompilerHandle compiler(new Compiler(&parsed));
        SystemHandle system = compiler->compile();
        benchmark::DoNotOptimize(system.get());
    }
    perConstraint(state);
}

void BM_CheckQueryOverClockBounds(benchmark::State& state) {
    Ardun::TimedAutomataSystem parsed;
    Ardun::loadXmlModelBuffer(modelWithGuard("true").c_str(), parsed, true);
    ChannelRegistry::clear();
    CompilerHandle compiler(new Compiler(&parsed));
    SystemHandle system = compiler->compile();
    const std::string query = "E<> " + quantifier(state.range(0));
    for (auto _ : state) {
        const Ardun::expression_t property = compiler_testing::typedQuery(parsed, query);
        if (parsed.hasErrors()) throw std::logic_error(parsed.getErrors().front().message);
        ExpressionHandle formula = compiler->buildFormula(property[0], nullptr);
        SymbolicState* initial = system->createInitialSymbolicState(nullptr);
        benchmark::DoNotOptimize(formula->evaluate(*initial));
        initial->release();
    }
    perConstraint(state);
}

}  // namespace

BENCHMARK(BM_LoadGuardOverClockBounds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckQueryOverClockBounds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
