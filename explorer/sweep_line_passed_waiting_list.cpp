/*
 * Keeps the explored and the waiting states of a search in layers of equal progress value and
 * hands them out layer by layer. put finds or makes the state's layer, drops the state if a stored
 * zone of that layer covers it, and otherwise stores its zones, queues them and passes the state
 * on. get pops the current layer's order and, once that is empty, deletes the explored transient
 * states and moves to the next pending layer. A node stays allocated while it has a colour or its
 * held bit, so a covered node can wait in an order until it is popped. The store and the state
 * order must be set before start, and each get be followed by release before the next.
 */
#include "explorer/sweep_line_passed_waiting_list.h"

#include <iterator>

#include "explorer/progress_expression.h"
#include "explorer/property_values.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"

namespace property = pipeline::property;

namespace {

// The componentwise order of progress values (of one System, so of equal length).
bool atLeast(const CSSSweepLinePassedWaitingList::ProgressValue& a,
             const CSSSweepLinePassedWaitingList::ProgressValue& b) noexcept {
    // A false answer does not mean that the reverse holds: of {1, 0} and {0, 1} neither is at
    // least the other. Empty values, of a system without measures, are at least each other.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] < b[i]) return false;
    return true;
}

}  // namespace

CSSSweepLinePassedWaitingList::~CSSSweepLinePassedWaitingList() {
    if (store) {
        // The node handed out last is in no order and on no explored list, so draining the layers
        // would miss its hold.
        if (current != nullptr) letGo(CSS::nodeOf(current));
        dissolveAll();
    }
}

void CSSSweepLinePassedWaitingList::setProperty(const char* key, void* value) {
    if (prototype) prototype->setProperty(key, value);
    // Orders that exist already receive the property too. A new state order kind, however, reaches
    // the layers only when clear builds them afresh.
    for (Layer& layer : layers)
        layer.order->setProperty(key, value);
    if (key == property::SYSTEM) {
        // Layers made earlier keep values of the old length, so a change of system needs a clear
        // before the next put.
        progressMeasures.clear();
        for (const System::ProgressMeasure& measure : static_cast<System*>(value)->getProgressMeasures())
            progressMeasures.push_back(
                measure.guard ? ExpressionHandle(new ProgressExpression(measure.guard, measure.measure))
                              : measure.measure);
    } else if (key == property::COLOR_STATE_SET) {
        // The nodes and colours of the layers belong to the old store and must leave it before the
        // handle changes. No layer is left afterwards, so a put before the next start throws.
        if (store) {
            if (current != nullptr) letGo(CSS::nodeOf(current));
            current = nullptr;
            dissolveAll();
        }
        store = static_cast<CSS*>(value);
    } else if (key == property::STATE_ORDER) {
        prototype = createStateOrder<key_t*>(*static_cast<int32_t*>(value));
        // Settings that came before the kind was known are caught up here, so the two kinds of
        // property may arrive in either order.
        for (const auto& [settingKey, settingValue] : orderSettings)
            if (prototype) prototype->setProperty(settingKey, settingValue);
    } else if (key == property::PRIORITYFUNCTION || key == property::RANDOMISE) {
        std::erase_if(orderSettings, [key](const auto& setting) { return setting.first == key; });
        // Key and value are kept as bare pointers and passed to each order made later, so what
        // they point to must outlive the making of layers.
        orderSettings.emplace_back(key, value);
    } else if (key == property::STATISTICS) {
        setCollector(static_cast<StatisticsCollector*>(value));
        addStatistic(1, "Passed/Waiting set", "Size", "states");
        addStatistic(2, "Passed/Waiting set", "Load", "states");
    } else if (key == property::MINCOST) {
        // clear resets this bound, so a cost set before start has no effect on the search.
        minimumCost = *static_cast<int32_t*>(value);
    } else if (key == property::PRUNING) {
        pruning = costFunctionOf(value);
    }
}

void CSSSweepLinePassedWaitingList::start() {
    // Without a store this leaves no layer, and the first put then throws. With one, the state
    // order must be known already, since the first layer needs an order.
    clear();
    for (Layer& layer : layers)
        layer.order->start();
}

