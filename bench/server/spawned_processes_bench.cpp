// Spawning through the server with ever-new arguments against one argument. Every time unit a spawner
// starts Job(a) and counts next = (next + 1) % 100000; Job(const int id), with `clock y; int n = id;`,
// ends one time unit later, so one or two instances live at a time. `E[<=N; 2](max: next)` makes two
// runs of N spawns each. With distinct arguments (a = next) each spawn re-initialises the ended
// instance for its argument; with one argument (a = 0) the instance is reused as it is. Both should
// cost about the same per spawn, and neither should keep memory per spawn.
// Counters: processor time of the whole request (the machine is shared), and the peak resident memory
// of the row alone.
#include <benchmark/benchmark.h>

#include <string>

#include "support/benchmark_models.h"
#include "support/server_request.h"

namespace {

std::string spawningRequest(int64_t spawns, bool distinct) {
    const std::string argument = distinct ? "next" : "0";
    return "newXMLSystem2\n"
           "<nta><declaration>dynamic Job(const int id); int next; clock x;</declaration>"
           "<template><name>Job</name><parameter>const int id</parameter>"
           "<declaration>clock y; int n = id;</declaration>"
           "<location id=\"a\"><name>a</name><label kind=\"invariant\">y &lt;= 1</label></location>"
           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
           "<label kind=\"guard\">y &gt;= 1</label><label kind=\"assignment\">exit()</label></transition>"
           "</template><template><name>Spawner</name>"
           "<location id=\"s\"><name>s</name><label kind=\"invariant\">x &lt;= 1</label></location>"
           "<init ref=\"s\"/><transition><source ref=\"s\"/><target ref=\"s\"/>"
           "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">spawn Job(" +
           argument +
           "), next = (next + 1) % 100000, x = 0</label></transition></template>"
           "<system>system Spawner;</system></nta>\n.\nmodelCheck\nE[<=" +
           std::to_string(spawns) + "; 2](max: next)\n.\n";
}

// Arguments: the spawns of a run, and 1 for distinct arguments or 0 for one argument.
void BM_SpawnsThroughServer(benchmark::State& state) {
    const int64_t spawns = state.range(0);
    const std::string request = spawningRequest(spawns, state.range(1) != 0);
    double seconds = 0;
    // The first request of the process also pays for touching fresh memory: not counted.
    std::string reply = runServerRequest(request, seconds);
    restartPeak();
    for (auto _ : state)
        reply = runServerRequest(request, seconds);
    if (reply.find("Mean of displayed sample: " + std::to_string(spawns) + " ") == std::string::npos)
        state.SkipWithError("the runs did not make the spawns");
    state.counters["CPU ms"] = seconds * 1000;
    state.counters["spawns"] = static_cast<double>(2 * spawns);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_SpawnsThroughServer)
    ->ArgsProduct({{5000, 20000}, {0, 1}})
    ->ArgNames({"spawns", "distinct"})
    ->Unit(benchmark::kMillisecond);
