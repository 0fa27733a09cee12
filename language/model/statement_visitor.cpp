/*
 * Walks statement trees, once for a result and once for the expressions in them. A node's accept
 * calls back into the same visitor, so the recursion goes through virtual methods and an override
 * takes effect at any depth. The base class carries an int32_t upwards, a later child's result
 * replacing an earlier one. The expression walk builds on it and relies on the inherited methods
 * for the kinds it does not override.
 */
#include "language/model/statement_visitor.h"

namespace Ardun {

// A missing child counts as 0, the value the catch-all returns by default, so callers need no test
// for optional parts.
static int32_t acceptIfPresent(const std::unique_ptr<Statement>& statement, StatementVisitor* visitor) {
    return statement ? statement->accept(visitor) : 0;
}

int32_t AbstractStatementVisitor::visitStatement(Statement*) {
    return 0;
}

int32_t AbstractStatementVisitor::visitEmptyStatement(EmptyStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitExprStatement(ExprStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitAssertStatement(AssertStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitBreakStatement(BreakStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitContinueStatement(ContinueStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitReturnStatement(ReturnStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitForStatement(ForStatement* statement) {
    return acceptIfPresent(statement->stat, this);
}

int32_t AbstractStatementVisitor::visitIterationStatement(IterationStatement* statement) {
    return acceptIfPresent(statement->stat, this);
}

int32_t AbstractStatementVisitor::visitWhileStatement(WhileStatement* statement) {
    return acceptIfPresent(statement->stat, this);
}

int32_t AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement* statement) {
    return acceptIfPresent(statement->stat, this);
}

// The result is replaced, not accumulated: children returning 3 and then 0 give 0, and so does a
// null last child. A visitor that has to combine results must override this method.
int32_t AbstractStatementVisitor::visitBlockStatement(BlockStatement* statement) {
    int32_t result = 0;
    for (std::unique_ptr<Statement>& inner : *statement)
        result = acceptIfPresent(inner, this);
    return result;
}

int32_t AbstractStatementVisitor::visitSwitchStatement(SwitchStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t AbstractStatementVisitor::visitCaseStatement(CaseStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t AbstractStatementVisitor::visitDefaultStatement(DefaultStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t AbstractStatementVisitor::visitIfStatement(IfStatement* statement) {
    // Without an else branch the true branch decides the result. With one, the true branch is
    // still walked for its effects, but its result is dropped.
    if (!statement->falseCase) return acceptIfPresent(statement->trueCase, this);
    acceptIfPresent(statement->trueCase, this);
    return statement->falseCase->accept(this);
}

// Returns 0 without going on to visitStatement, so a subclass's catch-all does not see expression
// statements, and the same holds for asserts and returns. Empty, break and continue statements
// still reach it.
int32_t ExpressionVisitor::visitExprStatement(ExprStatement* statement) {
    visitExpression(statement->expr);
    return 0;
}

int32_t ExpressionVisitor::visitAssertStatement(AssertStatement* statement) {
    visitExpression(statement->expr);
    return 0;
}

int32_t ExpressionVisitor::visitReturnStatement(ReturnStatement* statement) {
    visitExpression(statement->value);
    return 0;
}

// The step is handed over before the body, as it is written, although it runs after it.
int32_t ExpressionVisitor::visitForStatement(ForStatement* statement) {
    visitExpression(statement->init);
    visitExpression(statement->cond);
    visitExpression(statement->step);
    return acceptIfPresent(statement->stat, this);
}

int32_t ExpressionVisitor::visitWhileStatement(WhileStatement* statement) {
    visitExpression(statement->cond);
    return acceptIfPresent(statement->stat, this);
}

int32_t ExpressionVisitor::visitDoWhileStatement(DoWhileStatement* statement) {
    visitExpression(statement->cond);
    return acceptIfPresent(statement->stat, this);
}

// The locals' initialisers run before the statements, so they are visited first.
int32_t ExpressionVisitor::visitBlockStatement(BlockStatement* statement) {
    const scope_t& frame = statement->frame;
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        ident_t symbol = frame[i];
        // The data pointer is untyped, so the cast holds only while each non-null one in a block's
        // frame was stored as a variable_t*. The expression is passed on even when the variable
        // has no initialiser, so visitExpression must cope with an empty one.
        if (void* data = symbol.getData()) visitExpression(static_cast<variable_t*>(data)->expr);
    }
    for (std::unique_ptr<Statement>& inner : *statement)
        acceptIfPresent(inner, this);
    return 0;
}

int32_t ExpressionVisitor::visitSwitchStatement(SwitchStatement* statement) {
    visitExpression(statement->cond);
    return visitBlockStatement(statement);
}

int32_t ExpressionVisitor::visitCaseStatement(CaseStatement* statement) {
    visitExpression(statement->cond);
    return visitBlockStatement(statement);
}

int32_t ExpressionVisitor::visitIfStatement(IfStatement* statement) {
    visitExpression(statement->cond);
    acceptIfPresent(statement->trueCase, this);
    acceptIfPresent(statement->falseCase, this);
    return 0;
}

}  // namespace Ardun
