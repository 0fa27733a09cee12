/*
 * Simulates runs of a model until their outcomes decide a hypothesis or pin down an estimate. The
 * keys come first, then start links the stages and adds the time clock, and put hands the state to
 * check, which calls run once per sample. The stages answer through fields of this object rather
 * than return values: run clears the per-run ones before each simulation, while abortFlag is
 * cleared once per check. An estimate is written to the job; the verdict is returned and passed
 * on.
 */
#include "statistical/probability_checker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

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

// The stages are given addresses of this object's fields, so the checker must stay in place while
// they are in use. The delay gets the query as an extra sink, besides the transitions that start
// links behind it.
ProbaChecker::ProbaChecker() : query(new ConcreteQuery) {
    members.add(chain.delay);
    members.add(chain.transitions);
    members.add(query);
    members.add(chain.progress);
    chain.delay->setQuerySink(query);
    chain.setFlags(&abortFlag, &deadEnd, &steps);
    chain.delay->setStopFlag(&stopCondition);
}

void ProbaChecker::setProperty(const char* key, void* value) {
    chain.readProperty(key, value);
    if (key == property::JOB) {
        job = static_cast<AbstractJob*>(value);
        invert = job->getKind() == kindProbaBoxCompare || job->getKind() == kindProbaBoxEstimate;
        bound.read(*job);
        takeBoundClock(*job);
        if (boundClock) chain.delay->setBoundClock(boundClock.get());
        if (job->getKind() == kindProbaDiamondEstimate) {
            ExpressionHandle stopExpression = job->getExpression(1);
            chain.delay->setProperty(property::SMCSTOPCONDITION, stopExpression.get());
        }
    } else if (key == property::PROBABILITY) {
        theta = *static_cast<double*>(value);
        // A theta of zero or less leaves nothing to compare with, so check estimates; 0.5 selects
        // the hypothesis test.
        estimate = theta <= 0;
    } else if (key == property::DELTAMINUS) {
        deltaMinus = *static_cast<double*>(value);
    } else if (key == property::DELTAPLUS) {
        deltaPlus = *static_cast<double*>(value);
    } else if (key == property::ALPHA) {
        alpha = *static_cast<double*>(value);
    } else if (key == property::BETA) {
        beta = *static_cast<double*>(value);
    } else if (key == property::EPSILON) {
        epsilon = *static_cast<double*>(value);
    } else if (key == property::HISTOWIDTH) {
        bucketWidth = *static_cast<double*>(value);
    } else if (key == property::HISTOBARS) {
        bucketCount = *static_cast<int32_t*>(value);
    } else if (key == property::FEEDBACK) {
        feedback = static_cast<std::string*>(value);
    }
    members.setProperty(key, value);
}

void ProbaChecker::start() {
    if (chain.system == nullptr) throw Bug("ProbaChecker: started without a system");
    chain.chooseFirstStage();
    chain.link(query);
    // A formula that reads a clock through arithmetic is looked at after every delay step.
    chain.delay->setObservesDelays(chain.system->queryUsesFPFunctions);
    chain.delay->setRunEnd(bound.timeEnd());
    // Delays are not capped at the run bound: the end-of-run test applies it.
    chain.startClock();
    // Comes last, when the links, the run end and the time clock are already in place for the
    // members.
    members.start();
}

void ProbaChecker::finish() {
    chain.stopClock();
    members.finish();
}

bool ProbaChecker::put(ConcreteState* initial) {
    bool outcome = check(*initial);
    // An aborted check also answers false, so this mark is what tells it from a real negative
    // verdict.
    if (abortFlag) job->aborted = true;
    if (!abortFlag && feedback != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "(%d runs) ", runs);
        feedback->assign(text);
    }
    next->put(&outcome);
    return outcome;
}

