// Comparisons over clocks as difference constraints x - y < bound or x - y <= bound.
//
// Both sides of a comparison are split into clock terms and an integer or floating-point rest, which
// moves into the bound: the left side's clock becomes x, the right side's y, and a missing clock is
// the reference clock 0. Greater-than comparisons exchange the clocks and negate the bound, equality
// is two non-strict constraints. In byte code a constraint is tested with `cexpr`; as a checker
// expression it becomes a `ClockExpr` whose bound range is known, or a `DoubleClockExpr` for a
// floating-point bound. A rate equation x' == e of an invariant is registered with the location whose
// invariant is compiled and stands for true.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/constant_state.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"
#include "runtime/clock_constraints.h"
#include "runtime/clock_scale.h"
#include "runtime/location.h"
#include "runtime/runtime_errors.h"

using namespace Ardun;

namespace {

// Bounds a zone can hold: twice the value plus the strictness bit must stay below infinity.
constexpr int32_t largestClockBound = 1073741822;

// The value of a floating-point bound that needs no state; empty when it reads one or fails.
std::optional<double> constantDouble(Expression& bound) {
    ConstantState noValues;
    try {
        bound.evaluate(noValues);
    } catch (const CannotEvaluateExpression&) {
        return std::nullopt;
    } catch (const StateNeededAtCompileTime&) {
        return std::nullopt;
    } catch (const RuntimeException&) {
        return std::nullopt;
    }
    return noValues.resultSlot;
}

bool isWholeClockBound(double value) {
    return value >= -largestClockBound && value <= largestClockBound && std::floor(value) == value;
}

// The bound as the query wrote it, a constant by its shortest decimal text; the negation a
// greater-than comparison added is left out.
std::string boundText(const expression_t& bound, std::optional<double> value) {
    const bool addedNegation = bound.getKind() == NEGATE && bound.getPosition() == position_t();
    if (value) return fractionText(addedNegation ? -*value : *value);
    return addedNegation ? bound[0].toString() : bound.toString();
}

// x and y of `left ~ right`, with the rest of both sides in the bound.
ClockTerms splitComparison(const expression_t& comparison) {
    ClockTerms terms;
    collectClockTerms(terms, comparison[0], true);
    collectClockTerms(terms, comparison[1], false);
    return terms;
}

}  // namespace

std::vector<expression_t> Compiler::elementComparisons(const expression_t& comparison) {
    const type_t arrayType = comparison[0].getType();
    const type_t elementType = arrayType.getSub();
    const auto [lowerBound, upperBound] = arrayType.getArraySize().getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    const int32_t upper = evaluateConstant(upperBound);
    const position_t& span = comparison.getPosition();
    std::vector<expression_t> elements;
    for (int64_t i = lower; i <= upper; ++i) {
        const expression_t index = expression_t::createConstant(static_cast<int32_t>(i), span);
        auto element = [&](const expression_t& array) {
            return expression_t::createBinary(ARRAY_INDEX, array, index, array.getPosition(), elementType);
        };
        elements.push_back(expression_t::createBinary(comparison.getKind(), element(comparison[0]),
                                                      element(comparison[1]), span, comparison.getType()));
    }
    return elements;
}

void Compiler::compileClockConstraint(const expression_t& expression) {
    if (isClockArrayComparison(expression)) {
        // Only == is a guard: the elements' constraints all hold.
        const position_t& span = expression.getPosition();
        bool first = true;
        for (const expression_t& element : elementComparisons(expression)) {
            compileClockConstraint(element);
            if (!first) program->append(span.start, span.end, Opcode::And);
            first = false;
        }
        return;
    }
    const ClockTerms terms = splitComparison(expression);
    const expression_t& x = terms.minusClock;
    const expression_t& y = terms.plusClock;
    switch (expression.getKind()) {
        case LESS:
            emitClockConstraint(x, y, terms.bound, false, 1);
            break;
        case LESS_EQUAL:
            emitClockConstraint(x, y, terms.bound, false, 0);
            break;
        case GREATER:
            emitClockConstraint(y, x, terms.bound, true, 1);
            break;
        case GREATER_EQUAL:
            emitClockConstraint(y, x, terms.bound, true, 0);
            break;
        case EQUAL: {
            const position_t& span = expression.getPosition();
            emitClockConstraint(x, y, terms.bound, false, 0);
            emitClockConstraint(y, x, terms.bound, true, 0);
            program->append(span.start, span.end, Opcode::And);
            break;
        }
        default:
            throw Bug(boost::format("Cannot normalise %1%") % expression.toString());
    }
}

// One clock of a term: the reference clock when absent; otherwise its compiled expression, with the
// cells where its possible places start noted for the clock numbers and, with its reads, for the
// term's read set.
ExpressionHandle Compiler::compileConstraintClock(const expression_t& clock, CellSet& starts,
                                                  CellSet& reads) {
    if (clock.empty()) return makeConstant(0);
    PossibleCells places;
    analyser->collectPossibleIndex(clock, places);
    for (const PossibleCell& place : places)
        insertCellIndex(starts, place);
    analyser->collectReads(clock, reads);
    reads.insert(starts.begin(), starts.end());
    return compileToExpression(clock);
}

