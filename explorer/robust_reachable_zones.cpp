#include "explorer/robust_reachable_zones.h"

#include <algorithm>

#include "explorer/queue_ahead_rule.h"
#include "explorer/search_path.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/merge_reduce.h"
#include "runtime/edge_array.h"

bool ReachableZones::put(Successor* successor) {
    SymbolicState* state = successor->state;
    try {
        Union& known = unionOf(*state);
        if (!widen(known, *state)) {
            state->release();
            return true;
        }
        const Waiting entry{state, &known, static_cast<uint32_t>(serials.size() - 1)};
        if (goesAhead()) {
            waiting.push_front(entry);
        } else {
            waiting.push_back(entry);
        }
    } catch (...) {
        state->release();
        throw;
    }
    if (goalTest != nullptr) goalTest->put(successor);
    return true;
}

ReachableZones::Union& ReachableZones::unionOf(const SymbolicState& state) {
    std::vector<Union*>& bucket = unions[discreteHash(state, scratch)];
    for (Union* known : bucket)
        if (known->state->equalsDiscrete(state)) return *known;
    bucket.reserve(bucket.size() + 1);
    SymbolicState* first = state.cloneWithZone(dbm::fed_t(state.getZone().getDimension()));
    Union* created;
    try {
        created = new Union{first, {}, false};
    } catch (...) {
        first->release();
        throw;
    }
    bucket.push_back(created);
    return *created;
}

bool ReachableZones::widen(Union& known, const SymbolicState& state) {
    replaced.clear();
    const auto serial = static_cast<uint32_t>(serials.size());
    const uint32_t parent = expandingSerial;
    serials.push_back({parent, parent != 0 ? serials[parent].depth + 1 : 0, 0, 0, false});
    std::vector<Piece>& pieces = known.pieces;
    const uint32_t dim = state.getZone().getDimension();
    bool changed = false;
    for (const dbm::matrix_t& matrix : state.getZone()) {
        // One scan finds a DBM of the union that holds this one, or else every DBM this one holds,
        // which leave for it; the others keep their order, which the merge at the end of the pass
        // starts from. A DBM inside a single DBM of the union is known: cheaper than exact inclusion,
        // and enough to end the search, since a DBM that joins is met by itself the next time.
        bool covered = false;
        size_t kept = 0;
        size_t at = 0;
        for (; at < pieces.size(); ++at) {
            const dbm::Relation relation =
                dbm::relation(matrix.getMatrix(), pieces[at].matrix.getMatrix(), dim);
            if ((relation & dbm::Subset) != 0) {
                covered = true;
                break;
            }
            if (relation != dbm::Superset) {
                if (kept != at) pieces[kept] = std::move(pieces[at]);
                ++kept;
                continue;
            }
            changed = true;
            const uint32_t owner = pieces[at].serial;
            if (owner == 0) continue;
            Serial& swallowed = serials[owner];
            if (swallowed.expanded) {
                replaced.push_back(owner);
            } else if (--swallowed.piecesLeft == 0 && owner != serial) {
                // A state none of whose DBMs is left is not expanded: each lies inside one that waits.
                leaves(owner);
            }
        }
        if (kept != at) {
            const auto end = std::move(pieces.begin() + static_cast<std::ptrdiff_t>(at), pieces.end(),
                                       pieces.begin() + static_cast<std::ptrdiff_t>(kept));
            pieces.erase(end, pieces.end());
        }
        if (covered) continue;
        pieces.push_back({matrix, serial});
        ++serials[serial].piecesLeft;
        changed = true;
    }
    if (changed && !known.grown) {
        grown.push_back(&known);
        known.grown = true;
    }
    if (serials[serial].piecesLeft == 0) {
        serials.pop_back();
        return false;
    }
    if (parent != 0) ++serials[parent].waitingSuccessors;
    return true;
}

