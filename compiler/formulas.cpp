// Compiled expressions as the rest of the engine sees them, and state formulas as checker expressions.
//
// `compileToExpression` compiles one expression into a self-contained piece of byte code that leaves
// its value and ends in halt, and wraps it with the cells it may read and the cells it certainly
// writes; code of a trivial shape becomes a shared constant or the variable itself. `buildFormula`
// turns a guard, an invariant or the state part of a query into byte code where it is integral, and
// otherwise into a structure of clock-constraint expressions (conjunctions, disjunctions, negations,
// sums and difference constraints) that the symbolic engine applies to zones; `buildRunFormula` makes
// the comparisons of clocks that are typed as plain booleans clock constraints as well, and so does
// `buildQueryFormula` for the symbolic queries.
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"
#include "runtime/clock_constraints.h"

using namespace Ardun;

namespace {

void writeCells(std::ostream& out, const CellSet& cells) {
    const char* separator = "";
    for (int32_t cell : cells) {
        out << separator << cell;
        separator = ",";
    }
}

}  // namespace

void Compiler::collectExpressionCells(const expression_t& expression, CellSet& reads, CellSet& writes) {
    analyser->collectReads(expression, reads);
    PossibleCells places;
    analyser->collectPossibleIndex(expression, places);
    for (const PossibleCell& place : places)
        insertCellIndex(reads, place);
    analyser->collectWrites(expression, writes);
}

ExpressionHandle Compiler::compileToExpression(const expression_t& expression, bool isDouble) {
    if (expression.getKind() == FOREACH_DYNAMIC) return compileForeach(expression);
    const position_t& span = expression.getPosition();
    const int32_t start = program->currentAddress();
    if (isDouble) {
        compileDoubleValue(expression, true);
        program->append(span.start, span.end, Opcode::DoubleReturn);
    } else {
        compileRValue(expression);
    }
    program->append(span.start, span.end, Opcode::Halt);
    CellSet reads;
    CellSet writes;
    collectExpressionCells(expression, reads, writes);
    if (switches().compileOnly) {
        std::ostream& listing = listings().expressions;
        listing << start << ":";
        writeCells(listing, reads);
        listing << ":";
        writeCells(listing, writes);
        listing << ":" << expression.toString() << "\n";
    }
    return program->makeExpression(start, reads, writes);
}

ExpressionHandle Compiler::buildFormula(const expression_t& expression, const ExpressionHandle& deadlock) {
    return buildFormula(expression, deadlock, BooleanClockComparisons::asByteCode);
}

ExpressionHandle Compiler::buildRunFormula(const expression_t& expression, const ExpressionHandle& deadlock) {
    return buildFormula(expression, deadlock, BooleanClockComparisons::asConstraints);
}

ExpressionHandle Compiler::buildQueryFormula(const expression_t& expression,
                                             const ExpressionHandle& deadlock) {
    return buildFormula(expression, deadlock, BooleanClockComparisons::asConstraints);
}

ExpressionHandle Compiler::buildFormula(const expression_t& expression, const ExpressionHandle& deadlock,
                                        BooleanClockComparisons comparisons) {
    if (expression.getType().isIntegral() &&
        !(comparisons == BooleanClockComparisons::asConstraints && hasClockComparison(expression)))
        return compileToExpression(expression);
    switch (expression.getKind()) {
        case AND: {
            ExpressionHandle right = buildFormula(expression[1], deadlock, comparisons);
            return conjoin(buildFormula(expression[0], deadlock, comparisons), right);
        }
        case OR: {
            ExpressionHandle left = buildFormula(expression[0], deadlock, comparisons);
            return ExpressionHandle(new OrExpr(left, buildFormula(expression[1], deadlock, comparisons)));
        }
        case LESS:
        case LESS_EQUAL:
        case EQUAL:
        case NOT_EQUAL:
        case GREATER_EQUAL:
        case GREATER:
            return normaliseConstraint(expression, comparisons);
        case NOT:
            return buildFormula(expression[0], deadlock, comparisons)->negate();
        case FORALL:
        case EXISTS:
        case SUM:
            return buildQuantifiedFormula(expression, deadlock, comparisons);
        case DEADLOCK:
            if (deadlock) return deadlock;
            break;
        default:
            break;
    }
    throw Bug(boost::format("Operation %1% not supported.") % static_cast<int32_t>(expression.getKind()));
}

// Unrolled over the bound variable's range: forall into a conjunction, exists into a disjunction, sum
// into a sum, each of the body with the variable replaced by one value. An empty range gives the
// neutral element (1, 0, 0).
ExpressionHandle Compiler::buildQuantifiedFormula(const expression_t& expression,
                                                  const ExpressionHandle& deadlock,
                                                  BooleanClockComparisons comparisons) {
    claimUnrolling(expression, elementBytes::unrolledFormulaNode);
    const nodekind_t kind = expression.getKind();
    const ident_t variable = expression[0].getSymbol();
    const auto [lowerBound, upperBound] = variable.getType().getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    const int32_t upper = evaluateConstant(upperBound);
    if (upper < lower) return makeConstant(kind == FORALL ? 1 : 0);
    const expression_t& body = expression[1];
    if (kind == SUM) {
        base::Handle<SumExpr> sum(new SumExpr());
        for (int64_t value = lower; value <= upper; ++value)
            sum->addTerm(buildFormula(substituteSymbol(body, variable, static_cast<int32_t>(value)), deadlock,
                                      comparisons));
        return sum;
    }
    // Joined once at the end: conjoining value by value copies the clock terms gathered so far every
    // time, and a fold would nest as deep as the range is wide.
    std::vector<ExpressionHandle> operands;
    for (int64_t value = lower; value <= upper; ++value)
        operands.push_back(buildFormula(substituteSymbol(body, variable, static_cast<int32_t>(value)),
                                        deadlock, comparisons));
    return kind == FORALL ? conjoinAll(operands) : joinInOrder(std::move(operands), false);
}
