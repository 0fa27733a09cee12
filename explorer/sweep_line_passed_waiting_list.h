// Passed and waiting lists that sweep the state space along the model's progress measures.
//
// Every state has a progress value, one entry per progress measure. States are kept in layers of
// equal value, in ascending order as far as the componentwise order allows, and explored layer by
// layer. Once the sweep has emptied a layer, its states are deleted from the store: states of higher
// progress cannot lead back to them, except over a regress transition. A state reached over one (its
// layer lies behind or beside the sweep line) is stored as persistent: persistent states are never
// deleted, so a later sweep, restarted from the lowest layer once the last one is done, explores them
// exactly once. The memory held is that of the layers around the sweep line plus the persistent
// states.
//
// Each layer owns two colours of the shared store (transient and persistent states) and its own
// waiting order of the list's kind, configured like the list's own order (priority function,
// randomisation), including layers made during the sweep.
//
// A sweep moves straight from one pending layer to the next: a layer that the sweep has finished and
// kept (it holds persistent states only, or it is the first) stays untouched by every later pass until
// a state is put into it. With measures that order few states, such layers pile up behind and beside
// the line, and a sweep that walked them would cost as many steps as there are layers.
#ifndef KALVEX_EXPLORER_SWEEP_LINE_PASSED_WAITING_LIST_H
#define KALVEX_EXPLORER_SWEEP_LINE_PASSED_WAITING_LIST_H

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "explorer/css.h"
#include "explorer/passed_waiting_list.h"
#include "explorer/state_order.h"
#include "explorer/statistics.h"
#include "runtime/expression.h"
#include "runtime/symbolic_state.h"

class CSSSweepLinePassedWaitingList : public PassedWaitingList,
                                      public AbstractStatisticsProvider,
                                      private SymbolicStateReference {
  public:
    using key_t = StoreKey;
    using ProgressValue = std::vector<int32_t>;

    static constexpr int32_t noCostBound = SymbolicState::noCost;

    struct Layer {
        ProgressValue progress;
        std::unique_ptr<StateOrder<key_t*>> order;
        int32_t transient = 0;
        int32_t persistent = 0;
        ColourSet colours;
        // Whether the sweep has something to do here: set when a state is put into the layer or it
        // stops being the first, cleared when the sweep has finished it.
        bool pending = false;
        // The transient nodes handed out from this layer, held (so valid even once covered) until
        // the layer is finished: deleting them then needs no walk of the whole store.
        std::vector<CSS::Node*> explored;
    };

    CSSSweepLinePassedWaitingList() = default;
    ~CSSSweepLinePassedWaitingList() override;

    void setProperty(const char* key, void* value) override;
    void start() override;
    void finish() override;
    void setSink(pipeline::Sink<Successor>* sink) override { next = sink; }

    bool put(Successor* successor) override;
    bool get(SymbolicStateReference*& reference) override;
    // The keys queued in every layer's order.
    size_t size() const override;

    void clear() override;
    // The transient and persistent states of every layer.
    int32_t storedCount() const override;
    int32_t getStatistic(int32_t id) override;

    // The progress values of the layers, lowest first.
    std::vector<ProgressValue> getLayerValues() const;

  protected:
    using LayerPosition = std::list<Layer>::iterator;
    using PendingPosition = std::list<LayerPosition>::iterator;

    // The layer of a state's progress value, made and placed when there is none yet.
    LayerPosition findLayer(SymbolicState& state);
    // Whether the state lies behind or beside the sweep line.
    bool isBehindSweep(LayerPosition layer) const;
    // Stores every DBM of the state's zone in the layer and queues it; the state is only read.
    void storeInLayer(const CSS::Key& key, SymbolicState& state, Layer& layer, bool persistent);
    // Walks the layer's zones of the state's discrete part: those the state's zone covers (and, with
    // absorbOverlaps, those it overlaps, united into it) leave the store, handing their persistence
    // on. False when a stored zone covers the state's; the state is not released.
    bool settleAgainstStored(const CSS::Key& key, SymbolicState& state, Layer& layer, bool absorbOverlaps,
                             bool& persistent);
    void handOn(Successor* successor);
    // False (the state given back) when the cost bound prunes it.
    bool survivesPruning(SymbolicState& state);

    CSSHandle store;

  private:
    void getState(SymbolicState& state) override;
    void release(bool discard) override;

    // An order of the list's kind with the settings the list received; null before a kind is known.
    std::unique_ptr<StateOrder<key_t*>> newOrder() const;
    LayerPosition insertLayer(LayerPosition before, const ProgressValue& progress);
    // Marks the layer pending; `at` is the entry of the first pending layer at or after it, which is
    // the layer's own entry when it is pending already. Answers the layer's entry.
    PendingPosition makePending(LayerPosition layer, PendingPosition at);
    // Moves the sweep to the pending layer of the entry (or to the end).
    void moveSweepTo(PendingPosition entry);
    // Empties the layer's order and lets go of its explored nodes, freeing those removed meanwhile.
    void drain(Layer& layer);
    // Deletes the layer's explored transient states: nothing can reach them again but a regress.
    void deleteExplored(Layer& layer);
    // Drains the layer and deletes it with its states.
    void dissolve(LayerPosition layer);
    void dissolveAll();
    void letGo(CSS::Node* node);
    // The next stored state from the current layer onward; the pending layers on the way that have
    // none left are finished and cleaned up.
    bool takeNext(SymbolicStateReference*& reference);

    key_t* current = nullptr;
    std::unique_ptr<StateOrder<key_t*>> prototype;
    // "verifier:PRIORITYFUNCTION" and "verifier:RANDOMISE" as received, for the orders made later.
    std::vector<std::pair<const char*, void*>> orderSettings;
    std::vector<ExpressionHandle> progressMeasures;
    std::list<Layer> layers;
    LayerPosition currentLayer = layers.end();
    // The pending layers in the order of `layers`; the current layer, unless it is the end, is one of
    // them, at currentEntry. Entries taken out are kept in spareEntries for reuse.
    std::list<LayerPosition> pendingLayers;
    std::list<LayerPosition> spareEntries;
    PendingPosition currentEntry = pendingLayers.end();
    int32_t minimumCost = noCostBound;
    SymbolicState::CostFunction pruning = nullptr;
    pipeline::Sink<Successor>* next = nullptr;
    ProgressValue scratchValue;
};

// Keeps one convex hull per discrete state and layer: a new zone that overlaps a stored one of its
// layer absorbs it.
class CHSweepLinePassedWaitingList : public CSSSweepLinePassedWaitingList {
  public:
    bool put(Successor* successor) override;
};

std::unique_ptr<PassedWaitingList> createCSSSweepLinePassedWaitingList();
std::unique_ptr<PassedWaitingList> createCHSweepLinePassedWaitingList();

#endif
