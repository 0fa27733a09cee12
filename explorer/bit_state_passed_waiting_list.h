// The under-approximating passed and waiting list (representation 2): waiting states are nodes of
// the shared store, passed states only bits of a hash table.
//
// A successor is checked against the waiting states alone; an explored state that comes in again is
// stored and queued again and skipped when popped, because its bit is set. Order entries carry the
// bit index, so the hash is computed once per DBM.
#ifndef KALVEX_EXPLORER_BIT_STATE_PASSED_WAITING_LIST_H
#define KALVEX_EXPLORER_BIT_STATE_PASSED_WAITING_LIST_H

#include <cstdint>
#include <memory>

#include "explorer/bit_table.h"
#include "explorer/css.h"
#include "explorer/passed_waiting_list.h"
#include "explorer/state_order.h"
#include "explorer/statistics.h"
#include "runtime/symbolic_state.h"

class CSSBitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                            public AbstractStatisticsProvider,
                                            public SymbolicStateReference {
  public:
    struct Element {
        uint32_t bitIndex;
        int32_t storeFlag;
        CSS::Node* node;
    };

    static constexpr int32_t noCostBound = SymbolicState::noCost;

    CSSBitStateHashingPassedWaitingList() = default;
    ~CSSBitStateHashingPassedWaitingList() override;

    void setProperty(const char* key, void* value) override;
    void start() override;
    void finish() override;
    void setSink(pipeline::Sink<Successor>* sink) override { next = sink; }

    bool put(Successor* successor) override;
    bool get(SymbolicStateReference*& reference) override;
    size_t size() const override;
    void clear() override;

    int32_t getStatistic(int32_t id) override;

    void getState(SymbolicState& state) override;
    void release(bool discard) override;

    int32_t getBits() const noexcept { return table.getBits(); }

  private:
    bool isConfigured() const noexcept { return store && order; }
    void letGo(CSS::Node* node);

    CSSHandle store;
    BitTable table;
    std::unique_ptr<StateOrder<Element>> order;
    Element current{0, 0, nullptr};
    int32_t costBound = noCostBound;
    SymbolicState::CostFunction costFunction = nullptr;
    int32_t waiting = 0;
    ColourSet colours;
    pipeline::Sink<Successor>* next = nullptr;
};

#endif
