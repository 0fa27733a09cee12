#include "explorer/css_passed_waiting_list.h"

#include "explorer/property_values.h"
#include "explorer/queue_ahead_rule.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"

namespace property = pipeline::property;

// Hands out every node of the list's colours in store order; its references are itself.
class CSSPassedWaitingList::Enum : public pipeline::Source<SymbolicStateReference*>,
                                   public SymbolicStateReference {
  public:
    Enum(CSS& store, const ColourSet& colours) : store(&store), nodes(store, colours) {}

    bool get(SymbolicStateReference*& reference) override {
        if (!nodes.next(node)) return false;
        reference = this;
        return true;
    }
    void getState(SymbolicState& state) override {
        store->getState(node, state);
        const key_t& key = CSS::keyOf(node);
        state.storeFlag = key.storeFlag;
        state.traceIndex = key.traceIndex;
    }
    void release(bool) override {}

  private:
    CSSHandle store;
    CSS::Iterator nodes;
    CSS::Node* node = nullptr;
};

CSSPassedWaitingList::~CSSPassedWaitingList() {
    if (isConfigured()) clear();
}

void CSSPassedWaitingList::setProperty(const char* key, void* value) {
    if (key == property::COLOR_STATE_SET) {
        if (isConfigured()) clear();
        store = static_cast<CSS*>(value);
        passed = store->newColour();
        waiting = store->newColour();
        colours = ColourSet{passed, waiting};
    } else if (key == property::STATE_ORDER) {
        if (isConfigured()) clear();
        order = createStateOrder<key_t*>(*static_cast<int32_t*>(value));
        // Only the first-in-first-out order takes keys ahead.
        numbersNodes = *static_cast<int32_t*>(value) == 0;
    } else if (key == property::MINCOST) {
        costBound = *static_cast<int32_t*>(value);
        if (costBound < noCostBound) countdown = sweepPeriod;
    } else if (key == property::PRUNING) {
        costFunction = costFunctionOf(value);
    } else if (key == property::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == property::STATISTICS) {
        setCollector(static_cast<StatisticsCollector*>(value));
        addStatistic(1, "Passed/Waiting set", "Size", "states");
        addStatistic(2, "Passed/Waiting set", "Load", "states");
    }
    CompoundPassedWaitingList::setProperty(key, value);
    if (order) order->setProperty(key, value);
}

void CSSPassedWaitingList::start() {
    CompoundPassedWaitingList::start();
    if (order) order->start();
}

void CSSPassedWaitingList::finish() {
    CompoundPassedWaitingList::finish();
    if (order) order->finish();
}

// Watches the states that a successor removes: the waiting ones leave their parents' counts, and the
// explored ones are noted for the rule that decides whether the successor goes ahead of the queue.
class CSSPassedWaitingList::ReplacedExpansion : public CSS::RemovalWatch {
  public:
    explicit ReplacedExpansion(CSSPassedWaitingList& list) : list(list) { list.replacedSerials.clear(); }

    void removing(const CSS::Node& node) override {
        const uint32_t serial = CSS::keyOf(&node).serial;
        if (serial == 0 || serial >= list.parentSerials.size()) return;
        if (node.getColour() == list.waiting) {
            list.successorLeaves(serial);
        } else {
            list.replacedSerials.push_back(serial);
        }
    }

    bool goesAhead() const {
        return goesAheadOfQueue(
            list.replacedSerials, list.expandingSerial,
            [&](uint32_t serial) { return list.parentSerials[serial]; },
            [&](uint32_t serial) { return list.depths[serial]; },
            [&](uint32_t serial) { return list.waitingSuccessors[serial]; });
    }

  private:
    CSSPassedWaitingList& list;
};