void CSSSweepLinePassedWaitingList::finish() {
    // The stored states go at once, but one empty first layer remains and its order is the one
    // finished here.
    clear();
    for (Layer& layer : layers)
        layer.order->finish();
}

std::unique_ptr<StateOrder<CSSSweepLinePassedWaitingList::key_t*>> CSSSweepLinePassedWaitingList::newOrder()
    const {
    if (!prototype) throw Bug("The sweep-line list has no state order");
    std::unique_ptr<StateOrder<key_t*>> order = prototype->clone();
    for (const auto& [key, value] : orderSettings)
        order->setProperty(key, value);
    return order;
}

// The new layer is not pending yet: the caller marks it, and also picks a place that keeps the
// layers ordered. Being a list, `layers` keeps the positions held in pendingLayers valid across
// the insertion.
CSSSweepLinePassedWaitingList::LayerPosition CSSSweepLinePassedWaitingList::insertLayer(
    LayerPosition before, const ProgressValue& progress) {
    Layer layer;
    layer.progress = progress;
    layer.order = newOrder();
    layer.order->start();
    layer.persistent = store->newColour();
    layer.transient = store->newColour();
    layer.colours = ColourSet{layer.persistent, layer.transient};
    return layers.insert(before, std::move(layer));
}

CSSSweepLinePassedWaitingList::PendingPosition CSSSweepLinePassedWaitingList::makePending(
    LayerPosition layer, PendingPosition at) {
    if (layer->pending) return at;
    layer->pending = true;
    if (spareEntries.empty()) return pendingLayers.insert(at, layer);
    // Splicing moves a used entry before `at` without an allocation, which makes it the one just
    // before `at`. With entries for layers A and C and `at` on C's, marking a layer B between them
    // gives A, B, C.
    pendingLayers.splice(at, spareEntries, spareEntries.begin());
    const PendingPosition entry = std::prev(at);
    *entry = layer;
    return entry;
}

void CSSSweepLinePassedWaitingList::moveSweepTo(PendingPosition entry) {
    // Layer and entry change together here, so that the end of the one always goes with the end of
    // the other.
    currentEntry = entry;
    currentLayer = entry == pendingLayers.end() ? layers.end() : *entry;
}

void CSSSweepLinePassedWaitingList::letGo(CSS::Node* node) {
    node->colourWord &= ~CSS::heldBit;
    // Colour 0 means the node was removed from the store while it was held, and its memory waited
    // for this call. A node that still has a colour stays stored.
    if (node->getColour() == 0) store->freeNode(node);
}

void CSSSweepLinePassedWaitingList::drain(Layer& layer) {
    key_t* key;
    // Popping is what gives back the hold of each waiting node. A node handed out as `current` is
    // not reached from here.
    while (layer.order->pop(key))
        letGo(CSS::nodeOf(key));
    for (CSS::Node* node : layer.explored)
        letGo(node);
    layer.explored.clear();
}

void CSSSweepLinePassedWaitingList::deleteExplored(Layer& layer) {
    for (CSS::Node* node : layer.explored) {
        // A covered node has colour 0 already and needs no recolouring. For the others the colour
        // must go before the hold, or letGo would find the node still stored and leave it there.
        if (node->getColour() == layer.transient) store->recolour(node, 0);
        letGo(node);
    }
    layer.explored.clear();
}

void CSSSweepLinePassedWaitingList::dissolve(LayerPosition layer) {
    // The holds go first, so that no queued key outlives the layer. The layer's entry must already
    // be out of pendingLayers, or it would point at an erased layer.
    drain(*layer);
    // Removing walks the whole store: not for a layer that holds nothing.
    if (store->getCount(layer->transient) > 0 || store->getCount(layer->persistent) > 0)
        store->recolourAll(layer->colours, 0);
    layers.erase(layer);
}

