// Supremum and infimum queries over clocks: searches with a finite watch bound per queried clock.
//
// A queried clock that nothing bounds would keep every zone exact in it, and a clock that grows
// through the resets of another one then makes the zones differ for ever. So each search extrapolates
// the queried clocks beyond a watch bound as any other clock beyond its largest constant: below the
// bound the extrapolations keep the clock exact, so a supremum or infimum found below it is the answer.
// A value beyond the bound (a supremum widened to infinity, an infimum at the bound) asks for another
// search with the bound doubled. A supremum is infinite at once where time can pass for ever, and
// where runs are proven to go round a cycle as often as they like, letting time pass, without
// assigning the clock.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "explorer/statistics.h"
#include "explorer/unbounded_clock_proof.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/clock_constraints.h"
#include "runtime/clock_scale.h"
#include "server/model_checker.h"

namespace {

// The bound that the extrapolation information gives the clocks of supremum and infimum expressions.
constexpr int32_t unboundedClock = 1073741823;
// The proof of an unbounded clock searches at most this many zones per state the first search
// stored, and this many more: it extrapolates as coarsely as that search, so a proof that fails to
// end its search costs no more than it.
constexpr size_t proofZonesPerStoredState = 4;
constexpr size_t proofExtraZones = 1024;
// In halves of a time unit the proof's search and graph may grow this many times larger. Each clock
// tells twice as many values apart there, but a graph that finds no cycle costs more than its nodes
// (an arc to every node inside a successor): a failed proof must stay cheap beside the rounds after it.
constexpr size_t finerProofGrowth = 2;
// The graphs of the proof compare at most this many pairs of zones per zone its search may make (in
// halves too, times their growth): linking a successor to every node inside it costs a comparison
// per node of its discrete state, which the limit on nodes alone does not hold to a plain search's
// cost, least of all in halves, where each successor has more nodes inside it.
constexpr size_t proofComparisonsPerZone = 256;
// Never doubled past this, so that every raw bound of the zones stays representable; a supremum
// still beyond it is taken as infinite.
constexpr int32_t largestWatchBound = dbm::maxBoundValue / 4;
// A round may reach at most this many times the states of the first round and the floor: where each
// round costs more than the last (a clock kept exact up to the bound splits the zones of processes
// that loop beside it), doubling up to the largest bound would take far longer than any search the
// answer needs, and the bound is given up as undecided instead.
constexpr int64_t roundGrowth = 16;
constexpr int64_t roundFloor = 1024;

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

// The bound of the next round: doubled, and at least the one asked for, never past the largest.
int32_t widerWatch(int32_t watch, int32_t asked, int32_t largest) {
    const int32_t doubled = watch <= largest / 2 ? 2 * watch : largest;
    return std::min(std::max(asked, doubled), largest);
}

// The states the search's list stored.
size_t storedStates(AbstractJob& job) {
    std::optional<StatisticReference> size = job.getStatistics().findStatistic("Size");
    return size ? static_cast<size_t>(std::max<int64_t>(0, size->getValue())) : 0;
}

}  // namespace

