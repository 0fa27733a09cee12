/*
 * Keeps symbolic states as nodes of a chained hash table, while the vectors and DBMs they refer to
 * are interned in two storages. Typically a caller turns a state into a key, relates its zone to
 * the stored nodes so that covered DBMs drop out, and inserts a node for each DBM left; getState
 * later rebuilds a state from one node. Colour changes go through recolour or remove, which keep
 * the counts per colour right. Key making and state rebuilding share one scratch buffer.
 */
#include "explorer/css.h"

#include <new>

#include "foundation/base/exceptions.h"
#include "foundation/base/murmur_hash.h"
#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/federation_union.h"
#include "runtime/location.h"
#include "runtime/system.h"

namespace {

constexpr int32_t copyVectors = 0;
constexpr int32_t packedVectors = 1;
constexpr int32_t fullZones16 = 1;
constexpr int32_t minimalGraphZones16 = 3;

// Node memory is requested and given back in 32-bit words, so both sizes are kept in that unit.
constexpr uint32_t nodeWords = sizeof(CSS::Node) / sizeof(uint32_t);
constexpr uint32_t keyedNodeWords = sizeof(CSS::KeyedNode) / sizeof(uint32_t);

uint32_t hashWords(const int32_t* words, uint32_t count, uint32_t seed) noexcept {
    return base::murmurHash2(words, size_t{count} * sizeof(int32_t), seed);
}

}  // namespace

CSS::CSS(const System& system, bool compact)
    : allocator(new base::DataAllocator),
      discrete(storage::createDiscreteStorage(allocator.get(), 0, compact ? packedVectors : copyVectors)),
      zones(storage::createZoneStorage(allocator.get(), 0, compact ? minimalGraphZones16 : fullZones16)),
      nodePool(new base::DataAllocator) {
    locationScratch.reserve(system.getStaticProcesses().size());
}

CSS::~CSS() {
    // Handles and memory go back without unlinking, since the table dies too. A removed node that
    // an order still holds is not reached here.
    base::HashTable::Iterator nodes(table);
    base::HashNode* link;
    while (nodes.next(link)) {
        Node* node = reinterpret_cast<Node*>(link);
        releaseHandles(node);
        freeNode(node);
    }
}

// Unsigned wrap-around is intended. The arguments are not interchangeable, and as c starts at 0
// the steps that read it change nothing until the first c -= a.
uint32_t CSS::mixHashes(uint32_t locationHash, uint32_t variableHash) noexcept {
    uint32_t a = locationHash;
    uint32_t b = variableHash;
    uint32_t c = 0;
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;
    return c;
}

uint32_t CSS::hashOf(const dbm::matrix_t& dbm) noexcept {
    if (dbm.isEmpty()) {
        // An empty DBM is hashed by its dimension alone, shifted left with the low bit set:
        // dimension 3 gives the word 7.
        const uint32_t tagged = (dbm.getDimension() << 1) | 1u;
        return base::murmurHash2(&tagged, sizeof tagged, 0);
    }
    const uint32_t dim = dbm.getDimension();
    return base::murmurHash2(dbm.getMatrix(), size_t{dim} * dim * sizeof(dbm::RawBound), 0);
}

CSS::Key CSS::makeKey(const SymbolicState& state) {
    const int32_t processCount = state.getProcessCount();
    locationScratch.resize(static_cast<size_t>(processCount));
    Location* const* locations = state.getLocations();
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = locations[process];
        // -1 stands for a process without a location; getState turns a negative number back into a
        // null pointer.
        locationScratch[static_cast<size_t>(process)] = location != nullptr ? location->getNumber() : -1;
    }
    const IntValueVector& variables = state.getVariableVector();
    Key key;
    key.state = &state;
    key.locationNumbers = locationScratch.data();
    key.locationCount = static_cast<uint32_t>(processCount);
    key.locationHash = hashWords(key.locationNumbers, key.locationCount, 0);
    key.variableHash = hashWords(variables.getValues(), static_cast<uint32_t>(variables.getSize()), 0);
    key.hash = mixHashes(key.locationHash, key.variableHash);
    return key;
}

int32_t CSS::newColour() {
    // The list starts with an entry for colour 0, so the first push lands at index 1, the first
    // colour handed out, and a colour indexes its own count.
    counts.push_back(0);
    return nextColour++;
}

