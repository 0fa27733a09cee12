// Value ranges of integer expressions: declared types, constants, bound arguments and interval
// arithmetic per operator.
//
// Every range holds each value the machine can compute for the expression (clock bounds, array cells
// and supremum ranges rely on it). An expression without a rule of its own has the whole 32-bit range.
// In a spawned process a constant parameter or constant has its value for the current arguments.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/constant_state.h"
#include "compiler/expression_analyser.h"
#include "compiler/range_arithmetic.h"
#include "compiler/symbol.h"
#include "foundation/base/exceptions.h"
#include "language/model/front_end_exceptions.h"
#include "runtime/variables.h"

using Ardun::bounds_t;
using Ardun::expression_t;
using Ardun::nodekind_t;
using Ardun::type_t;

namespace {

bool isBinaryOperator(nodekind_t kind) {
    return (kind >= Ardun::ADD && kind <= Ardun::SHIFT_RIGHT) || kind == Ardun::AND || kind == Ardun::OR ||
           kind == Ardun::MIN || kind == Ardun::MAX || (kind >= Ardun::LESS && kind <= Ardun::GREATER);
}

// The operator a compound assignment applies.
nodekind_t operatorOf(nodekind_t assignment) {
    switch (assignment) {
        case Ardun::ASSIGN_ADD:
            return Ardun::ADD;
        case Ardun::ASSIGN_SUBTRACT:
            return Ardun::SUBTRACT;
        case Ardun::ASSIGN_MULTIPLY:
            return Ardun::MULTIPLY;
        case Ardun::ASSIGN_DIVIDE:
            return Ardun::DIVIDE;
        case Ardun::ASSIGN_MODULO:
            return Ardun::MODULO;
        case Ardun::ASSIGN_AND:
            return Ardun::BIT_AND;
        case Ardun::ASSIGN_OR:
            return Ardun::BIT_OR;
        case Ardun::ASSIGN_XOR:
            return Ardun::BIT_XOR;
        case Ardun::ASSIGN_SHIFT_LEFT:
            return Ardun::SHIFT_LEFT;
        default:
            return Ardun::SHIFT_RIGHT;
    }
}

// Beyond this a sum of 32-bit terms could leave 64 bits on its way.
constexpr int64_t partialSumLimit = int64_t{1} << 62;

}  // namespace

bounds_t ExpressionAnalyser::getRange(const expression_t& expression) {
    try {
        return rangeOf(expression);
    } catch (const UndefinedRangeException&) {
        return range_arithmetic::fullRange();
    }
}

bounds_t ExpressionAnalyser::getRange(const type_t& type) {
    switch (type.getKind()) {
        case Ardun::CONSTANT:
        case Ardun::ARRAY_INDEX:
        case Ardun::LABEL:
        case Ardun::REF:
        case Ardun::URGENT:
        case Ardun::COMMITTED:
        case Ardun::META:
            return getRange(type.get(0));
        case Ardun::INT:
            // An int without a declared range (a const int) is laid out with the whole range.
            return range_arithmetic::fullRange();
        case Ardun::BOOL:
        case Ardun::LOCATION:
            return bounds_t(0, 1);
        case Ardun::RANGE: {
            const auto [lower, upper] = type.getRange();
            return bounds_t(compiler->evaluateConstant(lower), compiler->evaluateConstant(upper));
        }
        default:
            throw UndefinedRangeException("ExpressionAnalyser::getRange(type_t): " + type.toString());
    }
}

bounds_t ExpressionAnalyser::rangeOf(const expression_t& expression) {
    const nodekind_t kind = expression.getKind();
    if (isBinaryOperator(kind)) return rangeOfBinary(expression[0], kind, expression[1]);
    switch (kind) {
        case Ardun::NOT:
            return range_arithmetic::logicalNot(getRange(expression[0]));
        case Ardun::SUM:
            return rangeOfSum(expression);
        case Ardun::ASSIGN:
            return assignedRange(expression[0], getRange(expression[1]));
        case Ardun::ASSIGN_ADD:
        case Ardun::ASSIGN_SUBTRACT:
        case Ardun::ASSIGN_MULTIPLY:
        case Ardun::ASSIGN_DIVIDE:
        case Ardun::ASSIGN_MODULO:
        case Ardun::ASSIGN_AND:
        case Ardun::ASSIGN_OR:
        case Ardun::ASSIGN_XOR:
        case Ardun::ASSIGN_SHIFT_LEFT:
        case Ardun::ASSIGN_SHIFT_RIGHT:
            return assignedRange(expression[0],
                                 rangeOfBinary(expression[0], operatorOf(kind), expression[1]));
        case Ardun::IDENTIFIER:
        case Ardun::DOT:
        case Ardun::ARRAY_INDEX:
            return getDeclaredRange(expression);
        case Ardun::CONSTANT:
            if (expression.getType().is(Ardun::DOUBLE)) break;
            return bounds_t(expression.getValue());
        case Ardun::POST_INCREMENT:
        case Ardun::POST_DECREMENT:
            return getRange(expression[0]);
        case Ardun::PRE_INCREMENT:
        case Ardun::PRE_DECREMENT: {
            // The stored value: the declared range moved by one, where it still fits the declaration (a
            // value that leaves it fails the store).
            const bounds_t declared = getDeclaredRange(expression[0]);
            const bounds_t step(kind == Ardun::PRE_INCREMENT ? 1 : -1);
            return declared.intersect(*range_arithmetic::binary(Ardun::ADD, declared, step));
        }
        case Ardun::NEGATE:
            return range_arithmetic::negated(getRange(expression[0]));
        case Ardun::INLINE_IF:
            return getRange(expression[1]).join(getRange(expression[2]));
        case Ardun::COMMA:
            return getRange(expression[1]);
        case Ardun::CALL:
            return getRange(expression.getType());
        default:
            break;
    }
    throw UndefinedRangeException("getRange: " + expression.toString());
}

