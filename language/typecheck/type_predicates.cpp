/*
 * Answers what the typing rules ask about an expression's type, its shape and whether two types
 * fit together, and turns findings into diagnostics over the right span. The tests are pure
 * functions: they read the type already stored on an expression through typeOf, so an operand must
 * be typed before it is judged. Structural sameness (isSameType) is the base; assignment,
 * comparison and argument passing each add their own conversions on top of it and fall back to it.
 * The TypeChecker members at the end apply these tests and report to the system's error or warning
 * list.
 */
#include "language/typecheck/type_predicates.h"

#include "language/model/system.h"
#include "language/typecheck/type_checker.h"

namespace Ardun {

namespace {

// Classes of channels for sameness and for what a parameter may be given.
enum class ChannelClass { plain, broadcast, urgent };

// Urgent is tested first, so a channel that is both urgent and broadcast counts as urgent, and a
// broadcast parameter refuses it.
ChannelClass channelClassOf(const type_t& channel) {
    if (channel.is(URGENT)) return ChannelClass::urgent;
    if (channel.is(BROADCAST)) return ChannelClass::broadcast;
    return ChannelClass::plain;
}

// An urgent parameter takes any channel, a broadcast one a broadcast or plain channel, a plain one
// only a plain channel.
bool acceptsChannel(const type_t& parameter, const type_t& argument) {
    switch (channelClassOf(parameter)) {
        case ChannelClass::urgent:
            return true;
        case ChannelClass::broadcast:
            return channelClassOf(argument) != ChannelClass::urgent;
        case ChannelClass::plain:
            return channelClassOf(argument) == ChannelClass::plain;
    }
    return false;
}

bool sameBounds(const type_t& first, const type_t& second) {
    const auto [firstLower, firstUpper] = first.getRange();
    const auto [secondLower, secondUpper] = second.getRange();
    return firstLower.equal(secondLower) && firstUpper.equal(secondUpper);
}

// Fields are compared by position, label and type together, so the same fields in another order
// make a different record.
bool isSameRecord(const type_t& first, const type_t& second) {
    const uint32_t fields = first.getFieldCount();
    if (fields != second.getFieldCount()) return false;
    for (uint32_t i = 0; i < fields; ++i) {
        if (first.getFieldLabel(i) != second.getFieldLabel(i)) return false;
        if (!isSameType(first.getSubField(i), second.getSubField(i))) return false;
    }
    return true;
}

// An array's size is itself a type. Both sizes must be integer ranges or both scalar sets, so an
// array indexed by a scalar set is never the same as one indexed by integers, whatever their
// elements.
bool isSameArray(const type_t& first, const type_t& second) {
    const type_t firstSize = first.getArraySize();
    const type_t secondSize = second.getArraySize();
    if (firstSize.is(INT) && secondSize.is(INT)) {
        return sameBounds(firstSize, secondSize) && isSameType(first.getSub(), second.getSub());
    }
    if (firstSize.is(SCALAR) && secondSize.is(SCALAR)) {
        return isSameScalarType(firstSize, secondSize) && isSameType(first.getSub(), second.getSub());
    }
    return false;
}

// The wrappers a scalar-set comparison looks through: they do not make a different set.
bool isTransparentForScalars(const type_t& type) {
    const nodekind_t kind = type.getKind();
    return (kind == REF || kind == CONSTANT || kind == META) && type.size() > 0;
}

// Of an array only the element type, child 0, is tested, and an array without one fails. Of a
// record every child is tested, so a record without fields passes.
bool isRecordOrArrayOf(const type_t& type, bool (*test)(const type_t&)) {
    const nodekind_t kind = type.getKind();
    if (kind == ARRAY_INDEX) return type.size() > 0 && test(type.get(0));
    for (uint32_t i = 0; i < type.size(); ++i) {
        if (!test(type.get(i))) return false;
    }
    return true;
}

// Searches the whole tree, operands first, for a strict comparison between a clock and an integral
// value; non-strict comparisons fall to the default and do not count.
bool strictBoundIn(const expression_t& expression, bool lower) {
    if (expression.empty()) return false;
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        if (strictBoundIn(expression[i], lower)) return true;
    }
    if (expression.getSize() < 2) return false;
    const expression_t& left = expression[0];
    const expression_t& right = expression[1];
    // Both flags are named as LESS reads them, and GREATER swaps their meaning. For x > 3 with
    // clock x, clockBelowIntegral is true and the comparison is a lower bound; 3 < x sets
    // integralBelowClock and is a lower bound too.
    const bool integralBelowClock = hasIntegralType(left) && hasClockType(right);
    const bool clockBelowIntegral = hasClockType(left) && hasIntegralType(right);
    switch (expression.getKind()) {
        case LESS:
            return lower ? integralBelowClock : clockBelowIntegral;
        case GREATER:
            return lower ? clockBelowIntegral : integralBelowClock;
        default:
            return false;
    }
}

}  // namespace

