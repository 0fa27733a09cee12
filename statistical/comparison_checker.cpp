/*
 * Compares the probabilities of two formulas by simulating pairs of runs and feeding the paired
 * outcomes to sequential tests until they decide. put calls check, which validates the parameters,
 * derives the test constants, lays out one test point per horizon and then loops over pairs of
 * runs. Both formulas share one chain of stages, so run sets the chain up again for its formula
 * each time. The stages report back through flags and a step counter that are members here, and
 * run clears or resets the per-run ones before it starts. A run that is abandoned ends the whole
 * check with a negative answer.
 */
#include "statistical/comparison_checker.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "explorer/abstract_job.h"
#include "explorer/job_progress_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/node_kinds.h"
#include "runtime/system.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_transitions.h"
#include "statistical/run_sinks.h"
#include "statistical/run_start.h"

namespace property = pipeline::property;

namespace {

// More horizons than this are a client's mistake, not a curve.
constexpr double horizonLimit = 1000000.0;

// The two sequential tests at one horizon.
struct ComparisonPoint {
    enum State : int32_t {
        bothRunning = 0,
        // The agreement test rejected agreement; only the ratio test runs.
        ratioRunning = 1,
        // decided() compares against this value, so the finished states must keep the highest
        // numbers.
        outcomesAgree = 2,
        ratioAtLeastU1 = 3,
        ratioAtMostU0 = 4,
    };

    double horizon = 0.0;
    // Differing pairs in which the first formula held and the second did not.
    int64_t k = 0;
    double lowerLine = 0.0;
    double upperLine = 0.0;
    double equalityLLR = 0.0;
    int32_t state = bothRunning;

    bool decided() const noexcept { return state >= outcomesAgree; }
};

// The constants of both tests.
struct TestConstants {
    // Log-likelihood steps of the agreement test for an agreeing and a differing pair, and its limits.
    double agreeing;
    double differing;
    double lo;
    double hi;
    // The ratio test's lines start at a and b and rise by slope per differing pair.
    double slope;
    double a;
    double b;
};

// The horizons at which the curve is decided: `count` of them, `step` apart, the first at `step`.
struct Horizons {
    size_t count = 1;
    double step = 0.0;
};

[[noreturn]] void refuseHorizons(bool fromWidth) {
    throw RuntimeException("%s", fromWidth ? "Bad value for statistical parameter histogram bucket width"
                                           : "Bad value for statistical parameter histogram bucket count");
}

// Whether the formula's property held at horizon h in a run: a diamond formula once it became true
// by h, a box formula as long as it was not broken by h.
bool holdsAt(bool box, bool holds, double moment, double h) {
    // A diamond formula reached at 7 holds at horizon 7 but not at 5; a box formula broken at 7
    // holds at 5 but no longer at 7.
    return box ? holds || moment > h : holds && moment <= h;
}

// Feeds one pair of outcomes to a point that is still undecided. While both tests run, a pair
// first moves the agreement test; if that accepts agreement the ratio test no longer counts. If it
// rejects agreement, the same pair still goes on to the ratio test, which has been collecting
// differing pairs from the start and so loses none of them.
void update(ComparisonPoint& point, bool first, bool second, const TestConstants& test) {
    const bool agree = first == second;
    if (point.state == ComparisonPoint::bothRunning) {
        point.equalityLLR += agree ? test.agreeing : test.differing;
        if (point.equalityLLR <= test.lo) {
            point.state = ComparisonPoint::outcomesAgree;
            return;
        }
        if (point.equalityLLR >= test.hi) point.state = ComparisonPoint::ratioRunning;
    }
    if (agree) return;
    if (first) ++point.k;
    // Both lines rise with each differing pair while k rises just when the first formula held, so
    // k drifts towards one line or the other.
    point.lowerLine += test.slope;
    point.upperLine += test.slope;
    const auto k = static_cast<double>(point.k);
    if (k <= point.lowerLine) {
        point.state = ComparisonPoint::ratioAtMostU0;
    } else if (k >= point.upperLine) {
        point.state = ComparisonPoint::ratioAtLeastU1;
    }
}

// Turns a decision into a curve value, with agreement halfway between the two ratio outcomes. An
// undecided point is an internal error, since the loop in check runs until each point is decided.
double curveValue(const ComparisonPoint& point) {
    switch (point.state) {
        case ComparisonPoint::ratioAtLeastU1:
            return 1.0;
        case ComparisonPoint::ratioAtMostU0:
            return 0.0;
        case ComparisonPoint::outcomesAgree:
            return 0.5;
        default:
            throw Bug("Incomplete stats");
    }
}

}  // namespace

