#include "statistical/mitl_query.h"

#include <cmath>
#include <utility>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"

namespace {

// A copy of the state that owns a copy of its spawned-process bookkeeping. Without dynamic templates
// there is no bookkeeping to copy (and no quantifier to read it).
std::unique_ptr<ConcreteState> copyOwningBookkeeping(const ConcreteState& state) {
    auto copy = std::make_unique<ConcreteState>(state);
    const std::vector<SpawnRecord>* records = state.getSpawnRecords();
    if (records != nullptr && !records->empty())
        copy->setSpawnRecords(new std::vector<SpawnRecord>(*records), true);
    else
        copy->setSpawnRecords(nullptr, false);
    return copy;
}

}  // namespace

void ConcreteMitlQuery::setProperty(const char* key, void* value) {
    if (key != pipeline::property::EXPRESSION) return;
    auto* given = dynamic_cast<MitlExpr*>(static_cast<Expression*>(value));
    if (given == nullptr) throw Bug("ConcreteMitlQuery: the expression is not a formula");
    formula = MitlHandle(given);
}

void ConcreteMitlQuery::beginRun(MitlHandle runFormula, const ConcreteState& initial) {
    // Every run of a check starts from the same compiled formula: it is shared once.
    if (runFormula != compiledFormula) {
        compiledFormula = std::move(runFormula);
        sharedFormula = rewriter.share(compiledFormula);
    }
    formula = sharedFormula;
    previous = copyOwningBookkeeping(initial);
    if (timeClock < 0) {
        // The System's own last clock; clocks of spawned processes follow it in the valuation. The
        // System keeps it for the whole check.
        timeClock = static_cast<int32_t>(initial.getSystem()->getClockIndices().size()) - 1;
        if (timeClock < 0 || timeClock >= initial.getClockValuation().total)
            throw Bug("ConcreteMitlQuery: the run has no time clock");
    }
    previousEntered = initial.getClockValuation().values[timeClock];
}

bool ConcreteMitlQuery::put(ConcreteState* state) {
    const double entered =
        std::isinf(*stepDelayVariable) ? *stepDelayVariable : state->getClockValuation().values[timeClock];
    // Replaced only once the rewriting has succeeded: an evaluation error leaves the formula as it was.
    formula = rewriter.alter(formula, *previous, previousEntered, entered);
    *stepDelayVariable = 0;
    const bool holds = formula->isTrue();
    if (holds || formula->isFalse()) {
        *acceptedFlag = holds;
        *decidedFlag = true;
        // The run takes no further step: no state to keep.
        return holds;
    }
    previous = copyOwningBookkeeping(*state);
    previousEntered = entered;
    return false;
}
