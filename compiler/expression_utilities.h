// Small operations on front-end expressions that several parts of the compiler share: putting a
// constant in place of a symbol, splitting a linear clock expression into x - y ~ bound, telling clock
// references and real-valued expressions apart, taking the clock part out of a guard, and placing and
// naming bound variables. None keeps state.
#ifndef KALVEX_COMPILER_EXPRESSION_UTILITIES_H
#define KALVEX_COMPILER_EXPRESSION_UTILITIES_H

#include <cstdint>
#include <set>
#include <string>

#include "compiler/expression_analyser.h"
#include "language/model/expression.h"
#include "language/model/symbols.h"
#include "language/model/template.h"

// A copy of the expression with every identifier of the symbol replaced by the integer constant (at
// the identifier's span). Nodes without children are shared; the input is never changed.
Ardun::expression_t substituteSymbol(const Ardun::expression_t& expression, const Ardun::ident_t& symbol,
                                     int32_t value);

// The parts of a clock constraint normalised to minusClock... plusClock - minusClock ~ bound.
struct ClockTerms {
    Ardun::expression_t minusClock;
    Ardun::expression_t plusClock;
    Ardun::expression_t bound;
};

// Adds the expression to the terms: numbers to the bound (subtracted when negate), clock sums and
// differences split, any other clock term as the plus clock (the minus clock when negate).
void collectClockTerms(ClockTerms& terms, const Ardun::expression_t& expression, bool negate);

// Two arrays of clocks compared with == or !=: element by element clock comparisons, joined by a
// conjunction for == and a disjunction for !=.
bool isClockArrayComparison(const Ardun::expression_t& comparison);
// A comparison that collectClockTerms splits exactly into x - y ~ bound, whatever its type: it has a
// clock, at most one on each side of the difference, and its bound reads no clock; or a comparison of
// arrays of clocks, made of such comparisons.
bool isClockComparison(const Ardun::expression_t& comparison);
// Such a comparison stands in the formula under its conjunctions, disjunctions, negations and
// quantifiers.
bool hasClockComparison(const Ardun::expression_t& formula);
// The formula, split as a run formula splits it into clock constraints and byte code, reads a clock's
// value in its byte code (x + 0.5 >= 3, sqrt(x) > 1, a comparison whose bound reads a clock): a delay
// cannot tell when that part changes its truth.
bool readsClockThroughValues(const Ardun::expression_t& formula);

// A clock variable, clock array element, clock record field or clock member of a dynamic process.
bool isClockReference(const Ardun::expression_t& expression);
// Double or clock-difference typed, or arithmetic over clocks.
bool isRealValued(const Ardun::expression_t& expression);
// The conjunction of the clock constraints of a guard; empty when it has none.
Ardun::expression_t extractClockGuard(const Ardun::expression_t& expression);
// For a guard over floating-point values: adds to `clockPart` (joined by AND) each conjunct that is a
// comparison splitting into clock constraints (x >= 2.5, x - y < g, x == g). False when some other
// conjunct reads a clock (sqrt(x) > 1, x != 2.5, a disjunction over clocks): the guard then stays whole.
bool extractClockComparisons(const Ardun::expression_t& guard, Ardun::expression_t& clockPart);
// The invariant, compiled by buildFormula, reads a clock's value in its byte code or its bounds: a
// comparison typed as a plain boolean (!(x > 2.5), sqrt(x) < 2) or a bound over clocks (x <= sqrt(y)).
// Bounds by floating-point values (x <= g + 1.0) and rate equations read none.
bool invariantReadsClockValues(const Ardun::expression_t& invariant);
// Adds the cell where the place starts to the set.
void insertCellIndex(CellSet& cells, const PossibleCell& place);

// From the first symbol's lower bound to the last one's upper bound (select and chart variables'
// types are made without a place in the text); there must be a symbol.
Ardun::position_t rangesSpan(const Ardun::scope_t& symbols);
// "select i, j" for the select variables i and j.
std::string selectNames(const Ardun::edge_t& edge);

#endif