void CSSSweepLinePassedWaitingList::dissolveAll() {
    // One walk of the store for all layers, however many there are.
    std::vector<int32_t> colours;
    colours.reserve(2 * layers.size());
    for (Layer& layer : layers) {
        drain(layer);
        colours.push_back(layer.persistent);
        colours.push_back(layer.transient);
    }
    if (!colours.empty()) store->recolourAll(ColourSet(std::move(colours)), 0);
    layers.clear();
    // The entries now refer to deleted layers. That does no harm among the spares, because
    // makePending overwrites an entry before using it.
    spareEntries.splice(spareEntries.end(), pendingLayers);
    moveSweepTo(pendingLayers.end());
}

void CSSSweepLinePassedWaitingList::clear() {
    if (!store) return;
    if (current != nullptr) letGo(CSS::nodeOf(current));
    current = nullptr;
    dissolveAll();
    const LayerPosition initial =
        insertLayer(layers.end(), ProgressValue(progressMeasures.size(), ProgressExpression::guardFalse));
    // The sweep starts on the first layer, so findLayer has a value to compare with. Without
    // progress measures all values are empty and equal, and this one layer takes all states.
    moveSweepTo(makePending(initial, pendingLayers.end()));
    minimumCost = noCostBound;
}

bool CSSSweepLinePassedWaitingList::survivesPruning(SymbolicState& state) {
    // Without a cost function or a bound nothing is evaluated.
    if (pruning == nullptr || minimumCost >= noCostBound) return true;
    bool pruned;
    try {
        // A cost equal to the bound is pruned as well: with a bound of 10, costs 10 and 12 go and
        // 9 stays.
        pruned = pruning(state) >= minimumCost;
    } catch (...) {
        state.release();
        throw;
    }
    if (pruned) state.release();
    return !pruned;
}

CSSSweepLinePassedWaitingList::LayerPosition CSSSweepLinePassedWaitingList::findLayer(SymbolicState& state) {
    if (layers.empty()) throw Bug("The sweep-line list was not started");
    scratchValue.resize(progressMeasures.size());
    try {
        for (size_t i = 0; i < progressMeasures.size(); ++i)
            scratchValue[i] = progressMeasures[i]->evaluate(state);
    } catch (...) {
        state.release();
        throw;
    }
    // After a get that found nothing the sweep stands before the first layer.
    if (currentLayer == layers.end()) moveSweepTo(makePending(layers.begin(), pendingLayers.begin()));
    // A value that is not at least the current one is searched for only before the sweep line, so
    // a new layer beside the line lands behind it and waits for the next sweep.
    const bool ahead = atLeast(scratchValue, currentLayer->progress);
    LayerPosition place = ahead ? currentLayer : layers.begin();
    const LayerPosition stop = ahead ? layers.end() : currentLayer;
    // Follows the pending layers along, for the place of the layer's entry.
    PendingPosition entry = ahead ? currentEntry : pendingLayers.begin();
    // Stops at the first layer at least as high as the value, the latest place that keeps the
    // order. With layers {0, 0}, {0, 2}, {1, 1} and the sweep on the first, the value {1, 0}
    // passes two layers and goes before {1, 1}.
    while (place != stop && !atLeast(place->progress, scratchValue)) {
        if (place->pending) ++entry;
        ++place;
    }
    if (place != stop && place->progress == scratchValue) {
        makePending(place, entry);
        return place;
    }
    // A first layer that another comes before may be dissolved once it is finished.
    if (place == layers.begin()) entry = makePending(place, entry);
    const LayerPosition made = insertLayer(place, scratchValue);
    makePending(made, entry);
    return made;
}

bool CSSSweepLinePassedWaitingList::isBehindSweep(LayerPosition layer) const {
    return !atLeast(layer->progress, currentLayer->progress);
}

bool CSSSweepLinePassedWaitingList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    if (!survivesPruning(*state)) return false;
    const LayerPosition layer = findLayer(*state);
    // Must follow findLayer, which makes sure that the sweep stands on a layer.
    bool persistent = isBehindSweep(layer);
    const CSS::Key key = store->makeKey(*state);
    if (!settleAgainstStored(key, *state, *layer, false, persistent)) {
        state->release();
        return false;
    }
    // Storing reads the state, so it has to come before handOn, which gives the state away.
    storeInLayer(key, *state, *layer, persistent);
    handOn(successor);
    return true;
}

