// Typing of the expressions that compute no value: symbolic queries, statistical queries, MITL
// formulas, and the spawning, ending and counting of instances of dynamic templates.
//
// Queries type as FORMULA. A statistical query is checked child by child in the layout its builder
// made; some findings stop the check at once, others are remembered and the remaining children still
// checked, and a remembered failure leaves the query untyped without a further diagnostic.
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"
#include "language/typecheck/typing_rules.h"

#include <cstdint>

namespace Ardun {

namespace {

type_t formula() {
    return type_t::createPrimitive(FORMULA);
}

// A time bound (1), a step bound (0), or a clock bounding the run.
bool isBoundSubject(const expression_t& subject) {
    return isIntegerConstant(subject) || hasClockType(subject);
}

// Integral, or a clock condition of the constraint class.
bool isBoolean(const expression_t& expression) {
    return hasConstraintType(expression);
}

// The findings of a statistical query: each test reports its message when it fails and remembers the
// failure, so that the query ends untyped once the tests are through.
struct StatisticalChecks {
    StatisticalChecks(const TypingContext& context, const expression_t& query)
        : context(context), query(query) {}

    expression_t child(int32_t index) const {
        return index < 0 ? expression_t() : operandOf(query, static_cast<uint32_t>(index));
    }

    bool require(bool holds, const expression_t& at, const char* message) {
        if (!holds) {
            reportExpressionError(context.system, at, message);
            failed = true;
        }
        return holds;
    }
    bool requireBoundSubject(int32_t index) {
        return require(isBoundSubject(child(index)), child(index), "$Clock_expected");
    }
    bool requireComputable(int32_t index) {
        return require(context.checker.isCompileTimeComputable(child(index)), child(index),
                       "$Must_be_computable_at_compile_time");
    }
    bool requireBoolean(int32_t index) {
        return require(isBoolean(child(index)), child(index), "$Boolean_expected");
    }
    bool requireNoSideEffects(const expression_t& expression) {
        return require(!expression.hasSideEffects(), expression, "$Property_must_be_side-effect_free");
    }

    // FORMULA when every test passed.
    RuleOutcome outcome(type_t& result) const {
        if (failed) return RuleOutcome::failed;
        result = formula();
        return RuleOutcome::decided;
    }

