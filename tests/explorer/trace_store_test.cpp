// Recording transitions while a search runs and reading traces back from the records.
#include <gtest/gtest.h>

#include <vector>

#include "explorer/trace_store.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge_array.h"
#include "support/stage_doubles.h"
#include "support/store_fixture.h"

namespace {

// Rewinds first, so the position the trace was left in does not matter; afterwards it stands at
// its end.
std::vector<Transition> transitionsOf(Trace& trace) {
    std::vector<Transition> walked;
    for (trace.rewind(); !trace.atEnd(); trace.next())
        walked.push_back(trace.current());
    return walked;
}

}  // namespace

// Runs successors through the filter into a sink that can accept or refuse them, then reads the
// resulting entries back from the store.
class TraceStoreTest : public StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // Three transitions of one edge each.
        for (int32_t i = 0; i < 3; ++i) {
            // The arrays hold plain pointers, so `edges` keeps the edges alive for as long as the
            // transitions are used.
            edges.push_back(EdgeHandle(new Edge()));
            const Edge* array[2] = {edges.back().get(), nullptr};
            transitions.push_back(EdgeArrayPool::intern(array));
        }
        filter.setProperty(pipeline::property::TRACESTORE, store.get());
        filter.setSink(&kept);
    }

    // Puts a successor reached by transition t from a state of trace index `from`; its new index.
    int32_t record(Transition t, int32_t from, bool accepted = true) {
        kept.answer = accepted;
        SymbolicState* state = makeState(0, 0, 0, 0, {{0, 1}});
        // Going in, the index names the predecessor's entry; on an accepted successor the filter
        // has replaced it with the index of the new entry.
        state->traceIndex = from;
        Successor successor{state, t, {}};
        filter.put(&successor);
        // A refused successor has no kept state to read an index from; -2 also differs from -1,
        // which getTrace answers with an empty trace.
        return accepted ? kept.states.back()->traceIndex : -2;
    }

    std::vector<EdgeHandle> edges;
    std::vector<Transition> transitions;
    base::Handle<MemoryTraceStore> store{new MemoryTraceStore()};
    TraceStoreFilter filter;
    KeepingSink kept;
};

TEST_F(TraceStoreTest, AChainOfAcceptedSuccessorsGivesItsTransitionsInOrder) {
    // An entry without transition or predecessor starts the chain, which is why its own trace has
    // length 0.
    const int32_t root = store->store(nullptr, -1);
    int32_t index = root;
    std::vector<Transition> taken;
    for (int32_t step = 0; step < 5; ++step) {
        // Five steps take transitions 0, 1, 2, 0, 1, so repeated transitions must each get an
        // entry of their own.
        taken.push_back(transitions[static_cast<size_t>(step % 3)]);
        index = record(taken.back(), index);
    }
    EXPECT_EQ(transitionsOf(*store->getTrace(index)), taken);
    EXPECT_EQ(store->getTrace(index)->length(), 5);
    EXPECT_EQ(store->getTrace(root)->length(), 0);
    TraceHandle none = store->getTrace(-1);
    EXPECT_NE(dynamic_cast<NullTrace*>(none.get()), nullptr);
    EXPECT_TRUE(none->atEnd());
    // Even at its end, an empty trace gives a readable transition whose first element is the null
    // terminator.
    EXPECT_EQ(none->current()[0], nullptr);
}

TEST_F(TraceStoreTest, ADroppedSuccessorLeavesNoEntryBehind) {
    const int32_t root = store->store(nullptr, -1);
    record(transitions[0], root, false);
    // Only the root, entry 0, remains. The next accepted successor therefore gets index 1, where a
    // leftover entry would have pushed it to 2.
    EXPECT_EQ(store->size(), 1);
    const int32_t kept = record(transitions[1], root);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(transitionsOf(*store->getTrace(kept)), (std::vector<Transition>{transitions[1]}));
}

// Entries 0 to 3 form the chain root, a, b, c, and entry 4 is a sibling of a. A loop lists the
// transitions after `from` up to and including the one into `to`, so a to c gives transitions 1
// and 2.
TEST_F(TraceStoreTest, LoopsBetweenTwoEntries) {
    const int32_t root = store->store(nullptr, -1);
    const int32_t a = record(transitions[0], root);
    const int32_t b = record(transitions[1], a);
    const int32_t c = record(transitions[2], b);
    const int32_t sibling = record(transitions[2], root);
    struct Case {
        int32_t from;
        int32_t to;
        std::vector<Transition> expected;
    };
    // Equal ends, -1 and 99, which lies beyond the five entries, give an empty trace instead of an
    // error.
    const Case cases[] = {
        {a, a, {}},
        {a, -1, {}},
        {a, 99, {}},
        {99, a, {}},
        {a, c, {transitions[1], transitions[2]}},
        {b, c, {transitions[2]}},
        {root, c, {transitions[0], transitions[1], transitions[2]}},
    };
    for (const Case& loop : cases) {
        TraceHandle trace = store->createTrace(loop.from, loop.to);
        EXPECT_EQ(transitionsOf(*trace), loop.expected) << loop.from << " -> " << loop.to;
        if (loop.expected.empty()) {
            EXPECT_NE(dynamic_cast<NullTrace*>(trace.get()), nullptr);
        }
    }
    // Both indices exist, but the way back from the sibling reaches the root without passing a, so
    // no loop joins them and the store raises.
    EXPECT_THROW(store->createTrace(a, sibling), Bug);
}

TEST_F(TraceStoreTest, ConcatenationJoinsNonEmptyTracesAndOtherwiseReturnsAPart) {
    base::Handle<MTSTrace> first(new MTSTrace());
    // pushFront builds from the back: adding 1 and then 0 makes the trace read 0, 1.
    first->pushFront(transitions[1]);
    first->pushFront(transitions[0]);
    TraceHandle second(new OneStepTrace(transitions[2]));
    TraceHandle empty(new NullTrace());
    // A second handle to the same trace, since pushFront needs the concrete type and
    // concatenateTraces takes the general one.
    TraceHandle firstHandle(first.get());

    EXPECT_EQ(concatenateTraces(empty, second), second);
    EXPECT_EQ(concatenateTraces(firstHandle, empty), firstHandle);
    EXPECT_EQ(concatenateTraces(empty, empty), empty);

    TraceHandle joined = concatenateTraces(firstHandle, second);
    ASSERT_NE(dynamic_cast<ConcatTrace*>(joined.get()), nullptr);
    // Two steps from the first part plus one from the second.
    EXPECT_EQ(joined->length(), 3);
    joined->rewind();
    std::vector<Transition> walked;
    while (!joined->atEnd()) {
        walked.push_back(joined->current());
        joined->next();
    }
    EXPECT_EQ(walked, transitions);
    // Walked twice: rewinding starts both parts over.
    EXPECT_EQ(transitionsOf(*joined), transitions);
}