bool CSSSweepLinePassedWaitingList::settleAgainstStored(const CSS::Key& key, SymbolicState& state,
                                                        Layer& layer, bool absorbOverlaps, bool& persistent) {
    dbm::fed_t& zone = state.getZone();
    const int32_t cost = state.getCost();
    CSS::Node* node = store->find(key, layer.colours);
    while (node != nullptr) {
        // Read before the node may be recoloured to 0, which takes it out of the layer's colours.
        CSS::Node* following = store->nextSameDiscrete(node, layer.colours);
        const int32_t relation = store->relateAndEliminate(zone, cost, node);
        if (relation == 2) return false;
        // When absorbing, each node passed without a cover is removed, so the zone, which grows on
        // the way, need not be compared with earlier nodes again.
        if (relation == 1 || absorbOverlaps) {
            if (relation == 0) store->unionWithNode(zone, node);
            // What a persistent state stood for must stay explored once only.
            if (node->getColour() == layer.persistent) persistent = true;
            store->recolour(node, 0);
        }
        node = following;
    }
    return true;
}

void CSSSweepLinePassedWaitingList::storeInLayer(const CSS::Key& key, SymbolicState& state, Layer& layer,
                                                 bool persistent) {
    const int32_t colour = persistent ? layer.persistent : layer.transient;
    dbm::fed_t& zone = state.getZone();
    zone.unshare();
    const CSS::Node* first = nullptr;
    for (const dbm::matrix_t& dbm : zone) {
        CSS::Node* node = store->newNode(true);
        store->insert(key, dbm, colour, node, true, first);
        // Each zone's node carries the trace index and flag of the whole state, from which
        // getState restores them.
        CSS::keyOf(node) = key_t{state.traceIndex, state.storeFlag};
        if (first == nullptr) first = node;
        if (!layer.order->needsState()) {
            layer.order->push(nullptr, &CSS::keyOf(node));
            continue;
        }
        // The order gets a state with just this zone, so that its ranking belongs to the node
        // queued and not to the whole federation.
        SymbolicState* scratch = state.cloneDiscrete();
        scratch->getZone() = dbm;
        try {
            layer.order->push(scratch, &CSS::keyOf(node));
        } catch (...) {
            // Not queued: the store alone holds the node now.
            node->colourWord &= ~CSS::heldBit;
            scratch->release();
            state.release();
            throw;
        }
        scratch->release();
    }
}

void CSSSweepLinePassedWaitingList::handOn(Successor* successor) {
    if (next != nullptr) {
        // The sink's answer is ignored: the state is stored either way, and put reports that.
        next->put(successor);
    } else {
        successor->state->release();
    }
}

bool CSSSweepLinePassedWaitingList::takeNext(SymbolicStateReference*& reference) {
    // The sweep does not move when a state is found, so the next call resumes in the same layer
    // and also sees states put there meanwhile.
    while (currentLayer != layers.end()) {
        Layer& layer = *currentLayer;
        key_t* key;
        while (layer.order->pop(key)) {
            CSS::Node* node = CSS::nodeOf(key);
            if (node->getColour() == 0) {
                // Removed while it waited: a later state covered it.
                store->freeNode(node);
                continue;
            }
            current = key;
            reference = this;
            return true;
        }
        // The layer is finished: its transient states cannot be reached again but over a regress.
        deleteExplored(layer);
        const LayerPosition finished = currentLayer;
        // Taken before the splice, after which the current entry's neighbour is a spare one.
        const PendingPosition following = std::next(currentEntry);
        finished->pending = false;
        spareEntries.splice(spareEntries.end(), pendingLayers, currentEntry);
        // The first layer stays even when empty, so `layers` does not run out while a search is
        // on. A layer with persistent states stays so that later arrivals can be checked against
        // them.
        if (finished != layers.begin() && store->getCount(finished->persistent) == 0) dissolve(finished);
        moveSweepTo(following);
    }
    return false;
}

