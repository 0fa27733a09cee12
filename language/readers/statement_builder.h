// The builder of declarations and function bodies: variables and constants with their initialisers,
// type definitions, structures, arrays, parameters, functions and the statements of their bodies.
//
// Statements are built bottom-up into Ardun::BlockStatement trees: a loop or an if takes its body
// (the last statement of the innermost open block) out of that block and is appended in its place.
// Where a declared name is recorded depends on what is being built, so declaring is left to the
// derived classes through addVariable and addFunction.
#ifndef KALVEX_LANGUAGE_READERS_STATEMENT_BUILDER_H
#define KALVEX_LANGUAGE_READERS_STATEMENT_BUILDER_H

#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/statement.h"
#include "language/model/symbols.h"
#include "language/model/type.h"
#include "language/readers/expression_builder.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ardun {

class StatementBuilder : public ExpressionBuilder {
  public:
    explicit StatementBuilder(TimedAutomataSystem* system);
    ~StatementBuilder() override;

    void typeArrayOfSize(int n) override;
    void typeArrayOfType(int n) override;
    void typeStruct(int prefix, int fields) override;
    void structField(const char* name) override;
    void declTypeDef(const char* name) override;
    void declVar(const char* name, bool hasInitialiser) override;
    void declInitialieserList(int count) override;
    void declFieldInit(const char* name) override;
    void declParameter(const char* name, bool byReference) override;
    void declFuncBegin(const char* name) override;
    void declFuncEnd() override;

    void openBlock() override;
    void closeBlock() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    void iterationBegin(const char* name) override;
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void exprStatement() override;
    void returnStatement(bool hasValue) override;
    void assertStatement() override;
    void exprCallBegin() override;

    // Declares a variable where the build stands (the innermost scope inside a function, the
    // declarations being built otherwise) and returns its record.
    virtual variable_t* addVariable(type_t type, const char* name, expression_t initialiser) = 0;
    // Declares a function, appends its record and points currentFun at it whatever the outcome;
    // false when the name was declared already.
    virtual bool addFunction(type_t type, const char* name) = 0;

  protected:
    // Adds to restricted the symbols that the bounds of every range in the index type depend on.
    static void collectRestricted(const type_t& indexType, std::set<ident_t>& restricted);
    using ExpressionBuilder::collectRestricted;

    // The parameters declared since the last declFuncBegin.
    scope_t params;
    // The function whose body is being built; none outside a function declaration.
    function_t* currentFun = nullptr;
    // The open blocks, innermost last. The first is the body of currentFun, which owns it; the others
    // belong to nobody until closeBlock appends them to the block around them.
    std::vector<BlockStatement*> blocks;
    // Struct fields reported and not yet gathered by typeStruct.
    std::vector<type_t> fields;
    std::vector<std::string> labels;

  private:
    void append(std::unique_ptr<Statement> statement);
    // The statement reported as the body of the construct that ends: the innermost block's last.
    std::unique_ptr<Statement> takeBody();
    // A syntax error's recovery can skip the end of a block or the start of a loop, so that a
    // statement finds no body or no loop where it expects one; the model has errors then.
    bool recoveringFromSyntaxErrors() const;
    // Deletes the blocks a function body left open; they belong to nobody yet.
    void discardOpenBlocks();
    // Back outside any function: no blocks, the scopes of the function popped.
    void leaveFunction();

    // The depth of the scope stack at declFuncBegin, so that declFuncEnd also pops the scopes of
    // blocks and loops an unfinished body left open; 0 outside a function declaration.
    std::size_t functionFrameDepth = 0;
};

}  // namespace Ardun

#endif
