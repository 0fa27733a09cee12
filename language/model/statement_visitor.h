// Visitors over statement trees.
//
// StatementVisitor is the bare double-dispatch interface. AbstractStatementVisitor walks into loop
// bodies, branches and blocks by default and sends the leaves to one catch-all, so a visitor
// overrides only what it cares about. ExpressionVisitor hands every expression of a tree to one
// operation, in source order, with the initialisers of a block's locals before its statements.
#ifndef KALVEX_LANGUAGE_MODEL_STATEMENT_VISITOR_H
#define KALVEX_LANGUAGE_MODEL_STATEMENT_VISITOR_H

#include "language/model/expression.h"
#include "language/model/statement.h"

#include <cstdint>

namespace Ardun {

class StatementVisitor {
  public:
    virtual ~StatementVisitor() = default;
    virtual int32_t visitEmptyStatement(EmptyStatement* statement) = 0;
    virtual int32_t visitExprStatement(ExprStatement* statement) = 0;
    virtual int32_t visitAssertStatement(AssertStatement* statement) = 0;
    virtual int32_t visitForStatement(ForStatement* statement) = 0;
    virtual int32_t visitIterationStatement(IterationStatement* statement) = 0;
    virtual int32_t visitWhileStatement(WhileStatement* statement) = 0;
    virtual int32_t visitDoWhileStatement(DoWhileStatement* statement) = 0;
    virtual int32_t visitBlockStatement(BlockStatement* statement) = 0;
    virtual int32_t visitSwitchStatement(SwitchStatement* statement) = 0;
    virtual int32_t visitCaseStatement(CaseStatement* statement) = 0;
    virtual int32_t visitDefaultStatement(DefaultStatement* statement) = 0;
    virtual int32_t visitIfStatement(IfStatement* statement) = 0;
    virtual int32_t visitBreakStatement(BreakStatement* statement) = 0;
    virtual int32_t visitContinueStatement(ContinueStatement* statement) = 0;
    virtual int32_t visitReturnStatement(ReturnStatement* statement) = 0;
};

class AbstractStatementVisitor : public StatementVisitor {
  public:
    // Leaves: the catch-all.
    int32_t visitEmptyStatement(EmptyStatement* statement) override;
    int32_t visitExprStatement(ExprStatement* statement) override;
    int32_t visitAssertStatement(AssertStatement* statement) override;
    int32_t visitBreakStatement(BreakStatement* statement) override;
    int32_t visitContinueStatement(ContinueStatement* statement) override;
    int32_t visitReturnStatement(ReturnStatement* statement) override;
    // Loops: the result of the body.
    int32_t visitForStatement(ForStatement* statement) override;
    int32_t visitIterationStatement(IterationStatement* statement) override;
    int32_t visitWhileStatement(WhileStatement* statement) override;
    int32_t visitDoWhileStatement(DoWhileStatement* statement) override;
    // Every statement in order; the last result, 0 for an empty block.
    int32_t visitBlockStatement(BlockStatement* statement) override;
    // Through visitBlockStatement, so that an override of the block visit applies to them.
    int32_t visitSwitchStatement(SwitchStatement* statement) override;
    int32_t visitCaseStatement(CaseStatement* statement) override;
    int32_t visitDefaultStatement(DefaultStatement* statement) override;
    // Both branches; the result of the last one visited.
    int32_t visitIfStatement(IfStatement* statement) override;

    virtual int32_t visitStatement(Statement* statement);
};

class ExpressionVisitor : public AbstractStatementVisitor {
  public:
    int32_t visitExprStatement(ExprStatement* statement) override;
    int32_t visitAssertStatement(AssertStatement* statement) override;
    int32_t visitReturnStatement(ReturnStatement* statement) override;
    int32_t visitForStatement(ForStatement* statement) override;
    int32_t visitWhileStatement(WhileStatement* statement) override;
    int32_t visitDoWhileStatement(DoWhileStatement* statement) override;
    int32_t visitBlockStatement(BlockStatement* statement) override;
    int32_t visitSwitchStatement(SwitchStatement* statement) override;
    int32_t visitCaseStatement(CaseStatement* statement) override;
    int32_t visitIfStatement(IfStatement* statement) override;

    virtual void visitExpression(expression_t expression) = 0;
};

}  // namespace Ardun

#endif
