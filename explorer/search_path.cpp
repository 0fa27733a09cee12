/*
 * Keeps a depth-first stack and a hash table over the same nodes in step: push enters a node in
 * both, leave takes it out of both and parks it in freeNodes. Pop and clear both go through leave,
 * and pop first enters the state into the passed list.
 */
#include "explorer/search_path.h"

#include "foundation/base/murmur_hash.h"
#include "runtime/location.h"

SearchPath::~SearchPath() {
    // Must come first: it moves the nodes still on the path to freeNodes, so the loop below
    // deletes those too.
    clear();
    for (Node* node : freeNodes)
        delete node;
}

uint32_t discreteHash(const SymbolicState& state, std::vector<int32_t>& scratch) {
    const int32_t processCount = state.getProcessCount();
    scratch.resize(static_cast<size_t>(processCount));
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        scratch[static_cast<size_t>(process)] = location != nullptr ? location->getNumber() : -1;
    }
    // The location hash seeds the second hash, so both parts count. Different discrete parts may
    // still collide, so equal hashes prove nothing.
    const uint32_t locationHash = base::murmurHash2(scratch.data(), scratch.size() * sizeof(int32_t), 0);
    const IntValueVector& variables = state.getVariableVector();
    return base::murmurHash2(variables.getValues(),
                             static_cast<size_t>(variables.getSize()) * sizeof(int32_t), locationHash);
}

void SearchPath::push(uint32_t hash, SymbolicState* state, const Edge* const* transition,
                      const ExpressionHandle& predicate) {
    Node* node;
    if (freeNodes.empty()) {
        node = new Node{};
    } else {
        node = freeNodes.back();
        freeNodes.pop_back();
    }
    node->link.hash = hash;
    node->state = state;
    node->transition = transition;
    node->predicate = predicate;
    node->below = top;
    // A reused node still carries the answers for its former step.
    node->stepSetsClock = -1;
    node->stepRecorded = false;
    top = node;
    table.insert(&node->link);
}

void SearchPath::leave(Node* node) {
    top = node->below;
    table.remove(&node->link);
    releaseState(node->state);
    node->state = nullptr;
    node->predicate.release();
    freeNodes.push_back(node);
}

void SearchPath::pop() {
    Node* node = top;
    // Comes before leave, which gives the state back. The state is null after disownTop, and then
    // nothing is entered.
    if (node->state != nullptr) passed.insert(*node->state);
    leave(node);
}

void SearchPath::clear() {
    while (top != nullptr)
        leave(top);
}

bool SearchPath::disownTop(const SymbolicState* state) noexcept {
    if (top == nullptr || top->state != state) return false;
    top->state = nullptr;
    return true;
}