type_t typeOf(const expression_t& expression) {
    return expression.empty() ? type_t() : expression.getType();
}

// A missing operand comes back as the empty expression, for which typeOf gives a default type, so
// the rules can test an operand without checking the count first.
expression_t operandOf(const expression_t& expression, uint32_t index) {
    return index < expression.getSize() ? expression[index] : expression_t();
}

// ---------------------------------------------------------------- tests on one expression's type

bool hasIntType(const expression_t& expression) {
    return typeOf(expression).is(INT);
}

bool hasClockType(const expression_t& expression) {
    return typeOf(expression).is(CLOCK);
}

bool hasVoidType(const expression_t& expression) {
    return typeOf(expression).is(VOID);
}

bool hasDiffType(const expression_t& expression) {
    return typeOf(expression).is(DIFF);
}

bool hasNumberType(const expression_t& expression) {
    const type_t type = typeOf(expression);
    return type.is(INT) || type.is(DOUBLE);
}

// Clocks and clock differences count as real besides doubles; hasNumericType builds on this and
// adds the integral types.
bool hasRealType(const expression_t& expression) {
    const type_t type = typeOf(expression);
    return type.is(DOUBLE) || type.is(CLOCK) || type.is(DIFF);
}

bool hasIntegralType(const expression_t& expression) {
    return typeOf(expression).isIntegral();
}

bool hasNumericType(const expression_t& expression) {
    return hasRealType(expression) || hasIntegralType(expression);
}

bool hasInvariantType(const expression_t& expression) {
    return typeOf(expression).isInvariant();
}

bool hasInvariantWithRateType(const expression_t& expression) {
    const type_t type = typeOf(expression);
    return type.isInvariant() || type.is(INVARIANT_WITH_RATE);
}

bool hasGuardType(const expression_t& expression) {
    return typeOf(expression).isGuard();
}

bool hasConstraintType(const expression_t& expression) {
    return typeOf(expression).isConstraint();
}

bool hasFormulaType(const expression_t& expression) {
    return typeOf(expression).isFormula();
}

// ---------------------------------------------------------------- tests on an expression's shape

bool isIntegerConstant(const expression_t& expression) {
    // The kind must be that of a literal: a named constant is an IDENTIFIER and does not qualify,
    // even when its value is fixed.
    return !expression.empty() && expression.getKind() == CONSTANT && hasIntType(expression);
}

bool hasStrictLowerBound(const expression_t& expression) {
    return strictBoundIn(expression, true);
}

bool hasStrictUpperBound(const expression_t& expression) {
    return strictBoundIn(expression, false);
}

