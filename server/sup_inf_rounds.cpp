// Supremum and infimum queries over clocks: searches with a finite watch bound per queried clock.
//
// A queried clock that nothing bounds would keep every zone exact in it, and a clock that grows
// through the resets of another one then makes the zones differ for ever. So each search extrapolates
// a queried clock beyond a watch bound: a supremum takes the bound as the clock's lower-bound constant
// alone (an infimum as its upper-bound one), its other constants those of the model and the condition.
// Below the bound the zones keep the clock's extreme exact: every valuation the lower and upper bound
// abstraction adds is simulated by a reachable one whose clock is no smaller (no larger for an infimum)
// or beyond the bound, and the condition's constants are among the bounds. So a round costs what a
// reachability query with the clock compared with the bound costs. A value beyond the bound asks for
// another round with the bound doubled; first, once, an exact test of which clocks grow without bound
// (unbounded_clock_proof.h) makes those infinite, so the rounds of the others end.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "explorer/unbounded_clock_proof.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/clock_constraints.h"
#include "runtime/clock_scale.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "server/model_checker.h"

namespace {

// The bound that the extrapolation information gives the clocks of supremum and infimum expressions.
constexpr int32_t unboundedClock = 1073741823;
// Never doubled past this, so that every raw bound of the zones stays representable.
constexpr int32_t largestWatchBound = dbm::maxBoundValue / 4;

// The largest finite constant of the bounds, at least 1.
int32_t largestConstant(const ExtrapolationInfo& info) {
    int32_t largest = 1;
    for (const ExtrapolationInfo::BoundMap* bounds : {&info.getLower(), &info.getUpper()}) {
        for (const auto& [clock, bound] : *bounds) {
            if (bound < unboundedClock) largest = std::max(largest, bound);
        }
    }
    return largest;
}

// The tightest bound, in the zone unit, that conjuncts of the expression comparing the clock with a
// constant set above it; infinity where none does.
dbm::RawBound conjunctUpperBound(const Expression& expression, uint32_t clock) {
    if (const auto* conjunction = dynamic_cast<const AndExpr*>(&expression))
        return std::min(conjunctUpperBound(*conjunction->getLeft(), clock),
                        conjunctUpperBound(*conjunction->getRight(), clock));
    dbm::RawBound bound = dbm::infinity;
    if (const auto* simple = dynamic_cast<const SimpleConstraintExpr*>(&expression)) {
        const dbm::ClockConstraint& constraint = simple->getConstraint();
        if (constraint.i == clock && constraint.j == 0) bound = scaledBound(constraint.value);
    } else if (const auto* terms = dynamic_cast<const ClockExpr*>(&expression)) {
        for (const ClockExpr::Term& term : terms->getTerms()) {
            const std::optional<dbm::ClockConstraint> constraint = term.constantConstraint();
            if (constraint && constraint->i == clock && constraint->j == 0)
                bound = std::min(bound, scaledBound(constraint->value));
        }
    }
    return bound;
}

// A bound above the clock in every reachable state that meets the condition, in the zone unit: the one
// the condition's conjuncts set, or the largest that the invariants of a static process set in its
// locations (every state keeps within the invariants of its locations). A supremum that reaches it is
// final.
dbm::RawBound upperBoundUnder(const Expression& condition, const System& system, uint32_t clock) {
    dbm::RawBound bound = conjunctUpperBound(condition, clock);
    for (const ProcessHandle& process : system.getStaticProcesses()) {
        if (process->getLocations().empty()) continue;
        dbm::RawBound loosest = dbm::lessZero;
        for (const Location* location : process->getLocations()) {
            const ExpressionHandle& invariant = location->getInvariant();
            loosest = std::max(loosest, invariant ? conjunctUpperBound(*invariant, clock) : dbm::infinity);
        }
        bound = std::min(bound, loosest);
    }
    return bound;
}

// The bound of the next round: doubled, and at least the one asked for, never past the largest.
int32_t widerWatch(int32_t watch, int32_t asked, int32_t largest) {
    const int32_t doubled = watch <= largest / 2 ? 2 * watch : largest;
    return std::min(std::max(asked, doubled), largest);
}

}  // namespace

