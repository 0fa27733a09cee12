/*
 * Checks each new state against the search path before pushing it. put follows the hash chain,
 * filters for equal discrete parts and intersecting zones, and lets closesCycle decide; the first
 * real cycle goes to the next stage and ends the search of the chain. closesCycle gets its
 * predecessor zones from stepBackInto. A state that closed a cycle stays in cycleClosingState
 * until it is taken, disowned or cleared.
 */
#include "explorer/dfs_stack.h"

#include "explorer/time_passage.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_intersection.h"
#include "runtime/system.h"

DFSStack::~DFSStack() {
    clear();
}

bool DFSStack::put(Successor* successor) {
    SymbolicState* state = successor->state;
    const uint32_t hash = path.hashOf(*state);
    for (const base::HashNode* link = path.chain(hash); link != nullptr; link = link->next) {
        if (link->hash != hash) continue;
        const Node& node = SearchPath::nodeOf(link);
        if (!state->equalsDiscrete(*node.state) || !state->getZone().intersects(node.state->getZone()))
            continue;
        bool closes;
        try {
            closes = closesCycle(node, *successor);
        } catch (...) {
            // The state is not on the path yet, so it has to be given back here before the
            // exception leaves.
            state->release();
            throw;
        }
        if (!closes) continue;
        // Later members of the checker's fan-out may still report this state; the checker gives it
        // back once they are done.
        cycleClosingState = state;
        std::pair<int32_t, int32_t> loop(node.state->traceIndex, state->traceIndex);
        next->put(&loop);
        return true;
    }
    path.push(hash, state, successor->edges, successor->predicate);
    return true;
}

dbm::fed_t DFSStack::stepBackInto(SymbolicState& earlier, const Step& later) {
    // A copy, because the fixpoint still needs the later step's own zone. The delay came after the
    // transition, so going backwards it is undone first.
    dbm::fed_t zone = later.zone;
    if (timeMayPass(*later.state)) takePast(*later.state, zone);
    earlier.getSystem()->stepBack(earlier, later.transition, zone, later.predicate);
    return zone;
}

bool DFSStack::closesCycle(const Node& node, const Successor& successor) {
    SymbolicState& state = *successor.state;
    if (dbm::isIncludedIn(node.state->getZone(), state.getZone())) return true;
    dbm::fed_t zone = state.getZone();
    zone &= node.state->getZone();
    if (zone.isEmpty()) return false;
    // Backward walk: each step's predecessor on the cycle is the next step, the last one's is the first.
    steps.clear();
    steps.push_back({successor.edges, successor.predicate.get(), &state, zone});
    for (const Node* x = path.getTop(); x != &node; x = x->below) {
        dbm::fed_t back = stepBackInto(*x->state, steps.back());
        back &= x->state->getZone();
        steps.push_back({x->transition, x->predicate.get(), x->state, back});
    }
    // Fixpoint around the cycle.
    size_t earlier = 0;
    // The new state stands in for N, which gets no step of its own. With steps 0 (new state), 1
    // (top) and 2 (just above N), the pairs (earlier, later) run (0,2), (1,0), (2,1), (0,2). One
    // inclusion is enough to stop: the other zones were already computed from their current
    // successors, so another round would change nothing.
    size_t later = steps.size() - 1;
    bool closes = false;
    for (;;) {
        Step& b = steps[earlier];
        dbm::fed_t back = stepBackInto(*b.state, steps[later]);
        if (dbm::isIncludedIn(b.zone, back)) {
            closes = true;
            break;
        }
        b.zone &= back;
        if (b.zone.isEmpty()) break;
        if (earlier == steps.size() - 1) {
            earlier = 0;
            later = steps.size() - 1;
        } else {
            later = earlier;
            ++earlier;
        }
    }
    steps.clear();
    return closes;
}

void DFSStack::disown(const SymbolicState* state) noexcept {
    // If the state is not the path's top it may be the one kept aside; forgetting it keeps clear
    // from releasing it a second time.
    if (!path.disownTop(state) && cycleClosingState == state) cycleClosingState = nullptr;
}

void DFSStack::clear() {
    path.clear();
    if (cycleClosingState != nullptr) takeCycleClosingState()->release();
}
