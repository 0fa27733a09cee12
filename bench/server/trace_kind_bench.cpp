// The diagnostic trace kinds under breadth-first and depth-first order, side by side. One query checked
// as the query command checks it (the model checker's preparation, checker routine and verdict, the
// trace rebuilt from the trace store), with the server's options for the search order and the trace
// (0 none, 1 some, 2 shortest, 3 fastest). Counters: the states the search expanded (both searches
// where an optimal trace is looked for after the verdict), the states stored when it ended (-1 under
// bit-state hashing, which keeps its passed states as bits), the verdict (2 satisfied, 3 not
// satisfied, 5 maybe not satisfied) and the length of the trace. A search that expands more than
// five million states is stopped and reported as an error: before the changes that the README
// describes, some never ended.
//
// BM_TrainGateTraceKinds: the train-gate controller with a circular buffer
// (bench/models/train_gate_circular_queue.xml, four trains). Arguments: the order, the trace option and
// the query (0 a goal that no state satisfies, 1 and 2 goals at least 6 and 13 steps away).
//
// BM_ResetsAtAnyTimeTraceKinds: bench/models/resets_at_any_time.xml, `E<> P1.l1`, which no state
// satisfies. Arguments: the order, the trace option and the extrapolation (0 automatic, 2 difference,
// 3 local, 4 lower and upper bounds).
//
// BM_BitStateTraceKinds: the same model and query under bit-state hashing. Arguments: the order, the
// reduction, the representation (2 bit-state hashing; 0 full zones for comparison), the extrapolation
// and the trace option. Bit-state hashing gives no trace, so each trace option should cost what
// trace 0 costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/abstract_job.h"
#include "explorer/statistics.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "server/model_checker.h"
#include "server/options.h"
#include "server/property_builder.h"
#include "server/standard_stages.h"
#include "support/benchmark_models.h"

namespace {

// Counts the states that the search's progress stage passes; stops a search that does not end.
class ExpansionCountingJob : public AbstractJob {
  public:
    using AbstractJob::AbstractJob;
    bool done() override { return false; }
    void progress() override {
        if (++expanded > 5000000) throw std::runtime_error("more than five million expansions");
    }
    void error(const char*) override { failed = true; }

    int64_t expanded = 0;
    bool failed = false;
};

const char* const trainGateQueries[] = {
    "E<> T1.Cross && T2.Cross",
    "E<> T1.Cross && T2.Stop && T3.Stop",
    "E<> Gate.head == 3 && Gate.length == 3",
};

std::string modelText(const std::string& name) {
    std::ifstream file(std::string(KALVEX_BENCH_MODELS) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Checks the query on the model text with the options, once per round, and sets the counters.
void checkQuery(benchmark::State& state, const std::string& model, const char* query,
                const Options& options) {
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(model.c_str(), document, true);
    if (document.hasErrors()) {
        state.SkipWithError("the model has errors");
        return;
    }
    int64_t expanded = 0;
    int64_t stored = 0;
    int32_t status = 0;
    int32_t traceLength = -1;
    for (auto _ : state) {
        ModelCheckerHandle checker(new ModelChecker(&document, options));
        PropertyBuilderHandle builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (document.hasErrors() || builder->getProperties().size() != 1) {
            state.SkipWithError("the query has errors");
            return;
        }
        base::Handle<ExpansionCountingJob> job(new ExpansionCountingJob(builder->getProperties().front()));
        try {
            checker->run(*job);
        } catch (const std::runtime_error& stopped) {
            state.SkipWithError(stopped.what());
            return;
        }
        if (job->failed) {
            state.SkipWithError("the check failed");
            return;
        }
        expanded = job->expanded;
        // The search leaves the job's statistics when it ends; its list, which the model checker keeps
        // for the next query, still holds what it stored. Bit-state hashing keeps its passed states as
        // bits, not as states: it has no size.
        base::Handle<DefaultStatisticsCollector> sizes(new DefaultStatisticsCollector());
        checker->getPipeline()->setProperty(pipeline::property::STATISTICS, sizes.get());
        const auto size = sizes->findStatistic("Size");
        stored = size ? size->getValue() : -1;
        checker->getPipeline()->setProperty(pipeline::property::STATISTICS, nullptr);
        status = job->getStatus();
        traceLength = job->trace ? job->trace->length() : -1;
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["verdict"] = status;
    state.counters["trace length"] = traceLength;
}

// The options of the client's order and trace option; progress, so that the job counts expansions.
Options traceOptions(int64_t order, int64_t trace) {
    Options options;
    options.order = static_cast<int>(order);
    // Trace options 2 and 3 are kind 2 with the transition count or the time as criterion.
    options.traceKind = trace == 3 ? 2 : static_cast<int>(trace);
    options.traceCriterion = trace == 3 ? 1 : trace == 2 ? 3 : 0;
    options.progress = true;
    return options;
}

void BM_TrainGateTraceKinds(benchmark::State& state) {
    checkQuery(state, benchmarkModelText("train_gate_circular_queue.xml", 4),
               trainGateQueries[state.range(2)], traceOptions(state.range(0), state.range(1)));
}

void BM_ResetsAtAnyTimeTraceKinds(benchmark::State& state) {
    Options options = traceOptions(state.range(0), state.range(1));
    options.extrapolation = static_cast<int>(state.range(2));
    checkQuery(state, modelText("resets_at_any_time.xml"), "E<> P1.l1", options);
}

void BM_BitStateTraceKinds(benchmark::State& state) {
    Options options = traceOptions(state.range(0), state.range(4));
    options.reduction = static_cast<int>(state.range(1));
    options.representation = static_cast<int>(state.range(2));
    options.extrapolation = static_cast<int>(state.range(3));
    checkQuery(state, modelText("resets_at_any_time.xml"), "E<> P1.l1", options);
}

// Every trace option on depth-first bit-state hashing with the difference extrapolation; no trace
// against the shortest one on the other reductions and orders, on the automatic extrapolation and on
// full zones. The extreme reduction is left out: depth first, it expands more than five million
// states even without a trace.
void bitStateRows(benchmark::internal::Benchmark* benchmark) {
    for (int64_t trace : {0, 1, 2, 3})
        benchmark->Args({1, 1, 2, 2, trace});
    const std::vector<std::vector<int64_t>> others = {
        {1, 0, 2, 2}, {1, 2, 2, 2}, {2, 0, 2, 2}, {2, 1, 2, 2},
        {2, 2, 2, 2}, {0, 1, 2, 2}, {1, 1, 2, 0}, {1, 1, 0, 2},
    };
    for (const std::vector<int64_t>& options : others) {
        for (int64_t trace : {0, 2}) {
            std::vector<int64_t> row = options;
            row.push_back(trace);
            benchmark->Args(row);
        }
    }
}

}  // namespace

BENCHMARK(BM_TrainGateTraceKinds)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}, {0, 1, 2}})
    ->ArgNames({"order", "trace", "query"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ResetsAtAnyTimeTraceKinds)
    ->ArgsProduct({{0, 1}, {0, 2, 3}, {0, 2, 3, 4}})
    ->ArgNames({"order", "trace", "extrapolation"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_BitStateTraceKinds)
    ->Apply(bitStateRows)
    ->ArgNames({"order", "reduction", "representation", "extrapolation", "trace"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
