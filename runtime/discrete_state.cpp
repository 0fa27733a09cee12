/*
 * Keeps the discrete part of a state, one location pointer per process and the variable values,
 * and decides from it whether time may pass. The location array holds the static processes first
 * and the extended ones after them. Slots start out null and must be filled for the static
 * processes before the queries run, since these are dereferenced unchecked; an extended slot may
 * stay null and is then skipped. The canDelay methods first look for an urgent or committed
 * location and then for an enabled urgent synchronisation, whose guards and channels are evaluated
 * on this very state.
 */
#include "runtime/discrete_state.h"

#include <cstdlib>
#include <new>

#include "foundation/dbm/scratch_buffer.h"
#include "runtime/channel_registry.h"
#include "runtime/location.h"
#include "runtime/system.h"

namespace {

// Zeroed memory makes every slot null. At least one entry is requested, because calloc may return
// null for a size of zero, which would be mistaken for exhausted memory. The array must come from
// the malloc family, as extendLocations reallocates it and the destructor frees it.
Location** allocateLocations(int32_t count) {
    void* memory = std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(Location*));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<Location**>(memory);
}

bool isSelected(const char* mask, int32_t process) noexcept {
    return mask == nullptr || mask[process] != 0;
}

bool urgentOrCommitted(const Location* location) noexcept {
    return location->isCommitted() || location->isUrgent();
}

}  // namespace

DiscreteState::DiscreteState(System* system)
    : system(system),
      processCount(static_cast<int32_t>(system->getStaticProcesses().size())),
      extendedProcessCount(static_cast<int32_t>(system->getExtendedProcesses().size())) {
    locations = allocateLocations(processCount + extendedProcessCount);
    variables.init(system->getIntSlotCount(), system->getExtendedIntSlotCount());
    metaVariables.init(static_cast<int32_t>(system->getMetaVariableIndices().size()), 0);
    fpVariables.init(static_cast<int32_t>(system->getFPVariableIndices().size()),
                     static_cast<int32_t>(system->getExtendedFPVariableIndices().size()));
}

// The copy gets its own pointer array, but the Location objects are shared with the source.
DiscreteState::DiscreteState(const DiscreteState& other)
    : PublicState(other),
      system(other.system),
      processCount(other.processCount),
      extendedProcessCount(other.extendedProcessCount),
      variables(other.variables),
      metaVariables(other.metaVariables),
      fpVariables(other.fpVariables) {
    const int32_t slots = processCount + extendedProcessCount;
    locations = allocateLocations(slots);
    for (int32_t process = 0; process < slots; ++process)
        locations[process] = other.locations[process];
}

DiscreteState::~DiscreteState() {
    std::free(locations);
}

// The counter sits in the shared Location, so entries from different states add up in it.
void DiscreteState::recordEnteredLocations() {
    for (int32_t process = 0; process < processCount; ++process)
        ++locations[process]->entered;
}

// Appends n null slots: with 3 static and 1 extended process, n = 2 adds slots 4 and 5. Existing
// indices stay valid, but pointers into the old array do not.
bool DiscreteState::extendLocations(int32_t n) {
    const int32_t before = processCount + extendedProcessCount;
    void* grown =
        std::realloc(locations, static_cast<size_t>(before + n > 0 ? before + n : 1) * sizeof(Location*));
    // A failed realloc leaves the old block alone, and neither member has changed yet, so the
    // state is still usable after the exception.
    if (grown == nullptr) throw std::bad_alloc();
    locations = static_cast<Location**>(grown);
    for (int32_t process = before; process < before + n; ++process)
        locations[process] = nullptr;
    extendedProcessCount += n;
    return true;
}

bool DiscreteState::isCommitted() const noexcept {
    for (int32_t process = 0; process < processCount + extendedProcessCount; ++process)
        if (locations[process] != nullptr && locations[process]->isCommitted()) return true;
    return false;
}

