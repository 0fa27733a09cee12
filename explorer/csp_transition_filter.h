// The transition stage for systems synchronised the CSP way: a transition on a shared channel takes
// one enabled edge on it from every process whose CSP channel set holds the channel, and exists only
// when each of them has one. An edge on a channel that fewer than two processes list, a receiving
// edge and an internal edge fire alone.
//
// Order: lone edges as the processes are scanned, then the channels in ascending number, each with
// every combination of one edge per taking process, the lowest process's choice varying fastest. In a
// committed state only transitions with a participant in a committed location are emitted. Nothing
// is allocated per state once the lists have their room.
#ifndef KALVEX_EXPLORER_CSP_TRANSITION_FILTER_H
#define KALVEX_EXPLORER_CSP_TRANSITION_FILTER_H

#include <cstdint>
#include <vector>

#include "explorer/transition_filter.h"

class CSPTransitionFilter : public TransitionFilter {
  public:
    void setProperty(const char* key, void* value) override;
    void start() override;
    // The answer of the next stage to the end-of-state marker; the state is back in the pool when an
    // exception leaves before that marker was passed on.
    bool put(SymbolicState* state) override;

  private:
    bool isShared(int32_t channel) const noexcept;
    void emitChannel(SymbolicState* state, uint32_t channel, bool committed);
    bool emit(SymbolicState* state);

    struct Run {
        uint32_t process;
        uint32_t first;
        uint32_t count;
        uint32_t digit;
    };

    SystemHandle system;
    uint32_t channelCount = 0;
    // Bit k: at least two processes list channel k in their CSP sets.
    std::vector<uint32_t> sharedCspChannels;
    // The enabled edges of channels 1 .. channelCount, grouped by process in scan order.
    std::vector<std::vector<const Edge*>> senders;
    std::vector<Run> runs;
    std::vector<const Edge*> transitionEdges;
};

pipeline::Connectable* createCSPTransitionFilter(pipeline::StageRegistry& registry, const char* name);

#endif
