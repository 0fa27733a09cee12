/*
 * Holds one double per clock beside the discrete state, tests constraints against those values and
 * keeps the spawn records consistent when a dynamic process ends. Each state allocates its own
 * clock array, but spawn records are reached through a pointer that several states may share, and
 * ownsSpawnRecords decides which one deletes them.
 */
#include "runtime/concrete_state.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "foundation/base/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

ConcreteState::ConcreteState(System* system) : DiscreteState(system) {
    allocateClocks(static_cast<int32_t>(system->getClockIndices().size()),
                   static_cast<int32_t>(system->getExtendedClockIndices().size()));
}

// The copy borrows the spawn records, so changes to them show in both states and their owner must
// outlive the copy's use of them.
ConcreteState::ConcreteState(const ConcreteState& other)
    : DiscreteState(other), spawnRecords(other.spawnRecords), ownsSpawnRecords(false) {
    allocateClocks(static_cast<int32_t>(system->getClockIndices().size()),
                   static_cast<int32_t>(system->getExtendedClockIndices().size()));
    // The new array is sized from the system as it is now, which may differ from the other state's
    // size; clocks beyond the copied part stay 0.
    const int32_t copied = other.clocks.total < clocks.total ? other.clocks.total : clocks.total;
    for (int32_t clock = 0; clock < copied; ++clock)
        clocks.values[clock] = other.clocks.values[clock];
}

ConcreteState::~ConcreteState() {
    if (ownsSpawnRecords) delete spawnRecords;
    std::free(clocks.values);
}

void ConcreteState::allocateClocks(int32_t baseCount, int32_t extendedCount) {
    const int32_t total = baseCount + extendedCount;
    // At least one element is requested because calloc may return null for zero bytes, which would
    // look like a failure here.
    void* memory = std::calloc(static_cast<size_t>(total > 0 ? total : 1), sizeof(double));
    if (memory == nullptr) throw std::bad_alloc();
    clocks = ClockValuation{static_cast<double*>(memory), total, extendedCount, baseCount};
}

bool ConcreteState::constrain(const dbm::ClockConstraint* constraints, uint32_t n) {
    for (uint32_t c = 0; c < n; ++c) {
        const dbm::ClockConstraint& constraint = constraints[c];
        const double difference = clocks.values[constraint.i] - clocks.values[constraint.j];
        const double bound = dbm::boundValue(constraint.value);
        // Only non-strict bounds get the tolerance: a difference of exactly 5 fails < 5, while one
        // slightly above 5 still passes <= 5.
        if (dbm::isStrict(constraint.value) ? difference >= bound : difference > bound + tolerance)
            return false;
    }
    return true;
}

bool ConcreteState::satisfies(int32_t i, int32_t j, double d, bool strict) const {
    const double difference = clocks.values[i] - clocks.values[j];
    return strict ? d > difference : difference <= d + tolerance;
}

bool ConcreteState::satisfies(int32_t i, int32_t j, dbm::RawBound bound) const {
    const double value = dbm::boundValue(bound);
    if (dbm::isStrict(bound)) return clocks.values[i] < value + clocks.values[j];
    return clocks.values[i] <= value + clocks.values[j] + tolerance;
}

// Clock values are not carried over; the target's zone is reset with setInit instead.
void ConcreteState::copyDiscreteTo(SymbolicState& other) const {
    for (int32_t process = 0; process < processCount; ++process)
        other.setLocation(process, locations[process]);
    other.getVariableVector().assign(variables);
    other.getMetaVector().assign(metaVariables);
    other.getZone().setInit();
}

void ConcreteState::setSpawnRecords(std::vector<SpawnRecord>* records, bool owning) {
    // Passing the current pointer again changes only the ownership; deleting it here would leave
    // the state with a dangling pointer.
    if (ownsSpawnRecords && records != spawnRecords) delete spawnRecords;
    spawnRecords = records;
    ownsSpawnRecords = owning;
}

bool ConcreteState::isLive(int32_t process) const {
    const Process* candidate = system->getProcess(process);
    const size_t templateNumber = static_cast<size_t>(candidate->dynamicTemplate);
    if (spawnRecords == nullptr || templateNumber >= spawnRecords->size()) return false;
    const SpawnRecord& record = (*spawnRecords)[templateNumber];
    const int32_t position = candidate->spawnPosition;
    // Ended instances can remain in the vector at or beyond liveCount, so the position must lie
    // below it and the slot must hold this very process.
    return position >= 0 && position < record.liveCount &&
           record.instances[static_cast<size_t>(position)].get() == candidate;
}

void ConcreteState::removeProcess(int32_t process) {
    if (!isLive(process)) throw Bug("removeProcess of a process that is not live");
    Process* ended = system->getProcess(process);
    SpawnRecord& record = (*spawnRecords)[static_cast<size_t>(ended->dynamicTemplate)];
    const int32_t position = ended->spawnPosition;
    locations[process] = nullptr;
    const int32_t last = record.liveCount - 1;
    // Live instances stay contiguous by swapping the ended one with the last live one. With A, B,
    // C live and A ending, the order becomes C, B, A, C takes position 0, A gets 2, and liveCount
    // drops to 2, so isLive(A) turns false. If the ended one is already last, the swap changes
    // nothing.
    std::swap(record.instances[static_cast<size_t>(position)], record.instances[static_cast<size_t>(last)]);
    record.instances[static_cast<size_t>(position)]->spawnPosition = position;
    ended->spawnPosition = last;
    // The index list is closed up the same way, its last entry filling the gap, so it must not be
    // empty.
    record.activeIndices[static_cast<size_t>(position)] = record.activeIndices.back();
    record.activeIndices.pop_back();
    --record.liveCount;
}
