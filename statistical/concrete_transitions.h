// The transition stage of the stochastic concrete semantics: the process that the delay stage chose
// takes one step. One of its enabled edges is drawn uniformly; an edge out of a probabilistic branch
// point stands for its whole group, whose branch is then drawn by weight; a broadcast send takes along
// every enabled receiving edge of the other processes, in process order. A send on a binary channel is
// a handshake: enabled only while another process has an enabled receiving edge on it, and one such
// edge, drawn uniformly, moves with it (in a committed state one of a committed process). Without an
// enabled edge the step is a pure delay and the state goes on unchanged. The state is changed in place
// and passed to the owner's query stage.
#ifndef KALVEX_STATISTICAL_CONCRETE_TRANSITIONS_H
#define KALVEX_STATISTICAL_CONCRETE_TRANSITIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/random_generator.h"
#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"
#include "statistical/concrete_successor.h"
#include "statistical/simulator_diagnostics.h"

class Edge;

class ConcreteTrans : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteState>, private SimuError {
  public:
    // "verifier:SYSTEM", "verifier:FEEDBACK" (a std::string*), "verifier:SMCCOVER".
    void setProperty(const char* key, void* value) override;
    // Sizes the tables for the System's present processes and channels; again after processes were
    // spawned.
    void start() override;
    // True without firing for process -1; false after a diagnostic; otherwise the next stage's answer.
    bool put(ConcreteSuccessor* successor) override;

    // What the owning checker sets directly.
    using SimuError::setErrorFlag;
    using SimuError::setFeedback;
    // Counts the transitions fired.
    void setStepCounter(int32_t* counter) noexcept { stepCounter = counter; }
    // The stored-delay flags of the chain's delay stage: a process that moves, or finds nothing to
    // fire, draws a new delay.
    void setHasStoredDelay(std::vector<bool>* flags) noexcept { hasStoredDelay = flags; }

  private:
    // One edge of a branch point met among the moving process's enabled edges, with its weight once
    // its group has been weighed.
    struct BranchMember {
        int32_t group;
        Edge* edge;
        int64_t weight;
    };

    void sizeTables(int32_t processes);
    void collect(ConcreteState& state, int32_t mover, int32_t processes,
                 const std::vector<std::pair<int32_t, int32_t>>* allowedSyncs);
    // Draws the edge that fires into the transition's first slot, with its synchronisation value;
    // false when every candidate was dropped.
    bool choose(ConcreteState& state, int32_t& sync);
    // A branch of the candidate's group drawn by weight; null when every weight is 0.
    Edge* drawBranch(ConcreteState& state, Edge* candidate);
    void forgetStoredDelay(int32_t process);

    int32_t* stepCounter = nullptr;
    bool coverage = false;
    std::vector<bool>* hasStoredDelay = nullptr;
    int32_t processCount = 0;
    int32_t channelCount = 0;
    std::vector<Edge*> candidates;
    std::vector<int32_t> candidateSyncs;
    // Per channel (number - 1), the enabled receiving edges of the processes other than the mover.
    std::vector<std::vector<Edge*>> receivers;
    // Null-terminated edges of the transition that fires.
    std::vector<const Edge*> transition;
    base::RandomGenerator random;
    // Per-step tables, kept so a step allocates nothing once they have grown.
    std::vector<BranchMember> branchMembers;
    std::vector<char> taking;
};

#endif
