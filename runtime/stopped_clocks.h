// The clocks that stand still while time passes in a state's locations: those the locations give rate
// 0, and the clocks beyond the static ones (an observer's) with the clock they follow. The delay of a
// zone, its past and the test whether time may pass in it for ever all read this one set, so that
// they agree on a state.
#ifndef KALVEX_RUNTIME_STOPPED_CLOCKS_H
#define KALVEX_RUNTIME_STOPPED_CLOCKS_H

#include <cstdint>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/scratch_buffer.h"
#include "runtime/public_state.h"

class StoppedClocks {
  public:
    // Over clocks 0 to dim - 1 of the state. RuntimeException on a rate other than 0 or 1. On the
    // stack up to 128 clocks, so that a delay allocates nothing.
    StoppedClocks(PublicState& state, uint32_t dim);

    // A bit string of the stopped clocks; null when every clock runs.
    const uint32_t* bits() noexcept { return any ? words.data() : nullptr; }

  private:
    dbm::ScratchBuffer<uint32_t, 4> words;
    bool any = false;
};

// The past and the future of the zone in the state's locations: the clocks they stop keep their values.
void takePast(PublicState& state, dbm::fed_t& zone);
void takeFuture(PublicState& state, dbm::fed_t& zone);

// Some valuation of the zone may let time pass for ever in the state's locations: a bound on a clock
// they stop bounds no delay. Whether time may pass there at all is the caller's to ask.
bool letsTimeDiverge(PublicState& state, const dbm::fed_t& zone);

#endif
