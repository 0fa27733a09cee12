/*
 * Estimates the probability that a run satisfies a temporal logic formula, as the share of
 * accepted runs with an interval around it. The number of runs is fixed in advance from `alpha`
 * and `epsilon`. In each step the chain moves the state on, and the query stage at its end reads
 * `stepDelay` and reports through `decided` and `accepted`. The loop in run() goes on until the
 * formula is decided, the run ends or the check is aborted.
 */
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
#include "statistical/run_start.h"
#include "statistical/sample_statistics.h"

namespace property = pipeline::property;

// The Hoeffding bound, ln(2 / alpha) / (2 * epsilon^2), rounded up: alpha = 0.05 and epsilon =
// 0.05 give 3.689 / 0.005 = 737.8, so 738 runs. An epsilon of 0 makes the quotient infinite and an
// alpha of 2 or more makes it zero or negative; both are refused below.
int32_t mitlRunCount(double alpha, double epsilon) {
    const double runs = std::ceil(std::log(2 / alpha) / (epsilon * (epsilon + epsilon)));
    // Also refuses NaN; converting a double beyond the int range would be undefined.
    if (!(runs >= 1 && runs <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw SystemException("$Invalid_run_value");
    return static_cast<int32_t>(runs);
}

ProbaMitl::ProbaMitl() : query(new ConcreteMitlQuery) {
    members.add(chain.progress);
    members.add(chain.delay);
    members.add(chain.transitions);
    members.add(query);
    chain.setFlags(&abort, &runEnded, &transitionCount);
}

void ProbaMitl::setProperty(const char* key, void* value) {
    chain.readProperty(key, value);
    if (key == property::JOB) {
        job = static_cast<AbstractJob*>(value);
        // The cast yields null for an expression that is not a formula, which the next line turns
        // into an exception.
        formula = MitlHandle(dynamic_cast<MitlExpr*>(job->getExpression(0).get()));
        if (!formula) throw Bug("ProbaMitl: the job holds no formula");
        // The same variable is handed to the query in start(), so the delay reaches it without
        // passing through the state.
        chain.delay->setProperty(property::SMCDELAYVARIABLE, &stepDelay);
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
    if (chain.system == nullptr) throw Bug("ProbaMitl: started without a system");
    // The progress stage is linked even when silent (and then left unused).
    chain.progress->setSink(chain.delay);
    chain.chooseFirstStage();
    chain.link(query);
    chain.startClock();
    // Runs end when the formula is decided, not at a time bound.
    chain.delay->setTimeBound(0);
    query->setFlags(&decided, &accepted, &stepDelay);
    members.start();
}

void ProbaMitl::finish() {
    chain.stopClock();
    members.finish();
}

bool ProbaMitl::put(ConcreteState* initial) {
    // False means that the check was aborted, not that the formula fails: a formula no run
    // satisfies still gives true, with an estimate of 0.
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
    // Stays in the job as the value when a run is abandoned.
    job->value = -1.0;
    RunStart runStart(*chain.system);
    std::vector<double> durations;
    int32_t acceptedRuns = 0;
    while (runsDone < runCount) {
        double decisionTime = 0;
        if (!run(initial, runStart, decisionTime)) return false;
        if (accepted) {
            durations.push_back(std::isinf(decisionTime) ? std::numeric_limits<double>::max() : decisionTime);
            ++acceptedRuns;
        }
        ++runsDone;
    }
    const double estimate = static_cast<double>(acceptedRuns) / runCount;
    job->value = estimate;
    // An estimate of 0.02 with epsilon 0.05 gives the interval from 0 to 0.07, as a probability
    // cannot be negative.
    job->lowerBound = std::clamp(estimate - epsilon, 0.0, 1.0);
    job->upperBound = std::clamp(estimate + epsilon, 0.0, 1.0);
    build(job->histogram, true, static_cast<uint32_t>(std::max(histogramBars, 0)), histogramWidth, durations,
          static_cast<uint32_t>(runCount), "run duration in time");
    return true;
}

bool ProbaMitl::run(const ConcreteState& initial, RunStart& runStart, double& decisionTime) {
    decided = false;
    accepted = false;
    runEnded = false;
    transitionCount = 0;
    chain.delay->clearStoredDelays();
    const std::unique_ptr<ConcreteState> runState = runStart.copy(initial);
    ConcreteState& state = *runState;

    query->beginRun(formula, state);
    zeno.reset();
    for (;;) {
        // Tested before `runEnded`, so a step that both decides the formula and ends the run does
        // not put the state to the query again.
        if (decided) break;
        if (runEnded) {
            // The last state never changes again: every open window closes.
            stepDelay = std::numeric_limits<double>::infinity();
            query->put(&state);
            break;
        }
        stepDelay = 0;
        // Taken before the step, so a formula decided during a step that began at time 2.5 counts
        // as 2.5, whatever the step's delay. One decided by beginRun() keeps the caller's 0.
        decisionTime = getTime(state);
        chain.firstStage->put(&state);
        if (abort) return false;
        if (zeno.isZeno(*this, state)) {
            reportZenoRun(feedback);
            abort = true;
            return false;
        }
        runStart.takeUpSpawned(*chain.transitions);
    }
    return true;
}
