// Steps of the stochastic semantics: the delay stage chained to the transition stage, one step per
// iteration on one run that never ends, on a broadcast network of 10 processes (every process at
// exponential rate 1 sends a tick that the nine others receive; the model has global state, so every
// process draws anew at every step) and on one process with an exponential self-loop (no global state:
// the stored delay is reused).
//
// Counters: steps per second, and the heap allocations per step once the stages' tables have grown.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/system.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_transitions.h"
#include "tests/runtime/support/allocation_counter.h"

namespace {

const char* const broadcastNetwork = R"(<?xml version="1.0" encoding="utf-8"?><nta>
<declaration>typedef int[0,9] id_t; broadcast chan tick; int[0,999] ticks;</declaration>
<template><name>Node</name><parameter>const id_t id</parameter><declaration>clock x;</declaration>
<location id="idle"><name>idle</name><label kind="exponentialrate">1</label></location><init ref="idle"/>
<transition><source ref="idle"/><target ref="idle"/><label kind="synchronisation">tick!</label>
<label kind="assignment">ticks = (ticks + 1) % 1000, x = 0</label></transition>
<transition><source ref="idle"/><target ref="idle"/><label kind="synchronisation">tick?</label></transition>
</template><system>system Node;</system></nta>)";

const char* const exponentialSelfLoop = R"(<?xml version="1.0" encoding="utf-8"?><nta>
<template><name>P</name><location id="l0"><name>l0</name><label kind="exponentialrate">3</label></location>
<init ref="l0"/><transition><source ref="l0"/><target ref="l0"/></transition></template>
<system>system P;</system></nta>)";

class Discard : public pipeline::Sink<ConcreteState> {
  public:
    bool put(ConcreteState*) override { return true; }
};

void runSteps(benchmark::State& run, const char* xml) {
    ChannelRegistry::clear();
    Ardun::TimedAutomataSystem document;
    Ardun::loadXmlModelBuffer(xml, document, true);
    if (!document.getErrors().empty()) {
        run.SkipWithError("the model has errors");
        return;
    }
    CompilerHandle compiler(new Compiler(&document));
    SystemHandle system = compiler->compile();
    system->finaliseProcesses();

    base::RandomGenerator::setSeed(1);
    bool error = false;
    int32_t steps = 0;
    Discard end;
    ConcreteDelay delay;
    ConcreteTrans transitions;
    delay.setProperty(pipeline::property::SYSTEM, system.get());
    transitions.setProperty(pipeline::property::SYSTEM, system.get());
    delay.setErrorFlag(&error);
    transitions.setErrorFlag(&error);
    transitions.setStepCounter(&steps);
    transitions.setHasStoredDelay(&delay.hasStoredDelay());
    delay.setSink(&transitions);
    transitions.setSink(&end);
    transitions.start();
    std::unique_ptr<ConcreteState> state(system->createInitialConcreteState());
    for (int warm = 0; warm < 1000; ++warm)
        delay.put(state.get());

    // Counted around each step only, so the framework's own allocations stay out.
    size_t stepAllocations = 0;
    int64_t measured = 0;
    for (auto _ : run) {
        const size_t before = allocation_counter::count();
        delay.put(state.get());
        stepAllocations += allocation_counter::count() - before;
        ++measured;
    }
    if (error) run.SkipWithError("a diagnostic ended the run");
    run.SetItemsProcessed(measured);
    run.counters["allocs/step"] = static_cast<double>(stepAllocations) / static_cast<double>(measured);
}

void BM_BroadcastNetworkSteps(benchmark::State& run) {
    runSteps(run, broadcastNetwork);
}

void BM_ExponentialSelfLoopSteps(benchmark::State& run) {
    runSteps(run, exponentialSelfLoop);
}

}  // namespace

BENCHMARK(BM_BroadcastNetworkSteps);
BENCHMARK(BM_ExponentialSelfLoopSteps);
