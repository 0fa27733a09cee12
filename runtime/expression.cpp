/*
 * Negates by sharing: the new NotExpression holds the original as operand.
 */
#include "runtime/expression.h"

#include "runtime/basic_expressions.h"

ExpressionHandle TrivialExpression::negate() {
    return ExpressionHandle(new NotExpression(ExpressionHandle(this)));
}
