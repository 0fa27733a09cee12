// Sorting stages: they reorder the successors of one source state before they reach a waiting stack.
//
// A sorting stage holds back every successor of the state being expanded and lets them all go when
// the expansion has ended, which it learns as the observer of the search's observable stage. The
// random stage shuffles them (random depth-first search); the cost stage sends them from the most to
// the least expensive, so that the stack behind it yields the cheapest first.
//
// Held transitions are interned: the stages before this one reuse their edge buffers. A held state
// belongs to the stage until it is passed on; states left behind by an exception are given back to
// the pool at the next start.
#ifndef KALVEX_EXPLORER_SORTING_FILTERS_H
#define KALVEX_EXPLORER_SORTING_FILTERS_H

#include <cstdint>
#include <vector>

#include "foundation/pipeline/observable_filter.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class SortingFilter : public pipeline::AbstractFilter<Successor, Successor>,
                      public pipeline::ObservableFilter<SymbolicState>::Observer {};

// The random numbers come from lrand48, which the server seeds at start-up.
class RandomSortingFilter : public SortingFilter {
  public:
    ~RandomSortingFilter() override;

    void start() override;
    // Holds the successor back; always true.
    bool put(Successor* successor) override;
    // Shuffles the held successors (n - 1 draws for n of them) and passes them on; always true.
    bool after(bool accepted) override;

  private:
    // Gives the states of the held successors from `first` on back to the pool; holds nothing after.
    void dropHeld(size_t first = 0);

    std::vector<Successor> held;
};

class CostSortingFilter : public SortingFilter {
  public:
    ~CostSortingFilter() override;

    // "verifier:PRUNING": the cost function, needed before the first put.
    void setProperty(const char* key, void* value) override;
    void start() override;
    // Holds the successor back with its cost and a random tie-break; always true.
    bool put(Successor* successor) override;
    // Passes the held successors on by descending (cost, tie-break); answers what it was given.
    bool after(bool accepted) override;

  private:
    struct Entry {
        int32_t cost;
        int32_t tieBreak;
        Successor successor;
    };

    // As for the random stage.
    void dropHeld(size_t first = 0);

    std::vector<Entry> held;
    SymbolicState::CostFunction costFunction = nullptr;
};

// The factories the model checker enters under "sorting-filter" for the search orders that sort.
pipeline::Connectable* createRandomSortingFilter(pipeline::StageRegistry& registry, const char* name);
pipeline::Connectable* createCostSortingFilter(pipeline::StageRegistry& registry, const char* name);

#endif
