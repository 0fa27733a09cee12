#include "compiler/expression_utilities.h"

#include "compiler/compiler.h"
#include "compiler/constant_state.h"
#include "runtime/variables.h"

using namespace Ardun;

namespace {

const position_t noSource;

// A new node like this one (kind, span, value, symbol, type) over the given children.
expression_t copyWithChildren(const expression_t& expression, std::vector<expression_t> children) {
    expression_t copy = expression.clone();
    for (uint32_t i = 0; i < copy.getSize(); ++i)
        copy[i] = std::move(children[i]);
    return copy;
}

// The bound grows by the term, or shrinks by it when negate.
void addToBound(ClockTerms& terms, const expression_t& term, bool negate) {
    const bool isDouble =
        term.getType().is(DOUBLE) || (!terms.bound.empty() && terms.bound.getType().is(DOUBLE));
    const type_t type = type_t::createPrimitive(isDouble ? DOUBLE : INT);
    if (terms.bound.empty()) {
        terms.bound = negate ? expression_t::createUnary(NEGATE, term, noSource, type) : term;
    } else {
        terms.bound = expression_t::createBinary(negate ? SUBTRACT : ADD, terms.bound, term, noSource, type);
    }
}

// Some part of the expression has clock or clock-difference type, or is an array of clocks.
bool readsClock(const expression_t& expression) {
    const type_t type = expression.getType();
    if (type.is(CLOCK) || type.is(DIFF) || type.isClockArray()) return true;
    for (uint32_t i = 0; i < expression.getSize(); ++i)
        if (readsClock(expression[i])) return true;
    return false;
}

// Counts the clocks collectClockTerms takes from the expression with each sign; false when a clock
// would be left in the bound.
bool countClockTerms(const expression_t& expression, bool negate, int32_t& minus, int32_t& plus) {
    const type_t type = expression.getType();
    const bool isValue = type.isIntegral() || type.is(DOUBLE);
    if (isValue && !readsClock(expression)) return true;
    if (expression.getKind() == ADD) {
        return countClockTerms(expression[0], negate, minus, plus) &&
               countClockTerms(expression[1], negate, minus, plus);
    }
    if (expression.getKind() == SUBTRACT) {
        return countClockTerms(expression[0], negate, minus, plus) &&
               countClockTerms(expression[1], !negate, minus, plus);
    }
    // A clock inside other arithmetic of values (2 * x, sqrt(x)) is no term of a difference, and a
    // record or an array (s == r) is no clock at all.
    if (!type.is(CLOCK)) return false;
    ++(negate ? minus : plus);
    return true;
}

}  // namespace

expression_t substituteSymbol(const expression_t& expression, const ident_t& symbol, int32_t value) {
    if (expression.empty()) return expression;
    if (expression.getKind() == IDENTIFIER && expression.getSymbol() == symbol) {
        return expression_t::createConstant(value, expression.getPosition());
    }
    if (expression.getSize() == 0) return expression;
    std::vector<expression_t> children;
    children.reserve(expression.getSize());
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        children.push_back(substituteSymbol(expression[i], symbol, value));
    }
    return copyWithChildren(expression, std::move(children));
}

void collectClockTerms(ClockTerms& terms, const expression_t& expression, bool negate) {
    const type_t type = expression.getType();
    // A sum of doubles may hold a clock (x + 0.5): its clock is a term, its numbers go to the bound.
    if ((type.isIntegral() || type.is(DOUBLE)) && !readsClock(expression)) {
        addToBound(terms, expression, negate);
    } else if (expression.getKind() == ADD) {
        collectClockTerms(terms, expression[0], negate);
        collectClockTerms(terms, expression[1], negate);
    } else if (expression.getKind() == SUBTRACT) {
        collectClockTerms(terms, expression[0], negate);
        collectClockTerms(terms, expression[1], !negate);
    } else if (negate) {
        terms.minusClock = expression;
    } else {
        terms.plusClock = expression;
    }
}

bool isClockArrayComparison(const expression_t& comparison) {
    const nodekind_t kind = comparison.getKind();
    return (kind == EQUAL || kind == NOT_EQUAL) && comparison[0].getType().isClockArray();
}

bool isClockComparison(const expression_t& comparison) {
    if (isClockArrayComparison(comparison)) return true;
    switch (comparison.getKind()) {
        case LESS:
        case LESS_EQUAL:
        case EQUAL:
        case NOT_EQUAL:
        case GREATER_EQUAL:
        case GREATER:
            break;
        default:
            return false;
    }
    int32_t minus = 0;
    int32_t plus = 0;
    if (!countClockTerms(comparison[0], true, minus, plus) ||
        !countClockTerms(comparison[1], false, minus, plus))
        return false;
    return minus + plus >= 1 && minus <= 1 && plus <= 1;
}

