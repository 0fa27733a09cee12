/*
 * Widens the zone of a state by clock constants that depend on the locations its processes are in.
 * start walks the model once and stores, per location number, a short list of the clocks bounded
 * there, with the query's bounds already merged in. For each state, put takes the maximum over the
 * current locations and hands the resulting arrays to the zone operation, which changes the zone
 * in place. The system and the query information must therefore be set before start, and start
 * must run before the first put. The two kinds differ in what they store per clock, one maximum or
 * a lower and an upper bound.
 */
#include "explorer/local_extrapolation_filters.h"

#include <algorithm>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/dbm/scratch_buffer.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"

namespace {

int32_t boundOf(const ExtrapolationInfo::BoundMap& bounds, uint32_t clock) {
    return ActiveClockReductionFilter::boundOf(bounds, clock);
}

// Per clock of the zone: 0 for the reference clock, no bound for the others, and a bound that
// stays exact for clocks of spawned processes, which no location of the model bounds.
void initialiseBounds(int32_t* bounds, uint32_t dim, int32_t clockCount) {
    bounds[0] = 0;
    // With dim 5 and clockCount 3, clocks 1 and 2 start without a bound and clocks 3 and 4 start
    // at the maximum.
    for (uint32_t clock = 1; clock < dim; ++clock)
        bounds[clock] = static_cast<int32_t>(clock) < clockCount ? dbm::noBound : dbm::maxBoundValue;
}

}  // namespace

void LocationBoundsFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == pipeline::property::EXPRESSION_INFO) {
        const auto* info = static_cast<const ExtrapolationInfo*>(value);
        // A null pointer leaves the earlier query bounds in force, and the second test avoids
        // copying the object onto itself.
        if (info != nullptr && info != &queryInfo) queryInfo = *info;
    } else if (key == pipeline::property::ZORVA_DRIFT) {
        drift = *static_cast<const bool*>(value);
    }
}

void LocationBoundsFilter::start() {
    clockCount = std::max<int32_t>(1, static_cast<int32_t>(system->getClockIndices().size()));
    // The lists must exist before the walk below, because addBounds indexes them by location
    // number. Resetting them also drops the bounds of an earlier start.
    resetBounds(static_cast<size_t>(system->getLocationTable().size()));
    // The query's bounds reach the clocks copied into the clocks it compares. The locations' tables
    // are closed under the copies already, and so is each merge of two closed tables.
    queryInfo.closeUnderCopies(system->getClockCopies());
    // The walk calls visitLocation, which copies queryInfo, so the closing step above has to be
    // finished by now.
    system->accept(*this);
}

void LocationBoundsFilter::visitLocation(Location* location) {
    // Starting from the query's bounds makes its constants count in every location, including
    // those that never mention the clock.
    ExtrapolationInfo info(queryInfo);
    info.merge(location->getExtrapolation());
    // The test looks at the merged information, so a difference constraint that occurs only in the
    // query is found at the first location visited.
    if (info.hasDifferences())
        throw RuntimeException("%s", "$Local_extrapolation_is_used_with_diagonal_constraints");
    addBounds(location->getNumber(), info);
}

bool LocationBoundsFilter::put(Successor* successor) {
    extrapolate(*successor->state, successor->state->getZone());
    return next->put(successor);
}

void LocalExtrapolationFilter::resetBounds(size_t locationCount) {
    locationBounds.assign(locationCount, {});
}

void LocalExtrapolationFilter::addBounds(int32_t locationNumber, const ExtrapolationInfo& info) {
    std::vector<Bound>& bounds = locationBounds[static_cast<size_t>(locationNumber)];
    const int32_t reference = ActiveClockReductionFilter::maxBoundOf(info, 0);
    // A reference bound of 0 or less is not stored, since initialiseBounds already starts clock 0
    // at 0. For the other clocks a missing entry means that this location sets no bound.
    if (reference > 0) bounds.push_back({0, reference});
    for (int32_t clock = 1; clock < clockCount; ++clock) {
        const int32_t bound = ActiveClockReductionFilter::maxBoundOf(info, static_cast<uint32_t>(clock));
        if (bound > dbm::noBound) bounds.push_back({clock, bound});
    }
}

