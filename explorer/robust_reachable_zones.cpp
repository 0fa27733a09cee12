#include "explorer/robust_reachable_zones.h"

#include <algorithm>

#include "explorer/search_path.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/merge_reduce.h"
#include "runtime/edge_array.h"

bool ReachableZones::put(Successor* successor) {
    SymbolicState* state = successor->state;
    try {
        const Widening widening = widen(*state);
        if (widening == Widening::none) {
            state->release();
            return true;
        }
        // A zone that took the place of smaller ones shows that the search went on from zones too
        // small: its successors cover theirs, which may still wait, so it goes first; at the back of
        // the queue it would come after them, and each would be expanded in turn.
        if (widening == Widening::replacing)
            waiting.push_front(state);
        else
            waiting.push_back(state);
    } catch (...) {
        state->release();
        throw;
    }
    if (goalTest != nullptr) goalTest->put(successor);
    return true;
}

ReachableZones::Widening ReachableZones::widen(const SymbolicState& state) {
    std::vector<SymbolicState*>& bucket = unions[discreteHash(state, scratch)];
    for (SymbolicState* known : bucket) {
        if (!known->equalsDiscrete(state)) continue;
        dbm::fed_t& zone = known->getZone();
        // Each DBM of the state inside a single DBM of the union is known; the others join it.
        // Cheaper than exact inclusion, and enough to end the search: a DBM that joins is met by
        // itself the next time.
        Widening widening = Widening::none;
        for (const dbm::matrix_t& matrix : state.getZone()) {
            if (zone.someDBMIncludes(matrix)) continue;
            const uint32_t before = zone.size();
            dbm::operator|=(zone, matrix);
            if (zone.size() <= before)
                widening = Widening::replacing;
            else if (widening == Widening::none)
                widening = Widening::adding;
        }
        if (widening != Widening::none) grown.push_back(known);
        return widening;
    }
    SymbolicState* first = state.clone();
    try {
        bucket.push_back(first);
    } catch (...) {
        first->release();
        throw;
    }
    grown.push_back(first);
    return Widening::adding;
}

SymbolicState* ReachableZones::takeWaiting() {
    while (!waiting.empty()) {
        SymbolicState* state = waiting.front();
        waiting.pop_front();
        // A DBM that has left the union lies inside a larger one that arrived later and waits
        // behind it: only the DBMs still in the union are expanded here.
        const dbm::fed_t& known = find(*state)->getZone();
        dbm::fed_t& zone = state->getZone();
        uint32_t kept = 0;
        for (const dbm::matrix_t& matrix : zone)
            if (known.hasDBM(matrix)) ++kept;
        if (kept == 0) {
            state->release();
            continue;
        }
        if (kept < zone.size()) {
            dbm::fed_t left(zone.getDimension());
            for (const dbm::matrix_t& matrix : zone)
                if (known.hasDBM(matrix)) dbm::operator|=(left, matrix);
            zone = left;
        }
        return state;
    }
    return nullptr;
}

const SymbolicState* ReachableZones::find(const SymbolicState& state) {
    const auto bucket = unions.find(discreteHash(state, scratch));
    if (bucket == unions.end()) return nullptr;
    for (const SymbolicState* known : bucket->second)
        if (known->equalsDiscrete(state)) return known;
    return nullptr;
}

void ReachableZones::reduceGrown() {
    std::sort(grown.begin(), grown.end());
    grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
    // A merge keeps every DBM inside one of the new list, so what was covered DBM by DBM stays so.
    for (SymbolicState* state : grown)
        dbm::mergeReduce(state->getZone(), 0, 0);
    grown.clear();
}

void ReachableZones::clear() noexcept {
    grown.clear();
    for (auto& entry : unions)
        for (SymbolicState* known : entry.second)
            known->release();
    unions.clear();
    for (SymbolicState* state : waiting)
        state->release();
    waiting.clear();
}

bool TransitionCollector::put(Successor* successor) {
    if (successor->edges[0] != nullptr) transitions.push_back(EdgeArrayPool::intern(successor->edges));
    return true;
}

bool WidenToReachable::put(Successor* successor) {
    if (zones != nullptr) {
        const SymbolicState* known = zones->find(*successor->state);
        if (known != nullptr && dbm::isIncludedIn(successor->state->getZone(), known->getZone()))
            successor->state->getZone() = known->getZone();
    }
    return next->put(successor);
}
