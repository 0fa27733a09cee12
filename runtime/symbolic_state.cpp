/*
 * Implements the zone side of a state: clock operations convert model units to the zone unit and
 * then change or test the zone, while copies go through the System's pool. Copying always splits
 * into the discrete part, done by copyDiscreteInto, and a separate choice of zone. Comparison
 * follows the same split, testing the discrete parts before the zones. A cost function shared by
 * all states can then weaken or refine the zones' verdict.
 */
#include "runtime/symbolic_state.h"

#include <ostream>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/clock_scale.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/stopped_clocks.h"
#include "runtime/system.h"

int32_t tauClock = -1;

namespace {

// One function for the whole program, not one per state or System; null means that states carry no
// cost and relation is decided by discrete parts and zones alone.
SymbolicState::CostFunction costFunction = nullptr;

}  // namespace

SymbolicState::SymbolicState(System* system)
    : DiscreteState(system), zone(static_cast<uint32_t>(system->getClockIndices().size())) {}

bool SymbolicState::constrain(const dbm::ClockConstraint* constraints, uint32_t n) {
    return constrainInZoneUnit(zone, constraints, n);
}

namespace {

dbm::ClockConstraint fractionConstraint(int32_t i, int32_t j, double d, bool strict,
                                        const std::string& boundText) {
    int32_t value = 0;
    // A bound is refused rather than rounded, since rounding would change the answer. If the zone
    // unit were half a model unit, 2.5 would become 5, while 2.25 would raise the exception.
    if (!scaledFraction(d, clockScaleShift, value))
        throw SystemException("The clock bound %s cannot be compared exactly with the zones of this model",
                              boundText.c_str());
    return {static_cast<uint32_t>(i), static_cast<uint32_t>(j), dbm::makeBound(value, strict)};
}

}  // namespace

bool SymbolicState::satisfies(int32_t i, int32_t j, double d, bool strict) const {
    // The text of d is needed only for the exception; constrainToFraction takes it from its caller
    // instead.
    const dbm::ClockConstraint constraint = fractionConstraint(i, j, d, strict, fractionText(d));
    return zone.satisfies(constraint.i, constraint.j, constraint.value);
}

bool SymbolicState::constrainToFraction(int32_t i, int32_t j, double d, bool strict,
                                        const std::string& boundText) {
    const dbm::ClockConstraint constraint = fractionConstraint(i, j, d, strict, boundText);
    return dbm::constrainAll(zone, &constraint, 1);
}

bool SymbolicState::satisfies(int32_t i, int32_t j, dbm::RawBound bound) const {
    return zone.satisfies(static_cast<uint32_t>(i), static_cast<uint32_t>(j), scaledBound(bound));
}

void SymbolicState::resetClock(int32_t clock, int32_t value) {
    const int32_t scaled = clockScaleShift == 0 ? value : scaledClockValue(value);
    // The limit applies to the scaled value, so a clock value that is acceptable with scale shift
    // 0 can be refused when the zone unit is finer. The test precedes the update, so the zone is
    // unchanged when the exception is thrown.
    if (scaled > clockResetLimit)
        throw SystemException(
            "The clock value %d leaves no room in the zones of this check for the sums of clock "
            "values the search forms",
            value);
    dbm::updateValue(zone, static_cast<uint32_t>(clock), scaled);
}

void SymbolicState::copyClock(int32_t i, int32_t j) {
    dbm::updateClock(zone, static_cast<uint32_t>(i), static_cast<uint32_t>(j));
}

// A clock in a zone has a range of values, not one double, so both double accessors are refused as
// programming errors.
void SymbolicState::setClockValue(int32_t, double) {
    throw Bug("SymbolicState: clock <- double");
}

void SymbolicState::getClockValue(int32_t, double&) const {
    throw Bug("SymbolicState: clock -> double");
}