ExpressionHandle Compiler::normaliseConstraint(const expression_t& expression,
                                               BooleanClockComparisons comparisons) {
    const nodekind_t kind = expression.getKind();
    const position_t& span = expression.getPosition();
    if (isClockArrayComparison(expression)) {
        std::vector<ExpressionHandle> operands;
        for (const expression_t& element : elementComparisons(expression))
            operands.push_back(buildFormula(element, nullptr, comparisons));
        return kind == EQUAL ? conjoinAll(operands) : joinInOrder(std::move(operands), false);
    }
    switch (kind) {
        case LESS:
        case LESS_EQUAL:
        case GREATER_EQUAL:
        case GREATER:
            break;
        case NOT_EQUAL: {
            const expression_t less =
                expression_t::createBinary(LESS, expression[0], expression[1], span, expression.getType());
            const expression_t greater =
                expression_t::createBinary(GREATER, expression[0], expression[1], span, expression.getType());
            return buildFormula(expression_t::createBinary(OR, less, greater, span, expression.getType()),
                                nullptr, comparisons);
        }
        case EQUAL: {
            if (expression.getType().is(INVARIANT_WITH_RATE)) return registerClockRate(expression);
            const expression_t atMost = expression_t::createBinary(LESS_EQUAL, expression[0], expression[1],
                                                                   span, expression.getType());
            const expression_t atLeast = expression_t::createBinary(
                GREATER_EQUAL, expression[0], expression[1], span, expression.getType());
            return buildFormula(expression_t::createBinary(AND, atMost, atLeast, span, expression.getType()),
                                nullptr, comparisons);
        }
        default:
            throw Bug("Cannot normalise constraint of this kind");
    }

    ClockTerms terms = splitComparison(expression);
    expression_t x = terms.minusClock;
    expression_t y = terms.plusClock;
    expression_t bound = terms.bound;
    if (kind == GREATER_EQUAL || kind == GREATER) {
        std::swap(x, y);
        if (!bound.empty()) bound = expression_t::createUnary(NEGATE, bound, position_t(), bound.getType());
    }
    CellSet reads;
    CellSet startsOfX;
    CellSet startsOfY;
    ExpressionHandle clockX = compileConstraintClock(x, startsOfX, reads);
    ExpressionHandle clockY = compileConstraintClock(y, startsOfY, reads);
    const bool strict = kind == LESS || kind == GREATER;

    ExpressionHandle compiledBound;
    bounds_t range{0, 0};
    if (bound.empty()) {
        compiledBound = makeConstant(0);
    } else if (bound.getType().is(DOUBLE)) {
        // A bound computed here is compiled into a spawned process for good.
        if (dynamicMode && readsArguments(bound)) argumentValuesUsed = true;
        compiledBound = compileToExpression(bound, true);
        const std::optional<double> value = constantDouble(*compiledBound);
        // A whole number written as a double (5.0) is that integer bound.
        if (!value || !isWholeClockBound(*value))
            return ExpressionHandle(
                new DoubleClockExpr(clockX, clockY, compiledBound, strict, false,
                                    {boundText(bound, value), value, system->clockNumbers(startsOfX),
                                     system->clockNumbers(startsOfY)}));
        const auto whole = static_cast<int32_t>(*value);
        compiledBound = makeConstant(whole);
        range = {whole, whole};
    } else {
        compiledBound = compileToExpression(bound);
        range = clockBoundRange({bound, span});
        if (dynamicMode && readsArguments(bound)) argumentClockBounds.push_back({bound, span});
        // What the bound's value depends on: its reads and the variables it designates.
        CellSet boundWrites;
        collectExpressionCells(bound, reads, boundWrites);
    }
    ClockExpr::Term term(clockX, clockY, compiledBound, strict, system->clockNumbers(startsOfX),
                         system->clockNumbers(startsOfY), range.lower, range.upper, reads);
    return ExpressionHandle(new ClockExpr(std::move(term)));
}

bounds_t Compiler::clockBoundRange(const ClockBound& bound) {
    const bounds_t range = analyser->getRange(bound.bound);
    if (range.lower < -largestClockBound || range.upper > largestClockBound)
        throw CompileError("$Out_of_range_clock_constraint", bound.constraint.start, bound.constraint.end);
    return range;
}

// x' == e registers (x, e) with the location whose invariant is being compiled and stands for true; a
// cost rate c' == e registers nothing. A rate that is neither integral nor constant makes the model's
// dynamics floating; a plain one leaves the floating-point mark as it was.
ExpressionHandle Compiler::registerClockRate(const expression_t& equation) {
    const bool rateOnLeft = equation[0].getKind() == RATE;
    const expression_t& rateSide = rateOnLeft ? equation[0] : equation[1];
    const expression_t& rate = rateOnLeft ? equation[1] : equation[0];
    const expression_t& clock = rateSide[0];
    if (clock.getType().is(COST)) return makeConstant(1);
    if (currentLocation == nullptr) throw Bug("Clock rate outside an invariant");
    const bool usedFloatingPoint = system->usesFloatingPoint;
    ExpressionHandle compiledRate = compileToExpression(rate, true);
    ExpressionHandle compiledClock = compileToExpression(clock);
    const type_t rateType = rate.getType();
    const bool variable = !rateType.isIntegral() && !rateType.isConstant() && !compiledRate->isConstant();
    currentLocation->addClockRate(compiledClock, compiledRate, variable);
    if (variable) {
        system->hasNumericInvariants = true;
    } else {
        system->usesFloatingPoint = usedFloatingPoint;
    }
    return makeConstant(1);
}