    const TypingContext& context;
    const expression_t& query;
    bool failed = false;
};

RuleOutcome typeSupremum(const TypingContext& context, const expression_t& query, type_t& result) {
    const expression_t condition = operandOf(query, 0);
    if (!isBoolean(condition)) {
        reportExpressionError(context.system, condition, "$Boolean_expected");
        return RuleOutcome::failed;
    }
    const expression_t observed = operandOf(query, 1);
    if (observed.empty() || observed.getKind() != LIST) return RuleOutcome::decided;
    for (uint32_t i = 0; i < observed.getSize(); ++i) {
        const expression_t& element = observed[i];
        if (hasIntegralType(element)) {
            if (element.hasSideEffects()) {
                reportExpressionError(context.system, element, "$Expression_must_be_side-effect_free");
                return RuleOutcome::failed;
            }
        } else if (!hasClockType(element)) {
            reportExpressionError(context.system, element, "$Type_error");
            return RuleOutcome::failed;
        }
    }
    result = formula();
    return RuleOutcome::decided;
}

RuleOutcome typeProbabilityComparison(StatisticalChecks checks, type_t& result) {
    if (checks.query.getSize() != 4) return RuleOutcome::decided;
    checks.requireBoundSubject(0);
    checks.requireComputable(1);
    if (!checks.requireBoolean(2)) return RuleOutcome::failed;
    return checks.outcome(result);
}

RuleOutcome typeProbabilityEstimate(StatisticalChecks checks, type_t& result) {
    if (checks.query.getSize() != 4) return RuleOutcome::decided;
    checks.requireBoundSubject(0);
    // The until's left operand of a box estimate is the constant true its builder put there.
    if (checks.query.getKind() == PROBA_DIAMOND_EST) checks.requireBoolean(1);
    checks.requireComputable(2);
    if (!checks.requireBoolean(3)) return RuleOutcome::failed;
    return checks.outcome(result);
}

RuleOutcome typeProbabilityComparisonOfTwo(StatisticalChecks checks, type_t& result) {
    if (checks.query.getSize() != 8) return RuleOutcome::decided;
    checks.requireBoundSubject(0);
    // The second run bound is tested only when the first is a clock.
    if (!isIntegerConstant(checks.child(0))) {
        checks.require(hasClockType(checks.child(4)), checks.child(4), "$Clock_expected");
    }
    checks.requireComputable(1);
    checks.requireBoolean(3);
    checks.requireComputable(5);
    if (!checks.requireBoolean(7)) return RuleOutcome::failed;
    return checks.outcome(result);
}

RuleOutcome typeExpectation(StatisticalChecks checks, type_t& result) {
    if (checks.query.getSize() != 5) return RuleOutcome::decided;
    checks.requireBoundSubject(0);
    checks.requireComputable(1);
    checks.requireComputable(2);
    const expression_t observed = checks.child(3);
    if (!checks.require(hasIntegralType(observed) || hasClockType(observed), observed, "$Integer_expected")) {
        return RuleOutcome::failed;
    }
    return checks.outcome(result);
}

// Runs, bound subject, bound value, the recorded expressions, and for a filtered simulation the filter
// and its limit last.
RuleOutcome typeSimulation(StatisticalChecks checks, type_t& result) {
    const int32_t count = static_cast<int32_t>(checks.query.getSize());
    if (!checks.require(isIntegerConstant(checks.child(0)), checks.child(0), "$Integer_expected")) {
        return RuleOutcome::failed;
    }
    if (!checks.requireBoundSubject(1)) return RuleOutcome::failed;
    if (!checks.requireComputable(2)) return RuleOutcome::failed;
    if (!checks.require(hasIntegralType(checks.child(2)), checks.child(2), "$Integer_expected")) {
        return RuleOutcome::failed;
    }
    int32_t recordedEnd = count;
    if (checks.query.getKind() == SIMULATE_FILTERED) {
        const expression_t limit = checks.child(count - 1);
        if (!checks.require(isIntegerConstant(limit), limit, "$Integer_expected")) return RuleOutcome::failed;
        const expression_t filter = checks.child(count - 2);
        const bool filterIsBoolean = checks.requireBoolean(count - 2);
        if (!checks.requireNoSideEffects(filter)) return RuleOutcome::failed;
        if (!filterIsBoolean) return RuleOutcome::failed;
        recordedEnd = count - 2;
    }
    for (int32_t i = 3; i < recordedEnd; ++i) {
        const expression_t recorded = checks.child(i);
        if (!checks.require(hasNumericType(recorded), recorded, "$Integer_or_clock_expected")) {
            return RuleOutcome::failed;
        }
        if (!checks.requireNoSideEffects(recorded)) return RuleOutcome::failed;
    }
    return checks.outcome(result);
}

const template_t* dynamicTemplateNamedBy(const TypingContext& context, const expression_t& name) {
    const ident_t symbol = name.empty() ? ident_t() : name.getSymbol();
    if (symbol == ident_t()) return nullptr;
    return context.system.findDynamicTemplate(symbol.getName());
}

// A spawn never types: after its diagnostics the expression around it stays untyped, silently. Each
// argument is checked against its parameter, and an undefined template is reported whatever its
// parameters.
RuleOutcome typeSpawn(const TypingContext& context, const expression_t& spawn) {
    const template_t* spawned = dynamicTemplateNamedBy(context, operandOf(spawn, 0));
    if (spawned == nullptr) {
        reportExpressionError(context.system, spawn,
                              "It appears your trying to spawning a non-dynamic template");
        return RuleOutcome::failed;
    }
    const uint32_t parameterCount = spawned->parameters.getSize();
    const uint32_t argumentCount = spawn.getSize() - 1;  // the name is child 0
    if (argumentCount != parameterCount) {
        reportExpressionError(context.system, spawn, "Wrong number of arguments");
    }
    for (uint32_t i = 0; i < parameterCount && i < argumentCount; ++i) {
        context.checker.checkArgument(spawned->parameters[i].getType(), spawn[i + 1]);
    }
    if (!spawned->isDefined) {
        reportExpressionError(context.system, spawn, "Template is only declared - not defined");
    }
    return RuleOutcome::failed;
}

RuleOutcome typeExit(const TypingContext& context, const expression_t& exit) {
    if (context.currentTemplate == nullptr || !context.currentTemplate->dynamic) {
        reportExpressionError(context.system, exit, "Exit can only be used in templates declared as dynamic");
        return RuleOutcome::failed;
    }
    return RuleOutcome::keepsType;
}

RuleOutcome typeInstanceCount(const TypingContext& context, const expression_t& count) {
    if (dynamicTemplateNamedBy(context, operandOf(count, 0)) == nullptr) {
        reportExpressionError(context.system, count, "Not a dynamic template");
        return RuleOutcome::failed;
    }
    return RuleOutcome::keepsType;
}

}  // namespace

RuleOutcome applyQueryTypingRule(const TypingContext& context, const expression_t& expression,
                                 type_t& result) {
    const expression_t first = operandOf(expression, 0);
    const expression_t second = operandOf(expression, 1);
    switch (expression.getKind()) {
        case EF:
        case EG:
        case AF:
        case AG:
        case AG_STAR:
        case EF_STAR:
        case PMAX:
            if (hasFormulaType(first)) result = formula();
            return RuleOutcome::decided;
        case LEADS_TO:
        case A_UNTIL:
        case A_WEAK_UNTIL:
        case AG_AND_AF:
        case SCENARIO_OBSERVER:
            if (hasFormulaType(first) && hasFormulaType(second)) result = formula();
            return RuleOutcome::decided;
        case SCENARIO:
        case MITL_FORMULA:
        case MITL_RELEASE:
        case MITL_UNTIL:
        case MITL_AND:
        case MITL_OR:
        case MITL_NEXT:
            result = formula();
            return RuleOutcome::decided;
        case MITL_ATOM:
            // An atom is tested in every state of a run, as the condition of a probability estimate is,
            // so it takes the same values: integral, or a clock condition.
            if (!isBoolean(first)) {
                reportExpressionError(context.system, first, "$Boolean_expected");
                return RuleOutcome::failed;
            }
            result = formula();
            return RuleOutcome::decided;
        case SUP:
        case INF:
            return typeSupremum(context, expression, result);
        case PROBA_BOX_CMP:
        case PROBA_DIAMOND_CMP:
            return typeProbabilityComparison(StatisticalChecks(context, expression), result);
        case PROBA_BOX_EST:
        case PROBA_DIAMOND_EST:
            return typeProbabilityEstimate(StatisticalChecks(context, expression), result);
        case PROBA_COMPARE:
            return typeProbabilityComparisonOfTwo(StatisticalChecks(context, expression), result);
        case PROBA_EXPECTED:
            return typeExpectation(StatisticalChecks(context, expression), result);
        case SIMULATE:
        case SIMULATE_FILTERED:
            return typeSimulation(StatisticalChecks(context, expression), result);
        case SPAWN:
            return typeSpawn(context, expression);
        case EXIT:
            return typeExit(context, expression);
        case NUMOF:
            return typeInstanceCount(context, expression);
        default:
            return RuleOutcome::keepsType;
    }
}

}  // namespace Ardun
