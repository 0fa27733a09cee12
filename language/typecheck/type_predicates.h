// The questions the type checker asks about types and typed expressions: which class of value or clock
// condition a type belongs to, whether two types are the same, whether a value may be stored in a
// variable or passed to a parameter, and whether an expression designates a writable variable.
//
// Every test reads the types already stored on the nodes and never reports; an expression without a
// type answers false to all of them. The two report functions add an error to the parsed system over
// the source span of an expression or a type.
#ifndef KALVEX_LANGUAGE_TYPECHECK_TYPE_PREDICATES_H
#define KALVEX_LANGUAGE_TYPECHECK_TYPE_PREDICATES_H

#include "language/model/expression.h"
#include "language/model/type.h"

#include <cstdint>
#include <string>

namespace Ardun {

class TimedAutomataSystem;

// The type stored on an expression; the null type for the empty expression.
type_t typeOf(const expression_t& expression);
// Child index of expression, or the empty expression when it has no such child: a malformed tree is
// judged as ill-typed instead of being read past its children.
expression_t operandOf(const expression_t& expression, uint32_t index);

// Tests on the type of one expression.
bool hasIntType(const expression_t& expression);
bool hasClockType(const expression_t& expression);
bool hasVoidType(const expression_t& expression);
bool hasDiffType(const expression_t& expression);
// INT or DOUBLE.
bool hasNumberType(const expression_t& expression);
// DOUBLE, CLOCK or DIFF.
bool hasRealType(const expression_t& expression);
bool hasIntegralType(const expression_t& expression);
bool hasNumericType(const expression_t& expression);
bool hasInvariantType(const expression_t& expression);
bool hasInvariantWithRateType(const expression_t& expression);
bool hasGuardType(const expression_t& expression);
bool hasConstraintType(const expression_t& expression);
bool hasFormulaType(const expression_t& expression);

// Tests on the shape of an expression.
// A literal integer (the literals true and false are BOOL and do not count).
bool isIntegerConstant(const expression_t& expression);
// Some node is an integral value below a clock (5 < x, x > 5).
bool hasStrictLowerBound(const expression_t& expression);
// Some node is a clock below an integral value (x < 5, 5 > x).
bool hasStrictUpperBound(const expression_t& expression);
bool isWritableReference(const expression_t& expression);

// Tests on types.
bool isSameType(const type_t& first, const type_t& second);
// Scalar sets are the same only when they come from the same declaration: their labels tell.
bool isSameScalarType(const type_t& first, const type_t& second);
// In initialiser mode a clock takes only a double or a clock; in assignment mode clocks and doubles
// take any number.
bool isAssignable(const type_t& target, const type_t& value, bool initialiserMode);
bool isComparable(const type_t& first, const type_t& second);
bool acceptsArgument(const type_t& parameter, const expression_t& argument);
// Built only of storable values.
bool isValueType(const type_t& type);
bool isValidReturnType(const type_t& type);

void reportExpressionError(TimedAutomataSystem& system, const expression_t& expression,
                           const std::string& message);
void reportTypeError(TimedAutomataSystem& system, const type_t& type, const std::string& message);

}  // namespace Ardun

#endif