CSS::Node* CSS::newNode(bool keyed) {
    void* memory = nodePool->allocate(keyed ? keyedNodeWords : nodeWords);
    // Left uninitialised: insert writes every field.
    Node* node = keyed ? &(new (memory) KeyedNode)->node : new (memory) Node;
    // Set before insert, which carries this bit over; freeNode needs it to know the size of the
    // block.
    node->colourWord = keyed ? keyedBit : 0;
    ++liveNodes;
    return node;
}

void CSS::freeNode(Node* node) noexcept {
    const bool keyed = (node->colourWord & keyedBit) != 0;
    nodePool->deallocate(reinterpret_cast<uint32_t*>(node), keyed ? keyedNodeWords : nodeWords);
    --liveNodes;
}

void CSS::insert(const Key& key, const dbm::matrix_t& dbm, int32_t colour, Node* node, bool held,
                 const Node* sameState) {
    const SymbolicState& state = *key.state;
    if (sameState != nullptr) {
        // Equal vectors have equal handles, and releasing a discrete handle does nothing.
        node->variables = sameState->variables;
        node->meta = sameState->meta;
        node->locations = sameState->locations;
        node->cost = sameState->cost;
    } else {
        const IntValueVector& variables = state.getVariableVector();
        const IntValueVector& meta = state.getMetaVector();
        const auto metaCount = static_cast<uint32_t>(meta.getSize());
        node->variables = discrete->store(variables.getValues(), static_cast<uint32_t>(variables.getSize()),
                                          key.variableHash);
        node->meta = discrete->store(meta.getValues(), metaCount, hashWords(meta.getValues(), metaCount, 0));
        node->locations = discrete->store(key.locationNumbers, key.locationCount, key.locationHash);
        node->cost = state.getCost();
    }
    node->zone = zones->store(dbm, hashOf(dbm));
    // Colour 2 in a held, keyed node gives 0x30000002. The colour must be above 0 and fit below
    // the held bit.
    node->colourWord = static_cast<uint32_t>(colour) | (held ? heldBit : 0) | (node->colourWord & keyedBit);
    // The hash must be in the link before the table takes it, because find looks in the chain of
    // that hash.
    node->link.hash = key.hash;
    table.insert(&node->link);
    ++counts[static_cast<size_t>(colour)];
}

void CSS::releaseHandles(Node* node) {
    discrete->release(node->locations);
    discrete->release(node->variables);
    discrete->release(node->meta);
    zones->release(node->zone);
}

void CSS::remove(Node* node) {
    // The colour is read here, before it is cleared or the node freed.
    --counts[static_cast<size_t>(node->getColour())];
    table.remove(&node->link);
    releaseHandles(node);
    if (node->isHeld()) {
        // The held and keyed bits stay. Colour 0 tells the list that pops the node that it has
        // left the store and must be freed.
        node->colourWord &= ~colourMask;
    } else {
        freeNode(node);
    }
}

void CSS::recolour(Node* node, int32_t colour) {
    if (colour == 0) {
        remove(node);
        return;
    }
    --counts[static_cast<size_t>(node->getColour())];
    ++counts[static_cast<size_t>(colour)];
    node->colourWord = (node->colourWord & ~colourMask) | static_cast<uint32_t>(colour);
}

void CSS::recolourAll(const ColourSet& colours, int32_t colour) {
    // Without this test the iterator would take the empty set as a match for every colour and
    // recolour the whole store.
    if (colours.empty()) return;
    Iterator nodes(*this, colours);
    Node* node;
    while (nodes.next(node))
        recolour(node, colour);
    reclaimIfEmpty();
}

// The storages are cleared before the allocator they draw from is reset. The node pool is left
// alone, since removed nodes that an order still holds live there.
void CSS::reclaimIfEmpty() {
    if (table.size() != 0) return;
    discrete->clear();
    zones->clear();
    allocator->reset();
}

void CSS::dropMeta(Node* node) {
    discrete->release(node->meta);
    // A zero handle makes getState leave the state's meta values as they are.
    node->meta = 0;
}

CSS::Node* CSS::find(const Key& key, const ColourSet& colours) const {
    const IntValueVector& variables = key.state->getVariableVector();
    const auto variableCount = static_cast<uint32_t>(variables.getSize());
    for (base::HashNode* link = table.getChain(key.hash); link != nullptr; link = link->next) {
        Node* node = reinterpret_cast<Node*>(link);
        // The cheap tests come first. A chain can mix hashes and equal hashes do not prove equal
        // states, so both vectors are compared as well.
        if (link->hash == key.hash && colours.matches(node->getColour()) &&
            discrete->equals(key.locationNumbers, key.locationCount, node->locations) &&
            discrete->equals(variables.getValues(), variableCount, node->variables))
            return node;
    }
    return nullptr;
}

