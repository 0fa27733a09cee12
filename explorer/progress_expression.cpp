/*
 * Evaluates the guard first and the measure only when the guard is non-zero.
 */
#include "explorer/progress_expression.h"

#include <utility>

ProgressExpression::ProgressExpression(ExpressionHandle guard, ExpressionHandle measure)
    : guard(std::move(guard)), measure(std::move(measure)) {
    // The parameters hide the members and have been moved from, so this-> is needed.
    reads = this->guard->getReads();
    reads.insert(this->measure->getReads().begin(), this->measure->getReads().end());
}

void ProgressExpression::accept(ExpressionVisitor& visitor) {
    guard->accept(visitor);
    measure->accept(visitor);
}

int32_t ProgressExpression::evaluate(PublicState& state) {
    if (guard->evaluate(state) == 0) return guardFalse;
    return measure->evaluate(state);
}
