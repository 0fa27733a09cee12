/*
 * Turns clock comparisons and their combinations into operations on a state. A comparison
 * evaluates its clock numbers and bound and hands the constraint to the state, which may narrow a
 * symbolic state's zone, so evaluation has an effect besides its 0 or 1 answer. The order in which
 * SumExpr, AndExpr and OrExpr evaluate their operands matters for that reason, and OrExpr saves
 * and restores the zone to keep both alternatives. ClockSupExpr and ClockInfExpr go the other way
 * and read a bound from the state.
 */
#include "runtime/clock_constraints.h"

#include <cmath>
#include <typeinfo>
#include <utility>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/dbm/scratch_buffer.h"
#include "runtime/basic_expressions.h"
#include "runtime/public_state.h"
#include "runtime/symbolic_state.h"

namespace {

void addAll(Expression::IndexSet& into, const Expression::IndexSet& from) {
    into.insert(from.begin(), from.end());
}

dbm::ClockConstraint makeConstraint(int32_t i, int32_t j, int32_t bound, bool strict) noexcept {
    return {static_cast<uint32_t>(i), static_cast<uint32_t>(j), dbm::makeBound(bound, strict)};
}

// Tests the exact class rather than isConstant(): a DoubleConstant answers true there as well, but
// has no getValue, so the static_cast in constantConstraint would be wrong for it.
bool isPlainConstant(const ExpressionHandle& expression) {
    const Expression& object = *expression;
    return typeid(object) == typeid(Constant);
}

// (v, <=) for a rounded clock value; a value beyond the representable bounds (or NaN) gives no bound
// above and the smallest bound below, so no conversion overflows.
dbm::RawBound weakBoundOfValue(double rounded) noexcept {
    // Written as a negated <= so that NaN, which fails every ordered comparison, is caught here
    // instead of reaching the cast.
    if (!(rounded <= dbm::maxBoundValue)) return dbm::infinity;
    if (rounded < dbm::minBoundValue) return dbm::lessEqual(dbm::minBoundValue);
    return dbm::lessEqual(static_cast<int32_t>(rounded));
}

}  // namespace

SimpleConstraintExpr::SimpleConstraintExpr(dbm::ClockConstraint constraint) noexcept
    : Expression(false, true), constraint(constraint) {}

void SimpleConstraintExpr::accept(ExpressionVisitor& visitor) {
    visitor.visitSimpleConstraintExpr(this);
}

int32_t SimpleConstraintExpr::evaluate(PublicState& state) {
    return state.constrain(&constraint, 1) ? 1 : 0;
}

ClockExpr::Term::Term(ExpressionHandle x, ExpressionHandle y, ExpressionHandle bound, bool strict,
                      IndexSet clocksOfX, IndexSet clocksOfY, int32_t lowerLimit, int32_t upperLimit,
                      IndexSet boundReads)
    : x(std::move(x)),
      y(std::move(y)),
      bound(std::move(bound)),
      strict(strict),
      clocksOfX(std::move(clocksOfX)),
      clocksOfY(std::move(clocksOfY)),
      lowerLimit(lowerLimit),
      upperLimit(upperLimit),
      boundReads(std::move(boundReads)) {}

ClockExpr::ClockExpr(Term term) : Expression(false, true) {
    addAll(reads, term.boundReads);
    terms.push_back(std::move(term));
}

ClockExpr::ClockExpr(const ClockExpr& first, const ClockExpr& second)
    : Expression(first.trivial, first.convex), terms(first.terms) {
    doubleUse = first.doubleUse;
    reads = first.reads;
    addAll(reads, second.reads);
    writes = first.writes;
    terms.insert(terms.end(), second.terms.begin(), second.terms.end());
}

// The range must hold at least one operand, since the first is read before any check, and each
// must be a ClockExpr because the cast is unchecked. Terms are counted first so that the vector
// can reserve its space once.
ClockExpr::ClockExpr(const ExpressionHandle* first, const ExpressionHandle* last)
    : Expression(first->get()->isTrivial(), first->get()->isConvex()) {
    doubleUse = first->get()->usesDouble();
    writes = first->get()->getWrites();
    size_t termCount = 0;
    for (const ExpressionHandle* operand = first; operand != last; ++operand)
        termCount += static_cast<const ClockExpr&>(**operand).terms.size();
    terms.reserve(termCount);
    for (const ExpressionHandle* operand = first; operand != last; ++operand) {
        const ClockExpr& clockExpr = static_cast<const ClockExpr&>(**operand);
        addAll(reads, clockExpr.reads);
        terms.insert(terms.end(), clockExpr.terms.begin(), clockExpr.terms.end());
    }
}

void ClockExpr::accept(ExpressionVisitor& visitor) {
    visitor.visitClockExpr(this);
}