bool CSSSweepLinePassedWaitingList::get(SymbolicStateReference*& reference) {
    if (takeNext(reference)) return true;
    // A new sweep explores the persistent states queued behind the line.
    moveSweepTo(pendingLayers.begin());
    return takeNext(reference);
}

void CSSSweepLinePassedWaitingList::getState(SymbolicState& state) {
    // Valid only between a successful get and the release that follows it.
    store->getState(CSS::nodeOf(current), state);
    state.storeFlag = current->storeFlag;
    state.traceIndex = current->traceIndex;
}

void CSSSweepLinePassedWaitingList::release(bool discard) {
    CSS::Node* node = CSS::nodeOf(current);
    current = nullptr;
    // The colour is compared with the layer the state came from, so release must precede the next
    // get. Persistent nodes and nodes covered meanwhile both fail the test: letGo then keeps the
    // first stored and frees the second.
    const bool transient = currentLayer != layers.end() && node->getColour() == currentLayer->transient;
    if (transient && !discard) {
        // Stays stored, and held, until its layer is finished.
        currentLayer->explored.push_back(node);
        return;
    }
    if (transient) store->recolour(node, 0);
    letGo(node);
}

// Includes nodes that were covered while they waited, which storedCount leaves out because they
// have no colour.
size_t CSSSweepLinePassedWaitingList::size() const {
    size_t waiting = 0;
    for (const Layer& layer : layers)
        waiting += static_cast<size_t>(layer.order->size());
    return waiting;
}

int32_t CSSSweepLinePassedWaitingList::storedCount() const {
    int32_t stored = 0;
    for (const Layer& layer : layers)
        stored += store->getCount(layer.transient) + store->getCount(layer.persistent);
    return stored;
}

int32_t CSSSweepLinePassedWaitingList::getStatistic(int32_t id) {
    switch (id) {
        case 1:
            return storedCount();
        case 2:
            return static_cast<int32_t>(size());
        default:
            throw Bug("Unknown statistics ID");
    }
}

std::vector<CSSSweepLinePassedWaitingList::ProgressValue> CSSSweepLinePassedWaitingList::getLayerValues()
    const {
    std::vector<ProgressValue> values;
    for (const Layer& layer : layers)
        values.push_back(layer.progress);
    return values;
}

bool CHSweepLinePassedWaitingList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    if (!survivesPruning(*state)) return false;
    dbm::fed_t& zone = state->getZone();
    dbm::convexHull(zone);
    // Checked before the zone's first DBM is read below.
    if (zone.isEmpty()) {
        state->release();
        return false;
    }
    const LayerPosition layer = findLayer(*state);
    bool persistent = isBehindSweep(layer);
    const CSS::Key key = store->makeKey(*state);
    // Overlapping hulls of one discrete state become one.
    if (!settleAgainstStored(key, *state, *layer, true, persistent)) {
        state->release();
        return false;
    }
    CSS::Node* stored = store->newNode(true);
    store->insert(key, *zone.begin(), persistent ? layer->persistent : layer->transient, stored, true);
    CSS::keyOf(stored) = key_t{state->traceIndex, state->storeFlag};
    try {
        // The hull is a single DBM, so the state itself can rank the node and no clone is needed.
        layer->order->push(state, &CSS::keyOf(stored));
    } catch (...) {
        // Gives up the queue's hold; the node keeps its colour and stays stored.
        stored->colourWord &= ~CSS::heldBit;
        state->release();
        throw;
    }
    handOn(successor);
    return true;
}

std::unique_ptr<PassedWaitingList> createCSSSweepLinePassedWaitingList() {
    return std::make_unique<CSSSweepLinePassedWaitingList>();
}

std::unique_ptr<PassedWaitingList> createCHSweepLinePassedWaitingList() {
    return std::make_unique<CHSweepLinePassedWaitingList>();
}
