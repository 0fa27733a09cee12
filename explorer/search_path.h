// The states of a depth-first search path, indexed by a hash of their discrete part (location
// numbers, then integer values), so that a new state that meets one of them is found at once. Both
// depth-first checkers keep their path here: the liveness search to find cycles, the robust search to
// find cycles to accelerate.
//
// The path owns its states: a node leaving it gives its state back, a popped node enters it into the
// passed list first. Nodes are reused, so pushing allocates nothing once warm.
#ifndef KALVEX_EXPLORER_SEARCH_PATH_H
#define KALVEX_EXPLORER_SEARCH_PATH_H

#include <cstdint>
#include <vector>

#include "explorer/passed_list.h"
#include "foundation/base/hash_table.h"
#include "runtime/symbolic_state.h"

// The hash of a state's discrete part (location numbers, then integer values); `scratch` holds the
// location numbers meanwhile.
uint32_t discreteHash(const SymbolicState& state, std::vector<int32_t>& scratch);

class SearchPath {
  public:
    struct Node {
        base::HashNode link;
        SymbolicState* state;
        // Interned: the transition by which the state was reached.
        const Edge* const* transition;
        ExpressionHandle predicate;
        Node* below;
        // Whether the step into this state sets a clock: -1 until a robust search asks, which then
        // keeps its answer for as long as the node is on the path.
        mutable int8_t stepSetsClock;
        // Which clocks the step into this state bounds from above and which it resets (one bit per
        // clock): recorded when a robust search first asks, kept while the node is on the path.
        mutable bool stepRecorded;
        mutable std::vector<uint32_t> stepBounded;
        mutable std::vector<uint32_t> stepReset;
    };

    // The passed list is not owned; popped states are entered into it.
    explicit SearchPath(PassedList& passed) : passed(passed) {}
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;
    ~SearchPath();

    // The hash of a state's discrete part.
    uint32_t hashOf(const SymbolicState& state) { return discreteHash(state, locationIndices); }
    // The first of the nodes that may have this hash (follow `link.next`, compare `link.hash`).
    const base::HashNode* chain(uint32_t hash) const { return table.getChain(hash); }
    static const Node& nodeOf(const base::HashNode* link) { return *reinterpret_cast<const Node*>(link); }

    void push(uint32_t hash, SymbolicState* state, const Edge* const* transition,
              const ExpressionHandle& predicate);
    bool isEmpty() const noexcept { return top == nullptr; }
    const Node* getTop() const noexcept { return top; }
    SymbolicState* topState() const noexcept { return top->state; }
    // The top node leaves the path; its state is entered into the passed list and given back.
    void pop();
    // Every node leaves the path; the states are given back without entering the passed list.
    void clear();
    // The top state was given back by a stage that failed while expanding it: the path forgets it.
    // False when the state is not the top one.
    bool disownTop(const SymbolicState* state) noexcept;

  private:
    void leave(Node* node);

    base::HashTable table;
    Node* top = nullptr;
    PassedList& passed;
    std::vector<Node*> freeNodes;
    std::vector<int32_t> locationIndices;
};

#endif
