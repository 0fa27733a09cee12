// MITL formulas, statistical queries and the scenario bound of the expression builder.
//
// The checkers read these trees by child index. Every statistical query node begins with its bound
// kind: the constant 0 (steps) or 1 (time), or, for a bound on a clock or expression, that expression
// itself, which the reader pushed below the other operands.
#include "language/readers/expression_builder.h"

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"

#include <cstring>
#include <vector>

namespace Ardun {

namespace {

// Builds the trees for interval formulas, probability and expectation queries, simulations and the
// scenario observer. Operands lie on the stack with the last one on top, so each method pops them
// in reverse and then lists them in the child order of its node, which may differ from the stack
// order. The expression of a bound, if there is one, lies directly below the bound's value, so
// boundKindOperand has to run right after that value is popped. buildLminLmaxExpression stands
// apart: it returns its tree and leaves the stack alone.
constexpr int expressionBound = 2;

}  // namespace

// Touches the stack only for kind 2. Kind 1 gives the constant 1 and pops nothing, while kind 2
// pops the expression that is on top at that moment, so a call made too early would take another
// operand.
expression_t ExpressionBuilder::boundKindOperand(int boundKind) {
    return boundKind == expressionBound ? popExpression() : expression_t::createConstant(boundKind);
}

// Despite sharing its name with the overload below, this one builds no until: it wraps the
// finished formula on top of the stack as a MITL_FORMULA.
void ExpressionBuilder::exprMitlUntil() {
    expressions.back() = expression_t::createUnary(MITL_FORMULA, expressions.back(), currentSpan);
}

// The interval ends become constant children between the two formulas: an until within [2;5] has
// the children left, 2, 5, right.
void ExpressionBuilder::exprMitlUntil(int lower, int upper) {
    expression_t right = popExpression();
    expression_t left = popExpression();
    expressions.push_back(expression_t::createNary(
        MITL_UNTIL, {left, expression_t::createConstant(lower), expression_t::createConstant(upper), right},
        currentSpan));
}

// Keeps the same child positions as the until node, with the interval at indices 1 and 2.
void ExpressionBuilder::exprMitlRelease(int lower, int upper) {
    expression_t right = popExpression();
    expression_t left = popExpression();
    expressions.push_back(expression_t::createNary(
        MITL_RELEASE, {left, expression_t::createConstant(lower), expression_t::createConstant(upper), right},
        currentSpan));
}

void ExpressionBuilder::exprMitlDisj() {
    expression_t right = popExpression();
    expression_t left = popExpression();
    expressions.push_back(expression_t::createBinary(MITL_OR, left, right, currentSpan));
}

void ExpressionBuilder::exprMitlConj() {
    expression_t right = popExpression();
    expression_t left = popExpression();
    expressions.push_back(expression_t::createBinary(MITL_AND, left, right, currentSpan));
}

void ExpressionBuilder::exprMitlNext() {
    expressions.back() = expression_t::createUnary(MITL_NEXT, expressions.back(), currentSpan);
}

void ExpressionBuilder::exprMitlAtom() {
    expressions.back() = expression_t::createUnary(MITL_ATOM, expressions.back(), currentSpan);
}

// Eventually within [lower;upper] is true until within [lower;upper].
void ExpressionBuilder::exprMitlDiamond(int lower, int upper) {
    expression_t formula = popExpression();
    // The constant is wrapped as an atom, the form exprMitlAtom gives a plain expression. Within
    // [0;10] the node is MITL_UNTIL(atom 1, 0, 10, formula).
    expression_t alwaysTrue = expression_t::createUnary(MITL_ATOM, expression_t::createConstant(1));
    expressions.push_back(expression_t::createNary(
        MITL_UNTIL,
        {alwaysTrue, expression_t::createConstant(lower), expression_t::createConstant(upper), formula},
        currentSpan));
}

// Always within [lower;upper] is false released within [lower;upper].
void ExpressionBuilder::exprMitlBox(int lower, int upper) {
    expression_t formula = popExpression();
    // The dual of the diamond: the left side is the atom of 0 and the node is a release, so within
    // [0;10] it is MITL_RELEASE(atom 0, 0, 10, formula).
    expression_t alwaysFalse = expression_t::createUnary(MITL_ATOM, expression_t::createConstant(0));
    expressions.push_back(expression_t::createNary(
        MITL_RELEASE,
        {alwaysFalse, expression_t::createConstant(lower), expression_t::createConstant(upper), formula},
        currentSpan));
}

// Stored comparisons all read "at least": at most p that a path formula holds is kept as at least
// 1 - p that its negation holds, with the box and diamond path forms exchanged.
void ExpressionBuilder::exprProbaQualitative(int boundKind, int pathKind, int comparison,
                                             double probability) {
    // The pops must run path, bound, kind, as the expression of a kind 2 bound lies deepest.
    expression_t path = popExpression();
    expression_t bound = popExpression();
    expression_t kind = boundKindOperand(boundKind);
    // Any comparison other than LESS_EQUAL is taken as "at least" and leaves path and probability
    // as given.
    const bool atMost = comparison == LESS_EQUAL;
    const bool box = pathKind == BOX;
    if (atMost) {
        path = expression_t::createUnary(NOT, path, currentSpan);
        probability = 1 - probability;
    }
    // The path form flips exactly when the comparison does. A diamond with at most 0.3 becomes a
    // box over the negated path with at least 0.7; a box with at least 0.9 stays a box with 0.9.
    nodekind_t queryKind = box != atMost ? PROBA_BOX_CMP : PROBA_DIAMOND_CMP;
    expressions.push_back(expression_t::createNary(
        queryKind, {kind, bound, path, expression_t::createDouble(probability, currentSpan)}, currentSpan));
}

void ExpressionBuilder::exprProbaQuantitative(int boundKind, int pathKind, bool hasCondition) {
    expression_t path = popExpression();
    expression_t condition;
    // A condition lies between the bound and the path on the stack, so it has to be popped here,
    // before the bound.
    if (hasCondition) condition = popExpression();
    expression_t bound = popExpression();
    expression_t kind = boundKindOperand(boundKind);
    // A missing condition becomes the constant true, which keeps the node at four children with
    // the bound at index 2 and the path at index 3.
    if (!hasCondition) {
        condition = makeConstant(1);
        condition.setType(type_t::createPrimitive(BOOL));
    }
    nodekind_t queryKind = pathKind == BOX ? PROBA_BOX_EST : PROBA_DIAMOND_EST;
    expressions.push_back(expression_t::createNary(queryKind, {kind, condition, bound, path}, currentSpan));
}

// The second query was pushed last, so all of it, including its bound expression, must come off
// before the first. The node has eight children: indices 0 to 3 hold the first query's kind,
// bound, path form and path, and indices 4 to 7 the second's.
void ExpressionBuilder::exprProbaCompare(int boundKind1, int pathKind1, int boundKind2, int pathKind2) {
    expression_t path2 = popExpression();
    expression_t bound2 = popExpression();
    expression_t kind2 = boundKindOperand(boundKind2);
    expression_t path1 = popExpression();
    expression_t bound1 = popExpression();
    expression_t kind1 = boundKindOperand(boundKind1);
    expressions.push_back(
        expression_t::createNary(PROBA_COMPARE,
                                 {kind1, bound1, expression_t::createConstant(pathKind1), path1, kind2,
                                  bound2, expression_t::createConstant(pathKind2), path2},
                                 currentSpan));
}

// The aggregate is checked before anything is popped, so a wrong word throws with all operands
// still on the stack. The choice ends up as the last child: 0 for "min", 1 for "max".
void ExpressionBuilder::exprProbaExpected(int boundKind, const char* aggregate) {
    int32_t maximise;
    if (std::strcmp(aggregate, "min") == 0) {
        maximise = 0;
    } else if (std::strcmp(aggregate, "max") == 0) {
        maximise = 1;
    } else {
        throw TypeException("min or max expected");
    }
    expression_t expression = popExpression();
    expression_t runs = popExpression();
    expression_t bound = popExpression();
    expression_t kind = boundKindOperand(boundKind);
    expressions.push_back(expression_t::createNary(
        PROBA_EXPECTED, {kind, bound, runs, expression, expression_t::createConstant(maximise)},
        currentSpan));
}

// The numbers of runs and the limit arrive as plain arguments and become constants; only the
// predicate, the recorded expressions and the bound come from the stack. The predicate is on top,
// so it must go before the recorded ones are taken as a group.
void ExpressionBuilder::exprSimulate(int runs, int boundKind, int recorded, bool filtered, int limit) {
    expression_t predicate;
    if (filtered) predicate = popExpression();
    const std::vector<expression_t> recordedExpressions = takeExpressions(recorded);
    expression_t bound = popExpression();
    expression_t kind = boundKindOperand(boundKind);

    // Recorded expressions start at index 3. With two of them and a filter, they are children 3
    // and 4, the predicate is 5 and the limit 6.
    std::vector<expression_t> children = {expression_t::createConstant(runs), kind, bound};
    children.insert(children.end(), recordedExpressions.begin(), recordedExpressions.end());
    // Without a filter the limit is dropped, so everything from index 3 on is a recorded
    // expression.
    if (filtered) {
        children.push_back(predicate);
        children.push_back(expression_t::createConstant(limit));
    }
    expressions.push_back(
        expression_t::createNary(filtered ? SIMULATE_FILTERED : SIMULATE, children, currentSpan));
}

expression_t ExpressionBuilder::buildLminLmaxExpression() {
    // Without an observer process the identifiers carry no symbol and select no field.
    ident_t observer;
    // The result is not checked, since a missing observer is accepted and leaves the symbol as it
    // was constructed.
    resolve(system->observerName, observer);
    auto selectField = [&](const char* field) {
        expression_t identifier = expression_t::createIdentifier(observer);
        int32_t index = identifier.getType().findFieldIndex(field);
        return expression_t::createDot(identifier, index, currentSpan, type_t::createPrimitive(BOOL));
    };
    // Both fields are read through the same observer symbol and typed as booleans; lmin is the
    // first child and lmax the second.
    expression_t lmin = selectField("lmin");
    expression_t lmax = selectField("lmax");
    return expression_t::createBinary(SCENARIO_OBSERVER, lmin, lmax, currentSpan);
}

}  // namespace Ardun
