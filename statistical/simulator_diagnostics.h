// The diagnostics of the simulation stages: what they report when a run reaches a state from which
// the model cannot go on soundly (time cannot pass and nothing can fire, a general hybrid guard is
// enabled without an urgent channel, an input is not deterministic, a transition breaks an
// invariant).
//
// A diagnostic is no exception: it raises the owner's abort flag and, when a feedback text is
// attached, replaces that text with a description of the state (locations, clock values with 32
// significant digits, variables) and a closing sentence; the stage then passes nothing on.
#ifndef KALVEX_STATISTICAL_SIMULATOR_DIAGNOSTICS_H
#define KALVEX_STATISTICAL_SIMULATOR_DIAGNOSTICS_H

#include <cstdint>
#include <string>

class Edge;
class PublicState;
class System;

class SimuError {
  public:
    // The owner's abort flag; the delay and transition stages of one checker share it.
    void setErrorFlag(bool* flag) noexcept { errorFlag = flag; }
    // Where the description goes ("verifier:FEEDBACK"); null: the flag only.
    void setFeedback(std::string* text) noexcept { feedback = text; }

  protected:
    // Process -1 describes the whole state; any other index the one location of that process.
    void timeLocked(PublicState& state, int32_t process);
    void hybridGuardWithoutUrgentChannel(PublicState& state, int32_t process);
    void inputDeterminism(PublicState& state, int32_t process);
    // `transition`: the null-terminated edges of the step being taken, listed after the sentence.
    void modelSanity(PublicState& state, int32_t process, const Edge* const* transition);

    bool* errorFlag = nullptr;
    System* system = nullptr;
    std::string* feedback = nullptr;

  private:
    void report(PublicState& state, int32_t process, const char* closing, const Edge* const* transition);
};

#endif
