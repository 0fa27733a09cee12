/*
 * Builds the set of clocks that stand still in a state and picks the plain or the stopping zone
 * operation by whether that set exists.
 */
#include "runtime/stopped_clocks.h"

#include <algorithm>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/system.h"

namespace {

// checkClockRates writes two bit strings of the static clocks; the clocks of the zone need one.
size_t wordCount(const System& system, uint32_t dim) {
    // Without clock rates no words are needed, since the constructor returns before touching the
    // buffer.
    if (!system.hasClockRates) return 0;
    return std::max<size_t>(2 * static_cast<size_t>(system.clockRateWords()), dbm::wordsForBits(dim));
}

}  // namespace

StoppedClocks::StoppedClocks(PublicState& state, uint32_t dim) : words(wordCount(*state.getSystem(), dim)) {
    System& system = *state.getSystem();
    if (!system.hasClockRates || !system.checkClockRates(state, words.data())) return;
    any = true;
    // The second string (the clocks given any rate) is no clock's stop.
    const auto rateWords = static_cast<uint32_t>(system.clockRateWords());
    // With 10 static clocks and dim 40, word 1 holds the second string but would be read as clocks
    // 32 to 39, so it is cleared before any observer bit is set.
    for (uint32_t word = rateWords; word < dbm::wordsForBits(dim); ++word)
        words.data()[word] = 0;
    const auto staticClocks = static_cast<uint32_t>(system.getClockIndices().size());
    // Clocks from staticClocks upwards have no rate of their own here; they stop exactly when the
    // clock numbered observerRate does.
    if (system.observerRate >= 0 && base::testBit(words.data(), static_cast<uint32_t>(system.observerRate)))
        for (uint32_t clock = staticClocks; clock < dim; ++clock)
            base::setBit(words.data(), clock);
}

void takePast(PublicState& state, dbm::fed_t& zone) {
    StoppedClocks stopped(state, zone.getDimension());
    if (stopped.bits() != nullptr) {
        dbm::downStop(zone, stopped.bits());
    } else {
        dbm::down(zone);
    }
}

void takeFuture(PublicState& state, dbm::fed_t& zone) {
    StoppedClocks stopped(state, zone.getDimension());
    if (stopped.bits() != nullptr) {
        dbm::upStop(zone, stopped.bits());
    } else {
        dbm::up(zone);
    }
}

// A null bit string is passed on as it is and stands for no stopped clock.
bool letsTimeDiverge(PublicState& state, const dbm::fed_t& zone) {
    StoppedClocks stopped(state, zone.getDimension());
    return zone.letsTimeDiverge(stopped.bits());
}
