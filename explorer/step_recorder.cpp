/*
 * Simulating a step here collects facts and tests nothing: constraints and resets that reach the
 * decorator become bits in the caller's two sets, and each constraint is answered as satisfiable.
 */
#include "explorer/step_recorder.h"

void StepRecorder::mark(std::vector<uint32_t>& bits, uint32_t clock) {
    const size_t word = clock / 32;
    // Clocks of processes spawned after the sets were sized still count.
    if (word >= bits.size()) bits.resize(word + 1, 0);
    // Clock 37 sets bit 5 of word 1.
    bits[word] |= 1u << (clock % 32);
}

bool StepRecorder::constrain(const dbm::ClockConstraint* constraints, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
        if (constraints[k].j == 0 && constraints[k].i != 0) mark(bounded, constraints[k].i);
    return true;
}

void StepRecorder::resetClock(int32_t clock, int32_t) {
    // Clock 0 is the reference clock and gets no bit.
    if (clock > 0) mark(reset, static_cast<uint32_t>(clock));
}
