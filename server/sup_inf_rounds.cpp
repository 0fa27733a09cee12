// Supremum and infimum queries over clocks: searches with a finite watch bound per queried clock.
//
// A queried clock that nothing bounds would keep every zone exact in it, and a clock that grows
// through the resets of another one then makes the zones differ for ever. So each search extrapolates
// the queried clocks beyond a watch bound as any other clock beyond its largest constant: below the
// bound the extrapolations keep the clock exact, so a supremum or infimum found below it is the answer.
// A value beyond the bound (a supremum widened to infinity, an infimum at the bound) asks for another
// search with the bound doubled. A supremum is infinite at once where time can pass for ever; one that
// stays beyond the bound while the searches grow with the bound alone, as a clock that runs through a
// cycle without reset makes them, is taken as infinite.
#include <algorithm>
#include <optional>
#include <set>

#include "explorer/statistics.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/clock_constraints.h"
#include "server/model_checker.h"

namespace {

// The bound that the extrapolation information gives the clocks of supremum and infimum expressions.
constexpr int32_t unboundedClock = 1073741823;
// A supremum still beyond the watch bound is taken as infinite once the bound is this many times the
// first one for each discrete state stored (a finite supremum above the constants comes from a path
// through many discrete states, as a counter makes it) and the search found this many times the
// states of its condition that the first search found.
constexpr int32_t watchGrowthForUnbounded = 64;
constexpr uint32_t stateGrowthForUnbounded = 8;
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

// The discrete states the search's list stored, at least 1.
int64_t storedDiscreteStates(AbstractJob& job) {
    std::optional<StatisticReference> size = job.getStatistics().findStatistic("Size");
    return std::max<int64_t>(1, size ? size->getValue() : 0);
}

}  // namespace

CheckResult ModelChecker::checkSupInf() {
    // The job's expressions without the infinite bound of its supremum and infimum expressions, and
    // the clocks those read.
    ExtrapolationInfo plainBounds;
    std::set<int32_t> watched;
    const int32_t count = job->getExpressionCount();
    std::vector<bool> clockRecords(static_cast<size_t>(std::max(0, count - 1)), false);
    for (int32_t i = 0; i < count; ++i) {
        ExpressionHandle expression = job->getExpression(i);
        if (const auto* clock = dynamic_cast<const ClockSupExpr*>(expression.get()); clock && i > 0) {
            watched.insert(clock->getClocks().begin(), clock->getClocks().end());
            clockRecords[static_cast<size_t>(i - 1)] = true;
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
    const std::vector<SupInfBound> initial = boundTable;
    int32_t watch = firstWatch;
    uint32_t firstStates = 0;
    while (true) {
        extrapolationInfo = plainBounds;
        if (tauClock != -1)
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(tauClock), unboundedClock);
        for (int32_t clock : watched) {
            extrapolationInfo.updateLowerBound(static_cast<uint32_t>(clock), watch);
            extrapolationInfo.updateUpperBound(static_cast<uint32_t>(clock), watch);
        }
        // A new search: new lists, every stage started with the new bounds.
        pipeline.reset(
            dynamic_cast<pipeline::Filter<Successor, Successor>*>(registry.create("reachability-filter")));
        configurePipeline(*pipeline);
        boundTable = initial;
        const CheckResult result = checkReachability(true);
        uint32_t states = 0;
        for (size_t i = 0; i < clockRecords.size(); ++i)
            if (clockRecords[i]) states = std::max(states, boundTable[i].statesSeen);
        if (firstStates == 0) firstStates = std::max(1u, states);

        bool supremumBeyond = false;
        int32_t nextWatch = watch;
        for (size_t i = 0; i < clockRecords.size(); ++i) {
            if (!clockRecords[i]) continue;
            const SupInfBound& bound = boundTable[i];
            if (job->getKind() == kindSupremum) {
                if (bound.beyondWatchBound && bound.low != dbm::infinity) supremumBeyond = true;
            } else if (bound.seen && dbm::boundValue(bound.high) >= watch) {
                // At or beyond the bound the extrapolation may have lowered the infimum to the bound.
                nextWatch = std::max(nextWatch, dbm::boundValue(bound.high) + 1);
            }
        }
        if (!supremumBeyond && nextWatch == watch) return result;
        const bool grownWithTheBound =
            watch / firstWatch >= watchGrowthForUnbounded * storedDiscreteStates(*job) &&
            states / stateGrowthForUnbounded >= firstStates;
        if (watch >= largestWatchBound || (nextWatch == watch && grownWithTheBound)) {
            for (size_t i = 0; i < clockRecords.size(); ++i) {
                SupInfBound& bound = boundTable[i];
                if (!clockRecords[i] || !bound.beyondWatchBound) continue;
                bound.low = dbm::infinity;
                bound.seen = true;
            }
            return result;
        }
        nextWatch = std::max(nextWatch, watch <= largestWatchBound / 2 ? 2 * watch : largestWatchBound);
        watch = std::min(nextWatch, largestWatchBound);
    }
}