CheckResult ModelChecker::checkSupInf() {
    // The job's expressions without the infinite bound of its supremum and infimum expressions, and
    // the clocks those read; per record, the one clock its expression denotes (-1 for several).
    ExtrapolationInfo plainBounds;
    std::set<int32_t> watched;
    const int32_t count = job->getExpressionCount();
    std::vector<bool> clockRecords(static_cast<size_t>(std::max(0, count - 1)), false);
    std::vector<std::set<int32_t>> recordClocks(clockRecords.size());
    // Per record, the expression of the clock it denotes in a state.
    std::vector<Expression*> recordDenotations(clockRecords.size(), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        ExpressionHandle expression = job->getExpression(i);
        if (const auto* clock = dynamic_cast<const ClockSupExpr*>(expression.get()); clock && i > 0) {
            watched.insert(clock->getClocks().begin(), clock->getClocks().end());
            clockRecords[static_cast<size_t>(i - 1)] = true;
            recordClocks[static_cast<size_t>(i - 1)] = {clock->getClocks().begin(), clock->getClocks().end()};
            recordDenotations[static_cast<size_t>(i - 1)] = clock->getClockNumber().get();
        } else {
            expression->accept(plainBounds);
        }
    }
    // Floating-point models collect no clock bounds and are not extrapolated: their search is exact.
    if (watched.empty() || system->hasNumericInvariants || system->usesFloatingPoint)
        return checkReachability(true);

    ExtrapolationInfo modelBounds(plainBounds);
    system->accept(modelBounds);
    // One above the largest constant: an infimum "> c" at the largest constant c is exact at once.
    const int32_t firstWatch = largestConstant(modelBounds) + 1;
    // The watch bounds are constants of their clocks too: they take what the other clocks' constants
    // leave of the zones' range; the values clocks are set to get what the watch bound leaves. A clock
    // copied into a watched one takes its watch bound as well.
    const std::set<int32_t> watchedWithSources = system->withCopySources(watched);
    const int64_t otherConstants = clockConstantSum(clockConstants(*job), watchedWithSources);
    const auto watchedClocks = static_cast<int64_t>(watchedWithSources.size());
    const int64_t room = ((largestClockConstantSum >> clockScaleShift) - otherConstants) / watchedClocks;
    const int32_t largestWatch = static_cast<int32_t>(std::min<int64_t>(largestWatchBound, room));
    if (firstWatch > largestWatch)
        throw SystemException(
            "The watch bound %d of a supremum or infimum cannot be held by zones with the clock constants "
            "of the model and the query",
            firstWatch);
    const std::vector<SupInfBound> initial = boundTable;
    ExpressionHandle condition = job->getExpression(0);
    const bool supremum = job->getKind() == kindSupremum;
    int32_t watch = firstWatch;
    // Once the test has run: per record beyond the first bound, whether it is infinite; none where the
    // test does not apply.
    bool tested = false;
    std::optional<std::vector<bool>> infiniteRecords;
    while (true) {
        extrapolationInfo = plainBounds;
        if (tauClock != -1)
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(tauClock), unboundedClock);
        for (int32_t clock : watched) {
            if (supremum)
                extrapolationInfo.updateLowerBound(static_cast<uint32_t>(clock), watch);
            else
                extrapolationInfo.updateUpperBound(static_cast<uint32_t>(clock), watch);
        }
        const ClockScaleScope unit(clockScaleShift, resetLimit(otherConstants + watchedClocks * watch));
        // A new search: new lists, every stage started with the new bounds.
        pipeline.reset(
            dynamic_cast<pipeline::Filter<Successor, Successor>*>(registry.create("reachability-filter")));
        configurePipeline(*pipeline);
        boundTable = initial;
        // A supremum at a bound that the condition or the invariants set is final: the search ends once
        // every record is at its end, as where every integer is at an end of its range. In the zone
        // unit of the round.
        if (supremum) {
            for (size_t i = 0; i < clockRecords.size(); ++i)
                if (recordClocks[i].size() == 1)
                    boundTable[i].high =
                        upperBoundUnder(*condition, *system, static_cast<uint32_t>(*recordClocks[i].begin()));
        }
        const CheckResult result = checkReachability(true);

        // The records still beyond the bound after this round.
        std::vector<size_t> beyond;
        int32_t nextWatch = watch;
        for (size_t i = 0; i < clockRecords.size(); ++i) {
            if (!clockRecords[i]) continue;
            SupInfBound& bound = boundTable[i];
            if (supremum) {
                if (bound.low == dbm::infinity) continue;
                if (bound.beyondWatchBound) {
                    beyond.push_back(i);
                } else if (bound.seen && dbm::boundValue(bound.low) > int64_t{watch} << clockScaleShift) {
                    // A condition bounded the clock that the extrapolation had let go, through another
                    // clock: a value beyond the bound may lie above the true one, which is at most it.
                    // The supremum is in the zone unit, the watch bound in whole time units.
                    nextWatch = std::max(nextWatch, (dbm::boundValue(bound.low) >> clockScaleShift) + 1);
                }
            } else if (const int32_t whole = dbm::boundValue(bound.high) >> clockScaleShift;
                       bound.seen && whole >= watch) {
                // At or beyond the bound the extrapolation may have lowered the infimum to the bound;
                // the infimum is in the zone unit, the watch bound in whole time units.
                nextWatch = std::max(nextWatch, whole + 1);
            }
        }
        // The test does not depend on the watch bound: it runs once, for the clocks beyond the first
        // bound they pass (a clock beyond a bound is beyond every smaller one).
        if (!beyond.empty() && !tested) {
            const ClockScaleScope testUnit(clockScaleShift,
                                           resetLimit(otherConstants + watchedClocks * firstWatch));
            infiniteRecords = proveUnbounded(beyond, recordClocks, recordDenotations, plainBounds);
            tested = true;
        }
        // A record proven unbounded is infinite; one that is not is bounded, and the rounds go on until
        // the bound lies above it. Where the test does not apply, and where stopwatch zones (which hold
        // more than the runs) keep a bounded clock beyond every bound, beyond the largest bound is
        // taken as infinite.
        bool open = nextWatch > watch;
        for (const size_t i : beyond) {
            const bool atLargest = watch >= largestWatch;
            const bool infinite =
                infiniteRecords ? (*infiniteRecords)[i] || (system->hasClockRates && atLargest) : atLargest;
            if (!infinite) {
                open = true;
                continue;
            }
            SupInfBound& bound = boundTable[i];
            bound.low = dbm::infinity;
            bound.seen = true;
            bound.beyondWatchBound = false;
        }
        if (!open) return result;
        if (watch >= largestWatch)
            throw SystemException(
                "A supremum or infimum lies beyond %d, the largest clock value zones hold with the clock "
                "constants of the model and the query in the time unit 1/%d",
                watch, 1 << clockScaleShift);
        watch = widerWatch(watch, nextWatch, largestWatch);
    }
}