bool CSSPassedWaitingList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    if (costFunction != nullptr && costBound < noCostBound && costFunction(*state) >= costBound) {
        state->release();
        return false;
    }
    const CSS::Key key = store->makeKey(*state);
    ReplacedExpansion replaced(*this);
    if (store->relate(key, state->getZone(), colours, colours, &replaced)) {
        state->release();
        return false;
    }
    // The search went on from a zone too small. When the explored state's successors still wait, or
    // this state came round a cycle from it, this state's successors cover those of the explored one
    // that wait: expanded next, it reaches them before they are expanded in turn; at the back of a
    // breadth-first queue it would come only after all of them, and a zone that grows by a step at
    // every round of a cycle would be explored at every step in every interleaving. A state no deeper
    // than the explored one belongs to its layer or an earlier one and takes its place in the order;
    // one that many generations below it, beyond the ancestors looked at, is taken to have come round
    // a cycle too. Otherwise (a larger zone from another interleaving a few layers on, the explored
    // state's subtree expanded meanwhile) it keeps its place: followed at once, its successors would
    // be expanded before the larger zones of them that the rest of the layer brings (Fischer's
    // protocol expanded two thirds more so).
    storeWaiting(key, *state, replaced.goesAhead());
    handOn(successor);
    return true;
}

void CSSPassedWaitingList::successorLeaves(uint32_t serial) {
    const uint32_t parent = parentSerials[serial];
    if (parent != 0) --waitingSuccessors[parent];
}

void CSSPassedWaitingList::number(CSS::Node* node) {
    if (!numbersNodes || parentSerials.size() > serialLimit) return;
    const auto serial = static_cast<uint32_t>(parentSerials.size());
    CSS::keyOf(node).serial = serial;
    parentSerials.push_back(expandingSerial);
    depths.push_back(expandingSerial != 0 ? depths[expandingSerial] + 1 : 0);
    waitingSuccessors.push_back(0);
    if (expandingSerial != 0) ++waitingSuccessors[expandingSerial];
}

void CSSPassedWaitingList::storeWaiting(const CSS::Key& key, SymbolicState& state, bool ahead) {
    dbm::fed_t& zone = state.getZone();
    zone.unshare();
    const CSS::Node* first = nullptr;
    for (const dbm::matrix_t& dbm : zone) {
        CSS::Node* node = store->newNode(true);
        store->insert(key, dbm, waiting, node, true, first);
        CSS::keyOf(node) = key_t{state.traceIndex, state.storeFlag};
        number(node);
        queue(state, dbm, node, ahead);
        if (first == nullptr) first = node;
    }
}

void CSSPassedWaitingList::queue(const SymbolicState& state, const dbm::matrix_t& dbm, CSS::Node* node,
                                 bool ahead) {
    auto push = [&](const SymbolicState* ordered) {
        if (ahead) {
            order->pushAhead(ordered, &CSS::keyOf(node));
        } else {
            order->push(ordered, &CSS::keyOf(node));
        }
    };
    if (!order->needsState()) {
        push(nullptr);
        return;
    }
    SymbolicState* scratch = state.cloneDiscrete();
    scratch->getZone() = dbm;
    try {
        push(scratch);
    } catch (...) {
        scratch->release();
        throw;
    }
    scratch->release();
}

void CSSPassedWaitingList::handOn(Successor* successor) {
    if (next != nullptr) {
        next->put(successor);
    } else {
        successor->state->release();
    }
}

bool CSSPassedWaitingList::get(SymbolicStateReference*& reference) {
    if (countdown == 0) sweepCosts();
    if (countdown >= 0) --countdown;
    key_t* key;
    while (order->pop(key)) {
        CSS::Node* node = CSS::nodeOf(key);
        if (node->getColour() == waiting) {
            current = key;
            expandingSerial = key->serial;
            if (expandingSerial != 0) successorLeaves(expandingSerial);
            reference = this;
            return true;
        }
        letGo(node);
    }
    forgetSerials();
    return false;
}

void CSSPassedWaitingList::forgetSerials() {
    // Nothing waits: no successor of a numbered node can still come, so the numbers start again (the
    // tables keep their room). A passed node may keep an old serial; it only steers the order.
    expandingSerial = 0;
    parentSerials.resize(1);
    depths.resize(1);
    waitingSuccessors.resize(1);
}

void CSSPassedWaitingList::letGo(CSS::Node* node) {
    node->colourWord &= ~CSS::heldBit;
    if (node->getColour() == 0) store->freeNode(node);
}

void CSSPassedWaitingList::sweepCosts() {
    if (costFunction == nullptr || costBound >= noCostBound || system == nullptr) return;
    SymbolicState* scratch = system->newSymbolicState();
    try {
        CSS::Iterator nodes(*store, ColourSet{});
        CSS::Node* node;
        while (nodes.next(node)) {
            store->getState(node, *scratch);
            if (costFunction(*scratch) >= costBound) store->recolour(node, 0);
        }
    } catch (...) {
        scratch->release();
        throw;
    }
    scratch->release();
}

