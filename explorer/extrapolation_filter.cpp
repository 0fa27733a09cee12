/*
 * Widens zones in place and then hands the successor to the active clock reduction. start()
 * gathers the maximal constants and difference constraints of the system and query, and
 * extrapolate() reads both, so start() must come first. put() and outside callers share
 * extrapolate(), so their zones are widened alike.
 */
#include "explorer/extrapolation_filter.h"

#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/dbm/split_extrapolation.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/clock_scale.h"
#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"

void ExtrapolationFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::ZORVA_DRIFT) {
        drift = *static_cast<const bool*>(value);
        return;
    }
    ActiveClockReductionFilter::setProperty(key, value);
}

void ExtrapolationFilter::start() {
    // The inherited start runs before its queryInfo and clockCount are read here.
    ActiveClockReductionFilter::start();
    ExtrapolationInfo info(queryInfo);
    system->accept(info);
    maxBounds.resize(static_cast<size_t>(clockCount));
    for (int32_t clock = 0; clock < clockCount; ++clock)
        maxBounds[static_cast<size_t>(clock)] = maxBoundOf(info, static_cast<uint32_t>(clock));
    // Emptied first, or a second start would append to the constraints of the previous one.
    differenceConstraints.clear();
    for (const dbm::ClockConstraint& difference : info.getDifferences())
        differenceConstraints.push_back({difference.i, difference.j, scaledBound(difference.value)});
    for (const ExtrapolationInfo::FractionalDifference& difference : info.getFractionalDifferences()) {
        int32_t value = 0;
        // A fractional bound joins the list only if scaledFraction() can express it at this clock
        // scale; otherwise it is left out.
        if (scaledFraction(difference.bound, clockScaleShift, value))
            differenceConstraints.push_back(
                {difference.i, difference.j, dbm::makeBound(value, difference.strict)});
    }
}

void addDriftRegion(SymbolicState& state, dbm::fed_t& zone, const int32_t* bounds) {
    StoppedClocks stopped(state, zone.getDimension());
    if (zone.letsTimeDiverge(stopped.bits()))
        dbm::operator|=(zone, dbm::beyondMaxBounds(zone, bounds, stopped.bits()));
    // Runs even when no region was added, so included DBMs are dropped either way.
    dbm::removeIncludedDBMs(zone);
}

void ExtrapolationFilter::extrapolate(SymbolicState& state, dbm::fed_t& zone) {
    // Spawned processes add clocks after the static ones; nothing bounds them, so they stay exact.
    if (zone.getDimension() > maxBounds.size()) maxBounds.resize(zone.getDimension(), dbm::maxBoundValue);
    // The array now covers the whole zone: with 4 static entries and dimension 6, entries 4 and 5
    // hold maxBoundValue. Splitting comes before the drift step, which works on its result.
    dbm::splitExtrapolate(zone, differenceConstraints.data(),
                          differenceConstraints.data() + differenceConstraints.size(), maxBounds.data());
    if (drift) addDriftRegion(state, zone, maxBounds.data());
}

bool ExtrapolationFilter::put(Successor* successor) {
    extrapolate(*successor->state, successor->state->getZone());
    return ActiveClockReductionFilter::put(successor);
}

pipeline::Connectable* createExtrapolationFilter(pipeline::StageRegistry&, const char*) {
    return new ExtrapolationFilter();
}
