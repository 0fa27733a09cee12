// Learns what a transition does to the clocks without touching the state: the transition's
// invariants, guards and updates run on this decorator, which records every clock constraint and
// every reset or copy, and the recording is then applied backwards to a zone to give the zone's
// pre-image.
//
// A copy x := y is recorded as the reset (x, -y); y = 0 (the reference clock) reads as a reset to 0.
#ifndef KALVEX_RUNTIME_STEP_BACK_RECORDER_H
#define KALVEX_RUNTIME_STEP_BACK_RECORDER_H

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/dbm/federation.h"
#include "runtime/state_decorators.h"

class StepBackRecorder : public SimulatingStateDecorator {
  public:
    using Reset = std::pair<int32_t, int32_t>;

    // The two vectors belong to the caller and are emptied here, so their storage is reused.
    StepBackRecorder(DiscreteState* state, int32_t* intBuffer, int32_t* metaBuffer,
                     std::vector<dbm::ClockConstraint>& constraints, std::vector<Reset>& resets);

    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    void resetClock(int32_t clock, int32_t value) override { resets.emplace_back(clock, value); }
    void copyClock(int32_t i, int32_t j) override { resets.emplace_back(i, -j); }

    // Undoes the resets and copies, last first, then adds every recorded constraint. The caller
    // inspects the zone.
    void applyBackward(dbm::fed_t& zone) const;

  private:
    std::vector<dbm::ClockConstraint>& constraints;
    std::vector<Reset>& resets;
};

#endif
