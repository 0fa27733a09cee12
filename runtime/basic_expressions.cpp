/*
 * Implements expression nodes that compute an integer by evaluating their operands on the state
 * passed in. NotExpression, Product and CommaExpression refuse non-trivial operands when built and
 * take their read and write sets from them, so both are settled before the first evaluation. Their
 * accept functions visit the operands before the operator. ForeachExpr instead carries a value
 * between calls, which must be set before each evaluation.
 */
#include "runtime/basic_expressions.h"

#include <utility>

#include "foundation/base/exceptions.h"
#include "runtime/public_state.h"
#include "runtime/variables.h"

namespace {

void requireTrivial(const ExpressionHandle& operand, const char* message) {
    if (!operand->isTrivial()) throw Bug(message);
}

}  // namespace

void Constant::accept(ExpressionVisitor& visitor) {
    visitor.visitConstant(this);
}

// The double travels through resultSlot because evaluate can return only an int32_t. The caller
// has to read the slot before another evaluation overwrites it, as DoubleClockExpr does.
int32_t DoubleConstant::evaluate(PublicState& state) {
    state.resultSlot = value;
    return 0;
}

NotExpression::NotExpression(ExpressionHandle operand) : operand(std::move(operand)) {
    requireTrivial(this->operand, "NotExpression used with non-trivial expression.");
    reads = this->operand->getReads();
    writes = this->operand->getWrites();
}

void NotExpression::accept(ExpressionVisitor& visitor) {
    operand->accept(visitor);
    visitor.visitNotExpression(this);
}

int32_t NotExpression::evaluate(PublicState& state) {
    return operand->evaluate(state) == 0 ? 1 : 0;
}

ConcreteGuard::ConcreteGuard(ExpressionHandle guard) : guard(std::move(guard)) {
    doubleUse = true;
    reads = this->guard->getReads();
    writes = this->guard->getWrites();
}

// Off a concrete state the guard is not evaluated at all, so neither its clock reads nor its
// effects happen there.
int32_t ConcreteGuard::evaluate(PublicState& state) {
    return state.asConcrete() == nullptr ? 1 : guard->evaluate(state);
}

Product::Product(ExpressionHandle left, ExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {
    requireTrivial(this->left, "Product used with non-trivial expressions.");
    requireTrivial(this->right, "Product used with non-trivial expressions.");
    reads = this->left->getReads();
    reads.insert(this->right->getReads().begin(), this->right->getReads().end());
    writes = this->left->getWrites();
    writes.insert(this->right->getWrites().begin(), this->right->getWrites().end());
}

void Product::accept(ExpressionVisitor& visitor) {
    left->accept(visitor);
    right->accept(visitor);
    visitor.visitProduct(this);
}

// Two separate statements fix the left-to-right order, which a single multiplication would leave
// open. Unsigned arithmetic makes overflow wrap where signed overflow would be undefined: 65536
// times 65536 gives 0.
int32_t Product::evaluate(PublicState& state) {
    const uint32_t leftValue = static_cast<uint32_t>(left->evaluate(state));
    const uint32_t rightValue = static_cast<uint32_t>(right->evaluate(state));
    return static_cast<int32_t>(leftValue * rightValue);
}

CommaExpression::CommaExpression(ExpressionHandle left, ExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {
    requireTrivial(this->left, "CommaExpression used with non-trivial expressions.");
    requireTrivial(this->right, "CommaExpression used with non-trivial expressions.");
    reads = this->left->getReads();
    reads.insert(this->right->getReads().begin(), this->right->getReads().end());
    writes = this->left->getWrites();
    writes.insert(this->right->getWrites().begin(), this->right->getWrites().end());
}

void CommaExpression::accept(ExpressionVisitor& visitor) {
    left->accept(visitor);
    right->accept(visitor);
    visitor.visitCommaExpression(this);
}

int32_t CommaExpression::evaluate(PublicState& state) {
    left->evaluate(state);
    return right->evaluate(state);
}

ForeachExpr::ForeachExpr(ExpressionHandle body, Variable* variable, int32_t dynamicTemplate, std::string text)
    : Expression(false, false),
      body(std::move(body)),
      variable(variable),
      dynamicTemplate(dynamicTemplate),
      text(std::move(text)) {}

// A negative value means that none is pending, so setVal must be given 0 or more. After setVal(3)
// the variable is bound to 3, the body runs and the value is dropped; a second call without setVal
// throws. If the body throws, the value stays pending.
int32_t ForeachExpr::evaluate(PublicState& state) {
    if (currentValue < 0) throw Bug("Evaluate called before setVal");
    variable->setValue(state, currentValue);
    body->evaluate(state);
    currentValue = -1;
    return 1;
}

const Expression::IndexSet& ForeachExpr::getReads() const {
    throw Bug("getReads should not be called on ForeachExpressions");
}
