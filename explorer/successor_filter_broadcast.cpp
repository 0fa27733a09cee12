/*
 * Splits a broadcast transition by the clock guards of its receivers and leaves other transitions
 * to the base stage. For a broadcast with further edges, holdBack opens a group whose first part
 * holds only the sender, then addReceiver and addOtherEdge refine the parts edge by edge. The
 * groups wait until put signals the end of the state, when releaseGroups can compare them with one
 * another, drop duplicates and build the successors. While a group is being split, the held
 * state's zone is scratch space and its discrete part stays that of the source.
 */
#include "explorer/successor_filter_broadcast.h"

#include <algorithm>

#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/merge_reduce.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/clock_constraints.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"

// Edges are compared by address and in order; the unused null slots do not count.
bool SuccessorFilterBroadcast::BroadcastHelper::sameEdges(const BroadcastHelper& other) const {
    return edgeCount == other.edgeCount &&
           std::equal(edges.begin(), edges.begin() + edgeCount, other.edges.begin());
}

SuccessorFilterBroadcast::~SuccessorFilterBroadcast() {
    dropGroups();
}

void SuccessorFilterBroadcast::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SYSTEM) {
        const auto* system = static_cast<System*>(value);
        // Three static processes give four slots: up to three edges and the terminating null.
        edgeCapacity = static_cast<uint32_t>(system->getStaticProcesses().size()) + 1;
        // Both caches go together: `madeHere` holds bare addresses of expressions that the handles
        // in `predicates` keep alive.
        predicates.clear();
        madeHere.clear();
    }
    SuccessorFilter::setProperty(key, value);
}

void SuccessorFilterBroadcast::start() {
    dropGroups();
}

bool SuccessorFilterBroadcast::put(Successor* successor) {
    if (successor == nullptr || successor->edges[0] == nullptr) {
        releaseGroups();
        return false;
    }
    try {
        int32_t channel;
        try {
            channel = successor->edges[0]->evaluateSync(*successor->state);
        } catch (...) {
            successor->state->release();
            throw;
        }
        // These successors go on at once, even while broadcasts of the same state are held back,
        // so the output order can differ from the input order.
        if (!ChannelRegistry::isBroadcastSend(channel)) return SuccessorFilter::put(successor);
        return putBroadcast(*successor, channel);
    } catch (...) {
        dropGroups();
        throw;
    }
}

bool SuccessorFilterBroadcast::putBroadcast(Successor& successor, int32_t channel) {
    SymbolicState* state = successor.state;
    try {
        // The sender takes part in every part, so its guard is applied once, before any splitting;
        // the predicate sees the narrowed zone.
        const bool enabled = successor.edges[0]->evaluateClockGuard(*state) &&
                             (!successor.predicate || successor.predicate->evaluate(*state) != 0);
        if (!enabled) {
            state->release();
            return false;
        }
        if (successor.edges[1] != nullptr) {
            holdBack(successor, channel);
            return true;
        }
        // With no further edge there is nothing to split, and the guards are already applied, so
        // the base's applyTransition is not needed.
        apply(successor);
    } catch (...) {
        // A held-back state belongs to its group, which the caller drops.
        if (groupCount == 0 || groups[groupCount - 1].pendingState != state) state->release();
        throw;
    }
    return next->put(&successor);
}

SuccessorFilterBroadcast::BroadcastHelper* SuccessorFilterBroadcast::newPart(const dbm::fed_t& zone) {
    if (freeParts.empty()) {
        partStore.push_back(std::make_unique<BroadcastHelper>());
        freeParts.push_back(partStore.back().get());
    }
    BroadcastHelper* part = freeParts.back();
    freeParts.pop_back();
    part->zone = zone;
    // A recycled part still has its old edges. Nulling the whole array keeps the list
    // null-terminated however many edges are added later.
    part->edges.assign(edgeCapacity, nullptr);
    part->edgeCount = 0;
    part->predicate = nullptr;
    return part;
}

// The original must not be in the free list, or the part taken from it could be the original
// itself.
SuccessorFilterBroadcast::BroadcastHelper* SuccessorFilterBroadcast::newPart(
    const BroadcastHelper& original) {
    BroadcastHelper* part = newPart(original.zone);
    std::copy(original.edges.begin(), original.edges.end(), part->edges.begin());
    part->edgeCount = original.edgeCount;
    part->predicate = original.predicate;
    return part;
}