bool DiscreteState::isCommitted(int32_t) const noexcept {
    for (int32_t process = 0; process < processCount; ++process)
        if (locations[process]->isCommitted()) return true;
    return false;
}

bool DiscreteState::isUrgentOrCommitted(int32_t) const noexcept {
    for (int32_t process = 0; process < processCount; ++process)
        if (urgentOrCommitted(locations[process])) return true;
    return false;
}

// A mask needs one entry per static process and limits the test to those; without a mask the
// extended processes count too.
bool DiscreteState::isUrgentOrCommitted(const char* mask) const noexcept {
    if (mask != nullptr) {
        for (int32_t process = 0; process < processCount; ++process)
            if (mask[process] != 0 && urgentOrCommitted(locations[process])) return true;
        return false;
    }
    for (int32_t process = 0; process < processCount + extendedProcessCount; ++process)
        if (locations[process] != nullptr && urgentOrCommitted(locations[process])) return true;
    return false;
}

// One enabled urgent broadcast edge is enough by itself, whereas a binary synchronisation needs
// two different selected processes. The first pass settles the former and gathers candidates for
// the latter, and the second pass tries the candidates in pairs.
bool DiscreteState::hasUrgentSynchronisation(int32_t, const char* mask) {
    if (ChannelRegistry::urgentCount() == 0) return false;
    // Processes whose location can take part in an urgent binary synchronisation at all.
    dbm::ScratchBuffer<int32_t, 64> candidates(static_cast<size_t>(processCount));
    int32_t candidateCount = 0;
    for (int32_t process = 0; process < processCount; ++process) {
        if (!isSelected(mask, process)) continue;
        const Location* location = locations[process];
        for (const EdgeHandle& edge : location->getUrgentBroadcastEdges())
            if (edge->evaluateGuard(*this)) return true;
        if (!location->getUrgentSyncChannels().isEmpty()) candidates[candidateCount++] = process;
    }
    for (int32_t first = 0; first < candidateCount; ++first) {
        const Location* sender = locations[candidates[first]];
        // Starting after `first` visits each pair once and never pairs a process with itself. That
        // suffices because `sender` may hold either side of the synchronisation.
        for (int32_t second = first + 1; second < candidateCount; ++second) {
            const Location* partner = locations[candidates[second]];
            // Cheap test on the channel sets, which spares evaluating expressions for pairs that
            // cannot match.
            if (!sender->getUrgentSyncChannels().canSynchronise(partner->getUrgentSyncChannels())) continue;
            for (const EdgeHandle& edge : sender->getUrgentEdges()) {
                const int32_t channel = edge->getSync()->evaluate(*this);
                if (!edge->evaluateGuard(*this)) continue;
                // The two sides of a channel evaluate to opposite numbers, so 7 looks for -7 and
                // -7 for 7. The unsigned detour avoids signed overflow.
                const int32_t matching = static_cast<int32_t>(0u - static_cast<uint32_t>(channel));
                for (const EdgeHandle& other : partner->getUrgentEdges())
                    if (other->getSync()->evaluate(*this) == matching && other->evaluateGuard(*this))
                        return true;
            }
        }
    }
    return false;
}

// The location test comes first because it only reads flags, while the synchronisation test may
// evaluate guards.
bool DiscreteState::canDelay(int32_t group) {
    if (isUrgentOrCommitted(group)) return false;
    return !hasUrgentSynchronisation(group, nullptr);
}

bool DiscreteState::canDelay(const char* mask) {
    for (int32_t process = 0; process < processCount; ++process)
        if (isSelected(mask, process) && urgentOrCommitted(locations[process])) return false;
    return !hasUrgentSynchronisation(mask);
}

// Formatting is left to the System, which receives this state and the mask unchanged.
void DiscreteState::print(std::ostream& out, const char* mask) {
    system->printState(*this, out, mask);
}

void DiscreteState::printVariables(std::ostream& out) {
    system->printVariables(*this, out);
}

void DiscreteState::printLocations(std::ostream& out, const char* mask) {
    system->printLocations(*this, out, mask);
}
