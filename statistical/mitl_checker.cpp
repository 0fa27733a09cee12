#include "statistical/mitl_checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "explorer/abstract_job.h"
#include "explorer/job_progress_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_transitions.h"
#include "statistical/mitl_query.h"
#include "statistical/sample_statistics.h"

namespace property = pipeline::property;

int32_t mitlRunCount(double alpha, double epsilon) {
    const double runs = std::ceil(std::log(2 / alpha) / (epsilon * (epsilon + epsilon)));
    // Also refuses NaN; converting a double beyond the int range would be undefined.
    if (!(runs >= 1 && runs <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw SystemException("$Invalid_run_value");
    return static_cast<int32_t>(runs);
}

ProbaMitl::ProbaMitl()
    : progressStage(new JobProgressFilter<ConcreteState>),
      delayStage(new ConcreteDelay),
      transitionStage(new ConcreteTrans),
      query(new ConcreteMitlQuery) {
    members.add(progressStage);
    members.add(delayStage);
    members.add(transitionStage);
    members.add(query);
    delayStage->setErrorFlag(&abort);
    transitionStage->setErrorFlag(&abort);
    delayStage->setInfiniteDelayFlag(&runEnded);
    transitionStage->setStepCounter(&transitionCount);
}

void ProbaMitl::setProperty(const char* key, void* value) {
    if (key == property::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == property::SILENT) {
        silent = *static_cast<bool*>(value);
    } else if (key == property::JOB) {
        job = static_cast<AbstractJob*>(value);
        formula = MitlHandle(dynamic_cast<MitlExpr*>(job->getExpression(0).get()));
        if (!formula) throw Bug("ProbaMitl: the job holds no formula");
        delayStage->setProperty(property::SMCDELAYVARIABLE, &stepDelay);
    } else if (key == property::EPSILON) {
        epsilon = *static_cast<double*>(value);
    } else if (key == property::ALPHA) {
        alpha = *static_cast<double*>(value);
    } else if (key == property::HISTOWIDTH) {
        histogramWidth = *static_cast<double*>(value);
    } else if (key == property::HISTOBARS) {
        histogramBars = *static_cast<int32_t*>(value);
    } else if (key == property::FEEDBACK) {
        feedback = static_cast<std::string*>(value);
    }
    members.setProperty(key, value);
}

void ProbaMitl::start() {
    if (system == nullptr) throw Bug("ProbaMitl: started without a system");
    first = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delayStage) : progressStage;
    progressStage->setSink(delayStage);
    delayStage->setSink(transitionStage);
    transitionStage->setSink(query);
    system->addTimeClock();
    system->resetStatistics();
    // Runs end when the formula is decided, not at a time bound.
    delayStage->setTimeBound(0);
    transitionStage->setHasStoredDelay(&delayStage->hasStoredDelay());
    query->setFlags(&decided, &accepted, &stepDelay);
    members.start();
}

void ProbaMitl::finish() {
    if (system != nullptr) system->removeTimeClock();
    members.finish();
}

bool ProbaMitl::put(ConcreteState* initial) {
    bool outcome = check(*initial);
    if (abort) job->aborted = true;
    if (!abort && feedback != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "(%d runs) ", runsDone);
        feedback->assign(text);
    }
    next->put(&outcome);
    return outcome;
}

bool ProbaMitl::check(const ConcreteState& initial) {
    runCount = mitlRunCount(alpha, epsilon);
    if (!formula || job == nullptr) throw Bug("ProbaMitl: checked without a job");
    runsDone = 0;
    abort = false;
    job->value = -1.0;
    std::vector<SpawnRecord> spawnRecords(system->getDynamicTemplates().size());
    size_t spawnedProcesses = system->getExtendedProcesses().size();
    std::vector<double> durations;
    int32_t acceptedRuns = 0;
    while (runsDone < runCount) {
        double decisionTime = 0;
        if (!run(initial, spawnRecords, spawnedProcesses, decisionTime)) return false;
        if (accepted) {
            durations.push_back(std::isinf(decisionTime) ? std::numeric_limits<double>::max() : decisionTime);
            ++acceptedRuns;
        }
        ++runsDone;
    }
    const double estimate = static_cast<double>(acceptedRuns) / runCount;
    job->value = estimate;
    job->lowerBound = std::clamp(estimate - epsilon, 0.0, 1.0);
    job->upperBound = std::clamp(estimate + epsilon, 0.0, 1.0);
    build(job->histogram, true, static_cast<uint32_t>(std::max(histogramBars, 0)), histogramWidth, durations,
          static_cast<uint32_t>(runCount), "run duration in time");
    return true;
}

void ProbaMitl::makeRoomForSpawnedProcesses(ConcreteState& state) const {
    // An ended instance taken up again keeps the value slots it was given when it was first spawned,
    // so the run state must hold them even though no process is alive yet.
    const int32_t missingValues =
        system->getExtendedIntSlotCount() - state.getVariableVector().getExtendedSize();
    const int32_t missingFPValues = static_cast<int32_t>(system->getExtendedFPVariableIndices().size()) -
                                    state.getFPVariableVector().getExtendedSize();
    if ((missingValues > 0 && !state.getVariableVector().extend(missingValues)) ||
        (missingFPValues > 0 && !state.getFPVariableVector().extend(missingFPValues)))
        throw std::bad_alloc();
    const int32_t missing =
        static_cast<int32_t>(system->getExtendedProcesses().size()) - state.getExtendedProcessCount();
    if (missing > 0 && !state.extendLocations(missing)) throw std::bad_alloc();
    const int32_t staticCount = state.getProcessCount();
    for (int32_t process = staticCount; process < staticCount + state.getExtendedProcessCount(); ++process)
        state.setLocation(process, nullptr);
}

bool ProbaMitl::run(const ConcreteState& initial, std::vector<SpawnRecord>& spawnRecords,
                    size_t& spawnedProcesses, double& decisionTime) {
    decided = false;
    accepted = false;
    runEnded = false;
    transitionCount = 0;
    delayStage->clearStoredDelays();
    ConcreteState state(initial);
    // No spawned process is alive at the start of a run; their process objects survive from earlier
    // runs and are taken up again when spawned.
    for (SpawnRecord& record : spawnRecords) {
        record.liveCount = 0;
        record.activeIndices.clear();
    }
    state.setSpawnRecords(&spawnRecords, false);
    makeRoomForSpawnedProcesses(state);

    query->beginRun(formula, state);
    zeno.reset();
    for (;;) {
        if (decided) break;
        if (runEnded) {
            // The last state never changes again: every open window closes.
            stepDelay = std::numeric_limits<double>::infinity();
            query->put(&state);
            break;
        }
        stepDelay = 0;
        decisionTime = getTime(state);
        first->put(&state);
        if (abort) return false;
        query->holdStepDelay();
        if (zeno.isZeno(*this, state)) {
            reportZenoRun(feedback);
            abort = true;
            return false;
        }
        if (system->getExtendedProcesses().size() != spawnedProcesses) {
            transitionStage->start();
            spawnedProcesses = system->getExtendedProcesses().size();
        }
    }
    return true;
}
