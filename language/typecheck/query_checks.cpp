// What a query must be beyond typing: free of side effects, a formula, and without a path quantifier
// nested directly under another. Statistical, supremum, infimum, scenario and MITL queries have their
// own shapes and are not held to the nesting rule.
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

}  // namespace

void TypeChecker::checkProperty(expression_t query) {
    if (query.empty() || !inferExpressionType(query)) return;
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
