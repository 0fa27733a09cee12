// The end of the MITL checker's chain: every state that a transition step produces is put here, and
// the formula that the rest of the run must satisfy is rewritten over the state the run stood in
// during that step, between the run's time when it entered that state and its time now. When the
// formula collapses to true or false the run is decided and the owner's flags say so.
//
// The query keeps its own copy of the last state it saw, with a private copy of the spawned-process
// bookkeeping: quantifiers expand over the instances live in that copy and write their bound
// variables into it, never into the run's state. A step that reaches no query (time passed, no
// process moved) leaves that copy in place, and the next rewriting reads the run's time, so the
// windows see all the time that passed.
#ifndef KALVEX_STATISTICAL_MITL_QUERY_H
#define KALVEX_STATISTICAL_MITL_QUERY_H

#include <cstdint>
#include <memory>

#include "compiler/mitl_formula.h"
#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"
#include "statistical/mitl_alterator.h"

class ConcreteMitlQuery : public pipeline::Sink<ConcreteState> {
  public:
    // "verifier:EXPRESSION" (a MitlExpr*) becomes the formula; other keys are ignored.
    void setProperty(const char* key, void* value) override;
    // One rewriting step; true when the formula has become true.
    bool put(ConcreteState* state) override;

    // The owner's per-run flags and the delay its delay stage records for every step: infinite when
    // the run stays in its last state for ever.
    void setFlags(bool* decided, bool* accepted, double* stepDelay) noexcept {
        decidedFlag = decided;
        acceptedFlag = accepted;
        stepDelayVariable = stepDelay;
    }
    // At the start of a run: the formula to satisfy from the run's initial state on. The rewriting
    // starts from a copy in which equal sub-formulas are one node.
    void beginRun(MitlHandle runFormula, const ConcreteState& initial);
    const MitlHandle& getFormula() const noexcept { return formula; }

  private:
    bool* decidedFlag = nullptr;
    bool* acceptedFlag = nullptr;
    double* stepDelayVariable = nullptr;
    MitlHandle formula;
    // The formula of the last run begun and its shared copy.
    MitlHandle compiledFormula;
    MitlHandle sharedFormula;
    Alterator rewriter;
    std::unique_ptr<ConcreteState> previous;
    // The run's time when it entered `previous`.
    double previousEntered = 0;
    // The clock that holds the run's time ("#time"), found at the start of the first run.
    int32_t timeClock = -1;
};

#endif
