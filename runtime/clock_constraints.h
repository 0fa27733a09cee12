// Expressions over clocks: difference constraints, conjunctions of terms whose clocks and bounds are
// themselves expressions, floating-point bounds, conjunction, disjunction and sum, and the supremum
// and infimum of a clock.
//
// On a symbolic state a constraint narrows the zone to the part that satisfies it and answers whether
// that part is non-empty; on a concrete state it tests the clock values. A failing constraint is an
// answer (0), not an error. Constraints go to the state in one batch per expression so that the zone
// is closed once per guard. Negation pushes down to the atomic constraints (De Morgan), and `conjoin`
// merges two clock conjunctions into one, so guards and properties stay in a compact normal form.
#ifndef KALVEX_RUNTIME_CLOCK_CONSTRAINTS_H
#define KALVEX_RUNTIME_CLOCK_CONSTRAINTS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "runtime/expression.h"

// One constraint x_i - x_j bounded by a raw bound.
class SimpleConstraintExpr : public Expression {
  public:
    explicit SimpleConstraintExpr(dbm::ClockConstraint constraint) noexcept;

    void accept(ExpressionVisitor& visitor) override;
    // (j, i, negated bound).
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;
    const dbm::ClockConstraint& getConstraint() const noexcept { return constraint; }

  private:
    dbm::ClockConstraint constraint;
};

// A conjunction of terms x - y < bound or x - y <= bound whose clocks and bound are expressions.
//
// On its first evaluation it decides, once, how it evaluates: when every clock and bound of every
// term is a plain Constant it computes the constraint array then and applies the cached array from
// then on; otherwise it evaluates the terms anew each time.
class ClockExpr : public Expression {
  public:
    struct Term {
        Term(ExpressionHandle x, ExpressionHandle y, ExpressionHandle bound, bool strict, IndexSet clocksOfX,
             IndexSet clocksOfY, int32_t lowerLimit, int32_t upperLimit, IndexSet boundReads);

        // The term's negation y - x bounded by -bound, with the strictness flipped.
        Term negated() const;
        // The term as one constraint where its clocks and bound are plain constants; none otherwise.
        std::optional<dbm::ClockConstraint> constantConstraint() const;

        // Evaluate to clock numbers (y is 0 for a plain upper bound).
        ExpressionHandle x;
        ExpressionHandle y;
        ExpressionHandle bound;
        bool strict;
        // What the compiler determined of the clocks and the bound's range; read by the
        // extrapolation analysis, not by evaluation.
        IndexSet clocksOfX;
        IndexSet clocksOfY;
        int32_t lowerLimit;
        int32_t upperLimit;
        IndexSet boundReads;
    };

    explicit ClockExpr(Term term);

    void accept(ExpressionVisitor& visitor) override;
    // One negated term for a single term, else the disjunction of the negated terms in order
    // (joinInOrder).
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;
    const std::vector<Term>& getTerms() const noexcept { return terms; }

  private:
    enum class Strategy { FirstEvaluation, Cached, PerEvaluation };

    friend ExpressionHandle conjoin(const ExpressionHandle& a, const ExpressionHandle& b);
    friend ExpressionHandle conjoinAll(const std::vector<ExpressionHandle>& operands);
    ClockExpr(const ClockExpr& first, const ClockExpr& second);
    // The terms of every operand in order; flags and writes as the first one's. All are ClockExprs.
    ClockExpr(const ExpressionHandle* first, const ExpressionHandle* last);

    bool hasConstantTerms() const;
    int32_t evaluateTerms(PublicState& state);

    std::vector<Term> terms;
    std::vector<dbm::ClockConstraint> cachedConstraints;
    Strategy strategy = Strategy::FirstEvaluation;
};

// x_i - x_j compared with a floating-point bound; the bound leaves its value in the result slot.
//
// On a symbolic state it narrows the zone exactly, the bound being a whole number of the zone unit
// (clock_scale.h); a bound that is not is refused with its text. A concrete state tests the values.
class DoubleClockExpr : public Expression {
  public:
    // What the compiler determined: the bound's text for errors, its value when it is a constant (which
    // decides the zone unit of a query), and the clock numbers x and y may denote (none for the
    // reference clock), which the extrapolation analysis reads.
    struct Known {
        std::string boundText;
        std::optional<double> constantBound;
        IndexSet clocksOfX;
        IndexSet clocksOfY;
    };

