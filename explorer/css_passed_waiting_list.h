// The exact passed and waiting list (every DBM of every state, representations 0 and 1) and its
// over-approximating relative that keeps one convex hull per discrete state (representation 3).
//
// Passed and waiting states are nodes of the shared store under the list's two colours; the waiting
// order holds pointers to the keys of waiting nodes, and turning a state passed or dropping it is a
// recolouring: an order entry whose node changed colour is recognised and skipped when it is popped.
// With a cost function and a cost bound, successors whose cost reaches the bound are dropped, and a
// sweep removes the stored states that reach it, once, sweepPeriod gets after the bound arrived.
// Breadth first, a successor that dominates a passed state whose successors still wait, that is no
// deeper than it, or that came round a cycle from it, is queued ahead of the waiting ones; the list
// keeps for that each waiting node's parent and depth and the number of waiting successors of each
// node.
#ifndef KALVEX_EXPLORER_CSS_PASSED_WAITING_LIST_H
#define KALVEX_EXPLORER_CSS_PASSED_WAITING_LIST_H

#include <cstdint>
#include <memory>
#include <vector>

#include "explorer/css.h"
#include "explorer/passed_waiting_list.h"
#include "explorer/state_order.h"
#include "explorer/statistics.h"
#include "runtime/symbolic_state.h"

class System;

class CSSPassedWaitingList : public CompoundPassedWaitingList,
                             public AbstractStatisticsProvider,
                             public SymbolicStateReference {
  public:
    using key_t = StoreKey;

    static constexpr int32_t noCostBound = SymbolicState::noCost;
    static constexpr int32_t sweepPeriod = 1000;

    CSSPassedWaitingList() = default;
    ~CSSPassedWaitingList() override;

    void setProperty(const char* key, void* value) override;
    void start() override;
    void finish() override;
    void setSink(pipeline::Sink<Successor>* sink) override { next = sink; }

    bool put(Successor* successor) override;
    bool get(SymbolicStateReference*& reference) override;
    size_t size() const override;

    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override;
    void clear() override;
    int32_t storedCount() const override;

    int32_t getStatistic(int32_t id) override;

    void getState(SymbolicState& state) override;
    void release(bool discard) override;

    int32_t getPassedColour() const noexcept { return passed; }
    int32_t getWaitingColour() const noexcept { return waiting; }

  protected:
    // Stores every DBM of the state's zone as a waiting node and queues it, ahead of the waiting
    // states when asked; the state is only read.
    void storeWaiting(const CSS::Key& key, SymbolicState& state, bool ahead);
    // Queues a waiting node's key, with a scratch state of that DBM when the order reads states.
    void queue(const SymbolicState& state, const dbm::matrix_t& dbm, CSS::Node* node, bool ahead);
    // Hands a stored successor to the goal stage.
    void handOn(Successor* successor);
    // Pops every key of the order, freeing the removed nodes.
    void drainOrder();
    // A waiting node of that serial leaves the waiting states (expanded or removed).
    void successorLeaves(uint32_t serial);
    // Gives a new waiting node the next serial, the state expanded last as its parent.
    void number(CSS::Node* node);
    // The node is no longer held by the order: freed when it was removed meanwhile.
    void letGo(CSS::Node* node);
    void forgetSerials();
    bool isConfigured() const noexcept { return store && order; }

    CSSHandle store;
    std::unique_ptr<StateOrder<key_t*>> order;
    key_t* current = nullptr;
    ColourSet colours;
    int32_t passed = 0;
    int32_t waiting = 0;
    System* system = nullptr;
    SymbolicState::CostFunction costFunction = nullptr;
    int32_t countdown = -1;
    int32_t costBound = noCostBound;
    pipeline::Sink<Successor>* next = nullptr;
    // Under breadth-first order, every waiting node gets a serial (from 1 on): its parent's serial, its
    // depth (generations below the first numbered node) and the number of its successors still
    // waiting, by serial, and the serial of the state expanded last. Beyond the limit, nodes go
    // without one.
    bool numbersNodes = false;
    std::vector<uint32_t> parentSerials{0};
    std::vector<uint32_t> depths{0};
    std::vector<int32_t> waitingSuccessors{0};
    uint32_t expandingSerial = 0;
    // The serials of the explored nodes that the successor being put removed.
    std::vector<uint32_t> replacedSerials;

  private:
    static constexpr size_t serialLimit = 0x7fffffff;

    void sweepCosts();

    class Enum;
    class ReplacedExpansion;
};

// A discrete state whose hull let a trace through that cannot be replayed is marked for exact
// storage: its successors go through the exact put, every DBM kept. The marks are nodes of a colour of
// their own, so they outlive clear, which a search calls to start again with them.
class CHPassedWaitingList : public CSSPassedWaitingList {
  public:
    ~CHPassedWaitingList() override;

    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;
    bool keepExact(const SymbolicState& state) override;

  private:
    void forgetMarks();

    int32_t marked = 0;
    ColourSet markedColours;
};

#endif
