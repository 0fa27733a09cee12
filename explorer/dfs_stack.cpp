#include "explorer/dfs_stack.h"

#include "explorer/time_passage.h"
#include "foundation/base/murmur_hash.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_intersection.h"
#include "runtime/location.h"
#include "runtime/system.h"

DFSStack::~DFSStack() {
    clear();
    for (Node* node : freeNodes)
        delete node;
}

uint32_t DFSStack::hashOf(const SymbolicState& state, std::vector<int32_t>& locationIndices) {
    const int32_t processCount = state.getProcessCount();
    locationIndices.resize(static_cast<size_t>(processCount));
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        locationIndices[static_cast<size_t>(process)] = location != nullptr ? location->getNumber() : -1;
    }
    const uint32_t locationHash =
        base::murmurHash2(locationIndices.data(), locationIndices.size() * sizeof(int32_t), 0);
    const IntValueVector& variables = state.getVariableVector();
    return base::murmurHash2(variables.getValues(),
                             static_cast<size_t>(variables.getSize()) * sizeof(int32_t), locationHash);
}

bool DFSStack::put(Successor* successor) {
    SymbolicState* state = successor->state;
    const uint32_t hash = hashOf(*state, locationIndices);
    for (base::HashNode* link = table.getChain(hash); link != nullptr; link = link->next) {
        if (link->hash != hash) continue;
        const Node& node = *reinterpret_cast<Node*>(link);
        if (!state->equalsDiscrete(*node.state) || !state->getZone().intersects(node.state->getZone()))
            continue;
        bool closes;
        try {
            closes = closesCycle(node, *successor);
        } catch (...) {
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
    Node* node = newNode();
    node->link.hash = hash;
    node->state = state;
    node->transition = successor->edges;
    node->predicate = successor->predicate;
    node->below = top;
    top = node;
    table.insert(&node->link);
    return true;
}

dbm::fed_t DFSStack::stepBackInto(SymbolicState& earlier, const Step& later) {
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
    for (Node* x = top; x != &node; x = x->below) {
        dbm::fed_t back = stepBackInto(*x->state, steps.back());
        back &= x->state->getZone();
        steps.push_back({x->transition, x->predicate.get(), x->state, back});
    }
    // Fixpoint around the cycle.
    size_t earlier = 0;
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

DFSStack::Node* DFSStack::newNode() {
    if (freeNodes.empty()) return new Node{};
    Node* node = freeNodes.back();
    freeNodes.pop_back();
    return node;
}

void DFSStack::leave(Node* node) {
    top = node->below;
    table.remove(&node->link);
    releaseState(node->state);
    node->state = nullptr;
    node->predicate.release();
    freeNodes.push_back(node);
}

void DFSStack::pop() {
    Node* node = top;
    if (node->state != nullptr) passed.insert(*node->state);
    leave(node);
}

void DFSStack::disown(const SymbolicState* state) noexcept {
    if (top != nullptr && top->state == state)
        top->state = nullptr;
    else if (cycleClosingState == state)
        cycleClosingState = nullptr;
}

void DFSStack::clear() {
    while (top != nullptr)
        leave(top);
    if (cycleClosingState != nullptr) takeCycleClosingState()->release();
}
