// The checker's frame: construction, the template bracket of the walk, and the visit slots that the
// rules of declarations, labels, statements, instances and queries fill.
#include "language/typecheck/type_checker.h"

namespace Ardun {

TypeChecker::TypeChecker(TimedAutomataSystem& system) : system(system) {
    // Every member is set before the first expression is typed: the typing may consult
    // currentTemplate.
    system.accept(compileTimeComputableValues);
    inferExpressionType(system.getBeforeUpdate());
    inferExpressionType(system.getAfterUpdate());
}

TypeChecker::~TypeChecker() = default;

bool TypeChecker::visitTemplateBefore(template_t& templ) {
    currentTemplate = &templ;
    return true;
}

void TypeChecker::visitTemplateAfter(template_t&) {
    currentTemplate = nullptr;
}

void TypeChecker::visitSystemAfter(TimedAutomataSystem&) {}
void TypeChecker::visitVariable(variable_t&) {}
void TypeChecker::visitLocation(location_t&) {}
void TypeChecker::visitEdge(edge_t&) {}
void TypeChecker::visitInstance(instance_t&) {}
void TypeChecker::visitProcess(instance_t&) {}
void TypeChecker::visitFunction(function_t&) {}
void TypeChecker::visitIODecl(ioDecl_t&) {}
void TypeChecker::visitProgress(progress_t&) {}
void TypeChecker::visitGantt(gantt_t&) {}
void TypeChecker::visitMessage(message_t&) {}
void TypeChecker::visitCondition(condition_t&) {}
void TypeChecker::visitLscUpdate(lscUpdate_t&) {}

void TypeChecker::checkProperty(expression_t) {}

int32_t TypeChecker::visitEmptyStatement(EmptyStatement*) {
    return 0;
}
int32_t TypeChecker::visitExprStatement(ExprStatement*) {
    return 0;
}
int32_t TypeChecker::visitAssertStatement(AssertStatement*) {
    return 0;
}
int32_t TypeChecker::visitForStatement(ForStatement*) {
    return 0;
}
int32_t TypeChecker::visitIterationStatement(IterationStatement*) {
    return 0;
}
int32_t TypeChecker::visitWhileStatement(WhileStatement*) {
    return 0;
}
int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement*) {
    return 0;
}
int32_t TypeChecker::visitBlockStatement(BlockStatement*) {
    return 0;
}
int32_t TypeChecker::visitIfStatement(IfStatement*) {
    return 0;
}
int32_t TypeChecker::visitReturnStatement(ReturnStatement*) {
    return 0;
}

}  // namespace Ardun
