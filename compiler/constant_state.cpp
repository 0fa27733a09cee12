/*
 * Each override throws at once, so evaluation on this state either finishes on constants alone or
 * stops at its first access; constantDouble relies on that to tell a fixed bound from a
 * state-dependent one.
 */
#include "compiler/constant_state.h"

namespace {

// Must never return: the non-void overrides have no return statement and would run off their end.
[[noreturn]] void noState() {
    throw StateNeededAtCompileTime();
}

}  // namespace

int32_t* ConstantState::getVariables() {
    noState();
}

const int32_t* ConstantState::getVariables() const {
    noState();
}

double* ConstantState::getFPVariables() {
    noState();
}

const double* ConstantState::getFPVariables() const {
    noState();
}

int32_t* ConstantState::getMetaVariables() {
    noState();
}

bool ConstantState::constrain(const dbm::ClockConstraint*, uint32_t) {
    noState();
}

bool ConstantState::satisfies(int32_t, int32_t, double, bool) const {
    noState();
}

bool ConstantState::satisfies(int32_t, int32_t, dbm::RawBound) const {
    noState();
}

void ConstantState::resetClock(int32_t, int32_t) {
    noState();
}

void ConstantState::copyClock(int32_t, int32_t) {
    noState();
}

Location* ConstantState::getLocation(int32_t) const {
    noState();
}

System* ConstantState::getSystem() const {
    noState();
}

void ConstantState::setClockValue(int32_t, double) {
    noState();
}

// Throws before writing the output parameter, so the caller's variable stays unchanged.
void ConstantState::getClockValue(int32_t, double&) const {
    noState();
}