    // `negated` compares with the negated bound.
    DoubleClockExpr(ExpressionHandle x, ExpressionHandle y, ExpressionHandle bound, bool strict, bool negated,
                    Known known = {});

    void accept(ExpressionVisitor& visitor) override;
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;
    // The bound as compared, negation applied; empty when it is not a constant.
    std::optional<double> getConstantBound() const;
    const std::string& getBoundText() const noexcept { return known.boundText; }
    const IndexSet& getClocksOfX() const noexcept { return known.clocksOfX; }
    const IndexSet& getClocksOfY() const noexcept { return known.clocksOfY; }
    bool isStrict() const noexcept { return strict; }

  private:
    ExpressionHandle x;
    ExpressionHandle y;
    ExpressionHandle bound;
    bool strict;
    bool negated;
    Known known;
};

// The sum of its terms, wrapping at 32 bits. Once a non-trivial term is added it is neither trivial
// nor convex, whatever terms follow.
class SumExpr : public Expression {
  public:
    SumExpr() noexcept : Expression(true, true) {}

    // Puts the term in front of the others.
    void addTerm(ExpressionHandle term);
    // Terms newest first.
    void accept(ExpressionVisitor& visitor) override;
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;

  private:
    // Oldest first; the list order is the reverse.
    std::vector<ExpressionHandle> terms;
};

// Left, and only when it holds, right; on a symbolic state each narrows the zone in turn.
class AndExpr : public Expression {
  public:
    AndExpr(ExpressionHandle left, ExpressionHandle right);

    void accept(ExpressionVisitor& visitor) override;
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;
    const ExpressionHandle& getLeft() const noexcept { return left; }
    const ExpressionHandle& getRight() const noexcept { return right; }

  private:
    ExpressionHandle left;
    ExpressionHandle right;
};

// A trivial operand is tried first and decides alone when it holds; two constraints on a symbolic
// state leave the union of the parts that satisfy each.
class OrExpr : public Expression {
  public:
    OrExpr(ExpressionHandle left, ExpressionHandle right);

    void accept(ExpressionVisitor& visitor) override;
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;
    const ExpressionHandle& getLeft() const noexcept { return left; }
    const ExpressionHandle& getRight() const noexcept { return right; }

  private:
    int32_t evaluateInOrder(PublicState& state, Expression& first, Expression& second);

    ExpressionHandle left;
    ExpressionHandle right;
};

// The largest upper bound of a clock as a raw bound: over the zone of a symbolic state, or (ceil v,
// <=) for the value v of a concrete state.
class ClockSupExpr : public Expression {
  public:
    // `clocks` are the clock numbers the clock expression may denote.
    ClockSupExpr(ExpressionHandle clock, IndexSet clocks);

    void accept(ExpressionVisitor& visitor) override;
    ExpressionHandle negate() override;
    int32_t evaluate(PublicState& state) override;
    const IndexSet& getClocks() const noexcept { return clocks; }
    // The expression of the clock's number in a state.
    const ExpressionHandle& getClockNumber() const noexcept { return clock; }

  protected:
    ExpressionHandle clock;
    IndexSet clocks;
};

// The least lower bound of a clock as a raw bound: the negated lower-bound entry of the zone, or
// (floor v, <=) for a concrete value.
class ClockInfExpr : public ClockSupExpr {
  public:
    using ClockSupExpr::ClockSupExpr;

    int32_t evaluate(PublicState& state) override;
};

// a and b joined: an empty side gives the other; two plain ClockExprs merge into a new one holding
// a's terms then b's; anything else gives AndExpr(a, b). Neither input changes.
ExpressionHandle conjoin(const ExpressionHandle& a, const ExpressionHandle& b);

// The same as conjoining the operands one by one from the left (empty ones skipped), in time linear in
// the number of terms: the leading run of plain ClockExprs becomes one ClockExpr, built once, and it
// and every operand after it are joined by AndExprs in order (joinInOrder).
ExpressionHandle conjoinAll(const std::vector<ExpressionHandle>& operands);

// The terms (at least one) joined in order by AndExprs (conjunction) or OrExprs: runs of up to
// joinedRunLength terms nest to the left as a fold would nest them, and the runs are joined pairwise,
// so that the recursive walks over the result stay shallow however many terms there are.
constexpr size_t joinedRunLength = 256;
ExpressionHandle joinInOrder(std::vector<ExpressionHandle> terms, bool conjunction);

#endif