// The query stage is wired in twice: as the end of the chain and as the sink of the delay stage,
// which lets it see a state reached in the middle of a delay. The flags are handed over by address
// and must stay where they are while the chain is in use.
ProbaCompareChecker::ProbaCompareChecker() : query(new ConcreteQuery) {
    members.add(chain.delay);
    members.add(chain.transitions);
    members.add(query);
    members.add(chain.progress);
    chain.delay->setQuerySink(query);
    chain.setFlags(&abortFlag, &deadEnd, &steps);
}

// The key decides what type the pointer is cast to. Numbers and switches are copied at once, while
// the job and the feedback text are kept as pointers and must outlive the check.
void ProbaCompareChecker::setProperty(const char* key, void* value) {
    chain.readProperty(key, value);
    if (key == property::JOB) {
        job = static_cast<AbstractJob*>(value);
    } else if (key == property::DELTAMINUS) {
        deltaMinus = *static_cast<double*>(value);
    } else if (key == property::DELTAPLUS) {
        deltaPlus = *static_cast<double*>(value);
    } else if (key == property::ALPHA) {
        alpha = *static_cast<double*>(value);
    } else if (key == property::BETA) {
        beta = *static_cast<double*>(value);
    } else if (key == property::RATIO_U0) {
        u0 = *static_cast<double*>(value);
    } else if (key == property::RATIO_U1) {
        u1 = *static_cast<double*>(value);
    } else if (key == property::FEEDBACK) {
        feedback = static_cast<std::string*>(value);
    } else if (key == property::HISTOBARS) {
        bucketCount = *static_cast<int32_t*>(value);
    } else if (key == property::HISTOWIDTH) {
        bucketWidth = *static_cast<double*>(value);
    } else if (key == property::CMPPARAM) {
        parametric = *static_cast<bool*>(value);
    }
    members.setProperty(key, value);
}

void ProbaCompareChecker::start() {
    if (chain.system == nullptr || job == nullptr)
        throw Bug("ProbaCompareChecker: started without a system or a job");
    chain.chooseFirstStage();
    chain.link(query);
    // Formulas that read a clock through arithmetic are looked at after every delay step.
    chain.delay->setObservesDelays(chain.system->queryUsesFPFunctions);
    // Delays are not capped at the run bound: the end-of-run test applies it.
    chain.startClock();
    members.start();
}

void ProbaCompareChecker::finish() {
    chain.stopClock();
    members.finish();
}

// An aborted check marks the job and leaves the feedback text without a run count, but the next
// stage still receives the outcome. It gets the address of a local variable, valid only during
// that call.
bool ProbaCompareChecker::put(ConcreteState* initial) {
    bool outcome = check(*initial);
    if (abortFlag) job->aborted = true;
    if (!abortFlag && feedback != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "(%lld runs) ", static_cast<long long>(runs));
        feedback->assign(text);
    }
    next->put(&outcome);
    return outcome;
}

void ProbaCompareChecker::readFormulas(Formula& first, Formula& second) const {
    first.expression = job->getExpression(0);
    second.expression = job->getExpression(1);
    // The bound clocks follow the formulas, the first bound's before the second's.
    const int32_t last = job->getExpressionCount() - 1;
    // Clocks are counted from the end of the list: with four expressions and two bound clocks,
    // index 3 belongs to the second formula and index 2 to the first. If just the first has a
    // clock, it is the last entry.
    if (job->boundKind2 >= 2) second.clock.set(job->getExpression(last));
    if (job->runBoundKind >= 2) first.clock.set(job->getExpression(job->boundKind2 >= 2 ? last - 1 : last));
    first.bound.timeBounded = job->runBoundKind != 0;
    first.bound.value = job->boundValue;
    second.bound.timeBounded = job->boundKind2 != 0;
    second.bound.value = job->boundValue2;
    first.box = job->operator1 == Ardun::BOX;
    second.box = job->operator2 == Ardun::BOX;
}

