/*
 * Keeps each source expression paired with its compiled form under one index, and holds the start
 * state together with a handle on its System.
 */
#include "explorer/abstract_job.h"

#include "foundation/base/process_info.h"
#include "runtime/basic_expressions.h"

AbstractJob::AbstractJob(const property_t& property)
    : property(property.expression),
      line(property.line),
      index(property.index),
      kind(property.kind),
      statistics(new DefaultStatisticsCollector()) {
    base::initProcessInfo();
}

AbstractJob::~AbstractJob() {
    // The body runs before the members are destroyed, so startSystem still holds the state's
    // System here.
    releaseState(startState);
}

void AbstractJob::addExpression(Ardun::expression_t source, ExpressionHandle compiled) {
    expressions.emplace_back(std::move(source), std::move(compiled));
}

ExpressionHandle AbstractJob::getExpression(int32_t i) const {
    if (i < 0 || i >= getExpressionCount()) return ExpressionHandle(new Constant(1));
    return expressions[static_cast<size_t>(i)].second;
}

Ardun::expression_t AbstractJob::getSourceExpression(int32_t i) const {
    if (i < 0 || i >= getExpressionCount()) return {};
    return expressions[static_cast<size_t>(i)].first;
}

void AbstractJob::setTraces(TraceHandle newTrace, TraceHandle newLoopTrace) {
    trace = std::move(newTrace);
    loopTrace = std::move(newLoopTrace);
}

void AbstractJob::setStartState(SymbolicState* state) {
    // The old state goes back before startSystem is replaced, while its System is still held; a
    // null state clears both.
    releaseState(startState);
    startState = state;
    startSystem = SystemHandle(state != nullptr ? state->getSystem() : nullptr);
}
