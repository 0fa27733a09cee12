/*
 * Stores each DBM of an incoming zone as a waiting node and queues it with its bit index; once
 * explored, only the bit remains as a record. The store, the order and the colour set must be
 * configured before put() or get() is used. The list hands itself out as the state reference, so a
 * state taken with get() is read through getState() and given back with release() before the next
 * get(). Queue entries point straight at store nodes, and the held bit keeps such a node alive
 * after it has lost its colour.
 */
#include "explorer/bit_state_passed_waiting_list.h"

#include "explorer/property_values.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"

namespace property = pipeline::property;

CSSBitStateHashingPassedWaitingList::~CSSBitStateHashingPassedWaitingList() {
    if (isConfigured()) clear();
}

void CSSBitStateHashingPassedWaitingList::setProperty(const char* key, void* value) {
    CompoundPassedWaitingList::setProperty(key, value);
    if (order) order->setProperty(key, value);
    if (key == property::COLOR_STATE_SET) {
        // The queued nodes belong to the present store, so they are given back before the store is
        // replaced.
        if (isConfigured()) clear();
        store = static_cast<CSS*>(value);
        waiting = store->newColour();
        colours = ColourSet{waiting};
    } else if (key == property::STATE_ORDER) {
        if (isConfigured()) clear();
        order = createStateOrder<Element>(*static_cast<int32_t*>(value));
    } else if (key == property::PASSEDSIZE) {
        table.setBits(*static_cast<int32_t*>(value));
    } else if (key == property::STATISTICS) {
        setCollector(static_cast<StatisticsCollector*>(value));
        // The id must match the one getStatistic() answers to; it throws on others.
        addStatistic(1, "Passed/Waiting set", "Load", "states");
    } else if (key == property::MINCOST) {
        costBound = *static_cast<int32_t*>(value);
    } else if (key == property::PRUNING) {
        costFunction = costFunctionOf(value);
    }
}

void CSSBitStateHashingPassedWaitingList::start() {
    CompoundPassedWaitingList::start();
    if (order) order->start();
    if (!table.isAllocated()) table.allocate();
}

void CSSBitStateHashingPassedWaitingList::finish() {
    CompoundPassedWaitingList::finish();
    if (order) order->finish();
}

bool CSSBitStateHashingPassedWaitingList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    // A cost equal to the bound is pruned too: with a bound of 10, a state of cost 10 is dropped
    // and one of cost 9 stays.
    if (costFunction != nullptr && costBound < noCostBound && costFunction(*state) >= costBound) {
        state->release();
        return false;
    }
    const CSS::Key key = store->makeKey(*state);
    dbm::fed_t& zone = state->getZone();
    if (store->relate(key, zone, colours, colours)) {
        state->release();
        return false;
    }
    // The DBMs of one zone share their locations and variables, so this part of the hash is
    // computed once for all of them.
    const uint32_t seed = bitStateSeed(key.locationHash, *state);
    zone.unshare();
    const CSS::Node* first = nullptr;
    for (const dbm::matrix_t& dbm : zone) {
        CSS::Node* node = store->newNode(false);
        store->insert(key, dbm, waiting, node, true, first);
        const Element element{table.indexOf(bitStateHash(dbm, seed)), state->storeFlag, node};
        if (order->needsState()) {
            // An order that looks at states gets a copy holding just this DBM, so that the entry
            // is ranked by its own part of the zone. The copy is released here whether or not
            // push() throws.
            SymbolicState* scratch = state->cloneDiscrete();
            scratch->getZone() = dbm;
            try {
                order->push(scratch, element);
            } catch (...) {
                scratch->release();
                throw;
            }
            scratch->release();
        } else {
            order->push(nullptr, element);
        }
        if (first == nullptr) first = node;
    }
    if (next != nullptr) {
        next->put(successor);
    } else {
        state->release();
    }
    return true;
}

bool CSSBitStateHashingPassedWaitingList::get(SymbolicStateReference*& reference) {
    Element element;
    while (order->pop(element)) {
        // An entry is stale if its node lost the waiting colour while queued, or if a state with
        // the same bit has been explored since.
        if (element.node->getColour() == waiting && !table.test(element.bitIndex)) {
            current = element;
            reference = this;
            return true;
        }
        letGo(element.node);
    }
    return false;
}

void CSSBitStateHashingPassedWaitingList::letGo(CSS::Node* node) {
    node->colourWord &= ~CSS::heldBit;
    // A node that still has a colour stays in the store; one without a colour was kept only for
    // the entry given up here.
    if (node->getColour() == 0) store->freeNode(node);
}

void CSSBitStateHashingPassedWaitingList::getState(SymbolicState& state) {
    store->getState(current.node, state);
    state.storeFlag = current.storeFlag;
    // This list keeps no trace index.
    state.traceIndex = -1;
}

void CSSBitStateHashingPassedWaitingList::release(bool discard) {
    // A discarded state leaves its bit clear, so it does not count as passed when it comes in
    // again.
    if (!discard) table.set(current.bitIndex);
    CSS::Node* node = current.node;
    current.node = nullptr;
    node->colourWord &= ~CSS::heldBit;
    // A successor that dominated the state while it was expanded may have removed it already.
    if (node->getColour() == 0) {
        store->freeNode(node);
    } else {
        store->recolour(node, 0);
    }
}

void CSSBitStateHashingPassedWaitingList::clear() {
    if (current.node != nullptr) {
        letGo(current.node);
        current.node = nullptr;
    }
    Element element;
    // The queue is drained while its node pointers are still valid, before the colours are taken
    // off the whole store.
    while (order->pop(element))
        letGo(element.node);
    store->recolourAll(colours, 0);
    table.clear();
    costBound = noCostBound;
}

size_t CSSBitStateHashingPassedWaitingList::size() const {
    return store ? static_cast<size_t>(store->getCount(waiting)) : 0;
}

int32_t CSSBitStateHashingPassedWaitingList::getStatistic(int32_t id) {
    if (id == 1) return static_cast<int32_t>(size());
    throw Bug("Unknown statistics ID");
}

std::unique_ptr<PassedWaitingList> createCSSBitStateHashingPassedWaitingList() {
    return std::make_unique<CSSBitStateHashingPassedWaitingList>();
}
