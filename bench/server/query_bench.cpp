// A whole query through the server against the same search run directly: Fischer's protocol
// (bench/models/fischer.xml, K = 10) for N processes, loaded with newXMLSystem2 and checked with one
// A[] query (mutual exclusion, which holds, so every reachable state is explored), through
// runCommandLoop over string streams with the server's default options. The direct search runs the
// explorer's search harness on the compiled model with the same settings (breadth first, minimal
// graphs, conservative space reduction, lower/upper extrapolation, no trace, no progress). Both report the
// states explored and the process's peak resident memory; the difference in time is the server's overhead:
// reading and compiling the model, the query's compilation and reply.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "server/command_loop.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"
#include "support/benchmark_models.h"
#include "support/search_harness.h"

namespace {

void BM_FischerQueryThroughServer(benchmark::State& state) {
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    const std::string request = "newXMLSystem2\n" + benchmarkModelText("fischer.xml", state.range(0)) +
                                "\n.\nmodelCheck\nA[] not (Process(1).critical && Process(2).critical)\n.\n";
    std::string reply;
    for (auto _ : state) {
        ServerState server;
        server.reset();
        std::istringstream in(request);
        std::ostringstream out;
        Session session{in, out, server};
        runCommandLoop(session, serverCommands());
        reply = out.str();
    }
    if (!reply.ends_with("ok\nT\n.\n-1 0 \n")) state.SkipWithError("the query was not answered T");
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

void BM_FischerDirectSearch(benchmark::State& state) {
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(benchmarkModelText("fischer.xml", state.range(0)).c_str(), document, true);
    ChannelRegistry::clear();
    base::Handle<Compiler> compiler(new Compiler(&document));
    SystemHandle system = compiler->compile();
    system->finaliseProcesses();
    SearchOptions options;
    options.representation = 1;
    options.reduction = 1;
    options.extrapolation = 4;
    options.trace = false;
    options.silent = true;
    int64_t stored = 0;
    for (auto _ : state) {
        SearchHarness harness(*system, options);
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), ExpressionHandle(new Constant(0)));
        if (harness.search(*job)) state.SkipWithError("the goal was reached");
        stored = job->getStatistics().findStatistic("Size")->getValue();
    }
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_FischerQueryThroughServer)->DenseRange(4, 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FischerDirectSearch)->DenseRange(4, 8)->Unit(benchmark::kMillisecond)->Iterations(1);