// Leaves the target's zone alone, so each caller decides what zone the copy gets. Both states must
// have the same process count and variable layout.
void SymbolicState::copyDiscreteInto(SymbolicState& other) const {
    for (int32_t process = 0; process < processCount; ++process)
        other.locations[process] = locations[process];
    other.variables.assign(variables);
    other.metaVariables.assign(metaVariables);
    other.storeFlag = storeFlag;
    other.traceIndex = traceIndex;
}

SymbolicState* SymbolicState::clone() const {
    SymbolicState* copy = system->newSymbolicState();
    copyDiscreteInto(*copy);
    copy->zone = zone;
    return copy;
}

// The copy's zone is whatever the pooled state last held, so the caller must assign one before
// reading it.
SymbolicState* SymbolicState::cloneDiscrete() const {
    SymbolicState* copy = system->newSymbolicState();
    copyDiscreteInto(*copy);
    return copy;
}

SymbolicState* SymbolicState::cloneWithZone(const dbm::fed_t& newZone) const {
    SymbolicState* copy = system->newSymbolicState();
    copyDiscreteInto(*copy);
    copy->zone = newZone;
    return copy;
}

void SymbolicState::release() {
    system->recycle(this);
}

void SymbolicState::copyDiscreteTo(SymbolicState& other) const {
    copyDiscreteInto(other);
}

bool SymbolicState::equalsDiscrete(const SymbolicState& other) const noexcept {
    for (int32_t process = 0; process < processCount; ++process)
        if (locations[process] != other.locations[process]) return false;
    return variables.equals(other.variables);
}

// The result describes this state against the other: Superset means that this one covers it. The
// discrete test comes first and spares the zone comparison when locations or integers differ.
dbm::Relation SymbolicState::relation(const SymbolicState& other) const {
    if (!equalsDiscrete(other)) return dbm::Different;
    const dbm::Relation zones = zone.relation(other.zone);
    if (costFunction == nullptr) return zones;
    const int32_t cost = costFunction(*this);
    const int32_t otherCost = costFunction(other);
    switch (zones) {
        case dbm::Different:
            return dbm::Different;
        case dbm::Superset:
            // A larger zone covers only at no greater cost: with cost 5 against 3 the answer is
            // Different, with 3 against 5 it stays Superset.
            return otherCost >= cost ? dbm::Superset : dbm::Different;
        case dbm::Subset:
            return cost >= otherCost ? dbm::Subset : dbm::Different;
        case dbm::Equal:
            // For equal zones the cost alone decides: cost 7 against 4 gives Subset, so the dearer
            // state counts as covered.
            if (cost > otherCost) return dbm::Subset;
            if (cost < otherCost) return dbm::Superset;
            return dbm::Equal;
    }
    throw Bug("Strange result from relation");
}

void SymbolicState::setCostFunction(CostFunction function) noexcept {
    costFunction = function;
}

int32_t SymbolicState::getCost() const {
    return costFunction == nullptr ? 0 : costFunction(*this);
}

// Looks at the locations this state holds now, so it must be asked on the state before the edges
// are taken.
bool SymbolicState::avoidsLoopEntries(const Edge* const* edges) const {
    if (edges == nullptr || edges[0] == nullptr) return false;
    for (; *edges != nullptr; ++edges)
        if (locations[(*edges)->getProcess()->getIndex()]->isLoopEntry()) return false;
    return true;
}

// Does what takeFuture does but also sets clockStopped, which is why it reads the stopped set
// itself. The flag is only raised here, never lowered.
void SymbolicState::delay() {
    StoppedClocks stopped(*this, zone.getDimension());
    if (stopped.bits() == nullptr) {
        dbm::up(zone);
        return;
    }
    system->clockStopped = true;
    dbm::upStop(zone, stopped.bits());
}

void SymbolicState::print(std::ostream& out, const char* mask) {
    out << '\n';
    printLocations(out, mask);
    out << '\n';
    printZone(out);
    out << ' ';
    printVariables(out);
    out << '\n';
}
