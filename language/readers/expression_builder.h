// The first concrete builder: turns the reader's calls into types, expressions, quantified
// expressions and query trees of one parsed system.
//
// Operands travel on three stacks: expressions, types and scopes. Every name is resolved from the
// innermost scope along its parent chain (not down the scope stack), so a scope pushed here sees the
// scopes below it only when it was created as their child. The statement and system builders derive
// from this class and work on the same stacks.
//
// The shape of each tree (kind, order of children, value, type) is read by index in the type checker,
// the compilers and the checkers, so it is fixed exactly; see the operations' comments in the
// implementation files.
#ifndef KALVEX_LANGUAGE_READERS_EXPRESSION_BUILDER_H
#define KALVEX_LANGUAGE_READERS_EXPRESSION_BUILDER_H

#include "language/model/expression.h"
#include "language/model/symbols.h"
#include "language/model/type.h"
#include "language/readers/abstract_builder.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Ardun {

class TimedAutomataSystem;
struct template_t;

// The highest expression tree a reader may build. Long chains of left-associative operators grow a
// tree without growing the parser's stack, and the type checker, the printers and the compilers walk
// trees recursively; this bound keeps those walks well inside the stack, also in instrumented builds.
constexpr uint32_t maxExpressionHeight = 2000;

class ExpressionBuilder : public AbstractBuilder {
  public:
    // The global scope of system is the first and outermost scope; the system is not owned.
    explicit ExpressionBuilder(TimedAutomataSystem* system);

    void recordPosition(int position, int offset, int line, const std::string& path) override;
    void reportError(const std::string& message) override;
    void reportWarning(const std::string& message) override;
    bool isTypeName(const char* name) override;
    // Every operation pushes what it makes, so the top of the expression stack is the one to measure.
    bool dropTooDeepExpression() override;

    void typeDuplicate() override;
    void typePop() override;
    void typeBool(int prefix) override;
    void typeInt(int prefix) override;
    void typeDouble(int prefix) override;
    void typeBoundedInt(int prefix) override;
    void typeChannel(int prefix) override;
    void typeClock() override;
    void typeVoid() override;
    void typeScalar(int prefix) override;
    void typeName(int prefix, const char* name) override;