std::optional<dbm::ClockConstraint> ClockExpr::Term::constantConstraint() const {
    if (!isPlainConstant(x) || !isPlainConstant(y) || !isPlainConstant(bound)) return std::nullopt;
    const auto value = [](const ExpressionHandle& constant) {
        return static_cast<const Constant&>(*constant).getValue();
    };
    return makeConstraint(value(x), value(y), value(bound), strict);
}

bool ClockExpr::hasConstantTerms() const {
    for (const Term& term : terms)
        if (!term.constantConstraint()) return false;
    return true;
}

// The first call settles the strategy. If the terms consist of plain constants, their constraints
// are built once and later calls only pass them on; otherwise each call evaluates the terms again,
// as their values may depend on the state. The call that fills the cache goes on to the same
// constrain as the later ones.
int32_t ClockExpr::evaluate(PublicState& state) {
    switch (strategy) {
        case Strategy::Cached:
            break;
        case Strategy::PerEvaluation:
            return evaluateTerms(state);
        case Strategy::FirstEvaluation:
            if (!hasConstantTerms()) {
                strategy = Strategy::PerEvaluation;
                return evaluateTerms(state);
            }
            cachedConstraints.reserve(terms.size());
            for (const Term& term : terms)
                cachedConstraints.push_back(makeConstraint(term.x->evaluate(state), term.y->evaluate(state),
                                                           term.bound->evaluate(state), term.strict));
            strategy = Strategy::Cached;
            break;
    }
    return state.constrain(cachedConstraints.data(), static_cast<uint32_t>(cachedConstraints.size())) ? 1 : 0;
}

// Collects the constraints of all terms before constraining the state once, so no term is
// evaluated on a zone already narrowed by an earlier one.
int32_t ClockExpr::evaluateTerms(PublicState& state) {
    dbm::ScratchBuffer<dbm::ClockConstraint, 8> constraints(terms.size());
    size_t count = 0;
    for (const Term& term : terms) {
        const int32_t x = term.x->evaluate(state);
        const int32_t y = term.y->evaluate(state);
        const int32_t bound = term.bound->evaluate(state);
        constraints[count++] = makeConstraint(x, y, bound, term.strict);
    }
    return state.constrain(constraints.data(), static_cast<uint32_t>(count)) ? 1 : 0;
}

DoubleClockExpr::DoubleClockExpr(ExpressionHandle x, ExpressionHandle y, ExpressionHandle bound, bool strict,
                                 bool negated, Known known)
    : Expression(false, true),
      x(std::move(x)),
      y(std::move(y)),
      bound(std::move(bound)),
      strict(strict),
      negated(negated),
      known(std::move(known)) {}

void DoubleClockExpr::accept(ExpressionVisitor& visitor) {
    visitor.visitDoubleClockExpr(this);
}

std::optional<double> DoubleClockExpr::getConstantBound() const {
    if (!known.constantBound) return std::nullopt;
    return negated ? -*known.constantBound : *known.constantBound;
}

int32_t DoubleClockExpr::evaluate(PublicState& state) {
    const int32_t i = x->evaluate(state);
    const int32_t j = y->evaluate(state);
    // The return value is ignored because the bound leaves its double in resultSlot. It is
    // evaluated last and read at once, since evaluating x or y afterwards could overwrite the
    // slot.
    bound->evaluate(state);
    const double limit = negated ? -state.resultSlot : state.resultSlot;
    if (SymbolicState* symbolic = state.asSymbolic())
        return symbolic->constrainToFraction(i, j, limit, strict, known.boundText) ? 1 : 0;
    return state.satisfies(i, j, limit, strict) ? 1 : 0;
}

void SumExpr::addTerm(ExpressionHandle term) {
    // Must come before trivial is updated, as it asks whether the earlier terms are all trivial.
    // Added to a trivial sum, a convex but non-trivial term leaves the sum convex and no longer
    // trivial; whatever is added next makes it non-convex.
    convex = trivial && term->isConvex();
    trivial = trivial && term->isTrivial();
    addAll(reads, term->getReads());
    addAll(writes, term->getWrites());
    terms.push_back(std::move(term));
}

void SumExpr::accept(ExpressionVisitor& visitor) {
    for (auto term = terms.rbegin(); term != terms.rend(); ++term)
        (*term)->accept(visitor);
    visitor.visitSumExpr(this);
}

// Runs from the last term added to the first, the same order as accept. Unsigned addition makes an
// overflowing sum wrap instead of being undefined: 2147483647 plus 1 gives -2147483648.
int32_t SumExpr::evaluate(PublicState& state) {
    uint32_t sum = 0;
    for (auto term = terms.rbegin(); term != terms.rend(); ++term)
        sum += static_cast<uint32_t>((*term)->evaluate(state));
    return static_cast<int32_t>(sum);
}

AndExpr::AndExpr(ExpressionHandle left, ExpressionHandle right)
    : Expression(left->isTrivial() && right->isTrivial(), left->isConvex() && right->isConvex()),
      left(std::move(left)),
      right(std::move(right)) {
    reads = this->left->getReads();
    addAll(reads, this->right->getReads());
}