void CSSPassedWaitingList::getState(SymbolicState& state) {
    CSS::Node* node = CSS::nodeOf(current);
    store->getState(node, state);
    state.storeFlag = current->storeFlag;
    state.traceIndex = current->traceIndex;
}

void CSSPassedWaitingList::release(bool discard) {
    CSS::Node* node = CSS::nodeOf(current);
    current = nullptr;
    node->colourWord &= ~CSS::heldBit;
    // A successor that dominated the state while it was expanded removed it already.
    if (node->getColour() == 0) {
        store->freeNode(node);
    } else if (discard) {
        store->recolour(node, 0);
    } else {
        store->dropMeta(node);
        store->recolour(node, passed);
    }
}

void CSSPassedWaitingList::drainOrder() {
    forgetSerials();
    if (current != nullptr) {
        letGo(CSS::nodeOf(current));
        current = nullptr;
    }
    key_t* key;
    while (order->pop(key))
        letGo(CSS::nodeOf(key));
}

void CSSPassedWaitingList::clear() {
    drainOrder();
    store->recolourAll(colours, 0);
    costBound = noCostBound;
    countdown = -1;
}

size_t CSSPassedWaitingList::size() const {
    return store ? static_cast<size_t>(store->getCount(waiting)) : 0;
}

int32_t CSSPassedWaitingList::storedCount() const {
    return store ? store->getCount(passed) + store->getCount(waiting) : 0;
}

int32_t CSSPassedWaitingList::getStatistic(int32_t id) {
    switch (id) {
        case 1:
            return storedCount();
        case 2:
            return static_cast<int32_t>(size());
        default:
            throw Bug("Unknown statistics ID");
    }
}

std::unique_ptr<pipeline::Source<SymbolicStateReference*>> CSSPassedWaitingList::enumerate() {
    return std::make_unique<Enum>(*store, colours);
}

CHPassedWaitingList::~CHPassedWaitingList() {
    if (store) forgetMarks();
}

void CHPassedWaitingList::setProperty(const char* key, void* value) {
    // The marks name discrete states of the old store.
    if (key == property::COLOR_STATE_SET && store) forgetMarks();
    CSSPassedWaitingList::setProperty(key, value);
    if (key == property::COLOR_STATE_SET) {
        marked = store->newColour();
        markedColours = ColourSet{marked};
    }
}

void CHPassedWaitingList::forgetMarks() {
    store->recolourAll(markedColours, 0);
}

bool CHPassedWaitingList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    dbm::fed_t& zone = state->getZone();
    const CSS::Key key = store->makeKey(*state);
    if (store->getCount(marked) > 0 && store->find(key, markedColours) != nullptr)
        return CSSPassedWaitingList::put(successor);
    CSS::Node* stored = store->find(key, colours);
    dbm::convexHull(zone);
    if (zone.isEmpty()) {
        state->release();
        return false;
    }
    if (stored != nullptr) {
        switch (store->relateAndEliminate(zone, state->getCost(), stored)) {
            case 2:
                state->release();
                return false;
            case 0:
                store->unionWithNode(zone, stored);
                break;
        }
        store->recolour(stored, 0);
    }
    CSS::Node* node = store->newNode(true);
    store->insert(key, *zone.begin(), waiting, node, true);
    CSS::keyOf(node) = key_t{state->traceIndex, state->storeFlag};
    order->push(state, &CSS::keyOf(node));
    handOn(successor);
    return true;
}

bool CHPassedWaitingList::keepExact(const SymbolicState& state) {
    const dbm::fed_t& zone = state.getZone();
    if (zone.isEmpty()) return false;
    const CSS::Key key = store->makeKey(state);
    if (store->find(key, markedColours) != nullptr) return false;
    // Only the discrete part counts; the DBM is there because every node has one.
    CSS::Node* node = store->newNode(false);
    store->insert(key, *zone.begin(), marked, node, false);
    return true;
}

std::unique_ptr<PassedWaitingList> createCSSPassedWaitingList() {
    return std::make_unique<CSSPassedWaitingList>();
}

std::unique_ptr<PassedWaitingList> createCHPassedWaitingList() {
    return std::make_unique<CHPassedWaitingList>();
}
