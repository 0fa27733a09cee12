// The frame every statistical checker runs in. A statistical checker is one compound stage with a
// bool output: the model checker configures it by keys, puts the initial concrete state into it once
// (the checker makes all its runs inside that call, each from a copy) and reads the outcome from a
// SimpleStop after it. The checker leaves its numbers in the job and its run count or diagnostic in
// the result text.
//
// Each kind has its column of keys (server/statistical_key_columns.h); the value of a key is the same
// for every kind that receives it, so it is decided here once. Values point into the model checker's
// copy of the options, its result text or the job, except the copies made for the call.
#include <memory>
#include <string>

#include "explorer/stop_sinks.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/concrete_state.h"
#include "server/model_checker.h"

CheckResult ModelChecker::runStatisticalChecker(
    std::unique_ptr<pipeline::Filter<ConcreteState, bool>> checker, std::span<const char* const> keys) {
    SimpleStop stop;
    stop.setOutcome(false);
    checker->setSink(&stop);
    for (const char* key : keys)
        setStatisticalKey(*checker, key);
    setStatisticalKey(*checker, pipeline::property::STATISTICS);
    checker->start();
    try {
        std::unique_ptr<ConcreteState> start = createConcreteStart();
        checker->put(start.get());
    } catch (...) {
        checker->finish();
        throw;
    }
    checker->finish();
    return {stop.getOutcome(), -1, -1};
}

std::unique_ptr<ConcreteState> ModelChecker::createConcreteStart() {
    std::unique_ptr<ConcreteState> state(system->createInitialConcreteState());
    const int32_t kind = job->getKind();
    if (options.cover && kind != kindSimulate && kind != kindSimulateFiltered)
        state->recordEnteredLocations();
    // A simulation takes over the start state sent with its query.
    const SymbolicState* sent = job->getStartState();
    if ((kind == kindSimulate || kind == kindSimulateFiltered) && sent != nullptr)
        adoptConcreteStart(*sent, *state);
    return state;
}

void ModelChecker::setStatisticalKey(pipeline::Connectable& stage, const char* key) {
    using namespace pipeline::property;
    if (key == SYSTEM) {
        stage.setProperty(key, system.get());
    } else if (key == SILENT) {
        bool silent = !options.progress;
        stage.setProperty(key, &silent);
    } else if (key == JOB) {
        stage.setProperty(key, job);
    } else if (key == EXPRESSION) {
        // A simulation watches no formula: its runs end at the bound.
        const int32_t kind = job->getKind();
        ExpressionHandle expression = kind == kindSimulate || kind == kindSimulateFiltered
                                          ? ExpressionHandle(new Constant(0))
                                          : job->getExpression(0);
        stage.setProperty(key, expression.get());
    } else if (key == SMCSTOPCONDITION) {
        ExpressionHandle never(new Constant(0));
        stage.setProperty(key, never.get());
    } else if (key == PROBABILITY) {
        stage.setProperty(key, &job->value);
    } else if (key == RATIO_U0) {
        stage.setProperty(key, &options.u0);
    } else if (key == RATIO_U1) {
        stage.setProperty(key, &options.u1);
    } else if (key == DELTAMINUS) {
        stage.setProperty(key, &options.deltaMinus);
    } else if (key == DELTAPLUS) {
        stage.setProperty(key, &options.deltaPlus);
    } else if (key == DELTATIME) {
        stage.setProperty(key, &options.dt);
    } else if (key == ALPHA) {
        stage.setProperty(key, &options.alpha);
    } else if (key == BETA) {
        stage.setProperty(key, &options.beta);
    } else if (key == EPSILON) {
        stage.setProperty(key, &options.epsilon);
    } else if (key == NBRUNS) {
        int32_t runs = job->runCount;
        stage.setProperty(key, &runs);
    } else if (key == HISTOWIDTH) {
        stage.setProperty(key, &options.bucketWidth);
    } else if (key == HISTOBARS) {
        stage.setProperty(key, &options.bucketCount);
    } else if (key == SMCCOVER) {
        stage.setProperty(key, &options.cover);
    } else if (key == FEEDBACK) {
        stage.setProperty(key, &resultText);
    } else if (key == CMPPARAM) {
        stage.setProperty(key, &options.smcParametric);
    } else if (key == SMCRESOLUTION) {
        stage.setProperty(key, &options.resolution);
    } else if (key == SMCSAMPLINGTIME) {
        stage.setProperty(key, &options.samplingTime);
    } else if (key == SMCLOG) {
        stage.setProperty(key, &options.runLog);
    } else if (key == SMCLOGFILENAME) {
        stage.setProperty(key, &options.runLogFileName);
    } else if (key == OPTIONTRACE) {
        stage.setProperty(key, &options.traceKind);
    } else if (key == MEASUREMITLDEPTH) {
        stage.setProperty(key, &options.measureMitlDepth);
    } else if (key == STATISTICS) {
        stage.setProperty(key, &job->getStatistics());
    } else {
        throw Bug(std::string("No value for the statistical key ") + key);
    }
}