CheckResult ModelChecker::checkSupInf() {
    // The job's expressions without the infinite bound of its supremum and infimum expressions, and
    // the clocks those read; per record, the one clock its expression denotes (-1 for several).
    ExtrapolationInfo plainBounds;
    std::set<int32_t> watched;
    const int32_t count = job->getExpressionCount();
    std::vector<bool> clockRecords(static_cast<size_t>(std::max(0, count - 1)), false);
    std::vector<int32_t> recordClock(clockRecords.size(), -1);
    for (int32_t i = 0; i < count; ++i) {
        ExpressionHandle expression = job->getExpression(i);
        if (const auto* clock = dynamic_cast<const ClockSupExpr*>(expression.get()); clock && i > 0) {
            watched.insert(clock->getClocks().begin(), clock->getClocks().end());
            clockRecords[static_cast<size_t>(i - 1)] = true;
            if (clock->getClocks().size() == 1)
                recordClock[static_cast<size_t>(i - 1)] = *clock->getClocks().begin();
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
    // leave of the zones' range; the values clocks are set to get what the watch bound leaves.
    const int64_t otherConstants = clockConstantSum(clockConstants(*job), watched);
    const auto watchedClocks = static_cast<int64_t>(watched.size());
    const int64_t room = ((largestClockConstantSum >> clockScaleShift) - otherConstants) / watchedClocks;
    const int32_t largestWatch = static_cast<int32_t>(std::min<int64_t>(largestWatchBound, room));
    if (firstWatch > largestWatch)
        throw SystemException(
            "The watch bound %d of a supremum or infimum cannot be held by zones with the clock constants "
            "of the model and the query",
            firstWatch);
    const std::vector<SupInfBound> initial = boundTable;
    int32_t watch = firstWatch;
    std::optional<std::set<int32_t>> proven;
    int64_t firstReached = -1;
    // Before each round after the first: a round that cost too much ends the query with the record
    // still undecided, named with the largest value the rounds found reachable.
    const auto nextRound = [&](int32_t next) {
        int64_t reached = 0;
        for (const SupInfBound& bound : boundTable)
            reached = std::max(reached, bound.reached);
        if (firstReached < 0) firstReached = reached;
        if (reached <= roundGrowth * (firstReached + roundFloor)) return next;
        throw undecided(watch);
    };
    while (true) {
        extrapolationInfo = plainBounds;
        if (tauClock != -1)
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(tauClock), unboundedClock);
        for (int32_t clock : watched) {
            extrapolationInfo.updateLowerBound(static_cast<uint32_t>(clock), watch);
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(clock), watch);
        }
        const ClockScaleScope unit(clockScaleShift, resetLimit(otherConstants + watchedClocks * watch));
        // A new search: new lists, every stage started with the new bounds.
        pipeline.reset(
            dynamic_cast<pipeline::Filter<Successor, Successor>*>(registry.create("reachability-filter")));
        configurePipeline(*pipeline);
        boundTable = initial;
        const CheckResult result = checkReachability(true);

        std::set<int32_t> beyond;
        bool supremumBeyond = false;
        int32_t nextWatch = watch;
        for (size_t i = 0; i < clockRecords.size(); ++i) {
            if (!clockRecords[i]) continue;
            SupInfBound& bound = boundTable[i];
            if (job->getKind() == kindSupremum) {
                if (bound.low == dbm::infinity) continue;
                if (bound.beyondWatchBound) {
                    supremumBeyond = true;
                    beyond.insert(recordClock[i]);
                } else if (bound.seen && dbm::boundValue(bound.low) > int64_t{watch} << clockScaleShift) {
                    // A condition bounded the clock that the extrapolation had let go, through another
                    // clock: a value beyond the bound may lie above the true one, which is at most it.
                    // Beyond the largest bound it is taken as infinite, as a clock left unbounded is (in
                    // whole units). The supremum is in the zone unit, the watch bound in whole time units.
                    if (watch >= largestWatch && clockScaleShift == 0)
                        bound.low = dbm::infinity;
                    else
                        nextWatch = std::max(nextWatch, (dbm::boundValue(bound.low) >> clockScaleShift) + 1);
                }
            } else if (const int32_t whole = dbm::boundValue(bound.high) >> clockScaleShift;
                       bound.seen && whole >= watch) {
                // At or beyond the bound the extrapolation may have lowered the infimum to the bound;
                // the infimum is in the zone unit, the watch bound in whole time units.
                nextWatch = std::max(nextWatch, whole + 1);
            }
        }
        if (!supremumBeyond && nextWatch == watch) return result;
        // A reading past the bound asks for another round before any proof: nothing is final yet.
        if (nextWatch > watch && watch < largestWatch) {
            watch = nextRound(widerWatch(watch, nextWatch, largestWatch));
            continue;
        }
        // The proof's graph does not depend on the watch bound, so it is built once, for the clocks
        // of the first round beyond it: a clock beyond a bound is beyond every smaller one.
        if (supremumBeyond && !proven && beyond.count(-1) == 0)
            proven =
                proveUnbounded(beyond, plainBounds, firstWatch, otherConstants + watchedClocks * firstWatch);
        const bool settled = !supremumBeyond || (proven && std::includes(proven->begin(), proven->end(),
                                                                         beyond.begin(), beyond.end()));
        // In a finer unit the largest watch bound is too small to take a value beyond it as infinite.
        if (watch >= largestWatch && clockScaleShift > 0 && (!settled || nextWatch != watch))
            throw SystemException(
                "A supremum or infimum lies beyond %d, the largest clock value zones hold in the time unit "
                "1/%d of the query's fractional clock bounds",
                watch, 1 << clockScaleShift);
        if (watch >= largestWatch || (supremumBeyond && settled)) {
            for (size_t i = 0; i < clockRecords.size(); ++i) {
                SupInfBound& bound = boundTable[i];
                if (!clockRecords[i] || !bound.beyondWatchBound) continue;
                bound.low = dbm::infinity;
                bound.seen = true;
            }
            return result;
        }
        watch = nextRound(widerWatch(watch, nextWatch, largestWatch));
    }
}