bool ReachableZones::goesAhead() const {
    return goesAheadOfQueue(
        replaced, expandingSerial, [&](uint32_t serial) { return serials[serial].parent; },
        [&](uint32_t serial) { return serials[serial].depth; },
        [&](uint32_t serial) { return serials[serial].waitingSuccessors; });
}

void ReachableZones::leaves(uint32_t serial) {
    const uint32_t parent = serials[serial].parent;
    if (parent != 0) --serials[parent].waitingSuccessors;
}

SymbolicState* ReachableZones::takeWaiting() {
    while (!waiting.empty()) {
        const Waiting next = waiting.front();
        waiting.pop_front();
        Serial& serial = serials[next.serial];
        if (serial.piecesLeft == 0) {
            next.state->release();
            continue;
        }
        leaves(next.serial);
        serial.expanded = true;
        expandingSerial = next.serial;
        // A DBM that has left the union lies inside a larger one that waits: only the DBMs still in
        // the union are expanded here.
        dbm::fed_t& zone = next.state->getZone();
        if (serial.piecesLeft < zone.size()) {
            try {
                dbm::fed_t left(zone.getDimension());
                for (const Piece& piece : next.owner->pieces)
                    if (piece.serial == next.serial)
                        left.pushNode(dbm::FedNode::create(nullptr, piece.matrix));
                zone = left;
            } catch (...) {
                next.state->release();
                throw;
            }
        }
        return next.state;
    }
    return nullptr;
}

const SymbolicState* ReachableZones::find(const SymbolicState& state) {
    const auto bucket = unions.find(discreteHash(state, scratch));
    if (bucket == unions.end()) return nullptr;
    for (const Union* known : bucket->second)
        if (known->state->equalsDiscrete(state)) return known->state;
    return nullptr;
}

void ReachableZones::endPass() {
    for (const Waiting& entry : waiting)
        entry.state->release();
    waiting.clear();
    serials.resize(1);
    expandingSerial = 0;
    for (Union* known : grown) {
        dbm::fed_t& zone = known->state->getZone();
        // The list holds the newest DBM first, as a union built DBM by DBM would.
        dbm::fed_t merged(zone.getDimension());
        for (const Piece& piece : known->pieces)
            merged.pushNode(dbm::FedNode::create(nullptr, piece.matrix));
        // A merge keeps every DBM inside one of the new list, so what was covered DBM by DBM stays so.
        dbm::mergeReduce(merged, 0, 0);
        known->pieces.clear();
        for (const dbm::matrix_t& matrix : merged)
            known->pieces.push_back({matrix, 0});
        std::reverse(known->pieces.begin(), known->pieces.end());
        zone = merged;
        known->grown = false;
    }
    grown.clear();
}

void ReachableZones::clear() noexcept {
    grown.clear();
    for (auto& entry : unions) {
        for (Union* known : entry.second) {
            known->state->release();
            delete known;
        }
    }
    unions.clear();
    for (const Waiting& entry : waiting)
        entry.state->release();
    waiting.clear();
    serials.resize(1);
    replaced.clear();
    expandingSerial = 0;
}

bool TransitionCollector::put(Successor* successor) {
    if (successor->edges[0] != nullptr) transitions.push_back(EdgeArrayPool::intern(successor->edges));
    return true;
}

bool WidenToReachable::put(Successor* successor) {
    SymbolicState* state = successor->state;
    const SymbolicState* known = zones != nullptr ? zones->find(*state) : nullptr;
    if (known == nullptr || !dbm::isIncludedIn(state->getZone(), known->getZone()))
        return next->put(successor);
    before = state->getZone();
    state->getZone() = known->getZone();
    widened = state;
    // The state may be given back on the way, and its address reused.
    struct Forget {
        WidenToReachable& stage;
        ~Forget() {
            stage.widened = nullptr;
            stage.before.setEmpty();
        }
    } forget{*this};
    return next->put(successor);
}
