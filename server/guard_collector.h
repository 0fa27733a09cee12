// A view of a concrete state that turns the clock constraints evaluated on it into the interval of
// delays after which they still hold. Time moves x_i - x_j at the rate of x_i less that of x_j (the
// reference clock and the stopped clocks stand still, the others run at rate 1): a constraint that
// time does not move must hold now (within the state's own tolerance); one that time lowers raises
// the smallest delay, one that it raises lowers the largest. A bound on a stopped clock therefore
// bounds no delay. Everything else is read from the wrapped state.
#ifndef KALVEX_SERVER_GUARD_COLLECTOR_H
#define KALVEX_SERVER_GUARD_COLLECTOR_H

#include <cfloat>
#include <cstdint>
#include <utility>

#include "runtime/public_state.h"

class GuardCollector : public PublicState {
  public:
    // `stopped`: a bit string of the clocks that stand still, or null when every clock runs; owned by
    // the caller.
    GuardCollector(PublicState& state, const uint32_t* stopped) : state(state), stopped(stopped) {}

    int32_t* getVariables() override { return state.getVariables(); }
    const int32_t* getVariables() const override { return std::as_const(state).getVariables(); }
    double* getFPVariables() override { return state.getFPVariables(); }
    const double* getFPVariables() const override { return std::as_const(state).getFPVariables(); }
    int32_t* getMetaVariables() override { return state.getMetaVariables(); }
    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override;
    bool satisfies(int32_t, int32_t, dbm::RawBound) const override { return true; }
    void resetClock(int32_t, int32_t) override {}
    void copyClock(int32_t, int32_t) override {}
    Location* getLocation(int32_t process) const override { return state.getLocation(process); }
    System* getSystem() const override { return state.getSystem(); }
    void setClockValue(int32_t, double) override {}
    void getClockValue(int32_t clock, double& value) const override { state.getClockValue(clock, value); }

    double lower = 0;
    double upper = DBL_MAX;
    bool lowerStrict = false;
    bool upperStrict = true;

  private:
    // False when the constraint fails now; otherwise narrows the interval.
    bool narrow(int32_t i, int32_t j, double bound, bool strict);
    bool intervalIsEmpty() const noexcept;
    bool runs(int32_t clock) const noexcept;

    PublicState& state;
    const uint32_t* stopped;
};

#endif