void AndExpr::accept(ExpressionVisitor& visitor) {
    left->accept(visitor);
    right->accept(visitor);
    visitor.visitAndExpr(this);
}

// A failing left operand stops before right is evaluated. On a symbolic state right works on the
// zone as left narrowed it, which yields the intersection; if right then fails, that narrowing is
// not undone here.
int32_t AndExpr::evaluate(PublicState& state) {
    if (left->evaluate(state) == 0) return 0;
    return right->evaluate(state) != 0 ? 1 : 0;
}

OrExpr::OrExpr(ExpressionHandle left, ExpressionHandle right)
    : Expression(left->isTrivial() && right->isTrivial(), left->isTrivial() && right->isConvex()),
      left(std::move(left)),
      right(std::move(right)) {
    reads = this->left->getReads();
    addAll(reads, this->right->getReads());
}

void OrExpr::accept(ExpressionVisitor& visitor) {
    left->accept(visitor);
    right->accept(visitor);
    visitor.visitOrExpr(this);
}

// The second operand is evaluated only if the first fails, and on the state as the first left it.
// That suits a trivial first operand or a state without a zone to restore.
int32_t OrExpr::evaluateInOrder(PublicState& state, Expression& first, Expression& second) {
    if (first.evaluate(state) != 0) return 1;
    return second.evaluate(state) != 0 ? 1 : 0;
}

int32_t OrExpr::evaluate(PublicState& state) {
    // A trivial operand goes first: when it holds, the zone is left untouched.
    if (left->isTrivial()) return evaluateInOrder(state, *left, *right);
    if (right->isTrivial()) return evaluateInOrder(state, *right, *left);
    SymbolicState* symbolic = state.asSymbolic();
    if (symbolic == nullptr) return evaluateInOrder(state, *left, *right);
    // Both operands narrow the zone: each is tried on the zone the state came with, and the parts
    // that satisfy them are united.
    dbm::fed_t& zone = symbolic->getZone();
    // This has to be a copy, because zone refers to the state's own federation, which the operands
    // change. With 0 <= x <= 10 on entry, x <= 3 leaves 0 to 3; after the restore x >= 7 leaves 7
    // to 10, and the state ends with both parts. If right fails, only left's part is put back.
    const dbm::fed_t entry = zone;
    if (left->evaluate(state) == 0) {
        zone = entry;
        return right->evaluate(state) != 0 ? 1 : 0;
    }
    const dbm::fed_t leftPart = zone;
    zone = entry;
    if (right->evaluate(state) != 0)
        zone |= leftPart;
    else
        zone = leftPart;
    return 1;
}

ClockSupExpr::ClockSupExpr(ExpressionHandle clock, IndexSet clocks)
    : Expression(false, true), clock(std::move(clock)), clocks(std::move(clocks)) {
    reads = this->clock->getReads();
}

void ClockSupExpr::accept(ExpressionVisitor& visitor) {
    visitor.visitClockSupExpr(this);
}

// A zone yields its own bound, while a concrete state has a single value, rounded up so that an
// integer bound still covers it: 2.5 gives (3, <=). A state of neither kind raises a Bug.
int32_t ClockSupExpr::evaluate(PublicState& state) {
    const int32_t clockNumber = clock->evaluate(state);
    if (SymbolicState* symbolic = state.asSymbolic())
        return symbolic->getZone().getSupremum(static_cast<uint32_t>(clockNumber));
    if (state.asConcrete() != nullptr) {
        double value = 0;
        state.getClockValue(clockNumber, value);
        return weakBoundOfValue(std::ceil(value));
    }
    throw Bug("ClockIndexExp cannot be evaluated");
}

// Mirrors ClockSupExpr but rounds a concrete value down, so 2.5 gives (2, <=).
int32_t ClockInfExpr::evaluate(PublicState& state) {
    const int32_t clockNumber = clock->evaluate(state);
    if (SymbolicState* symbolic = state.asSymbolic()) {
        // The lower-bound entry holds the negated least lower bound: negate the value, keep the
        // strictness bit.
        const uint32_t entry =
            static_cast<uint32_t>(symbolic->getZone().getInfimum(static_cast<uint32_t>(clockNumber)));
        // An entry of -5 splits into -6 and the bit 1, which gives 6 | 1 = 7: the value -3 has
        // become 3 with the same strictness. Unsigned arithmetic keeps the negation from
        // overflowing.
        return static_cast<int32_t>((0u - (entry & ~1u)) | (entry & 1u));
    }
    if (state.asConcrete() != nullptr) {
        double value = 0;
        state.getClockValue(clockNumber, value);
        return weakBoundOfValue(std::floor(value));
    }
    throw Bug("ClockIndexExp cannot be evaluated");
}
