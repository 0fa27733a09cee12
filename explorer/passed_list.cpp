/*
 * Tells whether a state is already covered by explored ones, in three ways that share one
 * contract. put only looks up: it releases a covered state and returns false, or passes the state
 * on, possibly with a changed zone. A state is recorded only by a separate insert, which leaves
 * the caller's state alone. The bit-state kind keeps one table bit per zone part, while the other
 * two keep nodes in a state set they are given, marked with a colour of their own.
 */
#include "explorer/passed_list.h"

#include "foundation/base/murmur_hash.h"
#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"

namespace property = pipeline::property;

bool PassedList::passOn(Successor* successor) {
    if (next != nullptr) return next->put(successor);
    // Without a next stage the list is the last to hold the state, so it gives it back here.
    successor->state->release();
    return true;
}

void BitStatePassedList::setProperty(const char* key, void* value) {
    if (key == property::PASSEDSIZE) table.setBits(*static_cast<int32_t*>(value));
}

void BitStatePassedList::start() {
    // A table that exists is kept, so a repeated start does not lose the bits set so far.
    if (!table.isAllocated()) table.allocate();
}

uint32_t BitStatePassedList::seedOf(const SymbolicState& state) {
    const int32_t processCount = state.getProcessCount();
    locationNumbers.resize(static_cast<size_t>(processCount));
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        // A process without a location still fills its slot, with -1, so the later numbers keep
        // their positions in the hashed array.
        locationNumbers[static_cast<size_t>(process)] = location != nullptr ? location->getNumber() : -1;
    }
    const uint32_t locationHash =
        base::murmurHash2(locationNumbers.data(), locationNumbers.size() * sizeof(int32_t), 0);
    return bitStateSeed(locationHash, state);
}

bool BitStatePassedList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    dbm::fed_t& zone = state->getZone();
    const uint32_t seed = seedOf(*state);
    if (!zone.isEmpty()) {
        dbm::FedBody& body = dbm::detail::ownBody(zone);
        dbm::FedNode** link = &body.head;
        while (*link != nullptr) {
            // A set bit drops only this part: if the middle one of three parts hits, the first and
            // third go on. Different parts can share a bit, so a hit does not prove that this very
            // part was inserted; that is the price of storing bits instead of zones. dropNode puts
            // the following node under the same link, so link advances only past a kept node.
            if (table.test(table.indexOf(bitStateHash((*link)->matrix, seed)))) {
                dbm::detail::dropNode(link, body.count);
            } else {
                link = &(*link)->next;
            }
        }
    }
    if (zone.isEmpty()) {
        state->release();
        return false;
    }
    return passOn(successor);
}

void BitStatePassedList::insert(const SymbolicState& state) {
    const uint32_t seed = seedOf(state);
    for (const dbm::matrix_t& dbm : state.getZone())
        table.set(table.indexOf(bitStateHash(dbm, seed)));
}

CSSPassedList::~CSSPassedList() {
    if (store) clear();
}

void CSSPassedList::setProperty(const char* key, void* value) {
    if (key != property::COLOR_STATE_SET) return;
    // Nodes in the old store must lose this list's colour before the pointer is replaced, because
    // clear reaches only the current store.
    if (store) clear();
    store = static_cast<CSS*>(value);
    colour = store->newColour();
    colours = ColourSet{colour};
}

void CSSPassedList::clear() {
    store->recolourAll(colours, 0);
}

bool CSSPassedList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    const CSS::Key key = store->makeKey(*state);
    if (store->relate(key, state->getZone(), colours, ColourSet{})) {
        state->release();
        return false;
    }
    return passOn(successor);
}

void CSSPassedList::insert(const SymbolicState& state) {
    const CSS::Key key = store->makeKey(state);
    // relate gets a copy, so the caller's zone stays unchanged whatever happens to the argument.
    dbm::fed_t zone = state.getZone();
    if (store->relate(key, zone, colours, colours)) return;
    const CSS::Node* first = nullptr;
    for (const dbm::matrix_t& dbm : zone) {
        CSS::Node* node = store->newNode(false);
        // A zone of three parts becomes three nodes under one key; the first is inserted with a
        // null link, and the second and third are given the first.
        store->insert(key, dbm, colour, node, false, first);
        if (first == nullptr) first = node;
    }
}

bool CHPassedList::put(Successor* successor) {
    SymbolicState* state = successor->state;
    const CSS::Key key = store->makeKey(*state);
    if (const CSS::Node* stored = store->find(key, colours)) {
        dbm::fed_t& zone = state->getZone();
        // Result 2 means the stored node covers the state. On 0 the union is written into the
        // state's own zone, so the search goes on with the widened zone; any other result passes
        // the state on without a union.
        switch (store->relateAndEliminate(zone, state->getCost(), stored)) {
            case 2:
                state->release();
                return false;
            case 0:
                store->unionWithNode(zone, stored);
                break;
        }
    }
    return passOn(successor);
}

void CHPassedList::insert(const SymbolicState& state) {
    const CSS::Key key = store->makeKey(state);
    CSS::Node* stored = store->find(key, colours);
    dbm::fed_t zone = state.getZone();
    // Only one matrix is stored at the end, so the zone is reduced to one convex part here: parts
    // 0..1 and 4..5 of a clock become 0..5. The test for an empty zone protects the access to its
    // first part.
    dbm::convexHull(zone);
    if (zone.isEmpty()) return;
    if (stored != nullptr) {
        switch (store->relateAndEliminate(zone, state.getCost(), stored)) {
            case 2:
                return;
            case 0:
                store->unionWithNode(zone, stored);
                break;
        }
        // Colour 0 takes the old node out of this list before its replacement goes in, so find
        // does not meet two nodes for one key.
        store->recolour(stored, 0);
    }
    store->insert(key, *zone.begin(), colour, store->newNode(false), false);
}

std::unique_ptr<PassedList> createCSSPassedList() {
    return std::make_unique<CSSPassedList>();
}

std::unique_ptr<PassedList> createBitStatePassedList() {
    return std::make_unique<BitStatePassedList>();
}

std::unique_ptr<PassedList> createCHPassedList() {
    return std::make_unique<CHPassedList>();
}
