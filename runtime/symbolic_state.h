// The state of zone-based exploration: the discrete part with a zone over the System's clocks and two
// words of bookkeeping for the passed and waiting lists.
//
// States are taken from the System's free-state pool and given back to it, last in first out, so a
// recycled state keeps its arrays and zone body and filling it allocates nothing; a state from the
// pool is handed out as it was released, and its user overwrites what it relies on. Zones are shared
// between states by reference and copied only when changed, so a clone costs one count.
#ifndef KALVEX_RUNTIME_SYMBOLIC_STATE_H
#define KALVEX_RUNTIME_SYMBOLIC_STATE_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "foundation/dbm/federation.h"
#include "runtime/discrete_state.h"

class Edge;

// The clock that the fastest-trace criterion adds ("#tau"); it never appears in the state text. -1
// when there is none; the model checker sets it.
extern int32_t tauClock;

class SymbolicState : public DiscreteState {
  public:
    // Orders states by cost in `relation`; installed per property by the model checker.
    using CostFunction = int32_t (*)(const SymbolicState& state);
    // Above every cost: no bound yet, or a state without a cost (an empty zone).
    static constexpr int32_t noCost = 0x7fffffff;

    // Store flag 0, trace index -1 and an empty zone of the System's clock dimension.
    explicit SymbolicState(System* system);

    // Constraints, tested bounds and clock values are in model units and enter the zone in its unit
    // (clock_scale.h).
    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    // Whether some valuation of the zone meets x_i - x_j < d (or <=); SystemException when d is not a
    // whole number of the zone unit.
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override;
    bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const override;
    void resetClock(int32_t clock, int32_t value) override;
    // Narrows the zone to x_i - x_j < d (or <=); SystemException, naming `boundText`, when d is not a
    // whole number of the zone unit. False when nothing is left.
    bool constrainToFraction(int32_t i, int32_t j, double d, bool strict, const std::string& boundText);
    void copyClock(int32_t i, int32_t j) override;
    void setClockValue(int32_t clock, double value) override;
    void getClockValue(int32_t clock, double& value) const override;
    SymbolicState* asSymbolic() override { return this; }

    // Copies of the static processes' locations, the integer and meta values and the bookkeeping
    // words into a state from the pool: with this zone shared, with the pooled state's zone as it
    // was, or with the given zone shared.
    SymbolicState* clone() const;
    SymbolicState* cloneDiscrete() const;
    SymbolicState* cloneWithZone(const dbm::fed_t& zone) const;
    // The same copy into an existing state, whose zone stays.
    void copyDiscreteTo(SymbolicState& other) const;
    // Back to the System's pool, as it is.
    void release();

    // Equal static locations and integer values; meta and floating-point values do not count.
    bool equalsDiscrete(const SymbolicState& other) const noexcept;
    // Different discrete parts relate as Different; otherwise the zones decide, and with a cost
    // function a state covers another only when it is not more expensive.
    dbm::Relation relation(const SymbolicState& other) const;
    static void setCostFunction(CostFunction function) noexcept;
    int32_t getCost() const;
    // Whether the transition moves no process out of a loop entry; false for no transition.
    bool avoidsLoopEntries(const Edge* const* edges) const;
    // Lets time pass: the zone loses its upper bounds, except that clocks the current locations give
    // rate 0 keep their value (and the System notes that a clock stood still).
    void delay();
    // Hooks of the canonising filters and of the store; nothing to do.
    void canonize() {}
    void zoneRestored() {}

    // For diagnostics: a line end, the locations, a line end, the zone, a blank, the variables and a
    // line end.
    void print(std::ostream& out, const char* mask) override;
    // "x>2, x<=5", DBMs joined by " or " in parentheses when there are several.
    void printZone(std::ostream& out) const;
    // The protocol text: locations, the first DBM (all finite entries, or its minimal graph), and the
    // model's integer values and visible meta values. Bug for a zone without DBM.
    void write(std::ostream& out, bool minimalGraph);

    dbm::fed_t& getZone() noexcept { return zone; }
    const dbm::fed_t& getZone() const noexcept { return zone; }

    // Owned by the passed and waiting lists.
    int32_t storeFlag = 0;
    int32_t traceIndex = -1;

  private:
    void copyDiscreteInto(SymbolicState& other) const;

    dbm::fed_t zone;
};

// Releases a held state when the holder has one (for unwinding).
inline void releaseState(SymbolicState* state) {
    if (state != nullptr) state->release();
}

struct StateReleaser {
    void operator()(SymbolicState* state) const { state->release(); }
};
// A state that goes back to the pool with its holder, however the holder's scope is left; release()
// hands it on to whoever takes it.
using OwnedState = std::unique_ptr<SymbolicState, StateReleaser>;

#endif
