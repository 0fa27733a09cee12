// Runs per second of a probability estimate over one-step runs: one process leaves its initial
// location at exponential rate 1 within a time bound of 1 (probability 1 - e^-1), estimated to a
// confidence interval of width 0.02 at level 0.95 (about 9000 runs per check). Each run costs one
// state copy, one delay and one transition, and the two inverse beta functions of the interval.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "explorer/abstract_job.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/location.h"
#include "runtime/system.h"
#include "statistical/probability_checker.h"

namespace {

// l1 has no outgoing edge, so a run takes at most one transition. l0 has no invariant, which
// leaves the exit delay a plain exponential: it falls within time 1 with probability 1 - e^-1,
// about 0.632.
const char* const exponentialExit = R"(<?xml version="1.0" encoding="utf-8"?><nta>
<template><name>P</name><location id="l0"><name>l0</name><label kind="exponentialrate">1</label></location>
<location id="l1"><name>l1</name></location>
<init ref="l0"/><transition><source ref="l0"/><target ref="l1"/></transition></template>
<system>system P;</system></nta>)";

// Receives the histogram that the loop reads its run count from. It never asks to stop and ignores
// progress and errors.
class EstimateJob : public AbstractJob {
  public:
    EstimateJob() : AbstractJob(property_t{0, 0, kindProbaDiamondEstimate, {}}) {}
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// Process 0 has left its initial location.
class Left : public TrivialExpression {
  public:
    void accept(ExpressionVisitor&) override {}
    // Tied to the model text by name: if the location l0 is renamed there, this has to follow, or
    // every state counts as having left.
    int32_t evaluate(PublicState& state) override { return state.getLocation(0)->getName() != "l0" ? 1 : 0; }
};

// Drops the verdict; only the number of runs matters here.
class Outcome : public pipeline::Sink<bool> {
  public:
    bool put(bool*) override { return true; }
};

void BM_EstimateRuns(benchmark::State& run) {
    // Clears the channels that an earlier call of this function may have left in the static
    // registry.
    ChannelRegistry::clear();
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(exponentialExit, document, true);
    if (!document.getErrors().empty()) {
        run.SkipWithError("the model has errors");
        return;
    }
    CompilerHandle compiler(new Compiler(&document));
    SystemHandle system = compiler->compile();
    system->finaliseProcesses();
    // One seed per call, so every call measures the same sequence of runs.
    base::RandomGenerator::setSeed(1);

    EstimateJob job;
    // The job and the EXPRESSION property below are given this same object.
    ExpressionHandle query(new Left);
    job.addExpression({}, query);
    job.addExpression({}, ExpressionHandle(new Constant(0)));
    job.runBoundKind = 1;
    job.boundValue = 1;
    std::string feedback;
    bool silent = true;
    // An estimate has no threshold to compare with; -1 lies outside the range of a probability.
    double theta = -1;
    double alpha = 0.05;
    // Half the width of the interval: 2 * 0.01 = 0.02. By the normal approximation that takes
    // about 1.96² * 0.632 * 0.368 / 0.01² = 8900 runs, in line with the 9000 above.
    double epsilon = 0.01;
    Outcome outcome;
    int64_t runs = 0;
    for (auto _ : run) {
        // Nothing of one check's progress is carried to the next, because the checker lives for
        // one iteration only.
        ProbaChecker checker;
        checker.setSink(&outcome);
        checker.setProperty(pipeline::property::SYSTEM, system.get());
        checker.setProperty(pipeline::property::SILENT, &silent);
        checker.setProperty(pipeline::property::JOB, &job);
        checker.setProperty(pipeline::property::EXPRESSION, query.get());
        checker.setProperty(pipeline::property::PROBABILITY, &theta);
        checker.setProperty(pipeline::property::ALPHA, &alpha);
        checker.setProperty(pipeline::property::EPSILON, &epsilon);
        checker.setProperty(pipeline::property::FEEDBACK, &feedback);
        // The properties come before start(), the initial state after it, and the histogram is
        // read once finish() has returned.
        checker.start();
        std::unique_ptr<ConcreteState> initial(system->createInitialConcreteState());
        checker.put(initial.get());
        checker.finish();
        // The job outlives the checkers, so this sum relies on the histogram holding the runs of
        // the latest check alone.
        runs += job.histogram.totalRuns;
    }
    run.SetItemsProcessed(runs);
    run.counters["runs/check"] = static_cast<double>(runs) / static_cast<double>(run.iterations());
}

}  // namespace

BENCHMARK(BM_EstimateRuns)->Unit(benchmark::kMillisecond);
