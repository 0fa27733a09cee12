// The type checker: one walk over a parsed system that types every expression it reaches, judges
// declarations, labels, statements and instantiations, and reports each violation as a diagnostic
// of the system; it never stops at the first error. Queries are checked one by one afterwards with
// checkProperty on the same checker.
//
// The walk is the system's own (TimedAutomataSystem::accept); function bodies are walked through the
// statement visits. A checker is made for one walk (or for the queries of one loaded model) and then
// dropped: it keeps no diagnostics and owns nothing but its set of computable symbols.
#ifndef KALVEX_LANGUAGE_TYPECHECK_TYPE_CHECKER_H
#define KALVEX_LANGUAGE_TYPECHECK_TYPE_CHECKER_H

#include "language/model/chart.h"
#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/instance.h"
#include "language/model/statement.h"
#include "language/model/statement_visitor.h"
#include "language/model/system.h"
#include "language/model/system_visitor.h"
#include "language/model/template.h"
#include "language/typecheck/compile_time_computable_values.h"

#include <cstdint>

namespace Ardun {

class TypeChecker : public SystemVisitor, public AbstractStatementVisitor {
  public:
    // Collects the computable symbols, then types the system's before and after updates (their
    // diagnostics stay in the error list).
    explicit TypeChecker(TimedAutomataSystem& system);
    TypeChecker(const TypeChecker&) = delete;
    TypeChecker& operator=(const TypeChecker&) = delete;
    ~TypeChecker() override;

    // The system-level visits, in the order of the walk.
    void visitSystemAfter(TimedAutomataSystem& system) override;
    void visitVariable(variable_t& variable) override;
    // Every template's contents are visited.
    bool visitTemplateBefore(template_t& templ) override;
    void visitTemplateAfter(template_t& templ) override;
    void visitLocation(location_t& location) override;
    void visitEdge(edge_t& edge) override;
    void visitInstance(instance_t& instance) override;
    void visitProcess(instance_t& process) override;
    void visitFunction(function_t& function) override;
    void visitIODecl(ioDecl_t& declaration) override;
    void visitProgress(progress_t& progress) override;
    void visitGantt(gantt_t& gantt) override;
    void visitMessage(message_t& message) override;
    void visitCondition(condition_t& condition) override;
    void visitLscUpdate(lscUpdate_t& update) override;

    // One query; every finding goes to the system's error list.
    virtual void checkProperty(expression_t query);

    // The statement visits of function bodies; the results are not used.
    int32_t visitEmptyStatement(EmptyStatement* statement) override;
    int32_t visitExprStatement(ExprStatement* statement) override;
    int32_t visitAssertStatement(AssertStatement* statement) override;
    int32_t visitForStatement(ForStatement* statement) override;
    int32_t visitIterationStatement(IterationStatement* statement) override;
    int32_t visitWhileStatement(WhileStatement* statement) override;
    int32_t visitDoWhileStatement(DoWhileStatement* statement) override;
    int32_t visitBlockStatement(BlockStatement* statement) override;
    int32_t visitIfStatement(IfStatement* statement) override;
    int32_t visitReturnStatement(ReturnStatement* statement) override;

    // Gives expression and every node below it its type. False means the expression cannot be
    // typed, and a diagnostic at it or below it says why; the empty expression is valid.
    bool inferExpressionType(expression_t expression);
    // inferExpressionType for an expression that must yield a value free of side effects. A spawn is
    // left untyped without a diagnostic, and every expression around it with it; here that spawn is
    // the side effect it is, and `message` is reported over the expression.
    bool inferSideEffectFreeType(const expression_t& expression, const char* message);

    // Judges a declared type and the types nested in it; the flags are set only by its own recursion.
    void checkType(const type_t& type, bool underConstOrMeta = false, bool insideStruct = false);
    // The initialiser to store for a variable of the type: the same expression when it is assignable,
    // else a list rebuilt with one entry per array element or per field in declaration order.
    expression_t checkInitialiser(const type_t& type, const expression_t& initialiser);
    // Whether the expression types as a value or void, as updates and expression statements must;
    // warns when it changes nothing (the constant 1 of an absent update excepted).
    bool checkAssignmentExpression(const expression_t& expression);
    // Whether the argument may be passed to the parameter; "$Incompatible_argument" over it when not.
    bool checkArgument(const type_t& parameter, const expression_t& argument);
    // Whether the expression is integral; "$Boolean_expected" over it when not.
    bool requireBoolean(const expression_t& expression);
    // Warns "$Expression_does_not_have_any_effect" over an expression (or the right operand of its
    // comma) that changes nothing.
    void warnIfNoEffect(const expression_t& expression);

    // Whether every symbol the expression reads (through the functions it calls too) is fixed before
    // the model runs; a draw of random never is. Literals are.
    bool isCompileTimeComputable(const expression_t& expression) const;
    // Whether the expression names one variable known before the model runs, as a reference
    // argument must.
    bool isUniqueReference(const expression_t& expression) const;

  protected:
    // Records a synchronisation of an edge (direction 0, 1 or 2) in syncKind; false on a mix of styles.
    bool recordEdgeSynchronisation(int32_t direction);
    // A typed channel expression of an I/O declaration or a priority: a channel after stripping
    // arrays, with indices fixed before the model runs.
    void checkChannelReference(const expression_t& channel);

    TimedAutomataSystem& system;
    CompileTimeComputableValues compileTimeComputableValues;
    function_t* currentFunction = nullptr;  // the function whose body is being checked
    // Synchronisation style seen so far: 0 none, 1 input/output, 2 CSP, -1 both (reported).
    int32_t syncKind = 0;
    template_t* currentTemplate = nullptr;  // the template whose contents are being visited
};

}  // namespace Ardun

#endif