bool ProbaChecker::check(const ConcreteState& initial) {
    abortFlag = false;
    successes = 0;
    runs = 0;
    // Wald's test: the log-likelihood ratio of "at most theta - deltaMinus" against "at least
    // theta + deltaPlus" falls to `accept` or rises to `reject`.
    double failureStep = 0;
    double successStep = 0;
    double accept = 0;
    double reject = 0;
    double likelihood = 0;
    if (!estimate) {
        const double upperHypothesis = theta + deltaPlus;
        const double lowerHypothesis = theta - deltaMinus;
        // Both hypotheses must lie strictly inside (0, 1) to keep the logarithms below finite:
        // theta 0.995 with deltaPlus 0.01 gives 1.005 and is refused.
        if (upperHypothesis <= 0 || upperHypothesis >= 1) {
            throw RuntimeException("Invalid theta+delta = %g", upperHypothesis);
        }
        if (lowerHypothesis <= 0 || lowerHypothesis >= 1) {
            throw RuntimeException("Invalid theta-delta = %g", lowerHypothesis);
        }
        // With alpha or beta outside (0, 1) a threshold is not finite and the test may never decide.
        if (!(alpha > 0 && alpha < 1))
            throw RuntimeException("%s", "Bad value for statistical parameter alpha");
        if (!(beta > 0 && beta < 1)) throw RuntimeException("%s", "Bad value for statistical parameter beta");
        // A success lowers the likelihood and a failure raises it. With theta 0.5, both deltas
        // 0.01, and alpha and beta 0.001, the steps are about -0.04 and +0.04 and the thresholds
        // about -6.907 and +6.907, so a surplus of 173 successes accepts and one of 173 failures
        // rejects.
        successStep = std::log(lowerHypothesis / upperHypothesis);
        failureStep = std::log((1 - lowerHypothesis) / (1 - upperHypothesis));
        accept = std::log(beta / (1 - alpha));
        reject = std::log((1 - beta) / alpha);
    } else {
        // With alpha / 2 at 0 (also for the smallest positive alpha) the interval stays [0, 1], and
        // none is at most 2 epsilon wide for epsilon <= 0: either way the estimate would never end.
        if (!(alpha / 2 > 0 && alpha < 1))
            throw RuntimeException("%s", "Bad value for statistical parameter alpha");
        if (!(epsilon > 0)) throw RuntimeException("%s", "Bad value for statistical parameter epsilon");
    }
    RunStart runStart(*chain.system);
    query->setFlags(&stop, &satisfied);
    std::vector<double> values;
    std::unique_ptr<ConcreteState> finalState;
    for (;;) {
        bool aborted = false;
        const bool flag = run(initial, runStart, finalState, aborted);
        // Leaving before the count goes up keeps an abandoned run out of the statistics.
        if (aborted) return false;
        const bool outcome = invert ? !flag : flag;
        if (std::getenv("KALVEX_DUMP_STATE") != nullptr) {
            std::cerr << (outcome ? '1' : '0') << ' ';
            finalState->print(std::cerr, nullptr);
        }
        ++runs;
        if (!estimate) {
            likelihood += outcome ? successStep : failureStep;
            if (accept >= likelihood) return true;
            if (likelihood >= reject) return false;
            continue;
        }
        successes += outcome ? 1 : 0;
        // Tests the raw flag, not the outcome: for a box query the recorded lengths belong to the
        // runs that reached the negated formula, which count as failures.
        if (flag) values.push_back(bound.timeBounded ? getTime(*finalState) : static_cast<double>(steps));
        const auto trials = static_cast<uint32_t>(runs);
        const auto hits = static_cast<uint32_t>(successes);
        const double lower = binomialLowerBound(trials, hits, alpha);
        const double upper = binomialUpperBound(trials, hits, alpha);
        // The number of runs is not fixed in advance. With epsilon 0.1, an interval from 0.42 to
        // 0.61 is 0.19 wide and ends the loop.
        if (upper - lower <= 2 * epsilon) {
            job->value = static_cast<double>(successes) / runs;
            job->lowerBound = lower;
            job->upperBound = upper;
            build(job->histogram, bound.timeBounded, static_cast<uint32_t>(bucketCount), bucketWidth, values,
                  trials, histogramLabel());
            return true;
        }
    }
}

bool ProbaChecker::run(const ConcreteState& initial, RunStart& runStart,
                       std::unique_ptr<ConcreteState>& runState, bool& aborted) {
    stop = false;
    satisfied = false;
    deadEnd = false;
    stopCondition = false;
    steps = 0;
    chain.delay->clearStoredDelays();
    runState = runStart.copy(initial);
    ConcreteState* state = runState.get();

    // The initial state is examined before any step, so a query that already holds ends the run at
    // zero steps. The result is read from stop and satisfied, not from the return value.
    query->put(state);
    zeno.reset();
    for (;;) {
        if (stop) break;
        if (stopCondition || deadEnd) return false;
        if (bound.timeBounded) {
            if (bound.reached(getTime(*state), steps)) break;
            if (zeno.isZeno(*this, *state)) {
                reportZenoRun(feedback);
                abortFlag = true;
                aborted = true;
                return false;
            }
        } else if (bound.reached(0.0, steps)) {
            break;
        }
        // Must precede the step, so that processes created by the previous one are known to the
        // transitions before they see the state again.
        runStart.takeUpSpawned(*chain.transitions);
        chain.firstStage->put(state);
        if (abortFlag) {
            aborted = true;
            return false;
        }
    }
    // Reaching the query is not enough, because the last step may overshoot: with a time bound of
    // 10, a query met at 10.5 gives false. Step-bounded runs skip the time test.
    if (stopCondition || deadEnd || !satisfied) return false;
    return !bound.timeBounded || bound.satisfiedWithin(getTime(*state));
}

// The property's first child tells the kind of bound: constant 0 means steps, constant 1 time, and
// anything else is printed as text. A property without children falls back on the bound read from
// the job.
std::string ProbaChecker::histogramLabel() const {
    const Ardun::expression_t& property = job->property;
    if (property.empty() || property.getSize() == 0) {
        return bound.timeBounded ? "run duration in time" : "run length in steps";
    }
    const Ardun::expression_t boundKind = property.get(0);
    if (boundKind.getKind() == Ardun::CONSTANT) {
        if (boundKind.getValue() == 0) return "run length in steps";
        if (boundKind.getValue() == 1) return "run duration in time";
    }
    return boundKind.toString();
}
