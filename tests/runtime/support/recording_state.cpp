/*
 * Answers clock constraints by comparing the difference of two stored clock values with the bound,
 * logging each question or reset as it comes in.
 */
#include "support/recording_state.h"

bool RecordingState::satisfies(int32_t i, int32_t j, double d, bool strict) const {
    doubleTests.push_back({i, j, d, strict});
    const double difference = clocks.at(i) - clocks.at(j);
    return strict ? difference < d : difference <= d;
}

bool RecordingState::satisfies(int32_t i, int32_t j, dbm::RawBound bound) const {
    // Going through the double overload also logs this test in `doubleTests`.
    return satisfies(i, j, static_cast<double>(dbm::boundValue(bound)), dbm::isStrict(bound));
}

bool RecordingState::constrain(const dbm::ClockConstraint* constraints, uint32_t n) {
    batches.emplace_back(constraints, constraints + n);
    bool holds = true;
    for (uint32_t c = 0; c < n; ++c) {
        const dbm::ClockConstraint& constraint = constraints[c];
        const double difference = clocks.at(constraint.i) - clocks.at(constraint.j);
        const double value = dbm::boundValue(constraint.value);
        // A failed constraint makes the whole batch false, and an empty batch holds. The clock
        // values are left as they were either way.
        holds = holds && (dbm::isStrict(constraint.value) ? difference < value : difference <= value);
    }
    return holds;
}

void RecordingState::resetClock(int32_t clock, int32_t value) {
    resets.emplace_back(clock, value);
    clocks.at(clock) = value;
}