bool ProbaCompareChecker::check(const ConcreteState& initial) {
    abortFlag = false;
    runs = 0;
    const double upperHypothesis = 1 - deltaPlus;
    const double lowerHypothesis = upperHypothesis - deltaMinus;
    // Both hypotheses must lie strictly between 0 and 1 because the logarithms below take their
    // ratio and that of their complements.
    if (upperHypothesis <= 0 || upperHypothesis >= 1)
        throw RuntimeException("Invalid theta+delta = %g", upperHypothesis);
    if (lowerHypothesis <= 0 || lowerHypothesis >= 1)
        throw RuntimeException("Invalid theta-delta = %g", lowerHypothesis);
    if (u0 <= 0) throw RuntimeException("%s", "u0 must be > 0");
    if (u1 <= 0) throw RuntimeException("%s", "u1 must be > 0");
    if (u0 >= u1) throw RuntimeException("%s", "u0 and u1 must respect u0 < u1");
    // With alpha or beta outside (0, 1) a limit of the tests is not finite and they may never decide.
    if (!(alpha > 0 && alpha < 1)) throw RuntimeException("%s", "Bad value for statistical parameter alpha");
    if (!(beta > 0 && beta < 1)) throw RuntimeException("%s", "Bad value for statistical parameter beta");

    TestConstants test{};
    // The defaults give hypotheses 0.99 and 0.98, a step of about -0.0102 for an agreeing pair and
    // 0.693 for a differing one, with limits at -6.907 and 6.907. So 681 agreeing pairs in a row
    // accept agreement, and 10 differing pairs in a row reject it.
    test.agreeing = std::log(lowerHypothesis / upperHypothesis);
    test.differing = std::log((1 - lowerHypothesis) / (1 - upperHypothesis));
    test.lo = std::log(beta / (1 - alpha));
    test.hi = std::log((1 - beta) / alpha);
    // Positive because u0 < u1 was checked above. With 0.9 and 1.1 it is about 0.2007, the slope
    // about 0.4987 and the lines start at -34.4 and 34.4; if the first formula wins each differing
    // pair, the upper line is met after 69 of them.
    const double logRatio = std::log(u1) - std::log(u0);
    test.slope = std::log((1 + u1) / (1 + u0)) / logRatio;
    test.a = test.lo / logRatio;
    test.b = test.hi / logRatio;

    Formula first;
    Formula second;
    readFormulas(first, second);

    Horizons horizons;
    // One row of horizons can serve both formulas only when their bounds have the same value and
    // kind; otherwise a single point judges the plain run outcomes.
    if (parametric && first.bound.value == second.bound.value &&
        first.bound.timeBounded == second.bound.timeBounded) {
        const auto bound = static_cast<double>(first.bound.value);
        if (bucketWidth > 0) {
            // Bound 10 with width 3 gives floor(3.33) + 1 = 4 horizons at 3, 6, 9 and 12, so the
            // last one lies past the bound.
            const double count = std::floor(bound / bucketWidth) + 1;
            // Tested before the cast, since a count too large for size_t has no defined
            // conversion; the negated form also refuses NaN.
            if (!(count <= horizonLimit)) refuseHorizons(true);
            horizons.count = static_cast<size_t>(count);
            horizons.step = bucketWidth;
        } else {
            // The default is stored in the member, which is how getBucketCount can report it
            // afterwards.
            if (bucketCount == 0) bucketCount = 200;
            if (bucketCount < 0 || bucketCount > horizonLimit) refuseHorizons(false);
            horizons.count = static_cast<size_t>(bucketCount);
            horizons.step = bound / bucketCount;
        }
    }
    std::vector<ComparisonPoint> points(horizons.count);
    double horizon = 0.0;
    for (ComparisonPoint& point : points) {
        horizon += horizons.step;
        point.horizon = horizon;
        point.lowerLine = test.a;
        point.upperLine = test.b;
    }

    query->setFlags(&stop, &satisfied);
    RunStart runStart(*chain.system);
    const bool curve = points.size() > 1;
    for (bool undecided = true; undecided;) {
        RunOutcome firstRun;
        RunOutcome secondRun;
        // An abandoned run leaves before the pair is counted and before the job's curve is
        // touched.
        if (!run(initial, runStart, first, firstRun)) return false;
        if (!run(initial, runStart, second, secondRun)) return false;
        runs += 2;
        undecided = false;
        for (ComparisonPoint& point : points) {
            // The points share the same pairs of runs, but a decided one is frozen so that later
            // pairs cannot overturn its decision.
            if (point.decided()) continue;
            bool x1 = firstRun.holds;
            bool x2 = secondRun.holds;
            if (curve) {
                x1 = holdsAt(first.box, x1, firstRun.moment, point.horizon);
                x2 = holdsAt(second.box, x2, secondRun.moment, point.horizon);
            }
            update(point, x1, x2, test);
            undecided |= !point.decided();
        }
    }

    if (curve) {
        ComparisonData& comparison = job->comparison;
        comparison.values.clear();
        comparison.values.reserve(points.size());
        for (const ComparisonPoint& point : points)
            comparison.values.push_back(curveValue(point));
        comparison.label = first.bound.timeBounded ? "time" : "steps";
        // Each value stands at its own horizon.
        comparison.origin = horizons.step;
        comparison.step = horizons.step;
        comparison.span = static_cast<double>(horizons.count) * horizons.step;
        comparison.count = static_cast<uint32_t>(horizons.count);
    }
    // The answer is that of the largest horizon, which is also the sole point when there is no
    // curve.
    const int32_t decision = points.back().state;
    return decision == ComparisonPoint::outcomesAgree || decision == ComparisonPoint::ratioAtLeastU1;
}

