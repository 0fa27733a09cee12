#include "statistical/mitl_query.h"

#include <cmath>
#include <utility>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"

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

void ConcreteMitlQuery::beginRun(MitlHandle runFormula, ConcreteState& initial) {
    formula = std::move(runFormula);
    previous = copyOwningBookkeeping(initial);
    previousEntered = runClock.getTime(initial);
}

bool ConcreteMitlQuery::put(ConcreteState* state) {
    const double entered = std::isinf(*stepDelayVariable) ? *stepDelayVariable : runClock.getTime(*state);
    // Replaced only once the rewriting has succeeded: an evaluation error leaves the formula as it was.
    formula = rewriter.alter(formula, *previous, previousEntered, entered);
    *stepDelayVariable = 0;
    const bool holds = formula->isTrue();
    if (holds) {
        *acceptedFlag = true;
        *decidedFlag = true;
    } else if (formula->isFalse()) {
        *acceptedFlag = false;
        *decidedFlag = true;
    }
    previous = copyOwningBookkeeping(*state);
    previousEntered = entered;
    return holds;
}