// Continues along the chain from a node that must still be in the table. Equal vectors have equal
// handles, so comparing handles is enough.
CSS::Node* CSS::nextSameDiscrete(const Node* node, const ColourSet& colours) const {
    for (base::HashNode* link = node->link.next; link != nullptr; link = link->next) {
        Node* other = reinterpret_cast<Node*>(link);
        if (other->locations == node->locations && other->variables == node->variables &&
            colours.matches(other->getColour()))
            return other;
    }
    return nullptr;
}

// Costs decide ties: a stored node dominated by a cheaper new DBM goes, a new DBM that is no cheaper
// than the node covering it goes.
int32_t CSS::relateAndEliminate(dbm::fed_t& zone, int32_t cost, const Node* node) {
    if (zone.isEmpty()) return 2;
    dbm::FedBody& body = dbm::detail::ownBody(zone);
    const int32_t storedCost = node->cost;
    dbm::FedNode** link = &body.head;
    while (*link != nullptr) {
        bool covered = false;
        // The relation reads from the new DBM to the stored one. With new cost 3 and stored cost
        // 5, a superset or an equal DBM returns 1 and a subset stays; with 5 and 3, a superset
        // stays and an equal DBM or a subset is dropped.
        switch (zones->relation((*link)->matrix, node->zone)) {
            case dbm::Different:
                break;
            case dbm::Superset:
                // DBMs dropped earlier in the loop are no loss: this one contains the node's DBM
                // and so contains them too.
                if (storedCost >= cost) return 1;
                break;
            case dbm::Subset:
                covered = cost >= storedCost;
                break;
            case dbm::Equal:
                if (cost < storedCost) return 1;
                covered = true;
                break;
            default:
                throw Bug("Invalid relation in CSS::relateAndEliminate");
        }
        if (covered) {
            // The link now leads to the follower, so it must not be advanced as well.
            dbm::detail::dropNode(link, body.count);
        } else {
            link = &(*link)->next;
        }
    }
    return body.count == 0 ? 2 : 0;
}

bool CSS::relate(const Key& key, dbm::fed_t& zone, const ColourSet& searchColours,
                 const ColourSet& removableColours, RemovalWatch* watch) {
    const int32_t cost = key.state->getCost();
    Node* node = find(key, searchColours);
    while (node != nullptr) {
        // Fetched first, because remove unlinks the node and may free it.
        Node* following = nextSameDiscrete(node, searchColours);
        const int32_t outcome = relateAndEliminate(zone, cost, node);
        if (outcome == 2) return true;
        // A dominated node of a colour that is not removable stays stored, and the search goes on.
        if (outcome == 1 && removableColours.contains(node->getColour())) {
            if (watch != nullptr) watch->removing(*node);
            remove(node);
        }
        node = following;
    }
    return false;
}

void CSS::unionWithNode(dbm::fed_t& zone, const Node* node) {
    dbm::convexHull(zone);
    if (zone.isEmpty()) return;
    // After the hull the zone holds a single DBM, so widening the head widens the whole zone.
    zones->convexUnion(dbm::detail::ownBody(zone).head->matrix, node->zone);
}

void CSS::getState(const Node* node, SymbolicState& state) {
    // This overwrites the buffer that a Key points into, so a key made earlier must not be used
    // after this call. The state needs at least as many processes as the stored one.
    locationScratch.resize(static_cast<size_t>(state.getProcessCount()));
    const uint32_t processCount = discrete->decode(locationScratch.data(), node->locations);
    LocationTable& locations = state.getSystem()->getLocationTable();
    for (uint32_t process = 0; process < processCount; ++process) {
        const int32_t number = locationScratch[process];
        state.setLocation(static_cast<int32_t>(process), number >= 0 ? locations.at(number) : nullptr);
    }
    discrete->decode(state.getVariables(), node->variables);
    if (node->meta != 0) discrete->decode(state.getMetaVariables(), node->meta);
    dbm::matrix_t dbm;
    zones->decode(dbm, node->zone);
    // The zone is replaced by this node's DBM alone; other DBMs of the same discrete state sit in
    // their own nodes.
    state.getZone() = dbm;
    state.zoneRestored();
}

bool CSS::Iterator::next(Node*& node) {
    base::HashNode* link;
    while (nodes.next(link)) {
        // Written before the colour test, so after a false return the node may be one that did not
        // match and must not be used.
        node = reinterpret_cast<Node*>(link);
        if (colours.matches(node->getColour())) return true;
    }
    return false;
}
