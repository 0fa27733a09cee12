/*
 * Turns a query into a job by parsing it, checking the kind of its root expression, and reading
 * its operands by position. Compiled expressions are added to the job in a fixed order, observed
 * expressions or formulas first and clocks that bound the runs after them, while constants go into
 * plain fields. A separate helper drives a checker through one start, put and finish cycle and
 * compares the returned result with what the sink received.
 */
#include "support/checker_job.h"

#include <gtest/gtest.h>

#include "language/model/node_kinds.h"

namespace statistical_testing {

namespace {

// A constant bound kind (0 steps, 1 time) or a clock, whose expression is appended.
void readRunBound(SimulationModel& model, AbstractJob& job, const Ardun::expression_t& kind,
                  const Ardun::expression_t& value, int32_t& boundKind, int32_t& boundValue) {
    Compiler& compiler = *model.compiled.compiler;
    if (kind.getKind() == Ardun::CONSTANT) {
        // Any nonzero constant becomes 1, so the job sees only 0 or 1 here and 2 for a clock.
        boundKind = kind.getValue() != 0 ? 1 : 0;
    } else {
        boundKind = 2;
        job.addExpression(kind, compiler.compileForeach(kind, false));
    }
    boundValue = compiler.evaluateConstant(value);
}

}  // namespace

CheckerJob::CheckerJob(PropertyKind kind, const Ardun::expression_t& property)
    : AbstractJob(property_t{0, 0, kind, property}) {}

std::unique_ptr<CheckerJob> expectationJob(SimulationModel& model, const std::string& query) {
    const Ardun::expression_t property = model.compiled.query(query);
    EXPECT_EQ(property.getKind(), Ardun::PROBA_EXPECTED) << query;
    auto job = std::make_unique<CheckerJob>(kindProbaExpected, property);
    Compiler& compiler = *model.compiled.compiler;
    const Ardun::expression_t& observed = property[3];
    // A clock is compiled as a clock expression and flagged in boundIsClock; other observed
    // expressions are built as a formula and leave the flag untouched.
    if (observed.getType().is(Ardun::CLOCK)) {
        job->addExpression(observed, compiler.compileForeach(observed, false));
        job->boundIsClock = true;
    } else {
        job->addExpression(observed, compiler.buildFormula(observed, nullptr));
    }
    job->runCount = compiler.evaluateConstant(property[2]);
    job->takeMaximum = compiler.evaluateConstant(property[4]);
    // Has to follow the observed expression: a bounding clock is then the job's second expression,
    // not its first.
    readRunBound(model, *job, property[0], property[1], job->runBoundKind, job->boundValue);
    return job;
}

std::unique_ptr<CheckerJob> comparisonJob(SimulationModel& model, const std::string& query) {
    const Ardun::expression_t property = model.compiled.query(query);
    EXPECT_EQ(property.getKind(), Ardun::PROBA_COMPARE) << query;
    auto job = std::make_unique<CheckerJob>(kindProbaCompare, property);
    Compiler& compiler = *model.compiled.compiler;
    job->operator1 = property[2].getValue();
    job->operator2 = property[6].getValue();
    ExpressionHandle first = compiler.compileForeach(property[3], false);
    // A BOX property holds on a run exactly when no state satisfies its negation, so the negated
    // form is compiled in. The expression passed beside it stays as written, and operator1 records
    // which case applies.
    job->addExpression(property[3], job->operator1 == Ardun::BOX ? first->negate() : first);
    ExpressionHandle second = compiler.compileForeach(property[7], false);
    job->addExpression(property[7], job->operator2 == Ardun::BOX ? second->negate() : second);
    readRunBound(model, *job, property[0], property[1], job->runBoundKind, job->boundValue);
    // Clock bounds come after both formulas. If both sides use clocks the order is first formula,
    // second formula, first clock, second clock; if only the second does, its clock comes third.
    readRunBound(model, *job, property[4], property[5], job->boundKind2, job->boundValue2);
    return job;
}

bool checkOnce(pipeline::CompoundFilter<ConcreteState, bool>& checker, const SimulationModel& model,
               const OutcomeSink& sink) {
    checker.start();
    auto initial = model.initialState();
    bool result;
    try {
        result = checker.put(initial.get());
    } catch (...) {
        // Pairs the start above with a finish before the exception goes on to the caller.
        checker.finish();
        throw;
    }
    checker.finish();
    // The sink's count is never reset, so each call needs a fresh sink; a second check into the
    // same one would give 2.
    EXPECT_EQ(sink.count, 1);
    EXPECT_EQ(sink.received, result);
    return result;
}

}  // namespace statistical_testing
