// CSS: the coloured state store that every passed and waiting list of a search keeps its states in.
//
// A stored symbolic state is one node per DBM of its zone, all with the same discrete part. A node
// holds handles of its interned location numbers, integer and meta vectors (discrete storage) and of
// its DBM (zone storage), its cost and a colour word: the colour says which list owns the node and in
// which role (passed, waiting); the store counts nodes per colour, so a list's size is a look-up.
// Nodes are found by a hash of the location numbers and integer values only (meta values are not part
// of a state's identity), so every DBM of one discrete state lies in one chain. Location numbers are
// the locations' places in the System's table, never their addresses: bucket order and enumeration
// order are the same in every run.
//
// A node that a waiting order holds carries the held bit: removing it from the store gives its handles
// back but leaves its memory to the order, which frees it when it pops it. When the last node leaves
// the store through a recolouring, the storages forget their interned entries and the allocator gives
// its pools back, so an emptied store costs what a new one does.
#ifndef KALVEX_EXPLORER_CSS_H
#define KALVEX_EXPLORER_CSS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/base/data_allocator.h"
#include "foundation/base/hash_table.h"
#include "foundation/base/object.h"
#include "foundation/dbm/federation.h"
#include "runtime/discrete_storage.h"
#include "runtime/symbolic_state.h"
#include "runtime/zone_storage.h"

class System;

// A small ordered set of colours; in look-ups the empty set matches every colour.
class ColourSet {
  public:
    ColourSet() = default;
    ColourSet(std::initializer_list<int32_t> colours) : colours(colours) {
        std::sort(this->colours.begin(), this->colours.end());
    }
    explicit ColourSet(std::vector<int32_t> colours) : colours(std::move(colours)) {
        std::sort(this->colours.begin(), this->colours.end());
        this->colours.erase(std::unique(this->colours.begin(), this->colours.end()), this->colours.end());
    }

    void insert(int32_t colour) {
        auto place = std::lower_bound(colours.begin(), colours.end(), colour);
        if (place == colours.end() || *place != colour) colours.insert(place, colour);
    }
    bool contains(int32_t colour) const noexcept {
        // A list's own sets are a few colours; a set that removes many lists' at once is searched.
        if (colours.size() > smallSet) return std::binary_search(colours.begin(), colours.end(), colour);
        for (int32_t member : colours)
            if (member == colour) return true;
        return false;
    }
    // The look-up rule: every colour matches the empty set.
    bool matches(int32_t colour) const noexcept { return colours.empty() || contains(colour); }
    bool empty() const noexcept { return colours.empty(); }
    const std::vector<int32_t>& members() const noexcept { return colours; }

  private:
    static constexpr size_t smallSet = 8;
    std::vector<int32_t> colours;
};

// What the lists that queue keys remember of a stored state besides its discrete part and zone. The
// store flag is 0 or 1; the breadth-first list numbers its nodes in the other 31 bits (0: none).
struct StoreKey {
    StoreKey() = default;
    StoreKey(int32_t traceIndex, int32_t storeFlag)
        : traceIndex(traceIndex), storeFlag(storeFlag != 0 ? 1u : 0u), serial(0) {}

    int32_t traceIndex;
    uint32_t storeFlag : 1;
    uint32_t serial : 31;
};

class CSS : public base::Object {
  public:
    static constexpr uint32_t colourMask = 0x0fffffff;
    // The node is held by a waiting order, which frees it.
    static constexpr uint32_t heldBit = 1u << 28;
    // The node carries a StoreKey after its fields (it came from newNode(true)).
    static constexpr uint32_t keyedBit = 1u << 29;

    struct Node {
        // First, so that a table node is the node itself.
        base::HashNode link;
        uint32_t colourWord;
        // The state's cost when it was stored (0 without a cost function).
        int32_t cost;
        storage::StorageHandle locations;
        storage::StorageHandle variables;
        // Null once the state is passed.
        storage::StorageHandle meta;
        storage::StorageHandle zone;

        int32_t getColour() const noexcept { return static_cast<int32_t>(colourWord & colourMask); }
        bool isHeld() const noexcept { return (colourWord & heldBit) != 0; }
    };
    struct KeyedNode {
        Node node;
        StoreKey key;
    };

    // The look-up record of a state: its hashes and its location numbers. The numbers live in the
    // store's scratch buffer, so a key is valid until the store makes the next one.
    struct Key {
        uint32_t locationHash;
        uint32_t variableHash;
        // The lookup2 mix of the two hashes: the node hash.
        uint32_t hash;
        const SymbolicState* state;
        const int32_t* locationNumbers;
        uint32_t locationCount;
    };

