// Learns which clocks one step of a cycle bounds from above and which it resets: the step's
// invariants, guards and updates run on this decorator, which records the clocks and otherwise lets
// every clock constraint hold, and works on private copies of the integer and meta values, so the
// state is not changed.
//
// The bit sets have one bit per zone clock (32 per word) and belong to the caller, who clears them;
// the steps of one cycle accumulate into the same sets.
#ifndef KALVEX_EXPLORER_STEP_RECORDER_H
#define KALVEX_EXPLORER_STEP_RECORDER_H

#include <cstdint>
#include <vector>

#include "runtime/state_decorators.h"

class StepRecorder : public SimulatingStateDecorator {
  public:
    StepRecorder(DiscreteState* state, int32_t* intBuffer, int32_t* metaBuffer,
                 std::vector<uint32_t>& bounded, std::vector<uint32_t>& reset)
        : SimulatingStateDecorator(state, intBuffer, metaBuffer), bounded(bounded), reset(reset) {}

    // An upper bound on a clock (i, 0, bound) marks clock i bounded.
    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    void resetClock(int32_t clock, int32_t value) override;

  private:
    static void mark(std::vector<uint32_t>& bits, uint32_t clock);

    std::vector<uint32_t>& bounded;
    std::vector<uint32_t>& reset;
};

#endif
