/*
 * Keeps transitions in a numbered log that grows and shrinks at its end, and reads it backwards to
 * rebuild traces. The filter stores an entry before it passes a successor on, so later stages
 * already see the new index, and pops it when they refuse. As pop removes the newest entry, those
 * stages must leave no extra entries behind.
 */
#include "explorer/trace_store.h"

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge_array.h"
#include "runtime/symbolic_state.h"

int32_t MemoryTraceStore::store(Transition transition, int32_t predecessor) {
    const auto position = static_cast<uint32_t>(count);
    // A block holds 4096 entries, so position 4096 is the first to need block 1. After pops back
    // across that boundary the block still exists and is used again.
    if ((position >> blockBits) == blocks.size()) blocks.push_back(std::make_unique<Entry[]>(blockSize));
    blocks[position >> blockBits][position & (blockSize - 1)] = {transition, predecessor};
    return count++;
}

void MemoryTraceStore::pop() {
    // The entry stays in its block until the next store overwrites it under the same index.
    --count;
}

TraceHandle MemoryTraceStore::getTrace(int32_t index) {
    if (index == -1) return TraceHandle(new NullTrace());
    auto* trace = new MTSTrace();
    TraceHandle handle(trace);
    // The root's own transition is not part of the trace.
    for (int32_t i = index; at(i).predecessor != -1; i = at(i).predecessor)
        trace->pushFront(at(i).transition);
    trace->rewind();
    return handle;
}

TraceHandle MemoryTraceStore::createTrace(int32_t from, int32_t to) {
    if (to == -1 || from == to || from >= size() || to >= size() || from < -1 || to < -1)
        return TraceHandle(new NullTrace());
    auto* trace = new MTSTrace();
    TraceHandle handle(trace);
    int32_t i = to;
    while (true) {
        // Meeting a root before `from` shows that `from` is not an ancestor of `to`.
        if (at(i).predecessor == -1) throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        trace->pushFront(at(i).transition);
        i = at(i).predecessor;
        if (i == from) break;
    }
    trace->rewind();
    return handle;
}

void TraceStoreFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::TRACESTORE) traceStore = static_cast<TraceStore*>(value);
}

bool TraceStoreFilter::put(Successor* successor) {
    if (!traceStore) return next->put(successor);
    SymbolicState& state = *successor->state;
    // Interned, so the entry outlives the sender's transition buffer.
    state.traceIndex = traceStore->store(EdgeArrayPool::intern(successor->edges), state.traceIndex);
    const bool accepted = next->put(successor);
    if (!accepted) traceStore->pop();
    return accepted;
}

pipeline::Connectable* createTraceStoreFilter(pipeline::StageRegistry&, const char*) {
    return new TraceStoreFilter();
}