bool isWritableReference(const expression_t& expression) {
    if (expression.empty()) return false;
    const nodekind_t kind = expression.getKind();
    // Assignments and prefix steps stand for the variable they changed, so they can be written
    // again. The range test relies on the assignment kinds lying together in nodekind_t between
    // ASSIGN and ASSIGN_SHIFT_RIGHT; one added outside that stretch would not be writable.
    if ((kind >= ASSIGN && kind <= ASSIGN_SHIFT_RIGHT) || kind == PRE_INCREMENT || kind == PRE_DECREMENT) {
        return true;
    }
    switch (kind) {
        case IDENTIFIER: {
            const type_t type = typeOf(expression);
            return !type.isUnknown() && type.isNonConstant();
        }
        case ARRAY_INDEX:
            return isWritableReference(operandOf(expression, 0));
        case DOT: {
            const expression_t record = operandOf(expression, 0);
            // A record's field is as writable as the record, but a member reached through a
            // process never is.
            return !typeOf(record).is(PROCESS) && isWritableReference(record);
        }
        case INLINE_IF: {
            const expression_t then = operandOf(expression, 1);
            const expression_t otherwise = operandOf(expression, 2);
            // Either branch may be the one written, so both must be writable and of the same type.
            return isWritableReference(then) && isWritableReference(otherwise) &&
                   isSameType(typeOf(then), typeOf(otherwise));
        }
        case COMMA:
            return isWritableReference(operandOf(expression, 1));
        default:
            return false;
    }
}

// ---------------------------------------------------------------- tests on types

bool isSameType(const type_t& first, const type_t& second) {
    // Bounds matter only when both sides have them: int[0,5] matches int but not int[0,6].
    // Sameness is therefore not transitive, and types must not be grouped by comparing each with a
    // neighbour.
    if (first.is(INT) && second.is(INT)) {
        if (first.is(RANGE) && second.is(RANGE)) return sameBounds(first, second);
        return true;
    }
    if (first.is(BOOL) && second.is(BOOL)) return true;
    if (first.is(CLOCK) && second.is(CLOCK)) return true;
    if (first.is(CHANNEL) && second.is(CHANNEL)) return channelClassOf(first) == channelClassOf(second);
    if (first.is(STRUCT) && second.is(STRUCT)) return isSameRecord(first, second);
    if (first.is(ARRAY_INDEX) && second.is(ARRAY_INDEX)) return isSameArray(first, second);
    if (first.is(SCALAR) && second.is(SCALAR)) return isSameScalarType(first, second);
    return first.is(DOUBLE) && second.is(DOUBLE);
}

// Walks both types down in step, after peeling wrappers off either side, so const S matches S.
bool isSameScalarType(const type_t& first, const type_t& second) {
    if (isTransparentForScalars(first)) return isSameScalarType(first.get(0), second);
    if (isTransparentForScalars(second)) return isSameScalarType(first, second.get(0));
    const nodekind_t kind = first.getKind();
    if (kind != second.getKind()) return false;
    switch (kind) {
        case LABEL:
            // The label must agree as well as what it wraps: two scalar sets of equal size under
            // different names stay different.
            return first.size() > 0 && second.size() > 0 && first.getLabel(0) == second.getLabel(0) &&
                   isSameScalarType(first.get(0), second.get(0));
        case SCALAR:
            return true;
        case RANGE:
            return first.size() > 0 && second.size() > 0 && isSameScalarType(first.get(0), second.get(0)) &&
                   sameBounds(first, second);
        default:
            return false;
    }
}

// The two modes have separate conversions: an initialiser adds only double to clock, while an
// ordinary assignment lets a clock or double take an integral, double or clock value.
bool isAssignable(const type_t& target, const type_t& value, bool initialiserMode) {
    if (initialiserMode) {
        if (target.is(CLOCK) && value.is(DOUBLE)) return true;
    } else if (target.is(CLOCK) || target.is(DOUBLE)) {
        if (value.isIntegral() || value.is(DOUBLE) || value.is(CLOCK)) return true;
    }
    // Ranges are not compared here, so an int[0,10] value may be assigned to an int[0,5] target as
    // far as typing goes.
    if (target.isIntegral() && value.isIntegral()) return true;
    return isSameType(target, value);
}

bool isComparable(const type_t& first, const type_t& second) {
    if (first.isIntegral() && second.isIntegral()) return true;
    // isSameType has no case for process variables, so they are admitted here.
    if (first.is(PROCESSVAR) && second.is(PROCESSVAR)) return true;
    return isSameType(first, second);
}

