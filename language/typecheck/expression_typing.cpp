// Typing of expressions: the driver and the rules of the value language.
//
// Children are typed first; a node whose child failed stays untyped without a diagnostic of its own,
// so one faulty operand is reported once, where it is. The types form a lattice of integral values,
// clocks, clock differences and the clock-condition classes (invariant, invariant with rates, guard,
// constraint, formula) that decides where an expression may stand.
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"
#include "language/typecheck/typing_rules.h"

namespace Ardun {

namespace {

type_t primitive(nodekind_t kind) {
    return type_t::createPrimitive(kind);
}

bool isOfKind(const expression_t& expression, nodekind_t kind) {
    return typeOf(expression).is(kind);
}

// Either order of two operand tests.
template <typename First, typename Second>
bool eitherOrder(const expression_t& left, const expression_t& right, First first, Second second) {
    return (first(left) && second(right)) || (first(right) && second(left));
}

bool bothIntegral(const expression_t& left, const expression_t& right) {
    return hasIntegralType(left) && hasIntegralType(right);
}

bool bothNumeric(const expression_t& left, const expression_t& right) {
    return hasNumericType(left) && hasNumericType(right);
}

// A bound on a clock or a clock difference: clock and clock, clock and number, difference and number,
// either way round. The relational operators < and <= take a double as the number, the others an int.
bool isClockPair(const expression_t& left, const expression_t& right, bool doubleCounts) {
    // With doubleCounts, x < 2.5 on a clock x is a clock bound; without it, x == 2.5 is not, and
    // the caller moves on to its later tests.
    auto isNumber = [doubleCounts](const expression_t& operand) {
        return doubleCounts ? hasNumberType(operand) : hasIntType(operand);
    };
    if (hasClockType(left) && hasClockType(right)) return true;
    return eitherOrder(left, right, hasClockType, isNumber) ||
           eitherOrder(left, right, hasDiffType, isNumber);
}

// Tests run from the narrowest result to the widest: 1 + 2 must settle as INT before the numeric
// test could make it DOUBLE. When nothing fits, the unknown type goes back and inferExpressionType
// reports "$Type_error" for the node.
type_t typeArithmetic(nodekind_t kind, const expression_t& left, const expression_t& right) {
    auto isInt = hasIntType;
    switch (kind) {
        case ADD:
            if (bothIntegral(left, right)) return primitive(INT);
            // A clock shifted by an int is still a clock, so x + 3 < y types as CLOCK against
            // CLOCK and becomes a clock bound.
            if (eitherOrder(left, right, isInt, hasClockType)) return primitive(CLOCK);
            if (eitherOrder(left, right, isInt, hasDiffType)) return primitive(DIFF);
            if (bothNumeric(left, right)) return primitive(DOUBLE);
            return type_t();
        case SUBTRACT:
            if (bothIntegral(left, right)) return primitive(INT);
            // Order matters for a clock here: x - 3 is a CLOCK, while 3 - x has no clock rule and
            // can pass only through the numeric test. x - y is a DIFF, which lets x - y < 5 count
            // as a bound on a difference.
            if (hasClockType(left) && hasIntType(right)) return primitive(CLOCK);
            if (eitherOrder(left, right, isInt, hasDiffType) || (hasClockType(left) && hasClockType(right))) {
                return primitive(DIFF);
            }
            if (bothNumeric(left, right)) return primitive(DOUBLE);
            return type_t();
        case MULTIPLY:
        case DIVIDE:
        case MIN:
        case MAX:
            if (bothIntegral(left, right)) return primitive(INT);
            if (bothNumeric(left, right)) return primitive(DOUBLE);
            return type_t();
        default:  // modulo, bit operators and shifts
            return bothIntegral(left, right) ? primitive(INT) : type_t();
    }
}

type_t typeNegation(const expression_t& operand) {
    if (hasIntegralType(operand)) return primitive(INT);
    if (hasNumericType(operand)) return primitive(DOUBLE);
    return type_t();
}

// The classes are tried from narrow to wide, so the result is the first one that holds both sides:
// x < 5 && y < 7 stays an INVARIANT. Trying a wider class earlier would bar such an expression
// from places that demand a narrow one.
type_t typeConjunction(const expression_t& left, const expression_t& right) {
    if (bothIntegral(left, right)) return primitive(BOOL);
    if (hasInvariantType(left) && hasInvariantType(right)) return primitive(INVARIANT);
    if (hasInvariantWithRateType(left) && hasInvariantWithRateType(right)) {
        return primitive(INVARIANT_WITH_RATE);
    }
    if (hasGuardType(left) && hasGuardType(right)) return primitive(GUARD);
    if (hasConstraintType(left) && hasConstraintType(right)) return primitive(CONSTRAINT);
    if (hasFormulaType(left) && hasFormulaType(right)) return primitive(FORMULA);
    return type_t();
}

// A union of two clock conditions need not be convex, so it cannot generally stay one zone. A
// narrow class therefore survives only beside an integral operand, as in i == 0 || x < 5, which is
// an INVARIANT; with clock conditions on both sides, CONSTRAINT is the narrowest result left.
type_t typeDisjunction(const expression_t& left, const expression_t& right) {
    if (bothIntegral(left, right)) return primitive(BOOL);
    if (eitherOrder(left, right, hasIntegralType, hasInvariantType)) return primitive(INVARIANT);
    if (eitherOrder(left, right, hasIntegralType, hasInvariantWithRateType)) {
        return primitive(INVARIANT_WITH_RATE);
    }
    if (eitherOrder(left, right, hasIntegralType, hasGuardType)) return primitive(GUARD);
    if (hasConstraintType(left) && hasConstraintType(right)) return primitive(CONSTRAINT);
    return type_t();
}

// Negation can split a zone: !(x == 3) admits values on both sides of 3. A clock condition
// therefore comes out as CONSTRAINT, however narrow its class was before.
type_t typeNot(const expression_t& operand) {
    if (hasIntegralType(operand)) return primitive(BOOL);
    if (hasConstraintType(operand)) return primitive(CONSTRAINT);
    return type_t();
}

bool isRate(const expression_t& operand) {
    return isOfKind(operand, RATE);
}

bool isIntegralOrReal(const expression_t& operand) {
    return hasIntegralType(operand) || hasRealType(operand);
}

// Two arrays of the same shape whose elements are clocks: compared, they meet in a zone only as
// constraints element by element, as two clocks do, never by value.
bool areClockArraysOfOneShape(const expression_t& left, const expression_t& right) {
    const type_t type = typeOf(left);
    return type.isClockArray() && isComparable(type, typeOf(right));
}

// Yields BOOL for a comparison by value and a clock-condition class for one that bounds clocks.
// The class depends on the operator: x < 3 gives INVARIANT, x == 3 gives GUARD and x != 3 gives
// CONSTRAINT.
type_t typeComparison(nodekind_t kind, const expression_t& left, const expression_t& right) {
    switch (kind) {
        case LESS:
        case LESS_EQUAL:
        case GREATER_EQUAL:
        case GREATER:
            if (bothIntegral(left, right)) return primitive(BOOL);
            if (isClockPair(left, right, kind == LESS || kind == LESS_EQUAL)) return primitive(INVARIANT);
            if (bothNumeric(left, right)) return primitive(BOOL);
            return type_t();
        case EQUAL:
            // The clock tests must precede isComparable, or operands that are comparable as well
            // would be typed BOOL and lose their standing as a clock condition.
            if (isClockPair(left, right, false) || areClockArraysOfOneShape(left, right))
                return primitive(GUARD);
            if (isComparable(typeOf(left), typeOf(right))) return primitive(BOOL);
            // Covers a rate set equal to a number, in either order, such as x' == 0. The
            // relational operators and != have no such rule, so only an equality gives
            // INVARIANT_WITH_RATE from a rate.
            if (eitherOrder(left, right, isRate, isIntegralOrReal)) return primitive(INVARIANT_WITH_RATE);
            if (bothNumeric(left, right)) return primitive(BOOL);
            return type_t();
        default:  // NOT_EQUAL
            // Excluding one value leaves two separate zones, x < 3 and x > 3, hence CONSTRAINT
            // where the equality above gives GUARD.
            if (isClockPair(left, right, false) || areClockArraysOfOneShape(left, right))
                return primitive(CONSTRAINT);
            if (isComparable(typeOf(left), typeOf(right))) return primitive(BOOL);
            if (bothNumeric(left, right)) return primitive(BOOL);
            return type_t();
    }
}

// Operand 0 carries the type of the bound variable, which is judged like a declared type; operand
// 1 is the body, and its class decides the result.
RuleOutcome typeQuantifier(const TypingContext& context, const expression_t& quantifier, type_t& result) {
    context.checker.checkType(typeOf(operandOf(quantifier, 0)));
    const expression_t body = operandOf(quantifier, 1);
    switch (quantifier.getKind()) {
        // A forall acts as a conjunction over the bound values, so the body keeps its class: with
        // x an array of clocks, x[i] < 5 in the body makes the whole an INVARIANT. The tests run
        // from narrow to wide for the same reason as in typeConjunction.
        case FORALL:
            if (hasIntegralType(body)) {
                result = primitive(BOOL);
            } else if (hasInvariantType(body)) {
                result = primitive(INVARIANT);
            } else if (hasInvariantWithRateType(body)) {
                result = primitive(INVARIANT_WITH_RATE);
            } else if (hasGuardType(body)) {
                result = primitive(GUARD);
            } else if (hasConstraintType(body)) {
                result = primitive(CONSTRAINT);
            } else {
                reportExpressionError(context.system, body, "$Boolean_expected");
            }
            break;
        // An exists acts as a disjunction over the bound values, so a body that bounds clocks
        // gives CONSTRAINT at best, even where a forall over the same body would give INVARIANT.
        case EXISTS:
            if (hasIntegralType(body)) {
                result = primitive(BOOL);
            } else if (hasConstraintType(body)) {
                result = primitive(CONSTRAINT);
            } else {
                reportExpressionError(context.system, body, "$Boolean_expected");
            }
            break;
        default:  // SUM
            if (hasIntegralType(body)) {
                result = primitive(INT);
            } else if (hasNumericType(body)) {
                result = primitive(DOUBLE);
            } else {
                reportExpressionError(context.system, body, "$Number_expected");
            }
            break;
    }
    // The body is evaluated for each value of the bound variable, so a write inside it would be
    // repeated. The fault is reported, but a type found above is kept, so the enclosing expression
    // can still be typed.
    if (!body.empty() && body.hasSideEffects()) {
        reportExpressionError(context.system, body, "$Expression_must_be_side-effect_free");
    }
    return RuleOutcome::decided;
}

// The result is DOUBLE even for an integral argument, and for CEIL and FLOOR too. For POW the
// exponent is judged first, so when both operands are wrong only the exponent is reported.
RuleOutcome typeBuiltinFunction(const TypingContext& context, const expression_t& call, type_t& result) {
    const expression_t argument = operandOf(call, 0);
    if (call.getKind() == POW) {
        const expression_t exponent = operandOf(call, 1);
        if (!hasNumericType(exponent)) {
            reportExpressionError(context.system, exponent, "$Number_expected");
            return RuleOutcome::failed;
        }
    }
    if (!hasNumericType(argument)) {
        reportExpressionError(context.system, argument, "$Number_expected");
        return RuleOutcome::failed;
    }
    result = primitive(DOUBLE);
    return RuleOutcome::decided;
}

// The assignment takes the type of its target, so a = b = 3 types the inner assignment first and
// then checks a against the type of b. For operators other than +=, compatibility is tested before
// writability: an ill-typed value assigned to a constant gives one report, about the types.
RuleOutcome typeAssignment(const TypingContext& context, const expression_t& assignment, type_t& result) {
    const expression_t target = operandOf(assignment, 0);
    const expression_t value = operandOf(assignment, 1);
    const type_t targetType = typeOf(target);
    switch (assignment.getKind()) {
        case ASSIGN:
            if (!isAssignable(targetType, typeOf(value), false)) {
                reportExpressionError(context.system, assignment, "$Incompatible_types");
                return RuleOutcome::failed;
            }
            break;
        case ASSIGN_ADD:
            // Broken rules are reported, yet the assignment keeps the target's type.
            if ((targetType.is(INT) || targetType.is(COST)) && hasIntegralType(value)) {
                if (!isWritableReference(target)) {
                    reportExpressionError(context.system, target, "$Left_hand_side_value_expected");
                }
            } else {
                reportExpressionError(context.system, assignment,
                                      "$Increment_operator_can_only_be_used_for_integers_and_cost_variables");
            }
            result = targetType;
            return RuleOutcome::decided;
        default:
            if (!bothIntegral(target, value)) {
                reportExpressionError(context.system, assignment,
                                      "$Non-integer_types_must_use_regular_assignment_operator");
                return RuleOutcome::failed;
            }
            break;
    }
    if (!isWritableReference(target)) {
        reportExpressionError(context.system, target, "$Left_hand_side_value_expected");
        return RuleOutcome::failed;
    }
    result = targetType;
    return RuleOutcome::decided;
}

// Writability is judged before the type, so incrementing a constant int is reported as a missing
// left-hand side, and a writable double as a missing integer.
RuleOutcome typeIncrement(const TypingContext& context, const expression_t& increment, type_t& result) {
    const expression_t operand = operandOf(increment, 0);
    if (!isWritableReference(operand)) {
        reportExpressionError(context.system, operand, "$Left_hand_side_value_expected");
        return RuleOutcome::failed;
    }
    if (!hasIntType(operand)) {
        reportExpressionError(context.system, increment, "$Integer_expected");
        return RuleOutcome::failed;
    }
    result = primitive(INT);
    return RuleOutcome::decided;
}

// An element keeps the array's prefixes (an element of a constant array is constant). An index of the
// wrong kind is reported but still yields the element; an index of another scalar set does not.
RuleOutcome typeArraySubscript(const TypingContext& context, const expression_t& subscript, type_t& result) {
    const expression_t array = operandOf(subscript, 0);
    const expression_t index = operandOf(subscript, 1);
    const type_t arrayType = typeOf(array);
    if (!arrayType.is(ARRAY_INDEX)) {
        reportExpressionError(context.system, array, "$Array_expected");
        return RuleOutcome::failed;
    }
    // Set before the index is judged, so that the last return below, for an index of the wrong
    // kind, still yields the element. On a failed outcome the driver drops this value. For a[i][j]
    // the array operand is a[i], already typed by the same rule as the inner array.
    result = arrayType.getSub();
    const type_t size = arrayType.getArraySize();
    // Only the kind of the index is tested here, not its value: an index of 10 into an array of 5
    // passes this rule.
    if (size.is(INT) && hasIntegralType(index)) return RuleOutcome::decided;
    // Two scalars match only when they come from the same scalar set, so being of kind SCALAR is
    // not enough.
    if (size.is(SCALAR) && isOfKind(index, SCALAR)) {
        if (isSameScalarType(size, typeOf(index))) return RuleOutcome::decided;
        reportExpressionError(context.system, index, "$Incompatible_type");
        return RuleOutcome::failed;
    }
    reportExpressionError(context.system, index, "$Incompatible_type");
    return RuleOutcome::decided;
}

RuleOutcome typeInlineIf(const TypingContext& context, const expression_t& inlineIf, type_t& result) {
    const expression_t then = operandOf(inlineIf, 1);
    const expression_t otherwise = operandOf(inlineIf, 2);
    if (!hasIntegralType(operandOf(inlineIf, 0))) {
        reportExpressionError(context.system, inlineIf, "$First_argument_of_inline_if_must_be_an_integer");
        return RuleOutcome::failed;
    }
    // Integral branches may differ in type, while other branches must have the same type. The then
    // branch supplies the result, so with two integral branches their order can change the type of
    // the whole.
    if (!bothIntegral(then, otherwise) && !isSameType(typeOf(then), typeOf(otherwise))) {
        reportExpressionError(context.system, inlineIf, "$Incompatible_arguments_to_inline_if");
        return RuleOutcome::failed;
    }
    result = typeOf(then);
    return RuleOutcome::decided;
}

bool isCommaOperand(const expression_t& operand) {
    return isValueType(typeOf(operand)) || hasVoidType(operand);
}

// The value of the left operand is dropped, which is why it is checked for having an effect and
// why only the right operand gives the type. A bad left operand ends the check before the right
// one is looked at.
RuleOutcome typeComma(const TypingContext& context, const expression_t& comma, type_t& result) {
    for (uint32_t side = 0; side < 2; ++side) {
        const expression_t operand = operandOf(comma, side);
        if (!isCommaOperand(operand)) {
            reportExpressionError(context.system, operand, "$Incompatible_type_for_comma_expression");
            return RuleOutcome::failed;
        }
    }
    context.checker.warnIfNoEffect(operandOf(comma, 0));
    result = typeOf(operandOf(comma, 1));
    return RuleOutcome::decided;
}

// Parameter i pairs with child i; the builder has reported a wrong number of arguments, and only the
// pairs that exist are checked. Every pair is checked even after a failure.
RuleOutcome typeCall(const TypingContext& context, const expression_t& call, type_t& result) {
    const type_t function = typeOf(operandOf(call, 0));
    // The unknown result makes the driver report "$Type_error" on the call, so nothing is reported
    // here.
    if (function.getKind() != FUNCTION) {
        result = type_t();
        return RuleOutcome::decided;
    }
    bool accepted = true;
    // Counting starts at 1 because child 0 of the call is the callee. For f(a, b), a is child 1
    // and meets entry 1 of the function type, and b is child 2 and meets entry 2.
    for (uint32_t i = 1; i < function.size() && i < call.getSize(); ++i) {
        // checkArgument must stay on the left of &&: with accepted first, the short circuit would
        // skip the arguments after a failure and leave their faults unreported.
        accepted = context.checker.checkArgument(function.get(i), call[i]) && accepted;
    }
    // An accepted call answers keepsType, so the driver leaves the type already on the call node
    // as it is.
    return accepted ? RuleOutcome::keepsType : RuleOutcome::failed;
}

}  // namespace

// Chooses the rule by node kind. A rule answers decided with a type in result, where an unknown
// type asks the driver for a general diagnostic; failed, which stops the typing of the node
// without one; or keepsType, which leaves the node's type alone.
RuleOutcome applyTypingRule(const TypingContext& context, const expression_t& expression, type_t& result) {
    const nodekind_t kind = expression.getKind();
    // Both operands are fetched before the kind is known, also for unary nodes and leaves, so
    // operandOf must cope with a child that does not exist.
    const expression_t left = operandOf(expression, 0);
    const expression_t right = operandOf(expression, 1);
    switch (kind) {
        case ADD:
        case SUBTRACT:
        case MULTIPLY:
        case DIVIDE:
        case MIN:
        case MAX:
        case MODULO:
        case BIT_AND:
        case BIT_OR:
        case BIT_XOR:
        case SHIFT_LEFT:
        case SHIFT_RIGHT:
            result = typeArithmetic(kind, left, right);
            return RuleOutcome::decided;
        case NEGATE:
            result = typeNegation(left);
            return RuleOutcome::decided;
        case AND:
            result = typeConjunction(left, right);
            return RuleOutcome::decided;
        case OR:
            result = typeDisjunction(left, right);
            return RuleOutcome::decided;
        case XOR:
            result = bothIntegral(left, right) ? primitive(BOOL) : type_t();
            return RuleOutcome::decided;
        case NOT:
            result = typeNot(left);
            return RuleOutcome::decided;
        case LESS:
        case LESS_EQUAL:
        case EQUAL:
        case NOT_EQUAL:
        case GREATER_EQUAL:
        case GREATER:
            result = typeComparison(kind, left, right);
            return RuleOutcome::decided;
        case RATE:
            // Only a cost or a clock has a rate; for any other operand the unknown type leads to
            // "$Type_error".
            result = isOfKind(left, COST) || hasClockType(left) ? primitive(RATE) : type_t();
            return RuleOutcome::decided;
        case FRACTION:
            result = bothIntegral(left, right) ? primitive(FRACTION) : type_t();
            return RuleOutcome::decided;
        case FORALL:
        case EXISTS:
        case SUM:
            return typeQuantifier(context, expression, result);
        case COS:
        case SIN:
        case LOG:
        case EXP:
        case SQRT:
        case RANDOM:
        case FABS:
        case LN:
        case POW:
        case CEIL:
        case FLOOR:
            return typeBuiltinFunction(context, expression, result);
        case ASSIGN:
        case ASSIGN_ADD:
        case ASSIGN_SUBTRACT:
        case ASSIGN_MULTIPLY:
        case ASSIGN_DIVIDE:
        case ASSIGN_MODULO:
        case ASSIGN_AND:
        case ASSIGN_OR:
        case ASSIGN_XOR:
        case ASSIGN_SHIFT_LEFT:
        case ASSIGN_SHIFT_RIGHT:
            return typeAssignment(context, expression, result);
        case POST_INCREMENT:
        case PRE_INCREMENT:
        case POST_DECREMENT:
        case PRE_DECREMENT:
            return typeIncrement(context, expression, result);
        case ARRAY_INDEX:
            return typeArraySubscript(context, expression, result);
        case INLINE_IF:
            return typeInlineIf(context, expression, result);
        case COMMA:
            return typeComma(context, expression, result);
        case CALL:
            return typeCall(context, expression, result);
        // Kinds without a case above, leaves such as IDENTIFIER among them, are left to the query
        // rules, so those must also answer for nodes that are not query operators.
        default:
            return applyQueryTypingRule(context, expression, result);
    }
}

bool TypeChecker::inferSideEffectFreeType(const expression_t& expression, const char* message) {
    const size_t errors = system.getErrors().size();
    if (inferExpressionType(expression)) return true;
    if (system.getErrors().size() == errors && expression.hasSideEffects())
        reportExpressionError(system, expression, message);
    return false;
}

// Types the tree from the leaves up, storing each result on its node for the parent's rule to
// read. For x - y < 5 with clocks x and y, the subtraction is stored as DIFF, and the comparison
// then finds a difference and a number and becomes INVARIANT. The parameter is a copy, so this
// relies on copies of an expression_t sharing their node.
bool TypeChecker::inferExpressionType(expression_t expression) {
    // An absent operand counts as typed, so it does not make its parent fail; the parent's rule
    // has to deal with the gap.
    if (expression.empty()) return true;
    bool childrenTyped = true;
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        // The recursive call stands before && so that every child is visited even after one has
        // failed, and independent faults in several operands are found in one pass.
        childrenTyped = inferExpressionType(expression[i]) && childrenTyped;
    }
    if (!childrenTyped) return false;

    type_t result;
    switch (applyTypingRule(TypingContext{*this, system, currentTemplate}, expression, result)) {
        // Nothing is reported here, so a rule has to see to its own diagnostic before it answers
        // failed.
        case RuleOutcome::failed:
            return false;
        case RuleOutcome::keepsType:
            return true;
        case RuleOutcome::decided:
            break;
    }
    // Catches the rules that signal a mismatch by an unknown type alone, such as arithmetic and
    // comparison. Returning before setType keeps that unknown type off the node.
    if (result.isUnknown()) {
        reportExpressionError(system, expression, "$Type_error");
        return false;
    }
    expression.setType(result);
    return true;
}

}  // namespace Ardun
