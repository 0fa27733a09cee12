// The order in which a passed and waiting list hands out its waiting states: first in first out
// (breadth-first search), last in first out (depth-first search), or by a priority that a function
// computes from the state (best-first searches). A first-in-first-out order can also take a key to the
// front (pushAhead): the lists send there a state that showed an explored one to be too small.
//
// Orders hold only keys of stored states (a pointer to a store node's key, or a small element held
// by value); the states stay in the store. Keys live in flat arrays that grow by doubling, so a push
// allocates nothing once the order has held as many keys before. Only the priority order reads the
// state it is given with a key; the lists ask needsState() before they build one.
#ifndef KALVEX_EXPLORER_STATE_ORDER_H
#define KALVEX_EXPLORER_STATE_ORDER_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "explorer/property_values.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "foundation/pipeline/stage.h"
#include "runtime/symbolic_state.h"

template <class K>
class StateOrder : public pipeline::Connectable {
  public:
    // Queues the key; the state only serves a priority and may be null when needsState() is false.
    virtual void push(const SymbolicState* state, K key) = 0;
    // Takes out the next key; false when none is queued.
    virtual bool pop(K& key) = 0;
    virtual int32_t size() const = 0;
    // A new, empty order of the same kind without this one's settings.
    virtual std::unique_ptr<StateOrder<K>> clone() const = 0;
    virtual bool needsState() const { return false; }
    // Queues the key to come out before every key queued now. The orders that hand out the newest key
    // first, or go by priority, queue it as push does.
    virtual void pushAhead(const SymbolicState* state, K key) { push(state, key); }
};

// First in, first out: a ring over a power-of-two array.
template <class K>
class QueueOrder : public StateOrder<K> {
  public:
    void push(const SymbolicState*, K key) override {
        if (count == ring.size()) grow();
        ring[(front + count) & (ring.size() - 1)] = key;
        ++count;
    }
    void pushAhead(const SymbolicState*, K key) override {
        if (count == ring.size()) grow();
        front = (front + ring.size() - 1) & (ring.size() - 1);
        ring[front] = key;
        ++count;
    }
    bool pop(K& key) override {
        if (count == 0) return false;
        key = ring[front];
        front = (front + 1) & (ring.size() - 1);
        --count;
        return true;
    }
    int32_t size() const override { return static_cast<int32_t>(count); }
    std::unique_ptr<StateOrder<K>> clone() const override { return std::make_unique<QueueOrder<K>>(); }

  private:
    void grow() {
        std::vector<K> larger(std::max<size_t>(16, ring.size() * 2));
        for (size_t i = 0; i < count; ++i)
            larger[i] = ring[(front + i) & (ring.size() - 1)];
        ring.swap(larger);
        front = 0;
    }

    std::vector<K> ring;
    size_t front = 0;
    size_t count = 0;
};

// Last in, first out.
template <class K>
class StackOrder : public StateOrder<K> {
  public:
    void push(const SymbolicState*, K key) override { keys.push_back(key); }
    bool pop(K& key) override {
        if (keys.empty()) return false;
        key = keys.back();
        keys.pop_back();
        return true;
    }
    int32_t size() const override { return static_cast<int32_t>(keys.size()); }
    std::unique_ptr<StateOrder<K>> clone() const override { return std::make_unique<StackOrder<K>>(); }

  private:
    std::vector<K> keys;
};

// Lowest priority first; among equal priorities the key pushed last comes first, unless randomising
// puts a key behind the others of its priority (an odd lrand48 draw). The keys of one priority form
// a list whose front receives pushes and gives pops; a binary heap on (priority, place) keeps it,
// where a key pushed to the front gets a place below every present one and a key pushed to the back
// a place above every present one.
template <class K>
class PriorityOrder : public StateOrder<K> {
  public:
    void setProperty(const char* key, void* value) override {
        if (key == pipeline::property::RANDOMISE) {
            randomise = value != nullptr;
        } else if (key == pipeline::property::PRIORITYFUNCTION) {
            priorityFunction = costFunctionOf(value);
        }
    }
    void push(const SymbolicState* state, K key) override {
        if (priorityFunction == nullptr) throw Bug("PriorityOrder: no priority function to order states by");
        const int32_t priority = priorityFunction(*state);
        ++pushes;
        const bool toBack = randomise && (lrand48() & 1) != 0;
        entries.push_back(Entry{priority, toBack ? pushes : -pushes, key});
        std::push_heap(entries.begin(), entries.end(), later);
    }
    bool pop(K& key) override {
        if (entries.empty()) return false;
        std::pop_heap(entries.begin(), entries.end(), later);
        key = entries.back().key;
        entries.pop_back();
        return true;
    }
    int32_t size() const override { return static_cast<int32_t>(entries.size()); }
    std::unique_ptr<StateOrder<K>> clone() const override { return std::make_unique<PriorityOrder<K>>(); }
    bool needsState() const override { return true; }

  private:
    struct Entry {
        int32_t priority;
        int64_t place;
        K key;
    };
    // The heap's comparison: the entry that comes out later is the "smaller" one.
    static bool later(const Entry& a, const Entry& b) noexcept {
        return a.priority != b.priority ? a.priority > b.priority : a.place > b.place;
    }

    std::vector<Entry> entries;
    int64_t pushes = 0;
    bool randomise = false;
    SymbolicState::CostFunction priorityFunction = nullptr;
};

// "verifier:STATE_ORDER": 0 queue, 1 stack, 2 priority; null for any other value.
template <class K>
std::unique_ptr<StateOrder<K>> createStateOrder(int32_t kind) {
    switch (kind) {
        case 0:
            return std::make_unique<QueueOrder<K>>();
        case 1:
            return std::make_unique<StackOrder<K>>();
        case 2:
            return std::make_unique<PriorityOrder<K>>();
        default:
            return nullptr;
    }
}

#endif