void SuccessorFilterBroadcast::holdBack(Successor& successor, int32_t channel) {
    SymbolicState& state = *successor.state;
    if (groupCount == groups.size()) groups.emplace_back();
    Group& group = groups[groupCount++];
    group.parts.clear();
    group.channel = channel;
    // Set before any step that can throw: from here on dropGroups releases the state, and the
    // handler in putBroadcast recognises that it no longer should.
    group.pendingState = &state;
    // Saved because the splitting below overwrites the state's zone.
    sourceZone = state.getZone();

    BroadcastHelper* first = newPart(state.getZone());
    group.parts.push_back(first);
    first->edges[0] = successor.edges[0];
    first->edgeCount = 1;
    first->predicate = successor.predicate;
    // With x in [0, 5] and one receiver guarded by x >= 3, the result is two parts: the sender
    // alone on [0, 3), with the negated guard as predicate, and sender plus receiver on [3, 5].
    for (const Edge* const* edge = successor.edges + 1; *edge != nullptr; ++edge) {
        if ((*edge)->evaluateSync(state) < 1)
            addReceiver(group, *edge, state);
        else
            addOtherEdge(group, *edge, state);
    }
    // Runs after the last edge, since any of the edges may be the one that moves a committed
    // process.
    if (state.isCommitted(-1)) keepPartsMovingCommitted(group, state);
}

void SuccessorFilterBroadcast::keepPartsMovingCommitted(Group& group, const SymbolicState& state) {
    splitParts.clear();
    for (BroadcastHelper* part : group.parts) {
        bool moves = false;
        // The locations read here are still the source's, because processes move only in apply.
        for (uint32_t i = 0; i < part->edgeCount && !moves; ++i)
            moves = state.getLocation(part->edges[i]->getProcess()->getIndex())->isCommitted();
        if (moves) {
            splitParts.push_back(part);
        } else {
            freeParts.push_back(part);
        }
    }
    group.parts.swap(splitParts);
}

void SuccessorFilterBroadcast::addReceiver(Group& group, const Edge* edge, SymbolicState& state) {
    // The process stays out only where none of its receiving edges is enabled: the other combinations
    // take it along by those edges, so the part without it is cut by all of their guards, not just
    // this one's.
    bool collected = false;
    splitParts.clear();
    for (BroadcastHelper* part : group.parts) {
        // The state's zone is free for scratch work: each part keeps its own.
        state.getZone() = part->zone;
        // Narrows only the state's copy; the part's own zone stays whole for leaveOut.
        const bool enabled = edge->evaluateClockGuard(state);
        // A trivial guard holds throughout the part, so the receiver joins it and there is no
        // remainder to split off.
        if (enabled && edge->getClockGuard()->isTrivial()) {
            part->edges[part->edgeCount++] = edge;
            splitParts.push_back(part);
            continue;
        }
        BroadcastHelper* taking = nullptr;
        if (enabled) {
            // Copied before leaveOut cuts the part's zone and extends its predicate in place; the
            // copy must keep the old predicate.
            taking = newPart(*part);
            taking->zone = state.getZone();
            taking->edges[taking->edgeCount++] = edge;
        }
        // Must follow the saving of the narrowed zone above, because collecting puts the source
        // zone back into the state. The list does not depend on the part, so one collection serves
        // all parts.
        if (!collected) collectReceivingEdges(edge, state);
        collected = true;
        if (leaveOut(*part, state)) {
            splitParts.push_back(part);
        } else {
            freeParts.push_back(part);
        }
        if (taking != nullptr) splitParts.push_back(taking);
    }
    group.parts.swap(splitParts);
}

// Each guard is tested on what the earlier cuts left. From x in [0, 10], the guards x >= 7 and x
// <= 2 leave (2, 7) and add two negations; a guard that misses the remaining zone adds none.
bool SuccessorFilterBroadcast::leaveOut(BroadcastHelper& part, SymbolicState& state) {
    for (const Edge* receiving : receivingEdges) {
        state.getZone() = part.zone;
        if (!receiving->evaluateClockGuard(state)) continue;
        if (receiving->getClockGuard()->isTrivial()) return false;
        part.zone -= state.getZone();
        if (part.zone.isEmpty()) return false;
        part.predicate = withLeftOut(part.predicate, receiving);
    }
    // Subtraction can break the zone into many pieces, so they are merged once, after the last
    // cut.
    dbm::mergeReduce(part.zone, 0, 0);
    return true;
}

void SuccessorFilterBroadcast::collectReceivingEdges(const Edge* edge, SymbolicState& state) {
    receivingEdges.clear();
    // Whole guards read clocks too: they are read on the zone the broadcast came with, not on a part.
    state.getZone() = sourceZone;
    const int32_t channel = edge->evaluateSync(state);
    const Process& process = *edge->getProcess();
    const Location* location = state.getLocation(process.getIndex());
    for (const EdgeHandle& handle : process.getOutgoing(location->getIndex())) {
        const Edge* other = handle.get();
        if (other->evaluateGuard(state) && other->evaluateSync(state) == channel)
            receivingEdges.push_back(other);
    }
}

