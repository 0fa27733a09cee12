// The root of every compiled run-time expression, and the visitor over expressions.
//
// An expression evaluates on a PublicState to an int (booleans 0 or 1); a floating-point value goes to
// the state's result slot and 0 is returned. A trivial expression never touches the zone of a
// symbolic state; a non-trivial one (a clock constraint) may narrow the zone to the part that
// satisfies it and answers whether that part is non-empty. Expressions are counted objects shared
// freely between edges, processes and jobs, and are not changed once handed out (the few working
// members the subclasses name excepted). Each carries the indices of the variables it reads and
// writes.
#ifndef KALVEX_RUNTIME_EXPRESSION_H
#define KALVEX_RUNTIME_EXPRESSION_H

#include <cstdint>
#include <set>

#include "foundation/base/object.h"

class PublicState;
class ExpressionVisitor;

class Expression : public base::Object {
  public:
    using IndexSet = std::set<int32_t>;

    // Post-order: operands first (left before right), then the visitor's operation for this class.
    virtual void accept(ExpressionVisitor& visitor) = 0;
    virtual base::Handle<Expression> negate() = 0;
    virtual int32_t evaluate(PublicState& state) = 0;
    virtual bool isConstant() const { return false; }

    bool isTrivial() const noexcept { return trivial; }
    bool isConvex() const noexcept { return convex; }
    // A guard kept whole because it reads clocks' values over floating-point values (ConcreteGuard).
    bool usesDouble() const noexcept { return doubleUse; }
    const IndexSet& getReads() const noexcept { return reads; }
    const IndexSet& getWrites() const noexcept { return writes; }

  protected:
    Expression(bool trivial, bool convex) noexcept : trivial(trivial), convex(convex) {}

    bool trivial;
    bool convex;
    bool doubleUse = false;
    IndexSet reads;
    IndexSet writes;
};

using ExpressionHandle = base::Handle<Expression>;

// An integer-valued expression without clock constraints; its default negation wraps it in a
// NotExpression.
class TrivialExpression : public Expression {
  public:
    base::Handle<Expression> negate() override;

  protected:
    TrivialExpression() noexcept : Expression(true, true) {}
};

class Product;
class CommaExpression;
class Constant;
class NotExpression;
class DeadlockExpr;
class NotDeadlockExpr;
class ClockExpr;
class AndExpr;
class OrExpr;
class SumExpr;
class SimpleConstraintExpr;
class ClockSupExpr;
class DoubleClockExpr;

// One operation per expression class, each empty by default so a visitor overrides only what it
// needs. Classes without an operation (DoubleConstant, ForeachExpr, variables, byte code) end a walk.
class ExpressionVisitor {
  public:
    virtual ~ExpressionVisitor() = default;

    virtual void visitProduct(Product*) {}
    virtual void visitCommaExpression(CommaExpression*) {}
    virtual void visitConstant(Constant*) {}
    virtual void visitNotExpression(NotExpression*) {}
    virtual void visitDeadlockExpr(DeadlockExpr*) {}
    virtual void visitNotDeadlockExpr(NotDeadlockExpr*) {}
    virtual void visitClockExpr(ClockExpr*) {}
    virtual void visitAndExpr(AndExpr*) {}
    virtual void visitOrExpr(OrExpr*) {}
    virtual void visitSumExpr(SumExpr*) {}
    virtual void visitSimpleConstraintExpr(SimpleConstraintExpr*) {}
    // Reached by both the supremum and the infimum expression.
    virtual void visitClockSupExpr(ClockSupExpr*) {}
    virtual void visitDoubleClockExpr(DoubleClockExpr*) {}
};

#endif
