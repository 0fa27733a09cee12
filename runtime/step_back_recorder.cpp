/*
 * Keeps clock effects as two lists while a transition is simulated, so the zone is worked on only
 * in applyBackward, which must run after the whole transition has been recorded.
 */
#include "runtime/step_back_recorder.h"

#include "foundation/dbm/federation_transformations.h"
#include "runtime/clock_scale.h"

StepBackRecorder::StepBackRecorder(DiscreteState* state, int32_t* intBuffer, int32_t* metaBuffer,
                                   std::vector<dbm::ClockConstraint>& constraints, std::vector<Reset>& resets)
    : SimulatingStateDecorator(state, intBuffer, metaBuffer), constraints(constraints), resets(resets) {
    constraints.clear();
    resets.clear();
}

// Success is reported without any test: an unsatisfiable guard shows only as an empty zone after
// applyBackward.
bool StepBackRecorder::constrain(const dbm::ClockConstraint* added, uint32_t n) {
    constraints.insert(constraints.end(), added, added + n);
    return true;
}

void StepBackRecorder::applyBackward(dbm::fed_t& zone) const {
    // After x := 5; y := x, y = x is undone first, carrying y's bounds over to x; undoing x := 5
    // first would lose that link. Each clock is pinned before being freed, because its old value
    // is arbitrary.
    for (auto reset = resets.rbegin(); reset != resets.rend(); ++reset) {
        const auto clock = static_cast<uint32_t>(reset->first);
        if (reset->second >= 0) {
            dbm::constrainToValue(zone, clock, scaledClockValue(reset->second));
        } else {
            const auto source = static_cast<uint32_t>(-reset->second);
            const dbm::ClockConstraint equal[2] = {{clock, source, dbm::lessEqualZero},
                                                   {source, clock, dbm::lessEqualZero}};
            dbm::constrainAll(zone, equal, 2);
        }
        dbm::freeClock(zone, clock);
    }
    // Recorded in model units; the zone is in the zone unit.
    constrainInZoneUnit(zone, constraints.data(), static_cast<uint32_t>(constraints.size()));
}