bool acceptsArgument(const type_t& parameter, const expression_t& argument) {
    const bool byReference = parameter.is(REF);
    const bool constant = !parameter.isUnknown() && parameter.isConstant();
    const bool writable = isWritableReference(argument);
    const type_t argumentType = typeOf(argument);
    if (byReference && !constant && !writable) return false;
    // Channels are settled before the sameness test below, which would refuse a plain channel for
    // an urgent reference parameter.
    if (parameter.is(CHANNEL) && argumentType.is(CHANNEL)) return acceptsChannel(parameter, argumentType);
    // A writable argument bound to a reference must have the same type, even if the reference is
    // constant: an int[0,5] variable does not fit a reference to int[0,10]. A literal 3 given to a
    // constant reference is not writable and goes on to the looser isAssignable.
    if (writable && byReference) return isSameType(argumentType, parameter);
    return isAssignable(parameter, argumentType, false);
}

bool isValueType(const type_t& type) {
    switch (type.getKind()) {
        case UNKNOWN:
            return false;
        case ARRAY_INDEX:
        case STRUCT:
            return isRecordOrArrayOf(type, isValueType);
        case CLOCK:
        case INT:
        case DOUBLE:
        case BOOL:
        case SCALAR:
        case COST:
            return true;
        default:
            // Other kinds are taken as wrappers and judged by their first child; a kind with no
            // child, not listed above, is refused.
            return type.size() > 0 && isValueType(type.get(0));
    }
}

// Stricter than isValueType: arrays and clocks are refused, also as fields of a record, because
// the same test is applied to each field.
bool isValidReturnType(const type_t& type) {
    switch (type.getKind()) {
        case INT:
        case DOUBLE:
        case BOOL:
        case SCALAR:
            return true;
        case RANGE:
        case LABEL:
            return type.size() > 0 && isValidReturnType(type.get(0));
        case STRUCT:
            return isRecordOrArrayOf(type, isValidReturnType);
        default:
            return false;
    }
}

// ---------------------------------------------------------------- reports

void reportExpressionError(TimedAutomataSystem& system, const expression_t& expression,
                           const std::string& message) {
    // An empty expression is reported at a default position.
    const position_t span = expression.empty() ? position_t() : expression.getPosition();
    system.addError(span.start, span.end, message);
}

void reportTypeError(TimedAutomataSystem& system, const type_t& type, const std::string& message) {
    const position_t span = type == type_t() ? position_t() : type.getPosition();
    system.addError(span.start, span.end, message);
}

// Expects the argument to be typed already, since it reads the stored type and infers nothing.
bool TypeChecker::checkArgument(const type_t& parameter, const expression_t& argument) {
    if (acceptsArgument(parameter, argument)) return true;
    reportExpressionError(system, argument, "$Incompatible_argument");
    return false;
}

// Takes integral values only; the query rules' isBoolean goes by the constraint class instead.
bool TypeChecker::requireBoolean(const expression_t& expression) {
    if (hasIntegralType(expression)) return true;
    reportExpressionError(system, expression, "$Boolean_expected");
    return false;
}

// Only the outermost comma is looked into: in (a = 1, b), c the warning names c alone.
void TypeChecker::warnIfNoEffect(const expression_t& expression) {
    if (expression.empty()) return;
    if (!expression.hasSideEffects()) {
        system.addWarning(expression.getPosition().start, expression.getPosition().end,
                          "$Expression_does_not_have_any_effect");
        return;
    }
    // The whole has an effect by now, so only a comma can still hide an idle part on its right: a
    // = 1, b warns about b, while b, a = 1 stays silent.
    if (expression.getKind() != COMMA) return;
    const expression_t right = operandOf(expression, 1);
    if (!right.empty() && !right.hasSideEffects()) {
        system.addWarning(right.getPosition().start, right.getPosition().end,
                          "$Expression_does_not_have_any_effect");
    }
}

}  // namespace Ardun
