// Functions and their statements. A body is checked statement by statement; afterwards the function
// records which symbols outside it the body may write and read, so that a call's side effects and
// dependencies are known where the function is used. The check of updates that statements share with
// edges and scenario charts is here too.
#include "language/model/collecting_visitors.h"
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

#include <algorithm>
#include <memory>

namespace Ardun {

namespace {

// The typed condition of a loop or an if must be integral.
void checkCondition(TypeChecker& checker, const expression_t& condition) {
    if (!condition.empty() && checker.inferExpressionType(condition)) checker.requireBoolean(condition);
}

int32_t walk(TypeChecker& checker, const std::unique_ptr<Statement>& statement) {
    return statement ? statement->accept(&checker) : 0;
}

}  // namespace

bool TypeChecker::checkAssignmentExpression(const expression_t& expression) {
    if (expression.empty()) return true;
    if (!inferExpressionType(expression)) return false;
    const type_t type = typeOf(expression);
    if (!isValueType(type) && !type.is(VOID)) {
        reportExpressionError(system, expression, "$Invalid_assignment_expression");
        return false;
    }
    // The constant 1 stands for an update that was not written.
    if (isIntegerConstant(expression) && expression.getValue() == 1) return true;
    warnIfNoEffect(expression);
    return true;
}

void TypeChecker::visitFunction(function_t& function) {
    const type_t functionType = function.uid.getType();
    if (functionType.getKind() != FUNCTION || functionType.size() == 0) return;
    const type_t returnType = functionType[0];
    checkType(returnType);
    if (!returnType.is(VOID) && !isValidReturnType(returnType)) {
        reportTypeError(system, returnType, "$Invalid_return_type");
    }
    if (!function.body) return;

    currentFunction = &function;
    function.body->accept(this);
    currentFunction = nullptr;

    CollectChangesVisitor changes(function.changes);
    function.body->accept(&changes);
    CollectDependenciesVisitor dependencies(function.depends);
    function.body->accept(&dependencies);

    // Only what lies outside the function counts for its callers.
    for (const variable_t& local : function.variables) {
        function.changes.erase(local.uid);
        function.depends.erase(local.uid);
    }
    const scope_t& frame = function.body->frame;
    const uint32_t parameters = std::min(functionType.size() - 1, frame.getSize());
    for (uint32_t i = 0; i < parameters; ++i) {
        function.changes.erase(frame[i]);
        function.depends.erase(frame[i]);
    }
}

int32_t TypeChecker::visitEmptyStatement(EmptyStatement*) {
    return 0;
}

int32_t TypeChecker::visitExprStatement(ExprStatement* statement) {
    checkAssignmentExpression(statement->expr);
    return 0;
}

int32_t TypeChecker::visitAssertStatement(AssertStatement* statement) {
    const expression_t& assertion = statement->expr;
    if (inferExpressionType(assertion) && !assertion.empty() && assertion.hasSideEffects()) {
        reportExpressionError(system, assertion, "$Assertion_must_be_side-effect_free");
    }
    return 0;
}

int32_t TypeChecker::visitForStatement(ForStatement* statement) {
    checkAssignmentExpression(statement->init);
    checkCondition(*this, statement->cond);
    checkAssignmentExpression(statement->step);
    return walk(*this, statement->stat);
}

int32_t TypeChecker::visitIterationStatement(IterationStatement* statement) {
    const type_t type = statement->symbol.getType();
    checkType(type);
    if (type.is(SCALAR) || type.is(INT)) {
        if (!type.is(RANGE)) reportTypeError(system, type, "$Range_expected");
    } else {
        reportTypeError(system, type, "$Scalar_set_or_integer_expected");
    }
    return walk(*this, statement->stat);
}

int32_t TypeChecker::visitWhileStatement(WhileStatement* statement) {
    checkCondition(*this, statement->cond);
    return walk(*this, statement->stat);
}

int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement* statement) {
    checkCondition(*this, statement->cond);
    return walk(*this, statement->stat);
}

int32_t TypeChecker::visitBlockStatement(BlockStatement* statement) {
    const scope_t& frame = statement->frame;
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        const ident_t symbol = frame[i];
        checkType(symbol.getType());
        auto* variable = static_cast<variable_t*>(symbol.getData());
        if (variable == nullptr || variable->expr.empty() ||
            !inferSideEffectFreeType(variable->expr, "$Initialiser_must_be_side-effect_free"))
            continue;
        // Locals are set when the function runs, so their initialisers need not be constant.
        if (variable->expr.hasSideEffects()) {
            reportExpressionError(system, variable->expr, "$Initialiser_must_be_side-effect_free");
        } else {
            variable->expr = checkInitialiser(symbol.getType(), variable->expr);
        }
    }
    for (const std::unique_ptr<Statement>& inner : *statement)
        walk(*this, inner);
    return 0;
}

int32_t TypeChecker::visitIfStatement(IfStatement* statement) {
    checkCondition(*this, statement->cond);
    walk(*this, statement->trueCase);
    walk(*this, statement->falseCase);
    return 0;
}

int32_t TypeChecker::visitReturnStatement(ReturnStatement* statement) {
    const expression_t& value = statement->value;
    if (value.empty() || currentFunction == nullptr) return 0;
    inferExpressionType(value);
    // Checked even when the value did not type: its missing type does not suit the return type.
    checkArgument(currentFunction->uid.getType()[0], value);
    return 0;
}

}  // namespace Ardun