std::optional<std::vector<bool>> ModelChecker::proveUnbounded(
    const std::vector<size_t>& records, const std::vector<std::set<int32_t>>& recordClocks,
    const std::vector<Expression*>& recordDenotations, const ExtrapolationInfo& bounds) {
    // Each clock a record may denote is tested where the record denotes it.
    std::vector<UnboundedClockProof::TestedClock> tested;
    std::vector<size_t> testedRecord;
    for (const size_t record : records) {
        const std::set<int32_t>& clocks = recordClocks[record];
        for (const int32_t clock : clocks) {
            tested.push_back({clock, clocks.size() == 1 ? nullptr : recordDenotations[record]});
            testedRecord.push_back(record);
        }
    }
    const ExtrapolationInfo searched = extrapolationInfo;
    std::optional<std::vector<bool>> proven;
    try {
        // The test's graph takes the constants of the model and the condition alone.
        extrapolationInfo = bounds;
        if (tauClock != -1)
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(tauClock), unboundedClock);
        OwnedState start = createSymbolicStart();
        UnboundedClockProof proof(registry);
        configureSuccessorStages(proof);
        proof.setProperty(pipeline::property::JOB, job);
        proof.setProperty(pipeline::property::STATISTICS, &job->getStatistics());
        proof.start();
        ExpressionHandle condition = job->getExpression(0);
        proven = proof.prove(*start, tested, condition.get());
    } catch (...) {
        extrapolationInfo = searched;
        throw;
    }
    extrapolationInfo = searched;
    if (!proven) return std::nullopt;
    std::vector<bool> infinite(recordClocks.size(), false);
    for (size_t each = 0; each < tested.size(); ++each)
        if ((*proven)[each]) infinite[testedRecord[each]] = true;
    return infinite;
}
