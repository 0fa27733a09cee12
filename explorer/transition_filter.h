// The first stage of successor generation: from one symbolic state, every combination of edges that
// may fire together under the handshake and broadcast semantics, then an end-of-state marker.
//
// Only integer guards and synchronisation values are evaluated here; clock guards, updates, delays
// and invariants belong to the later stages, so the zone is never touched. The order is fixed:
// internal edges as the processes are scanned, then the channels in ascending number, each sender in
// scan order with its receivers in scan order; a broadcast takes every combination of one enabled
// receiving edge per willing process, the lowest process's choice varying fastest. In a committed
// state only transitions with a participant in a committed location are emitted.
//
// Nothing is allocated per state: `start` sizes one slot buffer with the most senders and receivers
// each channel can have enabled at once (each process stands in one location), and every emitted
// transition reuses one edge buffer. A stage that keeps a transition beyond its put interns it.
#ifndef KALVEX_EXPLORER_TRANSITION_FILTER_H
#define KALVEX_EXPLORER_TRANSITION_FILTER_H

#include <cstdint>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

class TransitionFilter : public pipeline::AbstractFilter<SymbolicState, Successor> {
  public:
    void setProperty(const char* key, void* value) override;
    // Sizes the tables from the System; a stage may be started again.
    void start() override;
    // The answer of the next stage to the end-of-state marker. When an exception leaves before that
    // marker was passed on, the state is back in the pool.
    bool put(SymbolicState* state) override;

    // Asked for every edge whose integer guard holds; an edge is enumerated only when it answers
    // true. Subclasses restrict which synchronisations take part.
    virtual bool acceptsSynchronisation(int32_t value) {
        (void)value;
        return true;
    }

  private:
    void collectAndEmitInternal(SymbolicState* state, bool committed);
    void emitHandshakes(SymbolicState* state, int32_t channel, bool committed);
    void emitBroadcasts(SymbolicState* state, int32_t channel, bool committed);
    // Passes `transitionEdges` (already terminated) on with the state.
    bool emit(SymbolicState* state);
    // Appends to list `list` (senders of channel k at k - 1, receivers at channelCount + k - 1);
    // Bug when the static channel sets left it too small.
    void append(uint32_t list, const Edge* edge);

    SystemHandle system;
    uint32_t processCount = 0;
    uint32_t channelCount = 0;
    // The sender lists of channels 1 .. channelCount, then their receiver lists, one after the
    // other: list i lies in [listBegin[i], listEnd[i]) and may grow up to listBegin[i + 1].
    std::vector<const Edge*> edgeSlots;
    std::vector<const Edge**> listBegin;
    std::vector<const Edge**> listEnd;
    std::vector<const Edge*> transitionEdges;
    // Per broadcast sender: the receiving processes' runs of edges within the receiver list, and
    // the digit of each run in the current combination.
    struct ReceiverRun {
        const Edge** first;
        uint32_t count;
        uint32_t digit;
    };
    std::vector<ReceiverRun> receiverRuns;
};

pipeline::Connectable* createTransitionFilter(pipeline::StageRegistry& registry, const char* name);

#endif
