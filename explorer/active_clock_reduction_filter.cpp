/*
 * Works out, once per search, which clocks each location still needs, and frees the others in the
 * zones that pass through. The sets are built by start(), which sends the filter through the
 * system as a visitor, so the system and the query's bounds have to be set before it. During the
 * search put() reduces a state's zone in place before handing the successor on. A clock survives
 * if the current location of even one process needs it; activeFlags is the scratch array in which
 * those needs are united.
 */
#include "explorer/active_clock_reduction_filter.h"

#include <algorithm>

#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/clock_scale.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"

int32_t ActiveClockReductionFilter::boundOf(const ExtrapolationInfo::BoundMap& bounds, uint32_t clock) {
    const auto found = bounds.find(clock);
    // The clocks of supremum and infimum expressions are bounded by infinity: the largest constant
    // the extrapolations take keeps them exact just as well. Bounds are in the zone unit.
    return found == bounds.end() ? dbm::noBound
                                 : scaledExtrapolationBound(std::min(found->second, dbm::maxBoundValue));
}

int32_t ActiveClockReductionFilter::maxBoundOf(const ExtrapolationInfo& info, uint32_t clock) {
    return std::max(boundOf(info.getLower(), clock), boundOf(info.getUpper(), clock));
}

void ActiveClockReductionFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SYSTEM) {
        system = static_cast<System*>(value);
        if (system) clockCount = std::max<int32_t>(1, static_cast<int32_t>(system->getClockIndices().size()));
    } else if (key == pipeline::property::EXPRESSION_INFO) {
        const auto* info = static_cast<const ExtrapolationInfo*>(value);
        // The copy is what lets start() close the bounds under clock copies without changing the
        // caller's object.
        if (info != nullptr && info != &queryInfo) queryInfo = *info;
    }
}

void ActiveClockReductionFilter::start() {
    clockCount = std::max<int32_t>(1, static_cast<int32_t>(system->getClockIndices().size()));
    activeClocks.assign(static_cast<size_t>(system->getLocationTable().size()), {});
    // A clock that a copy may still read into a bounded clock is active: the query's bounds are
    // closed under the copies as the locations' tables are, and so is each merge of the two.
    queryInfo.closeUnderCopies(system->getClockCopies());
    // The visit comes last because visitLocation() writes into activeClocks by location number and
    // merges the closed query bounds into each set.
    system->accept(*this);
}

void ActiveClockReductionFilter::visitLocation(Location* location) {
    ExtrapolationInfo info;
    info.merge(queryInfo);
    info.merge(location->getExtrapolation());
    std::vector<int32_t>& active = activeClocks[static_cast<size_t>(location->getNumber())];
    for (int32_t clock = 1; clock < clockCount; ++clock) {
        if (maxBoundOf(info, static_cast<uint32_t>(clock)) > dbm::noBound) active.push_back(clock);
    }
    for (const dbm::ClockConstraint& difference : info.getDifferences()) {
        // A difference reads both of its clocks, so both stay active even when neither has a bound
        // of its own.
        active.push_back(static_cast<int32_t>(difference.i));
        active.push_back(static_cast<int32_t>(difference.j));
    }
    for (const ExtrapolationInfo::FractionalDifference& difference : info.getFractionalDifferences()) {
        active.push_back(static_cast<int32_t>(difference.i));
        active.push_back(static_cast<int32_t>(difference.j));
    }
    // A clock can be pushed several times: bounds on 2 and 3 plus a difference over 2 and 3 give
    // 2, 3, 2, 3, which becomes 2, 3.
    std::sort(active.begin(), active.end());
    active.erase(std::unique(active.begin(), active.end()), active.end());
}

void ActiveClockReductionFilter::reduce(SymbolicState& state) {
    dbm::fed_t& zone = state.getZone();
    const uint32_t dim = zone.getDimension();
    activeFlags.assign(dim, 0);
    activeFlags[0] = 1;
    if (tauClock >= 0 && static_cast<uint32_t>(tauClock) < dim)
        activeFlags[static_cast<size_t>(tauClock)] = 1;
    const int32_t processCount = static_cast<int32_t>(system->getStaticProcesses().size());
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        for (int32_t clock : activeClocks[static_cast<size_t>(location->getNumber())])
            activeFlags[static_cast<size_t>(clock)] = 1;
    }
    // Only static clocks have activity information, so higher ones are left alone. With dim 6 and
    // clockCount 4, clocks 1 to 3 are examined and 4 and 5 stay as they are.
    const uint32_t last = std::min(dim, static_cast<uint32_t>(clockCount));
    for (uint32_t clock = 1; clock < last; ++clock) {
        if (activeFlags[clock] == 0) dbm::freeClock(zone, clock);
    }
}

bool ActiveClockReductionFilter::put(Successor* successor) {
    reduce(*successor->state);
    return next->put(successor);
}

pipeline::Connectable* createActiveClockReductionFilter(pipeline::StageRegistry&, const char*) {
    return new ActiveClockReductionFilter();
}
