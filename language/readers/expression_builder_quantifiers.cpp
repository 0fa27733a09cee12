// Quantifiers and dynamic-template expressions of the expression builder.
//
// Each begin pushes a scope, a child of the innermost one, that declares the quantified variable, so
// the body's names resolve there first; the matching end builds the node and pops the scope.
#include "language/readers/expression_builder.h"

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"

#include <string>
#include <vector>

namespace Ardun {

// Builds the nodes for quantifiers over ranges and over dynamic processes, and for spawning,
// leaving, counting and querying such processes. A begin call only prepares names; the body is
// pushed between the two calls, and the end call picks the node kind. Both work on the innermost
// scope, so pairs must nest like brackets and a scope opened inside the body must be gone before
// the end. Dynamic begins also record the template's frame under the variable's name, which member
// selection on that variable relies on.
void ExpressionBuilder::exprForAllBegin(const char* name) {
    // The range must have been pushed as a type before this call.
    type_t range = popType();
    // The quantified variable cannot be assigned in the body.
    if (!range.is(CONSTANT)) range = type_t::createPrefix(range, CONSTANT);
    pushFrame(scope_t::createChild(frames.back()));
    frames.back().addSymbol(name, range);
    // This reports instead of throwing, and does so after the scope is in place, so the body can
    // still resolve the variable and the end call finds its scope.
    if (!range.is(INT) && !range.is(SCALAR)) reportError("$Quantifier_must_range_over_integer_or_scalar_set");
}

// The begin records no quantifier kind, so all three quantifiers over ranges can share the one for
// forall.
void ExpressionBuilder::exprExistsBegin(const char* name) {
    exprForAllBegin(name);
}

void ExpressionBuilder::exprSumBegin(const char* name) {
    exprForAllBegin(name);
}

// The name is ignored: the variable is read back from the scope that the begin pushed.
void ExpressionBuilder::exprForAllEnd(const char*) {
    buildQuantifier(FORALL);
}

void ExpressionBuilder::exprExistsEnd(const char*) {
    buildQuantifier(EXISTS);
}

void ExpressionBuilder::exprSumEnd(const char*) {
    buildQuantifier(SUM);
}

// Symbol 0 is the quantified variable because the begin adds it to a fresh scope before the body
// is read. Call this before popFrame, or it reads the enclosing scope.
expression_t ExpressionBuilder::quantifiedVariable() {
    return expression_t::createIdentifier(frames.back().getSymbol(0), currentSpan);
}

// Replaces the body on top of the stack, so the stack depth stays the same: for a variable i and
// the body i < 2, the top becomes FORALL(i, i < 2).
void ExpressionBuilder::buildQuantifier(nodekind_t kind) {
    expressions.back() =
        expression_t::createBinary(kind, quantifiedVariable(), expressions.back(), currentSpan);
    popFrame();
}

// The reader has pushed the template's identifier before the begin; it stays on the stack, below the
// body, until the end.
void ExpressionBuilder::beginDynamicQuantifier(const char* name, const char* templateName,
                                               const char* usedIn) {
    // The scope and variable come before the template lookup, so an unknown template still leaves
    // a scope for the end call to pop.
    pushFrame(scope_t::createChild(frames.back()));
    frames.back().addSymbol(name, type_t::createPrimitive(PROCESSVAR, currentSpan));
    template_t* dynamicTemplate = system->findDynamicTemplate(templateName);
    // The scope stays pushed: the matching end pops it.
    if (dynamicTemplate == nullptr) {
        // The last argument serves only this message: an unknown template P in a sum gives
        // "Unknown template P used in sum".
        throw TypeException(std::string("Unknown template ") + templateName + " used in " + usedIn);
    }
    // selectDynamicMember finds this entry by the variable's name and resolves the member in it.
    dynamicFrames[name] = dynamicTemplate->frame;
}

// Takes two operands and leaves one result. With P below p.x on the stack and p as the variable, a
// sum becomes SUM_DYNAMIC(p, P, p.x). Unlike buildQuantifier, it sets the result type at once.
void ExpressionBuilder::buildDynamicQuantifier(nodekind_t kind, nodekind_t resultType) {
    expression_t body = popExpression();
    expression_t templateIdentifier = popExpression();
    expressions.push_back(expression_t::createNary(kind, {quantifiedVariable(), templateIdentifier, body},
                                                   currentSpan,
                                                   type_t::createPrimitive(resultType, currentSpan)));
    // The scope goes last, since quantifiedVariable reads it while the node is built.
    popFrame();
}

void ExpressionBuilder::exprForAllDynamicBegin(const char* name, const char* templateName) {
    beginDynamicQuantifier(name, templateName, "foreach");
}

void ExpressionBuilder::exprForAllDynamicEnd() {
    buildDynamicQuantifier(FORALL_DYNAMIC, BOOL);
}

void ExpressionBuilder::exprExistsAllDynamicBegin(const char* name, const char* templateName) {
    beginDynamicQuantifier(name, templateName, "foreach");
}

void ExpressionBuilder::exprExistsAllDynamicEnd() {
    buildDynamicQuantifier(EXISTS_DYNAMIC, BOOL);
}

void ExpressionBuilder::exprSumDynamicBegin(const char* name, const char* templateName) {
    beginDynamicQuantifier(name, templateName, "sum");
}

void ExpressionBuilder::exprSumDynamicEnd() {
    buildDynamicQuantifier(SUM_DYNAMIC, DOUBLE);
}

void ExpressionBuilder::exprForeachDynamicBegin(const char* name, const char* templateName) {
    beginDynamicQuantifier(name, templateName, "foreach");
}

void ExpressionBuilder::exprForeachDynamicEnd() {
    buildDynamicQuantifier(FOREACH_DYNAMIC, INT);
}

void ExpressionBuilder::exprMITLDynamicForAllBegin(const char* name, const char* templateName) {
    beginDynamicQuantifier(name, templateName, "forall");
}

void ExpressionBuilder::exprMITLDynamicForAllEnd() {
    buildDynamicQuantifier(MITL_FORALL_DYNAMIC, BOOL);
}

void ExpressionBuilder::exprMITLDynamicExistsBegin(const char* name, const char* templateName) {
    beginDynamicQuantifier(name, templateName, "exists");
}

void ExpressionBuilder::exprMITLDynamicExistsEnd() {
    buildDynamicQuantifier(MITL_EXISTS_DYNAMIC, BOOL);
}

// The template's identifier lies below its arguments, hence the extra operand: with 2 arguments, 3
// expressions are taken and the template becomes child 0. The node gets the template's type.
void ExpressionBuilder::exprSpawn(int arguments) {
    const std::vector<expression_t> operands = takeExpressions(arguments + 1);
    type_t templateType = operands.front().getType();
    expressions.push_back(expression_t::createNary(SPAWN, operands, currentSpan, templateType));
}

void ExpressionBuilder::exprExit() {
    expressions.push_back(expression_t::createExit(currentSpan));
}

void ExpressionBuilder::exprNumOf() {
    expressions.back() = expression_t::createUnary(NUMOF, expressions.back(), currentSpan,
                                                   type_t::createPrimitive(INT, currentSpan));
}

// The process is on top and the member below it. The member becomes the first child, the same
// order that selectDynamicMember uses.
void ExpressionBuilder::exprDynamicProcessExpr() {
    expression_t process = popExpression();
    expression_t member = popExpression();
    expressions.push_back(expression_t::createBinary(PROCESS_MEMBER, member, process, currentSpan,
                                                     type_t::createPrimitive(BOOL, currentSpan)));
}

}  // namespace Ardun
