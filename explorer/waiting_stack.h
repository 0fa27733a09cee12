// The pending transitions of the liveness checker, newest first, so that its search is depth-first.
//
// An item is a state on the checker's search path, an interned transition out of it and the condition
// under which the transition may fire (a priority or broadcast stage attaches it; the successor stage
// tests it), so that the expansion and the cycle analysis see the same transition. The state is not
// owned by the stack. The end-of-successors marker (an empty transition) is not stored.
#ifndef KALVEX_EXPLORER_WAITING_STACK_H
#define KALVEX_EXPLORER_WAITING_STACK_H

#include <cstdint>
#include <vector>

#include "explorer/statistics.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

class WaitingStack : public pipeline::Buffer<Successor, Successor>, public AbstractStatisticsProvider {
  public:
    // Registers the statistic "Waiting stack" "Load" with the collector of "verifier:STATISTICS".
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;
    // The newest item, with its predicate.
    bool get(Successor& out) override;
    size_t size() const override { return items.size(); }
    void clear() noexcept { items.clear(); }

    // 2: the number of stored items; Bug for any other identifier.
    int32_t getStatistic(int32_t id) override;

  private:
    struct Item {
        SymbolicState* state;
        const Edge* const* transition;
        ExpressionHandle predicate;
    };

    // Keeps its room between searches.
    std::vector<Item> items;
};

#endif
