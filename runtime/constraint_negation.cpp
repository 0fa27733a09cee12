// Negation of the constraint expressions and the conjunction that keeps clock conjunctions merged.
//
// Negation never needs a state: it runs once, when guards, invariants and properties are built. The
// bound of a negated term is the product of -1 and the original bound, so a negated ClockExpr always
// evaluates its terms anew, even when the original had constant bounds.
#include <algorithm>
#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"

namespace {

// Works in unsigned arithmetic because negating the lowest int32_t as a signed value would
// overflow: 5 gives -5, while -2147483648 gives itself.
int32_t wrappingNegation(int32_t value) noexcept {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

// Compares the exact dynamic type, so an object of a class derived from ClockExpr is not merged as
// if it were a plain one. The handle must not be null.
bool isPlainClockExpr(const ExpressionHandle& expression) {
    const Expression& object = *expression;
    return typeid(object) == typeid(ClockExpr);
}

}  // namespace

// The clocks swap, and the bound changes both sign and strictness: x1 - x2 <= 5 becomes x2 - x1 <
// -5.
ExpressionHandle SimpleConstraintExpr::negate() {
    return ExpressionHandle(new SimpleConstraintExpr(
        dbm::ClockConstraint{constraint.j, constraint.i, dbm::negateBound(constraint.value)}));
}

ClockExpr::Term ClockExpr::Term::negated() const {
    ExpressionHandle negatedBound(new Product(ExpressionHandle(new Constant(-1)), bound));
    // The limits trade places as well as sign, so the lower one stays the lower: 2 and 5 become -5
    // and -2.
    return Term(y, x, negatedBound, !strict, clocksOfY, clocksOfX, wrappingNegation(upperLimit),
                wrappingNegation(lowerLimit), boundReads);
}

// A conjunction fails as soon as one term fails, hence a disjunction of one-term ClockExprs; a
// single term comes back as a plain ClockExpr. There must be at least one term, since joinInOrder
// returns the front of its list.
ExpressionHandle ClockExpr::negate() {
    std::vector<ExpressionHandle> negations;
    negations.reserve(terms.size());
    for (const Term& term : terms)
        negations.emplace_back(new ClockExpr(term.negated()));
    return joinInOrder(std::move(negations), false);
}

// The bound expression is kept as it is and the `negated` flag flips instead of a Product being
// built, so repeated negation does not grow the expression.
ExpressionHandle DoubleClockExpr::negate() {
    return ExpressionHandle(
        new DoubleClockExpr(y, x, bound, !strict, !negated,
                            Known{known.boundText, known.constantBound, known.clocksOfY, known.clocksOfX}));
}

ExpressionHandle SumExpr::negate() {
    throw Bug("SumExpr cannot be negated.");
}

ExpressionHandle AndExpr::negate() {
    return ExpressionHandle(new OrExpr(left->negate(), right->negate()));
}

// Goes through conjoin rather than building an AndExpr directly, so two sides that negate to plain
// ClockExprs become one ClockExpr.
ExpressionHandle OrExpr::negate() {
    return conjoin(left->negate(), right->negate());
}

ExpressionHandle ClockSupExpr::negate() {
    throw Bug("ClockSupExpr cannot be negated.");
}

// A null handle means no constraint: the other operand is returned unchanged, and two nulls give
// null.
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
    // Only the leading run of plain ClockExprs is merged; a later one stays behind the operands
    // before it, which keeps the order.
    while (run < present.size() && isPlainClockExpr(present[run]))
        ++run;
    if (run > 1) {
        // The merged expression takes the last slot of the run and the slots before it are erased.
        // With C1, C2, P, C3 the run is 2, slot 1 receives C1 and C2 merged, slot 0 goes, and
        // merged, P, C3 remain.
        present[run - 1] = ExpressionHandle(new ClockExpr(present.data(), present.data() + run));
        present.erase(present.begin(), present.begin() + static_cast<std::ptrdiff_t>(run - 1));
    }
    return joinInOrder(std::move(present), true);
}

// Joins short runs from left to right, then pairs the results level by level, so a long list gives
// a far shallower tree than one chain would, with the operands still in order. `terms` must not be
// empty.
ExpressionHandle joinInOrder(std::vector<ExpressionHandle> terms, bool conjunction) {
    const auto join = [conjunction](const ExpressionHandle& left, const ExpressionHandle& right) {
        return conjunction ? ExpressionHandle(new AndExpr(left, right))
                           : ExpressionHandle(new OrExpr(left, right));
    };
    size_t kept = 0;
    for (size_t first = 0; first < terms.size(); first += joinedRunLength) {
        const size_t end = std::min(terms.size(), first + joinedRunLength);
        ExpressionHandle run = terms[first];
        for (size_t term = first + 1; term < end; ++term)
            run = join(run, terms[term]);
        terms[kept++] = std::move(run);
    }
    terms.resize(kept);
    while (terms.size() > 1) {
        kept = 0;
        for (size_t pair = 0; pair + 1 < terms.size(); pair += 2)
            terms[kept++] = join(terms[pair], terms[pair + 1]);
        // An odd last term moves up unpaired: five entries shrink to three, then two, then one.
        // Writing in place is sound because `kept` never passes the entries still to be read.
        if (terms.size() % 2 == 1) terms[kept++] = std::move(terms.back());
        terms.resize(kept);
    }
    return terms.front();
}
