// A concrete state seen through its clock constraints' future: evaluating a guard, an invariant or a
// watched expression on the decorator answers whether its clock constraints hold now and records
// after how much delay they change their truth, with every clock running at its rate.
//
// After an evaluation, `lower` is the largest delay after which an evaluated constraint becomes true
// (-1 when none), `upper` the smallest delay after which one becomes false (+infinity when none), and
// `atBound` tells that some constraint sits at a bound that forbids any delay. Non-strict bounds are
// decided with a tolerance of 1e-14; a strict bound is held 1e-9 away from its limit. Raw integer
// bounds, through which compiled guards test their clock constraints, are always true here, so a guard
// reduces to its non-clock part; a guard whose clock constraints are expressions (a floating-point
// bound) reduces to it while `clocksHold` is set.
#ifndef KALVEX_STATISTICAL_CLOCK_CONSTRAINT_DECORATOR_H
#define KALVEX_STATISTICAL_CLOCK_CONSTRAINT_DECORATOR_H

#include <cstdint>
#include <limits>

#include "runtime/concrete_state.h"
#include "runtime/state_decorators.h"

class CSDecorator : public StateDecorator {
  public:
    // `rates`: one per clock of the state's valuation, indexed by clock number; owned by the caller.
    CSDecorator(ConcreteState* state, const double* rates) noexcept
        : StateDecorator(state), values(state->getClockValuation().values), rates(rates) {}

    // Forgets what earlier evaluations recorded.
    void reset() noexcept {
        atBound = false;
        lower = -1;
        upper = std::numeric_limits<double>::infinity();
    }

    // Tests every constraint, also after a false one, so each records its bounds.
    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    // x_i - x_j < c (strict) or <= c, now; records when that changes.
    bool satisfies(int32_t i, int32_t j, double c, bool strict) const override;
    bool satisfies(int32_t, int32_t, dbm::RawBound) const override { return true; }

    // Every clock constraint holds and nothing is recorded.
    bool clocksHold = false;
    // Written by the const tests of the state interface, hence mutable.
    mutable bool atBound = false;
    mutable double lower = -1;
    mutable double upper = std::numeric_limits<double>::infinity();

  private:
    bool satisfiesDifference(int32_t i, int32_t j, double c, bool strict) const;
    bool satisfiesUpperBound(int32_t i, double c, bool strict) const;
    bool satisfiesLowerBound(int32_t j, double c, bool strict) const;

    const double* values;
    const double* rates;
};

#endif
