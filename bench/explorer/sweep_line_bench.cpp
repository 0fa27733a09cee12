// Whole-state-space searches of models with progress measures, with the plain exact list and with the
// sweep-line list. The goal holds nowhere. Arguments: N, and 0 for the plain list or 1 for the
// sweep-line list.
//
// Monotone: a counter process P steps k from 0 to N, one step at least a time unit after the last;
// three timer processes run free beside it, so each progress value holds every combination of their
// locations and zones. The progress measure is k.
//
// Opposed: one process counts c from 0 to N, with the measures c and -c, which move against each
// other: no state's progress is above another's, so every state lies beside the sweep line. With
// steps, the counter sets b back to 0 and a second process raises b up to 3: each value of c then
// also holds three states ahead of the line, which the sweep deletes once it has explored them.
//
// Counters per search: states expanded (progress calls), the largest "Size" the list reported during
// the search (states held at once), successors per processor second, and the process's peak resident
// set after the run (VmHWM, in MiB; it only grows, so run one configuration per process to read it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "compiler/compiler.h"
#include "explorer/sweep_line_passed_waiting_list.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "support/benchmark_models.h"
#include "tests/explorer/support/search_harness.h"

namespace {

std::string timerTemplate() {
    return "<template><name>T</name><parameter>const int period</parameter><declaration>clock "
           "y;</declaration>"
           "<location id=\"a\"><name>a</name><label kind=\"invariant\">y &lt;= period</label></location>"
           "<location id=\"b\"><name>b</name><label kind=\"invariant\">y &lt;= 2 * period</label></location>"
           "<init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"guard\">y &gt;= 1</label><label kind=\"assignment\">y = 0</label></transition>"
           "<transition><source ref=\"b\"/><target ref=\"a\"/>"
           "<label kind=\"guard\">y &gt;= period</label><label kind=\"assignment\">y = 0</label></transition>"
           "</template>";
}

std::string countingModel(int64_t n) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><nta><declaration>const int N = ";
    xml += std::to_string(n);
    xml +=
        "; int[0,N] k; clock x;</declaration>"
        "<template><name>P</name><location id=\"c\"><name>c</name><label kind=\"invariant\">x &lt;= 3</label>"
        "</location><init ref=\"c\"/><transition><source ref=\"c\"/><target ref=\"c\"/>"
        "<label kind=\"guard\">k &lt; N &amp;&amp; x &gt;= 1</label>"
        "<label kind=\"assignment\">k = k + 1, x = 0</label></transition></template>";
    xml += timerTemplate();
    xml += "<system>T1 = T(2); T2 = T(3); T3 = T(4); system P, T1, T2, T3; progress { k; }</system></nta>";
    return xml;
}

// A process counting c up to n, and with steps one raising b; progress { c; -c; }.
std::string opposedModel(int64_t n, bool steps) {
    const std::string bound = std::to_string(n);
    std::string xml =
        "<nta><declaration>int[0," + bound +
        "] c; int[0,3] b;</declaration><template><name>P</name><location id=\"a\"><name>l0</name>"
        "</location><init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
        "<label kind=\"guard\">c &lt; " +
        bound + "</label><label kind=\"assignment\">" + (steps ? "c++, b = 0" : "c++") +
        "</label></transition></template>";
    if (steps)
        xml +=
            "<template><name>Q</name><location id=\"q\"><name>l0</name></location><init ref=\"q\"/>"
            "<transition><source ref=\"q\"/><target ref=\"q\"/><label kind=\"guard\">b &lt; 3</label>"
            "<label kind=\"assignment\">b++</label></transition></template>";
    xml += std::string("<system>system ") + (steps ? "P, Q" : "P") + "; progress { c; -c; }</system></nta>";
    return xml;
}

// The largest "Size" the list reported at any expanded state, when sampled.
class PeakSizeJob : public CountingJob {
  public:
    explicit PeakSizeJob(bool sampled) : sampled(sampled) {}
    void progress() override {
        CountingJob::progress();
        if (!sampled) return;
        if (std::optional<StatisticReference> size = getStatistics().findStatistic("Size"))
            peak = std::max(peak, size->getValue());
    }
    const bool sampled;
    int32_t peak = 0;
};

pipeline::Connectable* createSweepLineList(pipeline::StageRegistry&, const char*) {
    std::unique_ptr<PassedWaitingList> list = createCSSSweepLinePassedWaitingList();
    int32_t breadthFirst = 0;
    list->setProperty(pipeline::property::STATE_ORDER, &breadthFirst);
    return list.release();
}

void useSweepLine(pipeline::StageRegistry& registry) {
    registry.set("passed-waiting-list", createSweepLineList);
}

// Searches the model's whole state space once per iteration and reports its counters; with
// samplePeak the list's size is read at every expanded state (a sum over its layers).
void searchWhole(benchmark::State& state, const std::string& model, bool samplePeak) {
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(model.c_str(), document, true);
    if (document.hasErrors()) {
        state.SkipWithError("the model has errors");
        return;
    }
    ChannelRegistry::clear();
    base::Handle<Compiler> compiler(new Compiler(&document));
    SystemHandle system = compiler->compile();
    system->finaliseProcesses();
    SearchOptions options;
    options.trace = false;
    options.silent = false;
    options.extrapolation = 4;
    const bool sweepLine = state.range(1) != 0;
    int64_t expanded = 0;
    int32_t peak = 0;
    for (auto _ : state) {
        SearchHarness harness(*system, options, sweepLine ? useSweepLine : nullptr);
        base::Handle<PeakSizeJob> job(new PeakSizeJob(samplePeak));
        job->addExpression(Ardun::expression_t(), ExpressionHandle(new Constant(0)));
        if (harness.search(*job)) state.SkipWithError("the goal was reached");
        expanded = job->progressCalls;
        peak = job->peak;
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    if (samplePeak) state.counters["peak stored"] = static_cast<double>(peak);
    state.counters["expanded/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

void BM_MonotoneProgress(benchmark::State& state) {
    searchWhole(state, countingModel(state.range(0)), true);
}

void BM_OpposedProgress(benchmark::State& state) {
    // Every state is kept (all lie beside the line), one layer each: the size is not sampled.
    searchWhole(state, opposedModel(state.range(0), false), false);
}

void BM_OpposedProgressWithSteps(benchmark::State& state) {
    searchWhole(state, opposedModel(state.range(0), true), false);
}

}  // namespace

BENCHMARK(BM_MonotoneProgress)
    ->ArgsProduct({{100, 400, 1600, 6400}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_OpposedProgress)
    ->ArgsProduct({{8000, 16000, 32000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_OpposedProgressWithSteps)
    ->ArgsProduct({{4000, 8000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
