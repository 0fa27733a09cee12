#include "explorer/abstract_job.h"

#include "runtime/basic_expressions.h"

AbstractJob::AbstractJob(PropertyKind kind) : kind(kind), statistics(new DefaultStatisticsCollector()) {}

void AbstractJob::addExpression(Ardun::expression_t source, ExpressionHandle compiled) {
    expressions.emplace_back(std::move(source), std::move(compiled));
}

ExpressionHandle AbstractJob::getExpression(int32_t i) const {
    if (i < 0 || i >= getExpressionCount()) return ExpressionHandle(new Constant(1));
    return expressions[static_cast<size_t>(i)].second;
}