bool hasClockComparison(const expression_t& formula) {
    switch (formula.getKind()) {
        case AND:
        case OR:
            return hasClockComparison(formula[0]) || hasClockComparison(formula[1]);
        case NOT:
            return hasClockComparison(formula[0]);
        case FORALL:
        case EXISTS:
            return hasClockComparison(formula[1]);
        default:
            return isClockComparison(formula);
    }
}

namespace {

// The formula, split as buildFormula splits it into clock constraints and byte code (comparisons of
// clocks typed as plain booleans made constraints or not), reads a clock's value in its byte code:
// the parts compiled whole by reading any clock, the comparisons left at the leaves by not splitting
// into clock constraints.
bool readsClockInByteCode(const expression_t& formula, bool comparisonsAsConstraints) {
    const bool whole =
        formula.getType().isIntegral() && !(comparisonsAsConstraints && hasClockComparison(formula));
    if (whole) return readsClock(formula);
    switch (formula.getKind()) {
        case AND:
        case OR:
            return readsClockInByteCode(formula[0], comparisonsAsConstraints) ||
                   readsClockInByteCode(formula[1], comparisonsAsConstraints);
        case NOT:
            return readsClockInByteCode(formula[0], comparisonsAsConstraints);
        case FORALL:
        case EXISTS:
        case SUM:
            return readsClockInByteCode(formula[1], comparisonsAsConstraints);
        default:
            // A rate equation x' == e is no bound; a bound that reads a clock (x <= sqrt(y)) is read
            // through values.
            if (formula.getKind() == EQUAL && formula.getType().is(INVARIANT_WITH_RATE)) return false;
            return readsClock(formula) && !isClockComparison(formula);
    }
}

}  // namespace

bool readsClockThroughValues(const expression_t& formula) {
    return readsClockInByteCode(formula, true);
}

bool isClockReference(const expression_t& expression) {
    if (!expression.getType().is(CLOCK)) return false;
    const nodekind_t kind = expression.getKind();
    return expression.getSize() == 0 || kind == ARRAY_INDEX || kind == DOT || kind == PROCESS_MEMBER;
}

bool isRealValued(const expression_t& expression) {
    const type_t type = expression.getType();
    if (type.is(CLOCK)) {
        const nodekind_t kind = expression.getKind();
        return expression.getSize() >= 2 && kind != ARRAY_INDEX && kind != DOT;
    }
    return type.is(DOUBLE) || type.is(DIFF);
}

expression_t extractClockGuard(const expression_t& expression) {
    if (expression.empty()) return expression;
    const type_t type = expression.getType();
    if (expression.getKind() != AND) {
        return type.isGuard() && !type.isIntegral() ? expression : expression_t();
    }
    const expression_t left = extractClockGuard(expression[0]);
    const expression_t right = extractClockGuard(expression[1]);
    if (left.empty()) return right;
    if (right.empty()) return left;
    const type_t leftType = left.getType();
    const type_t rightType = right.getType();
    nodekind_t kind = INVARIANT;
    if (leftType.is(CONSTRAINT) || rightType.is(CONSTRAINT)) {
        kind = CONSTRAINT;
    } else if (leftType.is(GUARD) || rightType.is(GUARD)) {
        kind = GUARD;
    }
    return expression_t::createBinary(AND, left, right, noSource, type_t::createPrimitive(kind));
}

bool extractClockComparisons(const expression_t& guard, expression_t& clockPart) {
    if (guard.getKind() == AND)
        return extractClockComparisons(guard[0], clockPart) && extractClockComparisons(guard[1], clockPart);
    if (!readsClock(guard)) return true;
    if (guard.getKind() == NOT_EQUAL || !isClockComparison(guard)) return false;
    clockPart = clockPart.empty() ? guard
                                  : expression_t::createBinary(AND, clockPart, guard, noSource,
                                                               type_t::createPrimitive(BOOL));
    return true;
}

bool invariantReadsClockValues(const expression_t& invariant) {
    return readsClockInByteCode(invariant, false);
}

void insertCellIndex(CellSet& cells, const PossibleCell& place) {
    cells.insert(static_cast<int32_t>(place.base));
}

void Compiler::collectChannelNumbers(const PossibleCells& places, std::set<int32_t>& numbers) {
    ConstantState noValues;
    for (const PossibleCell& place : places) {
        numbers.insert(getVariable(static_cast<int32_t>(place.base))->evaluate(noValues));
    }
}

position_t rangesSpan(const scope_t& symbols) {
    return {symbols[0].getType().getRange().first.getPosition().start,
            symbols[symbols.getSize() - 1].getType().getRange().second.getPosition().end};
}

std::string selectNames(const edge_t& edge) {
    std::string names;
    for (uint32_t i = 0; i < edge.select.getSize(); ++i)
        names += (i == 0 ? "select " : ", ") + edge.select[i].getName();
    return names;
}