ExpressionHandle SuccessorFilterBroadcast::withLeftOut(const ExpressionHandle& predicate, const Edge* edge) {
    // A predicate from elsewhere may be made anew for every successor: it is not kept.
    if (predicate && madeHere.count(predicate.get()) == 0)
        return conjoin(predicate, withLeftOut(nullptr, edge));
    // Leaving out a and then b looks up (null, a), giving not-a, and then (not-a, b), giving the
    // conjunction. Parts that leave out the same edges in the same order share one expression.
    ExpressionHandle& made = predicates[{predicate.get(), edge}];
    if (!made) {
        const ExpressionHandle negated = edge->getClockGuard()->negate();
        made = predicate ? conjoin(predicate, negated) : negated;
        // Marks the result as kept, so that a later conjunction onto it is cached too.
        madeHere.insert(made.get());
    }
    return made;
}

// Unlike a receiver, this edge belongs to the transition unconditionally: a part where its guard
// fails is discarded instead of being split.
void SuccessorFilterBroadcast::addOtherEdge(Group& group, const Edge* edge, SymbolicState& state) {
    splitParts.clear();
    for (BroadcastHelper* part : group.parts) {
        state.getZone() = part->zone;
        if (edge->evaluateClockGuard(state)) {
            part->zone = state.getZone();
            part->edges[part->edgeCount++] = edge;
            splitParts.push_back(part);
        } else {
            freeParts.push_back(part);
        }
    }
    group.parts.swap(splitParts);
}

// If one process can receive by r1 or r2, the groups for r1 and r2 both yield the part with the
// sender alone, cut by both guards. The first group's copy is found covered by the second's and is
// dropped.
void SuccessorFilterBroadcast::removeDuplicateParts() {
    for (size_t i = 0; i < groupCount; ++i) {
        std::vector<BroadcastHelper*>& parts = groups[i].parts;
        for (size_t p = 0; p < parts.size();) {
            bool covered = false;
            for (size_t j = 0; j < groupCount && !covered; ++j) {
                if (j == i || groups[j].channel != groups[i].channel) continue;
                for (const BroadcastHelper* other : groups[j].parts)
                    if (parts[p]->sameEdges(*other) && dbm::isIncludedIn(parts[p]->zone, other->zone)) {
                        covered = true;
                        break;
                    }
            }
            if (covered) {
                freeParts.push_back(parts[p]);
                // Erased at once, so the equal part in the later group no longer finds this one
                // and survives. The index stays put because the next part moves into its place.
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(p));
            } else {
                ++p;
            }
        }
    }
}

void SuccessorFilterBroadcast::releaseGroups() {
    if (groupCount == 0) return;
    try {
        if (groupCount >= 2) removeDuplicateParts();
        for (size_t g = 0; g < groupCount; ++g) {
            Group& group = groups[g];
            SymbolicState* pending = group.pendingState;
            if (group.parts.empty()) {
                // Cleared before the release so that dropGroups cannot release the state a second
                // time.
                group.pendingState = nullptr;
                pending->release();
                continue;
            }
            for (size_t p = 0; p < group.parts.size(); ++p) {
                const BroadcastHelper& part = *group.parts[p];
                const bool last = p + 1 == group.parts.size();
                // Three parts need two clones. The pending state itself goes last, because apply
                // moves its processes and it could not serve as a source for cloning afterwards.
                SymbolicState* state = last ? pending : pending->cloneDiscrete();
                if (last) group.pendingState = nullptr;
                // Needed for the pending state as well, whose zone is left over from the
                // splitting.
                state->getZone() = part.zone;
                // The part's edge array is recycled, so the successor gets an interned copy. The
                // guards are already cut into the zone, hence apply without another guard test.
                Successor successor{state, EdgeArrayPool::intern(part.edges.data()), part.predicate};
                try {
                    apply(successor);
                } catch (...) {
                    state->release();
                    throw;
                }
                // Outside the inner handler, since the state now belongs to the next stage. The
                // answer is ignored: a rejected part does not hold up the others.
                next->put(&successor);
            }
        }
    } catch (...) {
        dropGroups();
        throw;
    }
    // Each pending state has been handed on or released by now, so this only recycles the parts.
    dropGroups();
}

void SuccessorFilterBroadcast::dropGroups() noexcept {
    for (size_t g = 0; g < groupCount; ++g) {
        Group& group = groups[g];
        if (group.pendingState != nullptr) group.pendingState->release();
        group.pendingState = nullptr;
        for (BroadcastHelper* part : group.parts) {
            // Lets go of the expression, so that an idle part does not keep a predicate from
            // another stage alive.
            part->predicate = nullptr;
            freeParts.push_back(part);
        }
        group.parts.clear();
    }
    groupCount = 0;
}

pipeline::Connectable* createSuccessorFilterBroadcast(pipeline::StageRegistry&, const char*) {
    return new SuccessorFilterBroadcast();
}
