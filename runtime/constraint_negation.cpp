// Negation of the constraint expressions and the conjunction that keeps clock conjunctions merged.
//
// Negation never needs a state: it runs once, when guards, invariants and properties are built. The
// bound of a negated term is the product of -1 and the original bound, so a negated ClockExpr always
// evaluates its terms anew, even when the original had constant bounds.
#include <typeinfo>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"

namespace {

int32_t wrappingNegation(int32_t value) noexcept {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

bool isPlainClockExpr(const ExpressionHandle& expression) {
    const Expression& object = *expression;
    return typeid(object) == typeid(ClockExpr);
}

}  // namespace

ExpressionHandle SimpleConstraintExpr::negate() {
    return ExpressionHandle(new SimpleConstraintExpr(
        dbm::ClockConstraint{constraint.j, constraint.i, dbm::negateBound(constraint.value)}));
}

ClockExpr::Term ClockExpr::Term::negated() const {
    ExpressionHandle negatedBound(new Product(ExpressionHandle(new Constant(-1)), bound));
    return Term(y, x, negatedBound, !strict, clocksOfY, clocksOfX, wrappingNegation(upperLimit),
                wrappingNegation(lowerLimit), boundReads);
}

ExpressionHandle ClockExpr::negate() {
    ExpressionHandle disjunction(new ClockExpr(terms.front().negated()));
    for (size_t term = 1; term < terms.size(); ++term)
        disjunction =
            ExpressionHandle(new OrExpr(disjunction, ExpressionHandle(new ClockExpr(terms[term].negated()))));
    return disjunction;
}

ExpressionHandle DoubleClockExpr::negate() {
    return ExpressionHandle(new DoubleClockExpr(y, x, bound, !strict, !negated));
}

ExpressionHandle SumExpr::negate() {
    throw Bug("SumExpr cannot be negated.");
}

ExpressionHandle AndExpr::negate() {
    return ExpressionHandle(new OrExpr(left->negate(), right->negate()));
}

ExpressionHandle OrExpr::negate() {
    return conjoin(left->negate(), right->negate());
}

ExpressionHandle ClockSupExpr::negate() {
    throw Bug("ClockSupExpr cannot be negated.");
}

ExpressionHandle conjoin(const ExpressionHandle& a, const ExpressionHandle& b) {
    if (!a) return b;
    if (!b) return a;
    if (isPlainClockExpr(a) && isPlainClockExpr(b))
        return ExpressionHandle(
            new ClockExpr(static_cast<const ClockExpr&>(*a), static_cast<const ClockExpr&>(*b)));
    return ExpressionHandle(new AndExpr(a, b));
}

ExpressionHandle conjoinAll(const std::vector<ExpressionHandle>& operands) {
    std::vector<ExpressionHandle> present;
    present.reserve(operands.size());
    for (const ExpressionHandle& operand : operands)
        if (operand) present.push_back(operand);
    if (present.empty()) return ExpressionHandle();
    size_t run = 0;
    while (run < present.size() && isPlainClockExpr(present[run]))
        ++run;
    ExpressionHandle result;
    size_t next = 1;
    if (run > 1) {
        result = ExpressionHandle(new ClockExpr(present.data(), present.data() + run));
        next = run;
    } else {
        result = present.front();
    }
    for (; next < present.size(); ++next)
        result = ExpressionHandle(new AndExpr(result, present[next]));
    return result;
}