void LocalExtrapolationFilter::extrapolate(SymbolicState& state, dbm::fed_t& zone) {
    const uint32_t dim = zone.getDimension();
    dbm::ScratchBuffer<int32_t, 64> buffer(dim);
    int32_t* bounds = buffer.data();
    initialiseBounds(bounds, dim, clockCount);
    const int32_t processCount = static_cast<int32_t>(system->getStaticProcesses().size());
    for (int32_t process = 0; process < processCount; ++process) {
        // If two processes are in locations that bound clock 1 by 5 and by 8, the result is 8. A
        // clock listed by neither keeps its starting value. Entries name clocks below clockCount,
        // so the zone needs at least that many dimensions.
        for (const Bound& entry :
             locationBounds[static_cast<size_t>(state.getLocation(process)->getNumber())])
            bounds[entry.clock] = std::max(bounds[entry.clock], entry.bound);
    }
    dbm::extrapolateMaxBounds(zone, bounds);
    if (drift) addDriftRegion(state, zone, bounds);
}

void LULocalExtrapolationFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::EXTRAPOLATE_LU) useLowerUpper = *static_cast<const bool*>(value);
    LocationBoundsFilter::setProperty(key, value);
}

void LULocalExtrapolationFilter::start() {
    // The base start fills locationBounds through resetBounds and addBounds, so the merge below
    // has to come after it.
    LocationBoundsFilter::start();
    if (useLowerUpper) return;
    for (std::vector<Bounds>& bounds : locationBounds) {
        for (Bounds& entry : bounds) {
            if (entry.clock == tauClock) continue;
            // A pair of 3 and 7 becomes 7 and 7. This overwrites the separate constants, so
            // switching the lower/upper mode back on takes effect only after another start, which
            // collects them again.
            entry.lower = entry.upper = std::max(entry.lower, entry.upper);
        }
    }
}

void LULocalExtrapolationFilter::resetBounds(size_t locationCount) {
    locationBounds.assign(locationCount, {});
}

void LULocalExtrapolationFilter::addBounds(int32_t locationNumber, const ExtrapolationInfo& info) {
    std::vector<Bounds>& bounds = locationBounds[static_cast<size_t>(locationNumber)];
    for (int32_t clock = 0; clock < clockCount; ++clock) {
        const auto number = static_cast<uint32_t>(clock);
        const int32_t bound = ActiveClockReductionFilter::maxBoundOf(info, number);
        // The larger of the two bounds decides whether the clock is listed, so one side of a
        // stored pair may still be without a bound.
        if (clock == 0 ? bound > 0 : bound > dbm::noBound)
            bounds.push_back({clock, boundOf(info.getLower(), number), boundOf(info.getUpper(), number)});
    }
}

void LULocalExtrapolationFilter::extrapolate(SymbolicState& state, dbm::fed_t& zone) {
    const uint32_t dim = zone.getDimension();
    dbm::ScratchBuffer<int32_t, 64> lowerBuffer(dim);
    dbm::ScratchBuffer<int32_t, 64> upperBuffer(dim);
    int32_t* lower = lowerBuffer.data();
    int32_t* upper = upperBuffer.data();
    initialiseBounds(lower, dim, clockCount);
    initialiseBounds(upper, dim, clockCount);
    const int32_t processCount = static_cast<int32_t>(system->getStaticProcesses().size());
    for (int32_t process = 0; process < processCount; ++process) {
        for (const Bounds& entry :
             locationBounds[static_cast<size_t>(state.getLocation(process)->getNumber())]) {
            // Each side is maximised on its own: locations with the pairs (2, 6) and (5, 1) for a
            // clock give 5 as lower and 6 as upper bound.
            lower[entry.clock] = std::max(lower[entry.clock], entry.lower);
            upper[entry.clock] = std::max(upper[entry.clock], entry.upper);
        }
    }
    dbm::extrapolateLUBounds(zone, lower, upper);
    // The drift region takes a single array, and here that is the upper bounds.
    if (drift) addDriftRegion(state, zone, upper);
}

pipeline::Connectable* createLocalExtrapolationFilter(pipeline::StageRegistry&, const char*) {
    return new LocalExtrapolationFilter();
}

pipeline::Connectable* createLULocalExtrapolationFilter(pipeline::StageRegistry&, const char*) {
    return new LULocalExtrapolationFilter();
}