    void exprFalse() override;
    void exprTrue() override;
    void exprDouble(double value) override;
    void exprId(const char* name) override;
    void exprNar(int value) override;
    void exprCallBegin() override;
    void exprCallEnd(int arguments) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(int kind) override;
    void exprUnary(int kind) override;
    void exprBinary(int kind) override;
    void exprNary(int kind, int count) override;
    void exprScenario(const char* name) override;
    void exprTernary(int kind, bool firstIsTrue) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* member) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;
    void exprSumBegin(const char* name) override;
    void exprSumEnd(const char* name) override;

    using AbstractBuilder::exprProbaQuantitative;
    using AbstractBuilder::exprSimulate;
    void exprProbaQualitative(int boundKind, int pathKind, int comparison, double probability) override;
    void exprProbaQuantitative(int boundKind, int pathKind, bool hasCondition) override;
    void exprProbaCompare(int boundKind1, int pathKind1, int boundKind2, int pathKind2) override;
    void exprProbaExpected(int boundKind, const char* aggregate) override;
    void exprBuiltinFunction1(int kind) override;
    void exprBuiltinFunction2(int kind) override;
    void exprMitlUntil() override;
    void exprMitlUntil(int lower, int upper) override;
    void exprMitlRelease(int lower, int upper) override;
    void exprMitlDisj() override;
    void exprMitlConj() override;
    void exprMitlNext() override;
    void exprMitlAtom() override;
    void exprMitlDiamond(int lower, int upper) override;
    void exprMitlBox(int lower, int upper) override;
    void exprSimulate(int runs, int boundKind, int recorded, bool filtered, int limit) override;

    void exprSpawn(int arguments) override;
    void exprExit() override;
    void exprNumOf() override;
    void exprForAllDynamicBegin(const char* name, const char* templateName) override;
    void exprForAllDynamicEnd() override;
    void exprExistsAllDynamicBegin(const char* name, const char* templateName) override;
    void exprExistsAllDynamicEnd() override;
    void exprSumDynamicBegin(const char* name, const char* templateName) override;
    void exprSumDynamicEnd() override;
    void exprForeachDynamicBegin(const char* name, const char* templateName) override;
    void exprForeachDynamicEnd() override;
    void exprMITLDynamicForAllBegin(const char* name, const char* templateName) override;
    void exprMITLDynamicForAllEnd() override;
    void exprMITLDynamicExistsBegin(const char* name, const char* templateName) override;
    void exprMITLDynamicExistsEnd() override;
    void exprDynamicProcessExpr() override;

    std::optional<StackDepths> stackDepths() const override;
    void restoreStackDepths(const StackDepths& depths) override;

    virtual bool isPropertyBuilder();
    // The bound of a scenario query: the "lmin" and "lmax" members of the observer process, under a
    // SCENARIO_OBSERVER node. Returned, not pushed.
    virtual expression_t buildLminLmaxExpression();

    // The owner of a standalone expression or query reads the result here.
    std::vector<expression_t>& getExpressions();
    void popExpressions(int n);
    // An integer constant at the current span.
    expression_t makeConstant(int value);
    // Wraps type in the wrappers the reader's prefix flags ask for.
    type_t applyPrefix(int prefix, type_t type);
    // Looks name up from the innermost scope outwards.
    bool resolve(const std::string& name, ident_t& symbol);
    void pushFrame(scope_t frame);
    void popFrame();

  protected:
    std::vector<expression_t> expressions;
    std::vector<type_t> types;
    std::deque<scope_t> frames;  // the innermost scope last; never empty
    TimedAutomataSystem* system;
    // The template whose declarations are being read; none at global level. The system builder sets
    // and clears it.
    template_t* currentTemplate = nullptr;
    // Numbers the labels of scalar sets, "#scalarset0" first.
    int32_t scalarCount = 0;
    // For each variable bound by a dynamic quantifier, the declarations scope of the template it
    // ranges over; a later quantifier with the same variable name replaces the entry.
    std::map<std::string, scope_t> dynamicFrames;

    // Adds to restricted every symbol that expression reads and, transitively, every symbol read by
    // the initialisers of the variables among them: the symbols a range bound depends on.
    static void collectRestricted(const expression_t& expression, std::set<ident_t>& restricted);

    // Resolves name and tells whether its symbol's type is of that kind, wrappers looked through.
    bool resolveAs(const std::string& name, nodekind_t kind, ident_t& symbol);
    // Resolves name and tells whether its symbol's own type is of that kind, wrappers not looked
    // through.
    bool resolveWithTopKind(const std::string& name, nodekind_t kind, ident_t& symbol);

    // Takes the top expression off the stack.
    expression_t popExpression();
    // Takes the top count expressions off the stack, the deepest first.
    std::vector<expression_t> takeExpressions(int count);
    type_t popType();

  private:
    // An IDENTIFIER for the variable declared by the innermost (quantifier) scope.
    expression_t quantifiedVariable();
    void buildQuantifier(nodekind_t kind);
    // Declares the process variable of a dynamic quantifier in a new scope and notes the template's
    // declarations for member selection; usedIn completes "Unknown template X used in ...".
    void beginDynamicQuantifier(const char* name, const char* templateName, const char* usedIn);
    void buildDynamicQuantifier(nodekind_t kind, nodekind_t resultType);
    // Child 0 of every query node: the bound kind as a constant, or the bound expression itself
    // (bound kind 2), which lies below the other operands.
    expression_t boundKindOperand(int boundKind);
    expression_t callOnProcessSet(const expression_t& callee, const std::vector<expression_t>& arguments);
    expression_t selectProcessMember(const expression_t& process, int32_t index, const type_t& memberType);
    // Resolves member in the template a dynamic process variable ranges over; throws when it is none.
    expression_t selectDynamicMember(expression_t processVariable, const char* member);
};

}  // namespace Ardun

#endif
