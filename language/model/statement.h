// Statements of function bodies.
//
// A body is a tree of statements built bottom-up by the statement builder: a loop or an if is made
// from statements already parsed (taken out of the enclosing block with pop) and then appended to
// that block. A statement owns the statements it holds; expressions, symbols and scopes are counted
// handles. A block is also a block of declarations: its locals are declared in its own frame, whose
// parent is the enclosing block's frame (or the template's or the global frame for a body), so
// an enclosing block always outlives the blocks nested in it.
#ifndef KALVEX_LANGUAGE_MODEL_STATEMENT_H
#define KALVEX_LANGUAGE_MODEL_STATEMENT_H

#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/symbols.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ardun {

class StatementVisitor;

class Statement {
  public:
    virtual ~Statement() = default;
    // Calls the visitor's operation for this statement's class and returns its result.
    virtual int32_t accept(StatementVisitor* visitor) = 0;
    // True when every path through the statement ends in a return statement.
    virtual bool returns() = 0;
    // The statement as model text, every line indented by prefix.
    virtual std::string toString(const std::string& prefix) const = 0;
};

class EmptyStatement : public Statement {
  public:
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class ExprStatement : public Statement {
  public:
    expression_t expr;

    explicit ExprStatement(expression_t expr) : expr(std::move(expr)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class AssertStatement : public Statement {
  public:
    expression_t expr;

    explicit AssertStatement(expression_t expr) : expr(std::move(expr)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class ForStatement : public Statement {
  public:
    expression_t init;
    expression_t cond;
    expression_t step;
    std::unique_ptr<Statement> stat;

    ForStatement(expression_t init, expression_t cond, expression_t step, std::unique_ptr<Statement> stat)
        : init(std::move(init)), cond(std::move(cond)), step(std::move(step)), stat(std::move(stat)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

// A loop over every value of a range: for (symbol : range).
class IterationStatement : public Statement {
  public:
    scope_t frame;  // the scope of the loop variable
    ident_t symbol;
    std::unique_ptr<Statement> stat;  // null until the builder sets the body

    IterationStatement(ident_t symbol, scope_t frame, std::unique_ptr<Statement> stat)
        : frame(std::move(frame)), symbol(std::move(symbol)), stat(std::move(stat)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class WhileStatement : public Statement {
  public:
    expression_t cond;
    std::unique_ptr<Statement> stat;

    WhileStatement(expression_t cond, std::unique_ptr<Statement> stat)
        : cond(std::move(cond)), stat(std::move(stat)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class DoWhileStatement : public Statement {
  public:
    std::unique_ptr<Statement> stat;
    expression_t cond;

    DoWhileStatement(std::unique_ptr<Statement> stat, expression_t cond)
        : stat(std::move(stat)), cond(std::move(cond)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return stat && stat->returns(); }
    std::string toString(const std::string& prefix) const override;
};

class BlockStatement : public Statement, public declarations_t {
  public:
    using iterator = std::vector<std::unique_ptr<Statement>>::iterator;

    // The block's locals are declared in frame; declarations_t::frame is the same scope.
    explicit BlockStatement(scope_t frame);
    // Statements go from the last to the first, then the frame.
    ~BlockStatement() override;

    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;

    void append(std::unique_ptr<Statement> statement);
    iterator begin() { return stats.begin(); }
    iterator end() { return stats.end(); }
    bool empty() const { return stats.empty(); }
    // The last statement; the block must not be empty.
    Statement* back() { return stats.back().get(); }
    // Takes the last statement out without deleting it; the block must not be empty.
    std::unique_ptr<Statement> pop();

  protected:
    // The block's statements, each followed by a line break.
    std::string statementsToString(const std::string& prefix) const;

    std::vector<std::unique_ptr<Statement>> stats;
};

class SwitchStatement : public BlockStatement {
  public:
    expression_t cond;

    SwitchStatement(scope_t frame, expression_t cond)
        : BlockStatement(std::move(frame)), cond(std::move(cond)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class CaseStatement : public BlockStatement {
  public:
    expression_t cond;

    CaseStatement(scope_t frame, expression_t cond)
        : BlockStatement(std::move(frame)), cond(std::move(cond)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class DefaultStatement : public BlockStatement {
  public:
    explicit DefaultStatement(scope_t frame) : BlockStatement(std::move(frame)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class IfStatement : public Statement {
  public:
    expression_t cond;
    std::unique_ptr<Statement> trueCase;
    std::unique_ptr<Statement> falseCase;  // null without an else branch

    IfStatement(expression_t cond, std::unique_ptr<Statement> trueCase, std::unique_ptr<Statement> falseCase)
        : cond(std::move(cond)), trueCase(std::move(trueCase)), falseCase(std::move(falseCase)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class BreakStatement : public Statement {
  public:
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class ContinueStatement : public Statement {
  public:
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
    std::string toString(const std::string& prefix) const override;
};

class ReturnStatement : public Statement {
  public:
    expression_t value;  // empty for a return without value

    ReturnStatement() = default;
    explicit ReturnStatement(expression_t value) : value(std::move(value)) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return true; }
    std::string toString(const std::string& prefix) const override;
};

}  // namespace Ardun

#endif
