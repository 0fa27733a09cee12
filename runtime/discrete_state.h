// The discrete part of a state: the current location of every process and the values of the
// integer, meta and floating-point variables, with an extended part for processes spawned at run
// time. It is the base of the symbolic and the concrete state and never used alone.
//
// The urgency tests here decide whether time may pass: not in a committed or urgent location, and not
// while an urgent synchronisation is enabled (an urgent broadcast send, or an urgent send and a
// matching receive in two different processes). They run for every state the exploration produces
// and stop at the first decisive process or edge.
#ifndef KALVEX_RUNTIME_DISCRETE_STATE_H
#define KALVEX_RUNTIME_DISCRETE_STATE_H

#include <cstdint>
#include <iosfwd>

#include "runtime/public_state.h"
#include "runtime/value_vectors.h"

class DiscreteState : public PublicState {
  public:
    // Sized from the System; every location null and every value 0 until the creator sets them.
    explicit DiscreteState(System* system);
    DiscreteState(const DiscreteState& other);
    DiscreteState& operator=(const DiscreteState&) = delete;
    ~DiscreteState() override;

    int32_t* getVariables() override { return variables.getValues(); }
    const int32_t* getVariables() const override { return variables.getValues(); }
    double* getFPVariables() override { return fpVariables.getValues(); }
    const double* getFPVariables() const override { return fpVariables.getValues(); }
    int32_t* getMetaVariables() override { return metaVariables.getValues(); }
    Location* getLocation(int32_t process) const override { return locations[process]; }
    System* getSystem() const override { return system; }

    IntValueVector& getVariableVector() noexcept { return variables; }
    const IntValueVector& getVariableVector() const noexcept { return variables; }
    IntValueVector& getMetaVector() noexcept { return metaVariables; }
    const IntValueVector& getMetaVector() const noexcept { return metaVariables; }
    DoubleValueVector& getFPVariableVector() noexcept { return fpVariables; }
    const DoubleValueVector& getFPVariableVector() const noexcept { return fpVariables; }
    // Null marks a spawned process that has ended.
    void setLocation(int32_t process, Location* location) noexcept { locations[process] = location; }
    Location* const* getLocations() const noexcept { return locations; }
    int32_t getProcessCount() const noexcept { return processCount; }
    // Counts one more entry into the current location of every static process.
    void recordEnteredLocations();
    // n more process slots, all null; Bug when memory runs out (the state is then unchanged).
    bool extendLocations(int32_t n);

    // The System's readable state line, locations and variables for this state (mask: one flag per
    // process, null for all).
    virtual void print(std::ostream& out, const char* mask);
    void printVariables(std::ostream& out);
    void printLocations(std::ostream& out, const char* mask);

    // Some process, spawned ones included, is in a committed location.
    bool isCommitted() const noexcept;
    // The static processes (every caller passes group -1).
    bool isCommitted(int32_t group) const noexcept;
    bool isUrgentOrCommitted(int32_t group) const noexcept;
    // The flagged static processes; without a mask every process, spawned ones included.
    bool isUrgentOrCommitted(const char* mask) const noexcept;
    // An urgent synchronisation is enabled among the static processes the mask selects (all without).
    bool hasUrgentSynchronisation(int32_t group, const char* mask);
    bool hasUrgentSynchronisation(const char* mask) { return hasUrgentSynchronisation(-1, mask); }
    bool canDelay(int32_t group);
    bool canDelay(const char* mask);

  protected:
    System* system;
    Location** locations;
    int32_t processCount;
    int32_t extendedProcessCount;
    IntValueVector variables;
    IntValueVector metaVariables;
    DoubleValueVector fpVariables;
};

#endif
