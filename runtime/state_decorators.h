// States that wrap another state and change what some operations do, so the same compiled guards,
// invariants and updates can run for another purpose: all updates of a step at once, updates on
// scratch copies of the variables, or only to learn their clock effects.
//
// A decorator is a small object built on the stack for one evaluation or one step; it never owns the
// wrapped state or the buffers it is given. No decorator reports spawned processes.
#ifndef KALVEX_RUNTIME_STATE_DECORATORS_H
#define KALVEX_RUNTIME_STATE_DECORATORS_H

#include <cstdint>

#include "foundation/dbm/scratch_buffer.h"
#include "runtime/discrete_state.h"
#include "runtime/public_state.h"

// Forwards everything; the read-only accessors forward to the wrapped state's writable ones.
class StateDecorator : public PublicState {
  public:
    explicit StateDecorator(PublicState* wrapped) noexcept : wrapped(wrapped) {}

    int32_t* getVariables() override { return wrapped->getVariables(); }
    const int32_t* getVariables() const override { return wrapped->getVariables(); }
    double* getFPVariables() override { return wrapped->getFPVariables(); }
    const double* getFPVariables() const override { return wrapped->getFPVariables(); }
    int32_t* getMetaVariables() override { return wrapped->getMetaVariables(); }
    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override {
        return wrapped->constrain(constraints, n);
    }
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override {
        return wrapped->satisfies(i, j, d, strict);
    }
    bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const override {
        return wrapped->satisfies(i, j, bound);
    }
    void resetClock(int32_t clock, int32_t value) override { wrapped->resetClock(clock, value); }
    void copyClock(int32_t i, int32_t j) override { wrapped->copyClock(i, j); }
    Location* getLocation(int32_t process) const override { return wrapped->getLocation(process); }
    System* getSystem() const override { return wrapped->getSystem(); }
    void setClockValue(int32_t clock, double value) override { wrapped->setClockValue(clock, value); }
    void getClockValue(int32_t clock, double& value) const override { wrapped->getClockValue(clock, value); }
    SymbolicState* asSymbolic() override { return wrapped->asSymbolic(); }
    ConcreteState* asConcrete() override { return wrapped->asConcrete(); }

  protected:
    PublicState* wrapped;
};

// For a state whose variables are not to be touched and whose clock operations are swallowed: no
// variable arrays, every clock test true, every clock change ignored.
class ConstStateDecorator : public PublicState {
  public:
    explicit ConstStateDecorator(PublicState* wrapped) noexcept : wrapped(wrapped) {}

    int32_t* getVariables() override { return nullptr; }
    const int32_t* getVariables() const override { return nullptr; }
    double* getFPVariables() override { return nullptr; }
    const double* getFPVariables() const override { return nullptr; }
    int32_t* getMetaVariables() override { return nullptr; }
    bool constrain(const dbm::ClockConstraint*, uint32_t) override { return true; }
    bool satisfies(int32_t, int32_t, double, bool) const override { return true; }
    bool satisfies(int32_t, int32_t, dbm::RawBound) const override { return true; }
    void resetClock(int32_t, int32_t) override {}
    void copyClock(int32_t, int32_t) override {}
    Location* getLocation(int32_t process) const override { return wrapped->getLocation(process); }
    System* getSystem() const override { return wrapped->getSystem(); }
    void setClockValue(int32_t, double) override {}
    void getClockValue(int32_t clock, double& value) const override { wrapped->getClockValue(clock, value); }

  protected:
    PublicState* wrapped;
};

// Runs updates on private copies of the static integer and meta values and of all floating-point
// values, so a transition's clock effects can be learnt without changing the state. The integer and
// meta buffers belong to the caller and hold at least the static sizes of the wrapped state's
// vectors; the floating-point copies are the decorator's own.
class SimulatingStateDecorator : public ConstStateDecorator {
  public:
    SimulatingStateDecorator(DiscreteState* state, int32_t* intBuffer, int32_t* metaBuffer);

    int32_t* getVariables() override { return intValues; }
    const int32_t* getVariables() const override { return intValues; }
    double* getFPVariables() override { return fpData; }
    const double* getFPVariables() const override { return fpData; }
    int32_t* getMetaVariables() override { return metaValues; }

  protected:
    int32_t* intValues;
    int32_t* metaValues;
    dbm::ScratchBuffer<double, 8> fpValues;
    double* fpData;
};

// All updates of one step at once: writes go to the caller's buffer while reads see the values from
// before the step, until `commit` copies the buffer back.
class ModestState : public StateDecorator {
  public:
    ModestState(PublicState* state, int32_t* buffer, int32_t count);

    int32_t* getVariables() override { return buffer; }
    void commit();

  private:
    int32_t count;
    int32_t* buffer;
};

#endif
