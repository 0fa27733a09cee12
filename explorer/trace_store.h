// The records from which diagnostic traces are rebuilt.
//
// A search keeps no states for traces. Every successor it keeps leaves one entry behind: the
// transition that produced it and the index of the entry of the state it came from (-1 for a root).
// A state's trace index names its entry, so the transitions to any stored state are found by
// following predecessor indices back to a root. Recording costs one entry per kept successor.
#ifndef KALVEX_EXPLORER_TRACE_STORE_H
#define KALVEX_EXPLORER_TRACE_STORE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "explorer/trace.h"
#include "foundation/base/object.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"

class TraceStore : public base::Object {
  public:
    struct Entry {
        // Interned, not owned; null in a root entry.
        Transition transition;
        // -1 marks a root entry.
        int32_t predecessor;
    };

    // Appends an entry and returns its index.
    virtual int32_t store(Transition transition, int32_t predecessor) = 0;
    // Removes the newest entry.
    virtual void pop() = 0;
    // The transitions from the root to entry `index`, oldest first; a NullTrace for -1.
    virtual TraceHandle getTrace(int32_t index) = 0;
    // The transitions after entry `from` up to entry `to`; a NullTrace when `to` is -1, when both are
    // equal or when either is not a recorded index. Bug when `to` does not lead back to `from`.
    virtual TraceHandle createTrace(int32_t from, int32_t to) = 0;
};

using TraceStoreHandle = base::Handle<TraceStore>;

// The entries in memory, in insertion order, in blocks that are never moved or given back while
// the store lives: most recorded successors are dropped again at once (covered by stored states), so
// a pop followed by a store at a block boundary must not free and allocate a block each time.
class MemoryTraceStore : public TraceStore {
  public:
    int32_t store(Transition transition, int32_t predecessor) override;
    void pop() override;
    TraceHandle getTrace(int32_t index) override;
    TraceHandle createTrace(int32_t from, int32_t to) override;

    int32_t size() const noexcept { return count; }
    const Entry& at(int32_t index) const {
        const auto position = static_cast<uint32_t>(index);
        return blocks[position >> blockBits][position & (blockSize - 1)];
    }

  private:
    static constexpr uint32_t blockBits = 12;
    static constexpr uint32_t blockSize = 1u << blockBits;

    std::vector<std::unique_ptr<Entry[]>> blocks;
    int32_t count = 0;
};

// The recording stage: records each successor it passes on under its state's trace index and gives
// the state the new entry's index; the entry is removed again when a later stage drops the successor.
class TraceStoreFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // Takes "verifier:TRACESTORE" (counted, may be null); no key is passed on.
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;

  private:
    TraceStoreHandle traceStore;
};

// The factory of "tracestore-filter".
pipeline::Connectable* createTraceStoreFilter(pipeline::StageRegistry& registry, const char* name);

#endif