bool ProbaCompareChecker::run(const ConcreteState& initial, RunStart& runStart, Formula& formula,
                              RunOutcome& outcome) {
    // The previous run was for the other formula, so clock, run end and expression are replaced
    // here. A step-bounded formula passes no clock.
    chain.delay->setBoundClock(formula.bound.timeBounded ? formula.clock.getBoundClock() : nullptr);
    chain.delay->setRunEnd(formula.bound.timeEnd());
    query->setProperty(property::EXPRESSION, formula.expression.get());
    chain.delay->setProperty(property::EXPRESSION, formula.expression.get());
    stop = false;
    satisfied = false;
    deadEnd = false;
    steps = 0;
    // Delays remembered from the previous run belong to another state and must not enter this one.
    chain.delay->clearStoredDelays();
    std::unique_ptr<ConcreteState> runState = runStart.copy(initial);
    ConcreteState& state = *runState;
    // The formula is looked at in the start state too, so a run can end before its first step.
    query->put(&state);
    formula.zeno.reset();
    bool reached = false;
    for (;;) {
        if (stop) {
            reached = satisfied && !deadEnd;
            break;
        }
        if (deadEnd) break;
        if (formula.bound.reached(formula.bound.timeBounded ? formula.clock.getTime(state) : 0.0, steps))
            break;
        if (formula.bound.timeBounded && formula.zeno.isZeno(formula.clock, state)) {
            reportZenoRun(feedback);
            abortFlag = true;
            return false;
        }
        runStart.takeUpSpawned(*chain.transitions);
        chain.firstStage->put(&state);
        if (abortFlag) return false;
    }
    if (formula.bound.timeBounded) {
        outcome.moment = formula.clock.getTime(state);
        // Delays may overshoot the run bound, so a state that satisfies the formula counts only if
        // its time still lies within the bound.
        if (reached) reached = formula.bound.satisfiedWithin(outcome.moment);
    } else {
        outcome.moment = static_cast<double>(steps);
    }
    // For a box formula the run searches for a violation, so reaching one makes the outcome false
    // and not reaching one makes it true.
    outcome.holds = reached != formula.box;
    return true;
}
