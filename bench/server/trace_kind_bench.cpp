// The diagnostic trace kinds under breadth-first and depth-first order, side by side, on the
// train-gate controller with a circular buffer (bench/models/train_gate_circular_queue.xml, four
// trains): one query checked as the query command checks it (the model checker's preparation,
// checker routine and verdict, the trace rebuilt from the trace store), with the server's options
// for the search order and the trace (0 none, 1 some, 2 shortest). Arguments: the order, the trace
// option and the query (0 a goal that no state satisfies, 1 and 2 goals at least 6 and 13 steps
// away). Counters: the states the search expanded (both searches of a shortest trace under
// depth-first order), the states stored when it ended, the verdict (2 satisfied, 3 not satisfied)
// and the length of the trace.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "explorer/abstract_job.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "server/model_checker.h"
#include "server/options.h"
#include "server/property_builder.h"
#include "server/standard_stages.h"
#include "support/benchmark_models.h"

namespace {

// Counts the states that the search's progress stage passes.
class ExpansionCountingJob : public AbstractJob {
  public:
    using AbstractJob::AbstractJob;
    bool done() override { return false; }
    void progress() override { ++expanded; }
    void error(const char*) override { failed = true; }

    int64_t expanded = 0;
    bool failed = false;
};

const char* const queries[] = {
    "E<> T1.Cross && T2.Cross",
    "E<> T1.Cross && T2.Stop && T3.Stop",
    "E<> Gate.head == 3 && Gate.length == 3",
};

void BM_TrainGateTraceKinds(benchmark::State& state) {
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(benchmarkModelText("train_gate_circular_queue.xml", 4).c_str(), document, true);
    if (document.hasErrors()) {
        state.SkipWithError("the model has errors");
        return;
    }
    Options options;
    options.order = static_cast<int>(state.range(0));
    // Trace option 2 is the shortest trace: kind 2 with the transition count as its criterion.
    options.traceKind = static_cast<int>(state.range(1));
    options.traceCriterion = options.traceKind == 2 ? 3 : 0;
    // The progress stage counts the expanded states.
    options.progress = true;
    int64_t expanded = 0;
    int64_t stored = 0;
    int32_t status = 0;
    int32_t traceLength = -1;
    for (auto _ : state) {
        ModelCheckerHandle checker(new ModelChecker(&document, options));
        PropertyBuilderHandle builder = checker->createPropertyBuilder();
        builder->parse(queries[state.range(2)]);
        if (document.hasErrors() || builder->getProperties().size() != 1) {
            state.SkipWithError("the query has errors");
            return;
        }
        base::Handle<ExpansionCountingJob> job(new ExpansionCountingJob(builder->getProperties().front()));
        checker->run(*job);
        if (job->failed) {
            state.SkipWithError("the check failed");
            return;
        }
        expanded = job->expanded;
        stored = job->getStatistics().findStatistic("Size")->getValue();
        status = job->getStatus();
        traceLength = job->trace ? job->trace->length() : -1;
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["verdict"] = status;
    state.counters["trace length"] = traceLength;
}

}  // namespace

BENCHMARK(BM_TrainGateTraceKinds)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"order", "trace", "query"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
