// Formula queries through the server, nested against flat. P toggles b every 1 to 2 time units (clock
// y) while x, never reset, is the time. Each case checks one formula with newXMLSystem3 and modelCheck
// through runCommandLoop at the server's default options (738 runs): 0 `<>[0;3] x > 1`; 1 the same
// three units as three nested windows of one unit; 2 three nested windows of two units over the until
// `b U[0;2] x > 1`. A nested formula should cost about as much as the flat one.
// BM_NestedWindowsOnAZenoRun/k checks φk, where φ0 is `n == 0` and φ(k+1) is
// `((<>[0;1] φk) /\ ([][0;1] φk))`, on a run where no time passes, up to the step limit that calls
// the run Zeno: φk's text doubles with k, its distinct sub-formulas grow by three, and a step should
// cost in proportion to those.
// Counters: processor time of the whole request (the machine is shared).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "support/server_request.h"

namespace {

const char* const togglingFlag =
    "<nta><declaration>clock x, y; bool b;</declaration><template><name>T</name>"
    "<location id=\"a\"><name>l0</name><label kind=\"invariant\">y &lt;= 2</label></location><init "
    "ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">y &gt;= 1</label>"
    "<label kind=\"assignment\">b = !b, y = 0</label></transition></template>"
    "<system>P = T(); system P;</system></nta>";

const char* const formulas[] = {
    "Pr (<>[0;3] x > 1)",
    "Pr (<>[0;1] (<>[0;1] (<>[0;1] x > 1)))",
    "Pr (<>[0;2] (<>[0;2] (<>[0;2] (b U[0;2] x > 1))))",
};

void BM_FormulaThroughServer(benchmark::State& state) {
    const std::string request = std::string("newXMLSystem3\n") + togglingFlag + "\n.\nmodelCheck\n" +
                                formulas[state.range(0)] + "\n.\n";
    double seconds = 0;
    std::string reply;
    for (auto _ : state)
        reply = runServerRequest(request, seconds);
    if (reply.find("(738 runs)") == std::string::npos) state.SkipWithError("no estimate over 738 runs");
    state.counters["CPU ms"] = seconds * 1000;
}

const char* const zenoLoop =
    "<nta><declaration>int n;</declaration><template><name>T</name><location id=\"a\"><urgent/></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/></transition></template>"
    "<system>P = T(); system P;</system></nta>";

void BM_NestedWindowsOnAZenoRun(benchmark::State& state) {
    std::string formula = "n == 0";
    for (int64_t depth = 0; depth < state.range(0); ++depth)
        formula = "((<>[0;1] " + formula + ") /\\ ([][0;1] " + formula + "))";
    const std::string request =
        std::string("newXMLSystem3\n") + zenoLoop + "\n.\nmodelCheck\nPr " + formula + "\n.\n";
    double seconds = 0;
    std::string reply;
    for (auto _ : state)
        reply = runServerRequest(request, seconds);
    if (reply.find("Zeno") == std::string::npos) state.SkipWithError("the run was not called Zeno");
    state.counters["CPU ms"] = seconds * 1000;
}

}  // namespace

BENCHMARK(BM_FormulaThroughServer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedWindowsOnAZenoRun)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
