// The basic integer-valued expressions: constants, negation, guards read on concrete states only,
// product, sequencing and the loop body of statistical checking.
//
// Their operands must be trivial: a clock constraint inside a product or a negation would have no
// meaning on a zone, so the constructors refuse one with a Bug. Evaluation allocates nothing.
#ifndef KALVEX_RUNTIME_BASIC_EXPRESSIONS_H
#define KALVEX_RUNTIME_BASIC_EXPRESSIONS_H

#include <cstdint>
#include <string>

#include "runtime/expression.h"

class Variable;

class Constant : public TrivialExpression {
  public:
    explicit Constant(int32_t value) noexcept : value(value) {}

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState&) override { return value; }
    bool isConstant() const override { return true; }
    int32_t getValue() const noexcept { return value; }

  private:
    int32_t value;
};

// Leaves its value in the state's result slot and answers 0.
class DoubleConstant : public TrivialExpression {
  public:
    explicit DoubleConstant(double value) noexcept : value(value) {}

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override;
    bool isConstant() const override { return true; }

  private:
    double value;
};

// 1 where the operand is 0, else 0.
class NotExpression : public TrivialExpression {
  public:
    explicit NotExpression(ExpressionHandle operand);

    void accept(ExpressionVisitor& visitor) override;
    // The operand itself.
    ExpressionHandle negate() override { return operand; }
    int32_t evaluate(PublicState& state) override;
    const ExpressionHandle& getOperand() const noexcept { return operand; }

  private:
    ExpressionHandle operand;
};

// A guard over floating-point values kept whole, which reads clocks' values: only a concrete state has
// them. On any other state (a zone, or a decorator over one) it holds and narrows nothing, since a zone
// cannot tell where it holds; a concrete step reads it on its concrete state. Marked as using doubles.
class ConcreteGuard : public TrivialExpression {
  public:
    explicit ConcreteGuard(ExpressionHandle guard);

    void accept(ExpressionVisitor& visitor) override { guard->accept(visitor); }
    int32_t evaluate(PublicState& state) override;

  private:
    ExpressionHandle guard;
};

// Left times right, left evaluated first, wrapping at 32 bits.
class Product : public TrivialExpression {
  public:
    Product(ExpressionHandle left, ExpressionHandle right);

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState& state) override;
    const ExpressionHandle& getLeft() const noexcept { return left; }
    const ExpressionHandle& getRight() const noexcept { return right; }

  private:
    ExpressionHandle left;
    ExpressionHandle right;
};

// Evaluates left for its effect, then answers right's value.
class CommaExpression : public TrivialExpression {
  public:
    CommaExpression(ExpressionHandle left, ExpressionHandle right);

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState& state) override;
    const ExpressionHandle& getLeft() const noexcept { return left; }
    const ExpressionHandle& getRight() const noexcept { return right; }

  private:
    ExpressionHandle left;
    ExpressionHandle right;
};

// One iteration of a loop over spawned instances: statistical checking sets the value with setVal,
// and the evaluation binds it to the loop variable, runs the body and consumes the value.
class ForeachExpr : public Expression {
  public:
    // The System owns the loop variable; the template number is only kept for the compiler.
    ForeachExpr(ExpressionHandle body, Variable* variable, int32_t dynamicTemplate, std::string text);

    void accept(ExpressionVisitor&) override {}
    // The expression itself.
    ExpressionHandle negate() override { return ExpressionHandle(this); }
    // 1 whatever the body yields; Bug when no value was set since the last evaluation.
    int32_t evaluate(PublicState& state) override;
    void setVal(int32_t value) noexcept { currentValue = value; }
    // The read set of a loop body is not known statically: always Bug.
    const IndexSet& getReads() const;
    int32_t getDynamicTemplate() const noexcept { return dynamicTemplate; }
    const std::string& getText() const noexcept { return text; }

  private:
    ExpressionHandle body;
    Variable* variable;
    int32_t dynamicTemplate;
    std::string text;
    int32_t currentValue = -1;
};

#endif