SystemException ModelChecker::undecided(int32_t watch) const {
    // The first record whose reading the last round left beyond or at its watch bound.
    for (size_t i = 0; i + 1 < static_cast<size_t>(job->getExpressionCount()); ++i) {
        const SupInfBound& bound = boundTable[i];
        const std::string name = job->getSourceExpression(static_cast<int32_t>(i + 1)).toString();
        if (job->getKind() == kindSupremum) {
            if (!bound.beyondWatchBound && !(bound.seen && bound.low != dbm::infinity &&
                                             dbm::boundValue(bound.low) > int64_t{watch} << clockScaleShift))
                continue;
            return SystemException(
                "The supremum of %s could not be decided: values beyond %d are reachable, "
                "and no run was found along which it grows for ever",
                name.c_str(), watch);
        }
        if (bound.seen && (dbm::boundValue(bound.high) >> clockScaleShift) >= watch)
            return SystemException("The infimum of %s could not be decided: it lies at %d or beyond",
                                   name.c_str(), watch);
    }
    return SystemException("A supremum or infimum could not be decided beyond %d", watch);
}

std::set<int32_t> ModelChecker::proveUnbounded(const std::set<int32_t>& clocks,
                                               const ExtrapolationInfo& bounds, int32_t largestConstant,
                                               int64_t constantSum) {
    const ExtrapolationInfo searched = extrapolationInfo;
    std::set<int32_t> proven;
    try {
        // The queried clocks keep the bounds of the model and the condition alone: the proof reads
        // the updates, not the zones, for their assignments, and its graph stays as small as a
        // plain search's.
        extrapolationInfo = bounds;
        if (tauClock != -1)
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(tauClock), unboundedClock);
        const size_t limit = proofZonesPerStoredState * storedStates(*job) + proofExtraZones;
        proven = proveUnboundedInUnit(clocks, largestConstant, limit, 1);
        // A cycle whose resets come before a clock reaches 1 lets time pass only in fractions of a
        // unit: in halves a tick is half a unit, and such a cycle ticks where each round can take it.
        std::set<int32_t> left;
        std::set_difference(clocks.begin(), clocks.end(), proven.begin(), proven.end(),
                            std::inserter(left, left.end()));
        const int32_t finer = clockScaleShift + 1;
        if (!left.empty() && finer <= maxClockScaleShift &&
            (constantSum << finer) <= largestClockConstantSum) {
            const ClockScaleScope halves(finer);
            clockResetLimit = resetLimit(constantSum);
            for (int32_t clock : proveUnboundedInUnit(left, largestConstant, limit, finerProofGrowth))
                proven.insert(clock);
        }
    } catch (...) {
        extrapolationInfo = searched;
        throw;
    }
    extrapolationInfo = searched;
    return proven;
}

std::set<int32_t> ModelChecker::proveUnboundedInUnit(const std::set<int32_t>& clocks, int32_t largestConstant,
                                                     size_t limit, size_t growth) {
    OwnedState start = createSymbolicStart();
    // The strengthened transitions of the proof compare every clock with 1 (in the zone unit): the
    // extrapolation keeps that constant.
    for (uint32_t clock = 1; clock < start->getZone().getDimension(); ++clock) {
        if (static_cast<int32_t>(clock) == tauClock) continue;
        extrapolationInfo.updateLowerBound(clock, 1);
        extrapolationInfo.updateUpperBound(clock, 1);
    }
    UnboundedClockProof proof(registry);
    configureSuccessorStages(proof);
    proof.start();
    ExpressionHandle condition = job->getExpression(0);
    return proof.prove(*start, clocks, condition.get(), largestConstant, limit, growth,
                       proofComparisonsPerZone * limit * growth);
}
