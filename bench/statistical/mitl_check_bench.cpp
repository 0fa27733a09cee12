// Runs per second of the MITL checker at its defaults (α = ε = 0.05: 738 runs per check) on the
// broadcast network of 10 processes (each at exponential rate 1 sends a tick that the nine others
// receive), for the nested until (ticks < 30 U[0;4] (ticks >= 5 U[0;2] ticks >= 15)). Every step of a
// run copies the state the query keeps and rewrites the formula through the table of shared nodes,
// which is the cost to watch beside the step itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "compiler/mitl_formula.h"
#include "explorer/abstract_job.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "statistical/mitl_checker.h"

namespace {

// The parameter id is left unbound, so "system Node" makes one process for each value of id_t, 0
// to 9. The modulo keeps ticks inside its declared range int[0,999]: at 999 the next tick stores
// 0, where 1000 would be refused.
const char* const broadcastNetwork = R"(<?xml version="1.0" encoding="utf-8"?><nta>
<declaration>typedef int[0,9] id_t; broadcast chan tick; int[0,999] ticks;</declaration>
<template><name>Node</name><parameter>const id_t id</parameter><declaration>clock x;</declaration>
<location id="idle"><name>idle</name><label kind="exponentialrate">1</label></location><init ref="idle"/>
<transition><source ref="idle"/><target ref="idle"/><label kind="synchronisation">tick!</label>
<label kind="assignment">ticks = (ticks + 1) % 1000, x = 0</label></transition>
<transition><source ref="idle"/><target ref="idle"/><label kind="synchronisation">tick?</label></transition>
</template><system>system Node;</system></nta>)";

// Takes the checker's answer in its inherited fields. It never reports itself done and drops
// progress and errors, so nothing in it cuts a check short.
class MitlJob : public AbstractJob {
  public:
    MitlJob() : AbstractJob(property_t{0, 0, kindMitl, {}}) {}
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// ticks compared with a constant.
class Ticks : public TrivialExpression {
  public:
    // The variable is borrowed: the system that owns it has to outlive the expression.
    Ticks(Variable* ticks, int32_t bound, bool atLeast) : ticks(ticks), bound(bound), atLeast(atLeast) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        // Read afresh from the state at every evaluation. With bound 30 and atLeast false, 29
        // gives 1 and 30 gives 0; with bound 5 and atLeast true, 5 already gives 1.
        const int32_t value = ticks->getValue(state);
        return (atLeast ? value >= bound : value < bound) ? 1 : 0;
    }

  private:
    Variable* ticks;
    int32_t bound;
    bool atLeast;
};

// The atom is built by hand and not parsed, so a default expression_t fills the place of its
// source expression.
MitlHandle atom(Variable* ticks, int32_t bound, bool atLeast) {
    return MitlHandle(
        new MitlAtom(ExpressionHandle(new Ticks(ticks, bound, atLeast)), Ardun::expression_t()));
}

// Accepts the verdict and drops it; the benchmark reads the estimate from the job instead.
class Outcome : public pipeline::Sink<bool> {
  public:
    bool put(bool*) override { return true; }
};

void BM_MitlNestedUntilRuns(benchmark::State& run) {
    // The registry is static and the framework may call this function several times to settle its
    // iteration count, so channels left by an earlier compile are removed first.
    ChannelRegistry::clear();
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(broadcastNetwork, document, true);
    if (!document.getErrors().empty()) {
        run.SkipWithError("the model has errors");
        return;
    }
    CompilerHandle compiler(new Compiler(&document));
    SystemHandle system = compiler->compile();
    system->finaliseProcesses();
    Variable* ticks = system->findVariable("ticks");
    if (ticks == nullptr) {
        run.SkipWithError("no variable ticks");
        return;
    }
    // Seeded once per call, outside the loop: each call repeats the same sequence, while
    // successive checks within it draw different runs.
    base::RandomGenerator::setSeed(1);

    // Built from the inside out: the inner until, with bounds 0 and 2, is the right operand of the
    // outer one, with bounds 0 and 4.
    MitlHandle formula(
        new MitlUntil(atom(ticks, 30, false),
                      MitlHandle(new MitlUntil(atom(ticks, 5, true), atom(ticks, 15, true), 0, 2)), 0, 4));
    MitlJob job;
    job.addExpression({}, ExpressionHandle(formula.get()));
    std::string feedback;
    bool silent = true;
    // These agree with the Chernoff-Hoeffding count ln(2/α)/(2ε²): ln 40 / 0.005 = 737.8, rounded
    // up to 738 runs. The checker gets pointers to them, so they are declared outside the loop and
    // outlive every checker.
    double alpha = 0.05;
    double epsilon = 0.05;
    Outcome outcome;
    int64_t runs = 0;
    double estimate = 0;
    for (auto _ : run) {
        // A new checker for each iteration, so getRunsDone() below counts the runs of this check
        // alone.
        ProbaMitl checker;
        checker.setSink(&outcome);
        checker.setProperty(pipeline::property::SYSTEM, system.get());
        checker.setProperty(pipeline::property::SILENT, &silent);
        checker.setProperty(pipeline::property::JOB, &job);
        checker.setProperty(pipeline::property::EXPRESSION, formula.get());
        checker.setProperty(pipeline::property::ALPHA, &alpha);
        checker.setProperty(pipeline::property::EPSILON, &epsilon);
        checker.setProperty(pipeline::property::FEEDBACK, &feedback);
        checker.start();
        // The checker gets a plain pointer, and the state is freed here at the end of the
        // iteration.
        std::unique_ptr<ConcreteState> initial(system->createInitialConcreteState());
        checker.put(initial.get());
        checker.finish();
        runs += checker.getRunsDone();
        estimate = job.value;
    }
    // The items are runs, so the framework's items per second reads as runs per second.
    run.SetItemsProcessed(runs);
    run.counters["runs/check"] = static_cast<double>(runs) / static_cast<double>(run.iterations());
    run.counters["estimate"] = estimate;
}

}  // namespace

BENCHMARK(BM_MitlNestedUntilRuns)->Unit(benchmark::kMillisecond);
