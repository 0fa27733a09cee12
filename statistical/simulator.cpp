/*
 * Draws random runs one after another and records the value of each observed series in the job. A
 * put resets the bookkeeping and repeats single runs; a run alternates between sampling the state
 * and pushing it through the chain of delay, sampler, transitions and end stage. The stages hold
 * pointers to flags and counters of the simulator, which is how the run loop learns of an abort,
 * an acceptance or the end of a run. The number of accepted runs doubles as the index of the slot
 * being written, so a rejected run's slot is used again. Properties must be set before start, and
 * start must precede put.
 */
#include "statistical/simulator.h"

#include <algorithm>
#include <string>

#include "explorer/abstract_job.h"
#include "explorer/job_progress_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/system.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_transitions.h"
#include "statistical/run_sinks.h"
#include "statistical/run_start.h"
#include "statistical/simulation_tail_log.h"

namespace property = pipeline::property;

namespace {

// Ends the chain of a simulation without an accepting condition: every state is fine.
class SMCDummySink : public pipeline::Sink<ConcreteState> {
  public:
    bool put(ConcreteState*) override { return true; }
};

// Null for an ordinary expression, which callers use as the test for a per-instance series.
ForeachExpr* perInstanceExpression(const SimulationSeries& series) {
    return dynamic_cast<ForeachExpr*>(series.expression.get());
}

bool contains(const std::vector<int32_t>& processes, int32_t process) {
    return std::find(processes.begin(), processes.end(), process) != processes.end();
}

// The value of a series on the state, for a per-instance series that of its process.
double observe(SimulationSeries& series, ConcreteState& state) {
    // The process is set before every evaluation because the series made from one per-instance
    // expression take over that expression, and each needs its own process in it.
    if (ForeachExpr* perInstance = perInstanceExpression(series)) perInstance->setVal(series.instance);
    series.expression->evaluate(state);
    return state.resultSlot;
}

}  // namespace

ProbaSimulator::ProbaSimulator()
    : sampler(new PostDelay), query(new ConcreteQuery), dummySink(new SMCDummySink) {
    members.add(dummySink);
    members.add(query);
    members.add(chain.progress);
    members.add(chain.delay);
    members.add(chain.transitions);
    members.add(sampler);
    // The stages receive addresses, not values, so resetting these members at the beginning of a
    // run is enough and the stages need no further call.
    chain.setFlags(&aborted, &runOver, &steps);
    chain.delay->setStopFlag(&stopConditionMet);
    sampler->setStepCount(&steps);
}

// Defined here because the unique_ptr members need the complete RunStart and SimulationTailLog
// types, which the header only declares.
ProbaSimulator::~ProbaSimulator() = default;

void ProbaSimulator::setProperty(const char* key, void* value) {
    chain.readProperty(key, value);
    // Keys are compared by address, so a caller has to pass the property constants themselves, not
    // equal text.
    if (key == property::JOB) {
        job = static_cast<AbstractJob*>(value);
        bound.read(*job);
        takeBoundClock(*job);
        if (boundClock) chain.delay->setBoundClock(boundClock.get());
    } else if (key == property::SMCRESOLUTION) {
        resolution = static_cast<uint32_t>(*static_cast<int32_t*>(value));
    } else if (key == property::FEEDBACK) {
        feedback = static_cast<std::string*>(value);
    }
    // Keys handled above are passed on too; the sampler, for one, needs the job itself.
    members.setProperty(key, value);
}

void ProbaSimulator::start() {
    if (chain.system == nullptr || job == nullptr)
        throw Bug("ProbaSimulator: started without a system or a job");
    const SimulationData& simulations = job->simulations;
    pipeline::Sink<ConcreteState>* endStage = simulations.filtered ? query : dummySink;
    // The default links are made first and then partly replaced, so this call has to stay ahead of
    // the setSink calls.
    chain.chooseFirstStage();
    // The sampler sits between the delay and the transitions, so the chain's own link does not fit.
    chain.delay->setSink(sampler);
    sampler->setSink(chain.transitions);
    chain.transitions->setSink(endStage);
    chain.startClock();
    query->setFlags(&queryStop, &accepted);
    if (simulations.filtered) {
        // The delay stops exactly when the condition becomes true, and the state goes to the query.
        Expression* condition = simulations.predicate.get();
        query->setProperty(property::EXPRESSION, condition);
        chain.delay->setProperty(property::EXPRESSION, condition);
    }
    // The delay gets its own way to the end stage, past the sampler and the transitions.
    chain.delay->setQuerySink(endStage);
    // An accepting condition that reads a clock through arithmetic is looked at after every delay step.
    chain.delay->setObservesDelays(simulations.filtered && chain.system->queryUsesFPFunctions);
    if (bound.timeBounded) chain.delay->setTimeBound(bound.value);
    chain.delay->setRunEnd(bound.timeEnd());
    // The address is passed so that the transitions see the delay's current flag and not its value
    // at start.
    chain.transitions->setHasStoredDelay(&chain.delay->hasStoredDelay());
    members.start();
}

