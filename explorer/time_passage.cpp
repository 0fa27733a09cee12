/*
 * Extends a zone to its past, passing the state's clock rates along when the system has such rates
 * and the check for this state answers true.
 */
#include "explorer/time_passage.h"

#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/scratch_buffer.h"
#include "runtime/system.h"

void takePast(SymbolicState& state, dbm::fed_t& zone) {
    System& system = *state.getSystem();
    if (system.hasClockRates) {
        dbm::ScratchBuffer<uint32_t, 8> rates(static_cast<size_t>(2 * system.clockRateWords()));
        if (system.checkClockRates(state, rates.data())) {
            dbm::downStop(zone, rates.data());
            return;
        }
    }
    dbm::down(zone);
}
