// The state that compile-time evaluation runs on: it has no values at all.
//
// Code evaluated while compiling may read only constants, whose values need no state. Reaching for a
// variable, a clock or a location raises StateNeededAtCompileTime, which the machine reports as
// CannotEvaluateExpression "$Must_be_computable_at_compile_time" at the instruction that reached.
#ifndef KALVEX_COMPILER_CONSTANT_STATE_H
#define KALVEX_COMPILER_CONSTANT_STATE_H

#include <cstdint>
#include <stdexcept>

#include "runtime/public_state.h"

class StateNeededAtCompileTime : public std::runtime_error {
  public:
    StateNeededAtCompileTime() : std::runtime_error("$Must_be_computable_at_compile_time") {}
};

class ConstantState : public PublicState {
  public:
    int32_t* getVariables() override;
    const int32_t* getVariables() const override;
    double* getFPVariables() override;
    const double* getFPVariables() const override;
    int32_t* getMetaVariables() override;
    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override;
    bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const override;
    void resetClock(int32_t clock, int32_t value) override;
    void copyClock(int32_t i, int32_t j) override;
    Location* getLocation(int32_t process) const override;
    System* getSystem() const override;
    void setClockValue(int32_t clock, double value) override;
    void getClockValue(int32_t clock, double& value) const override;
};

#endif