void ProbaSimulator::finish() {
    chain.stopClock();
    members.finish();
}

bool ProbaSimulator::put(ConcreteState* start) {
    simulate(*start);
    SimulationData& simulations = job->simulations;
    // The job's flag is only ever raised here, not cleared.
    if (aborted) job->aborted = true;
    // Without a condition each completed run counts as accepted, so the outcome then says that at
    // least one run was completed.
    bool outcome = !aborted && simulations.acceptedRuns != 0;
    // After an abort the feedback holds the explanation of the abort, which this summary must not
    // overwrite.
    if (simulations.filtered && !aborted && feedback != nullptr) {
        *feedback = "Tried " + std::to_string(performedRuns) + " runs in total and found " +
                    std::to_string(simulations.acceptedRuns) + " accepting runs.";
    }
    // The next stage gets the address of a local variable, valid only during this call.
    next->put(&outcome);
    return outcome;
}

void ProbaSimulator::simulate(const ConcreteState& start) {
    SimulationData& simulations = job->simulations;
    aborted = false;
    // The smallest distance in x worth keeping: a bound of 100 at the default resolution of 256
    // gives 0.390625.
    sampleResolution = static_cast<double>(bound.value) / static_cast<double>(resolution);
    lastSamples.assign(simulations.series.size(), LastSample{false, 0.0, 0.0});
    // The sampler writes through this raw pointer, so it must be handed over again whenever the
    // vector may have moved its elements.
    sampler->setLastSamples(lastSamples.data());
    sampler->setResolution(sampleResolution);
    performedRuns = 0;
    requestedRuns = simulations.runs;
    simulations.acceptedRuns = 0;
    tailLog = std::make_unique<SimulationTailLog>();
    for (SimulationSeries& series : simulations.series) {
        series.trajectories.clear();
        series.instance = -1;
        series.ended = false;
    }
    runStart = std::make_unique<RunStart>(*chain.system);
    liveInstances.clear();

    // A count below 1 draws no run.
    while (performedRuns < requestedRuns) {
        // An aborted run is neither finished by endRun nor counted as performed.
        if (!run(start)) break;
        endRun();
        ++performedRuns;
        // A limit of 0 means no limit; a limit of 5 stops right after the fifth kept run.
        if (simulations.acceptLimit != 0 &&
            static_cast<uint32_t>(simulations.acceptLimit) == simulations.acceptedRuns)
            break;
    }
    dropOpenSlots();
    simulations.totalRuns = static_cast<uint32_t>(performedRuns);
    tailLog.reset();
}

bool ProbaSimulator::run(const ConcreteState& start) {
    // Marks that nothing is pending. Otherwise the first new point could pull the final sample of
    // the previous run into this trajectory.
    for (LastSample& last : lastSamples)
        last.appended = true;
    // The same index that slot uses, so the sampler and this class write to one trajectory.
    sampler->setRunIndex(static_cast<int32_t>(job->simulations.acceptedRuns));
    // Must come before the first put into the chain, because the sampler indexes the slot without
    // creating it.
    openRunSlot();
    runOver = false;
    steps = 0;
    chain.delay->clearStoredDelays();

    // The run works on a copy, so every run begins from the same unchanged start state.
    std::unique_ptr<ConcreteState> state = runStart->copy(start);
    accepted = false;
    queryStop = false;
    zeno.reset();

    const bool filtered = job->simulations.filtered;
    while (!runOver) {
        if (aborted) return false;
        double x;
        bool lastStep = false;
        if (bound.timeBounded) {
            const double time = getTime(*state);
            // A state past the time bound is not sampled. Setting runOver also makes endRun reject
            // the run when there is an accepting condition.
            if (time > static_cast<double>(bound.value)) {
                runOver = true;
                break;
            }
            x = time;
        } else {
            x = static_cast<double>(steps);
            // The state at the step bound itself is still sampled before the loop ends.
            lastStep = steps >= bound.value;
        }
        sample(*state, x);
        if (lastStep) break;
        // Only time-bounded runs need this guard: a step bound is reached even if time stands
        // still.
        if (bound.timeBounded && zeno.isZeno(*this, *state)) {
            reportZenoRun(feedback);
            aborted = true;
            return false;
        }
        // Tested after sampling, so the trajectory includes the state in which the condition held.
        if (filtered && accepted) break;
        runStart->takeUpSpawned(*chain.transitions);
        chain.firstStage->put(state.get());
    }
    // The loop can also end through runOver while a stage has raised the abort flag.
    return !aborted;
}

