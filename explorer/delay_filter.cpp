#include "explorer/delay_filter.h"

#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

void DelayFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::ACTIVEPROC) {
        activeProcesses = static_cast<const char*>(value);
    } else if (key == pipeline::property::PRUNING) {
        time = value != nullptr ? TimeKept::earliest : TimeKept::none;
    } else if (key == pipeline::property::MINCOST) {
        timeBound = *static_cast<const int32_t*>(value);
    }
}

bool DelayFilter::abstractTime(SymbolicState& state) const {
    if (time == TimeKept::exactly || tauClock < 0) return true;
    dbm::fed_t& zone = state.getZone();
    const auto clock = static_cast<uint32_t>(tauClock);
    if (clock >= zone.getDimension()) return true;
    if (time == TimeKept::none) {
        dbm::freeClock(zone, clock);
        return true;
    }
    // No guard, invariant or reset reads the clock, so the zone without its upper bounds has the same
    // successors, each with the same lower bounds. A time cost is 2t where the earliest time t is
    // reached and 2t + 1 where it is only approached (timeCost): read as a raw upper bound on the
    // clock, the cost bound keeps exactly the times that cost less, below t or up to t.
    dbm::freeUpper(zone, clock);
    return timeBound == noTimeBound || dbm::constrain(zone, clock, 0, timeBound);
}

bool DelayFilter::put(Successor* successor) {
    SymbolicState* target = successor->state;
    System& system = *target->getSystem();
    const bool clockStoppedBefore = system.clockStopped;
    bool nonEmpty;
    try {
        if (!target->isUrgentOrCommitted(activeProcesses) &&
            !target->hasUrgentSynchronisation(-1, activeProcesses))
            target->delay();
        nonEmpty = system.checkInvariants(*target, activeProcesses) && abstractTime(*target);
    } catch (...) {
        target->release();
        throw;
    }
    if (!nonEmpty) {
        // A successor that its invariants leave empty does not exist: no time passed in it, whatever
        // clocks its locations stop.
        system.clockStopped = clockStoppedBefore;
        target->release();
        return false;
    }
    return next->put(successor);
}

pipeline::Connectable* createDelayFilter(pipeline::StageRegistry&, const char*) {
    return new DelayFilter();
}