    // Iterates over the nodes in bucket order whose colour matches a set; the node just delivered may
    // be removed.
    class Iterator {
      public:
        Iterator(const CSS& store, ColourSet colours) : colours(std::move(colours)), nodes(store.table) {}
        // Stores the next matching node; false at the end.
        bool next(Node*& node);

      private:
        ColourSet colours;
        base::HashTable::Iterator nodes;
    };

    // compact: bit-packed vectors and minimal-graph zones; otherwise copied vectors and full zones,
    // both with 16-bit bounds. The vector lengths are taken from each state, so variables added to
    // the System after the store was made are part of the states stored later.
    CSS(const System& system, bool compact);
    ~CSS() override;
    CSS(const CSS&) = delete;
    CSS& operator=(const CSS&) = delete;

    // The node hash: the final mix of the 96-bit lookup2 hash with a, b and c = 0; the result is c.
    static uint32_t mixHashes(uint32_t locationHash, uint32_t variableHash) noexcept;
    // The hash under which the zone storage keeps a DBM.
    static uint32_t hashOf(const dbm::matrix_t& dbm) noexcept;

    Key makeKey(const SymbolicState& state);

    // Colours are never given back.
    int32_t newColour();
    int32_t getCount(int32_t colour) const { return counts.at(static_cast<size_t>(colour)); }

    // Node memory, with room for a StoreKey when keyed.
    Node* newNode(bool keyed);
    // Gives back a node that is in no table (removed, or never inserted).
    void freeNode(Node* node) noexcept;
    static StoreKey& keyOf(Node* node) noexcept { return reinterpret_cast<KeyedNode*>(node)->key; }
    static const StoreKey& keyOf(const Node* node) noexcept {
        return reinterpret_cast<const KeyedNode*>(node)->key;
    }
    static Node* nodeOf(StoreKey* key) noexcept {
        return reinterpret_cast<Node*>(reinterpret_cast<char*>(key) - offsetof(KeyedNode, key));
    }

    // Stores the key's state with this DBM under the colour in a node from newNode. A node already
    // stored for the same state (another of its DBMs) lends its discrete handles.
    void insert(const Key& key, const dbm::matrix_t& dbm, int32_t colour, Node* node, bool held,
                const Node* sameState = nullptr);
    // Takes the node out of the store and gives its handles back; frees it unless an order holds it,
    // in which case only its colour is cleared.
    void remove(Node* node);
    // Colour 0 removes the node.
    void recolour(Node* node, int32_t colour);
    // Every node whose colour is in the set (the empty set matches nothing here).
    void recolourAll(const ColourSet& colours, int32_t colour);
    void dropMeta(Node* node);

    Node* find(const Key& key, const ColourSet& colours) const;
    Node* nextSameDiscrete(const Node* node, const ColourSet& colours) const;
    // 1: a DBM of the zone dominates the node; 2: the node covers the whole zone (nothing is left);
    // 0: otherwise. The DBMs the node covers leave the zone.
    int32_t relateAndEliminate(dbm::fed_t& zone, int32_t cost, const Node* node);
    // Told of each node that relate removes, just before it goes.
    class RemovalWatch {
      public:
        virtual void removing(const Node& node) = 0;

      protected:
        ~RemovalWatch() = default;
    };
    // Whether the stored states of the colours cover the key's state; the state's zone keeps only the
    // DBMs no stored node covers, and the nodes of removable colours that it dominates are removed.
    bool relate(const Key& key, dbm::fed_t& zone, const ColourSet& searchColours,
                const ColourSet& removableColours, RemovalWatch* watch = nullptr);
    // The zone becomes one DBM: the convex union of its hull and the node's DBM.
    void unionWithNode(dbm::fed_t& zone, const Node* node);
    // The node's discrete part and DBM into the state (its meta values stay when the node has none).
    void getState(const Node* node, SymbolicState& state);

    size_t getNodeCount() const noexcept { return liveNodes; }
    const base::DataAllocator& getAllocator() const noexcept { return *allocator; }
    const base::DataAllocator& getNodePool() const noexcept { return *nodePool; }

  private:
    void releaseHandles(Node* node);
    // Empties the storages and the allocator once no node is stored.
    void reclaimIfEmpty();

    int32_t nextColour = 1;
    base::HashTable table;
    std::vector<int32_t> counts{-1};
    base::Handle<base::DataAllocator> allocator;
    base::Handle<storage::DiscreteStorage> discrete;
    base::Handle<storage::ZoneStorage> zones;
    base::Handle<base::DataAllocator> nodePool;
    size_t liveNodes = 0;
    std::vector<int32_t> locationScratch;
};

using CSSHandle = base::Handle<CSS>;

#endif