void ProbaSimulator::openRunSlot() {
    for (SimulationSeries& series : job->simulations.series)
        slot(series).clear();
}

std::vector<TrajectoryPoint>& ProbaSimulator::slot(SimulationSeries& series) {
    const size_t index = job->simulations.acceptedRuns;
    // Grows on demand. A series that first appears when 3 runs are kept gets 4 slots, the first
    // three of them empty, so equal indices mean the same run in every series.
    if (series.trajectories.size() <= index) series.trajectories.resize(index + 1);
    return series.trajectories[index];
}

void ProbaSimulator::sample(ConcreteState& state, double x) {
    std::vector<SimulationSeries>& allSeries = job->simulations.series;
    const size_t existing = allSeries.size();
    findNewInstances(state);
    for (size_t i = 0; i < existing; ++i) {
        SimulationSeries& series = allSeries[i];
        if (perInstanceExpression(series) != nullptr) {
            // The series the client asked for is only the source of the instance series and gets
            // no points itself.
            if (series.instance == -1) continue;
            if (series.ended || !contains(liveInstances, series.instance)) {
                // For good: a later instance with the same process number gets a series of its own.
                series.ended = true;
                continue;
            }
        }
        const double y = observe(series, state);
        LastSample& last = lastSamples[i];
        last.appended = addTrajectoryPoint(slot(series), last, x, y, sampleResolution);
        // Stored even if the point was left out, so that endRun or the next point can still add
        // it.
        last.x = x;
        last.y = y;
    }
    // Both vectors grow together, which keeps the index of a series and of its last sample equal.
    for (const NewInstance& instance : newInstances) {
        SimulationSeries series;
        series.name = perInstanceExpression(allSeries[instance.source])->getText();
        series.expression = allSeries[instance.source].expression;
        series.instance = instance.process;
        const double y = observe(series, state);
        slot(series).push_back({x, y});
        allSeries.push_back(std::move(series));
        lastSamples.push_back({true, x, y});
    }
    // The additions may have moved the vector's elements, leaving the sampler's pointer dangling.
    if (!newInstances.empty()) sampler->setLastSamples(lastSamples.data());
}

void ProbaSimulator::findNewInstances(ConcreteState& state) {
    newInstances.clear();
    nowLive.clear();
    const std::vector<SimulationSeries>& allSeries = job->simulations.series;
    const std::vector<SpawnRecord>* records = state.getSpawnRecords();
    for (size_t i = 0; i < allSeries.size(); ++i) {
        const ForeachExpr* perInstance = perInstanceExpression(allSeries[i]);
        if (perInstance == nullptr || allSeries[i].instance != -1) continue;
        const auto templateNumber = static_cast<size_t>(perInstance->getDynamicTemplate());
        if (records == nullptr || templateNumber >= records->size()) continue;
        const SpawnRecord& record = (*records)[templateNumber];
        for (int32_t k = 0; k < record.liveCount; ++k) {
            const int32_t process = record.activeIndices[static_cast<size_t>(k)];
            nowLive.push_back(process);
            // Compared with the previous step's list, not with nowLive, so two expressions over
            // one template each get a series for the same process. With 4 live before and 4 and 7
            // now, only 7 is new.
            if (!contains(liveInstances, process)) newInstances.push_back({i, process});
        }
    }
    // Swapped last, since the search above still needs the previous list.
    liveInstances.swap(nowLive);
}

void ProbaSimulator::endRun() {
    SimulationData& simulations = job->simulations;
    for (size_t i = 0; i < simulations.series.size(); ++i) {
        const LastSample& last = lastSamples[i];
        // Closes the trajectory with the run's final sample if thinning had left it out. A series
        // not observed in this run still has the mark from the beginning of the run and gets
        // nothing.
        if (!last.appended) slot(simulations.series[i]).push_back({last.x, last.y});
    }
    tailLog->writeRun(lastSamples);
    // Counting the run as accepted is what keeps it, because the next run then writes to the
    // following slot.
    if (!simulations.filtered || (accepted && !runOver)) {
        ++simulations.acceptedRuns;
    } else {
        for (SimulationSeries& series : simulations.series)
            slot(series).clear();
    }
}

void ProbaSimulator::dropOpenSlots() {
    const size_t kept = job->simulations.acceptedRuns;
    // Leaves all series with the same number of trajectories, one per kept run.
    for (SimulationSeries& series : job->simulations.series)
        series.trajectories.resize(kept);
}
