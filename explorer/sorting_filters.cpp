/*
 * Both stages collect successors in held during put and send them on in after, so nothing reaches
 * the next stage until the expansion ends. Start and the destructors release whatever is still
 * held. While after runs, ownership moves to the next stage one successor at a time.
 */
#include "explorer/sorting_filters.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "explorer/property_values.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge_array.h"

namespace {

Successor holdable(const Successor& successor) {
    return {successor.state, EdgeArrayPool::intern(successor.edges), successor.predicate};
}

}  // namespace

RandomSortingFilter::~RandomSortingFilter() {
    dropHeld();
}

// Entries before `first` are forgotten without a release, because their states already belong to
// the next stage.
void RandomSortingFilter::dropHeld(size_t first) {
    for (size_t i = first; i < held.size(); ++i)
        held[i].state->release();
    held.clear();
}

void RandomSortingFilter::start() {
    dropHeld();
}

bool RandomSortingFilter::put(Successor* successor) {
    if (successor != nullptr) held.push_back(holdable(*successor));
    return true;
}

bool RandomSortingFilter::after(bool) {
    const size_t count = held.size();
    for (size_t i = 1; i < count; ++i) {
        // Draws j from 0 to i, so an element may stay put. With three held, i = 1 picks from 0..1
        // and i = 2 from 0..2.
        const auto j = static_cast<size_t>(lrand48()) % (i + 1);
        if (j != i) std::swap(held[i], held[j]);
    }
    // Declared outside the try so that the handler knows how far it got. If five are held and
    // index 2 throws, only 3 and 4 are released.
    size_t passed = 0;
    try {
        for (; passed < count; ++passed)
            next->put(&held[passed]);
    } catch (...) {
        // The successor being passed belongs to the stage that threw.
        dropHeld(passed + 1);
        throw;
    }
    held.clear();
    return true;
}

CostSortingFilter::~CostSortingFilter() {
    dropHeld();
}

void CostSortingFilter::dropHeld(size_t first) {
    for (size_t i = first; i < held.size(); ++i)
        held[i].successor.state->release();
    held.clear();
}

void CostSortingFilter::setProperty(const char* key, void* value) {
    // Keys are compared by address, so the caller must pass this very constant, not an equal
    // string.
    if (key == pipeline::property::PRUNING) costFunction = costFunctionOf(value);
}

void CostSortingFilter::start() {
    dropHeld();
}

bool CostSortingFilter::put(Successor* successor) {
    if (successor == nullptr) return true;
    const int32_t cost = costFunction(*successor->state);
    // Cost and tie-break are fixed here once, which keeps the comparison in after consistent while
    // sorting.
    held.push_back({cost, static_cast<int32_t>(lrand48()), holdable(*successor)});
    return true;
}

bool CostSortingFilter::after(bool accepted) {
    // Entries (cost, tie-break) (3,5), (7,1), (3,2) sort to (3,2), (3,5), (7,1) and leave reversed
    // as (7,1), (3,5), (3,2).
    std::sort(held.begin(), held.end(), [](const Entry& a, const Entry& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.tieBreak < b.tieBreak;
    });
    // The most expensive first, so that a stack behind the stage gives back the cheapest first.
    std::reverse(held.begin(), held.end());
    size_t passed = 0;
    try {
        for (; passed < held.size(); ++passed)
            next->put(&held[passed].successor);
    } catch (...) {
        dropHeld(passed + 1);
        throw;
    }
    held.clear();
    return accepted;
}

pipeline::Connectable* createRandomSortingFilter(pipeline::StageRegistry&, const char*) {
    return new RandomSortingFilter();
}

pipeline::Connectable* createCostSortingFilter(pipeline::StageRegistry&, const char*) {
    return new CostSortingFilter();
}