bounds_t ExpressionAnalyser::rangeOfBinary(const expression_t& left, nodekind_t op,
                                           const expression_t& right) {
    const std::optional<bounds_t> range = range_arithmetic::binary(op, getRange(left), getRange(right));
    if (!range) throw UndefinedRangeException("rangeOfBinary: " + left.toString() + " " + right.toString());
    return *range;
}

bounds_t ExpressionAnalyser::assignedRange(const expression_t& target, bounds_t value) {
    // A boolean stores its value normalised to 0 or 1.
    if (target.getType().is(Ardun::BOOL)) value = range_arithmetic::truthValue(value);
    return getDeclaredRange(target).intersect(value);
}

bounds_t ExpressionAnalyser::rangeOfSum(const expression_t& sum) {
    const expression_t& variable = sum[0];
    const expression_t& body = sum[1];
    const bounds_t values = getRange(variable.getType());
    // An empty sum is 0.
    int64_t lower = 0;
    int64_t upper = 0;
    for (int64_t value = values.lower; value <= values.upper; ++value) {
        const bounds_t term = getRange(
            body.substitute(variable.getSymbol(), expression_t::createConstant(static_cast<int32_t>(value))));
        if (term.isEmpty()) return term;
        lower += term.lower;
        upper += term.upper;
        if (lower < -partialSumLimit || upper > partialSumLimit) return range_arithmetic::fullRange();
    }
    return range_arithmetic::fitted(lower, upper);
}

bounds_t ExpressionAnalyser::getDeclaredRange(const expression_t& expression) {
    Symbol* symbol = resolveSymbol(expression);
    if (symbol == nullptr) return getRange(expression.getType());
    if (symbol->isParameter && !symbol->value.empty()) {
        // A reference denotes its argument; a constant parameter holds its argument's value. A
        // parameter passed by value that the process may assign holds any value of its type.
        if (symbol->isReference && resolveSymbol(symbol->value) != nullptr) {
            return getDeclaredRange(symbol->value);
        }
        if (symbol->isReference || symbol->type.isConstant()) return getRange(symbol->value);
    } else if (!symbol->isParameter && symbol->type.isConstant()) {
        if (const std::optional<bounds_t> values = rangeOfConstantCells(expression)) return *values;
    }
    return getRange(symbol->type);
}

std::optional<bounds_t> ExpressionAnalyser::rangeOfConstantCells(const expression_t& expression) {
    PossibleCells cells;
    collectPossibleIndex(expression, cells);
    ConstantState noState;
    bounds_t values;
    for (const PossibleCell& cell : cells) {
        for (int32_t k = 0; k < cell.node->size; ++k) {
            Variable* variable = compiler->getVariable(static_cast<int32_t>(cell.base) + k);
            // The constants of a function's body are cells that each call sets: their values are bounded
            // by their type only. A spawned process's constant holds its value for the process's
            // arguments; re-initialising it for others checks again the clock bounds that read it.
            if (!variable->holdsItsValue()) return std::nullopt;
            values = values.join(bounds_t(variable->getValue(noState)));
        }
    }
    return values;
}

Symbol* ExpressionAnalyser::resolveSymbol(const expression_t& expression) {
    switch (expression.getKind()) {
        case Ardun::ARRAY_INDEX: {
            Symbol* array = resolveSymbol(expression[0]);
            if (array == nullptr) return nullptr;
            while (array->isReference)
                array = array->getFirstChild();
            return array->getFirstChild();
        }
        case Ardun::DOT: {
            if (expression[0].getKind() == Ardun::CALL) return nullptr;
            Symbol* record = resolveSymbol(expression[0]);
            if (record == nullptr) {
                throw Ardun::TypeException(boost::format("$Invalid_type %1%") % expression.toString());
            }
            while (record->isReference)
                record = record->getFirstChild();
            return record->findChild(expression.getIndex());
        }
        default: {
            const Ardun::ident_t symbol = expression.getSymbol();
            // Element and result nodes carry the empty symbol and must not match a non-variable.
            if (symbol == Ardun::ident_t()) return nullptr;
            return frame->resolve(symbol);
        }
    }
}
