/*
 * Estimates a mean by simulation, one run after another, until the wanted number is done or one is
 * abandoned. Properties must arrive before start(), which links the stages, and put() then does
 * the check. Stages and checker share plain variables: the value stage writes `current`, and the
 * chain holds the addresses of `abortFlag`, `deadEnd` and `steps`, which run() reads between
 * passes. Within a pass the delay stage calls back through DelayEnd, so a state is sampled before
 * its transition too.
 */
#include "statistical/expectation_checker.h"

#include <cstdio>

#include "compiler/expression_utilities.h"
#include "explorer/abstract_job.h"
#include "explorer/job_progress_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_transitions.h"
#include "statistical/run_sinks.h"
#include "statistical/run_start.h"
#include "statistical/sample_statistics.h"

namespace property = pipeline::property;

ProbaEChecker::ProbaEChecker() : value(new ConcreteValue) {
    auto* delayEnd = new DelayEnd(*this);
    members.add(chain.delay);
    members.add(chain.transitions);
    members.add(value);
    members.add(delayEnd);
    members.add(chain.progress);
    // A state in which the watched expression became true within a delay goes straight to the value.
    chain.delay->setQuerySink(delayEnd);
    chain.setFlags(&abortFlag, &deadEnd, &steps);
    value->setTarget(&current);
}

// Keys are compared by address, so callers pass the property constants themselves. The numbers are
// copied here, while `job` and `feedback` stay pointers and must outlive the check.
void ProbaEChecker::setProperty(const char* key, void* value) {
    chain.readProperty(key, value);
    if (key == property::JOB) {
        job = static_cast<AbstractJob*>(value);
        bound.read(*job);
        takeBoundClock(*job);
        if (boundClock) chain.delay->setBoundClock(boundClock.get());
    } else if (key == property::NBRUNS) {
        runCount = *static_cast<int32_t*>(value);
    } else if (key == property::FEEDBACK) {
        feedback = static_cast<std::string*>(value);
    } else if (key == property::HISTOBARS) {
        bucketCount = *static_cast<int32_t*>(value);
    } else if (key == property::HISTOWIDTH) {
        bucketWidth = *static_cast<double*>(value);
    }
    members.setProperty(key, value);
}

void ProbaEChecker::start() {
    if (chain.system == nullptr || job == nullptr)
        throw Bug("ProbaEChecker: started without a system or a job");
    chain.chooseFirstStage();
    chain.link(value);
    chain.delay->setRunEnd(bound.timeEnd());
    // Delays are not capped at the run bound: the end-of-run test applies it.
    chain.startClock();
    // Clock arithmetic (x + 1) is compiled to its value, a clock to its number.
    const bool clockReference = isClockReference(job->property[3]);
    // At most one of the two marks is set: `x` is marked as a clock, `x + 1` as a real, and an
    // expression without clock type as neither.
    value->setIsClock(job->boundIsClock && clockReference);
    value->setIsReal(job->boundIsClock && !clockReference);
    linear = job->boundIsClock;
    const bool observes = linear || chain.system->queryUsesFPFunctions;
    chain.delay->setObservesDelays(observes);
    // The last delay of a run that observes delays ends past the time bound instead of never.
    chain.delay->setTimeBound(observes && bound.timeBounded ? bound.value : 0);
    members.start();
}

void ProbaEChecker::finish() {
    chain.stopClock();
    members.finish();
}

bool ProbaEChecker::put(ConcreteState* initial) {
    abortFlag = false;
    bool outcome = true;
    maximum = job->takeMaximum != 0;
    RunStart runStart(*chain.system);
    std::vector<double> values;
    double sum = 0.0;
    // Only finished runs count. A run count of zero or less skips the loop, and the check succeeds
    // without touching the job's numbers.
    while (static_cast<int32_t>(values.size()) < runCount) {
        if (!run(*initial, runStart)) {
            outcome = false;
            break;
        }
        values.push_back(best);
        sum += best;
    }
    if (outcome) {
        storeResults(values, sum);
    } else {
        job->aborted = true;
    }
    next->put(&outcome);
    return outcome;
}

bool ProbaEChecker::run(const ConcreteState& initial, RunStart& runStart) {
    deadEnd = false;
    steps = 0;
    chain.delay->clearStoredDelays();
    std::unique_ptr<ConcreteState> runState = runStart.copy(initial);
    ConcreteState& state = *runState;
    // The initial state's value seeds the extreme: a run that ends at once still has a result, and
    // no made-up start value such as 0 can beat the observed ones.
    value->put(&state);
    best = current;
    zeno.reset();
    for (;;) {
        // Both end tests must precede takeExtreme(), or the value of the state that ends the run
        // would be counted.
        if (deadEnd) return true;
        if (bound.reached(bound.timeBounded ? getTime(state) : 0.0, steps)) return true;
        // Ever shorter delays could keep the time below the bound for ever; this test gets the
        // loop out.
        if (bound.timeBounded && zeno.isZeno(*this, state)) {
            reportZenoRun(feedback);
            abortFlag = true;
            return false;
        }
        takeExtreme(current);
        delayStart = bound.timeBounded ? getTime(state) : 0.0;
        // Saved because observeDelayEnd() overwrites `current` during the pass, yet interpolates
        // from the value before the delay.
        startValue = current;
        runStart.takeUpSpawned(*chain.transitions);
        chain.firstStage->put(&state);
        if (abortFlag) return false;
    }
}

void ProbaEChecker::takeExtreme(double seen) noexcept {
    // An equal or unordered (NaN) value leaves the extreme as it is.
    if (maximum ? seen > best : seen < best) best = seen;
}

bool ProbaEChecker::DelayEnd::put(ConcreteState* state) {
    owner.observeDelayEnd(*state);
    return false;
}

// With a bound of 10, a delay from time 8 to 12 that takes a clock from 3 to 7 contributes 3 + 4 *
// (2 / 4) = 5. The divisor is positive there, since the delay starts before the bound and ends
// after it.
void ProbaEChecker::observeDelayEnd(ConcreteState& state) {
    value->put(&state);
    if (!bound.timeBounded) {
        takeExtreme(current);
        return;
    }
    const double time = getTime(state);
    const auto limit = static_cast<double>(bound.value);
    if (!(time > limit)) {
        takeExtreme(current);
        return;
    }
    // Past the bound: a clock's value where the delay crossed it lies on the line between the delay's
    // ends; a value read through arithmetic was taken at the time steps before.
    if (linear && delayStart < limit)
        takeExtreme(startValue + (current - startValue) * ((limit - delayStart) / (time - delayStart)));
}

void ProbaEChecker::storeResults(const std::vector<double>& values, double sum) {
    if (values.empty()) return;
    const auto runs = static_cast<uint32_t>(values.size());
    // Extremes 2, 4 and 9 give 15 / 3 = 5.
    job->value = sum / runs;
    const Ardun::expression_t& observed = job->property[3];
    std::string label = job->takeMaximum != 0 ? "max: " : "min: ";
    label += observed.toString();
    build(job->histogram, !observed.getType().isIntegral(), static_cast<uint32_t>(bucketCount), bucketWidth,
          values, runs, std::move(label));
    if (feedback != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "(%u runs) ", runs);
        feedback->assign(text);
    }
}
