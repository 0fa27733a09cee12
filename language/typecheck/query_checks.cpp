// What a query must be beyond typing: free of side effects, a formula, without a path quantifier
// nested directly under another, and with a foreach only where a simulation records it. Statistical,
// supremum, infimum, scenario and MITL queries have their own shapes and are not held to the nesting rule.
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

namespace Ardun {

namespace {

bool isExemptFromNesting(nodekind_t kind) {
    switch (kind) {
        case PROBA_BOX_CMP:
        case PROBA_DIAMOND_CMP:
        case PROBA_BOX_EST:
        case PROBA_DIAMOND_EST:
        case PROBA_COMPARE:
        case PROBA_EXPECTED:
        case SIMULATE:
        case SIMULATE_FILTERED:
        case SUP:
        case INF:
        case SCENARIO:
        case MITL_FORMULA:
            return true;
        default:
            return false;
    }
}

// Reports the first foreach within the expression, the expression itself included.
bool reportForeach(TimedAutomataSystem& system, const expression_t& expression) {
    if (expression.empty()) return false;
    if (expression.getKind() == FOREACH_DYNAMIC) {
        reportExpressionError(system, expression,
                              "foreach can only be a whole expression recorded by a simulate query");
        return true;
    }
    for (uint32_t i = 0; i < expression.getSize(); ++i)
        if (reportForeach(system, expression[i])) return true;
    return false;
}

// A foreach records one series per spawned instance and has no value of its own, so it stands only as
// a whole recorded expression of a simulation, without another foreach in its body.
bool reportMisplacedForeach(TimedAutomataSystem& system, const expression_t& query) {
    const nodekind_t kind = query.getKind();
    if (kind != SIMULATE && kind != SIMULATE_FILTERED) return reportForeach(system, query);
    // Runs, bound subject and bound value come first; a filtered simulation ends with its filter and
    // its limit.
    const uint32_t recordedEnd = kind == SIMULATE_FILTERED ? query.getSize() - 2 : query.getSize();
    for (uint32_t i = 0; i < query.getSize(); ++i) {
        const expression_t& operand = query[i];
        const bool recordedForeach =
            i >= 3 && i < recordedEnd && !operand.empty() && operand.getKind() == FOREACH_DYNAMIC;
        if (recordedForeach) {
            for (uint32_t j = 0; j < operand.getSize(); ++j)
                if (reportForeach(system, operand[j])) return true;
        } else if (reportForeach(system, operand)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void TypeChecker::checkProperty(expression_t query) {
    if (query.empty() || reportMisplacedForeach(system, query) || !inferExpressionType(query)) return;
    if (query.hasSideEffects()) reportExpressionError(system, query, "$Property_must_be_side-effect_free");
    if (!typeOf(query).isFormula()) reportExpressionError(system, query, "$Property_must_be_a_valid_formula");
    if (isExemptFromNesting(query.getKind())) return;
    for (uint32_t i = 0; i < query.getSize(); ++i) {
        const expression_t& operand = query[i];
        if (operand.empty() || typeOf(operand).isConstraint()) continue;
        reportExpressionError(system, operand, "$Nesting_of_path_quantifiers_is_not_allowed");
    }
}

}  // namespace Ardun
