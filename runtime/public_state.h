// The state interface through which expressions, byte code and every engine read and write a state.
//
// Integer variables are read through the read-only accessor and written through the writable one: a
// decorator that runs all updates of a step simultaneously hands out a private buffer for writing
// while reads keep seeing the values from before the step. A floating-point result of an expression
// is not returned but left in `resultSlot`, which the caller reads right after the evaluation. Clock 0
// is the reference clock; clock constraints and raw bounds are those of the zone library.
#ifndef KALVEX_RUNTIME_PUBLIC_STATE_H
#define KALVEX_RUNTIME_PUBLIC_STATE_H

#include <cstdint>

#include "foundation/dbm/dbm.h"

class System;
class Location;
class SymbolicState;
class ConcreteState;

class PublicState {
  public:
    PublicState() = default;
    PublicState(const PublicState&) = default;
    PublicState& operator=(const PublicState&) = default;
    virtual ~PublicState() = default;

    virtual int32_t* getVariables() = 0;
    virtual const int32_t* getVariables() const = 0;
    virtual double* getFPVariables() = 0;
    virtual const double* getFPVariables() const = 0;
    virtual int32_t* getMetaVariables() = 0;

    // Conjoins the n constraints; false when the state leaves them unsatisfied (an empty zone, or a
    // clock valuation outside them).
    virtual bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) = 0;
    // Whether x_i - x_j < d (strict) or <= d holds.
    virtual bool satisfies(int32_t i, int32_t j, double d, bool strict) const = 0;
    // Whether x_i - x_j lies within the raw bound.
    virtual bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const = 0;
    virtual void resetClock(int32_t clock, int32_t value) = 0;
    // Clock i := clock j.
    virtual void copyClock(int32_t i, int32_t j) = 0;
    virtual Location* getLocation(int32_t process) const = 0;
    virtual System* getSystem() const = 0;
    virtual void setClockValue(int32_t clock, double value) = 0;
    virtual void getClockValue(int32_t clock, double& value) const = 0;

    virtual SymbolicState* asSymbolic() { return nullptr; }
    virtual ConcreteState* asConcrete() { return nullptr; }
    // The number of spawned-process slots the state reports.
    virtual int32_t getExtendedProcessCount() const { return 0; }

    double resultSlot = 0;
};

#endif
