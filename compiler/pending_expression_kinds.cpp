// Operations of the compiler that are not built yet. Each is replaced by its own file when it is built,
// and its entry here removed.
#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"

using namespace Ardun;

namespace {

[[noreturn]] void notImplemented() {
    throw Bug("Not implemented");
}

}  // namespace

Symbol* Compiler::compileArrayIndex(const expression_t&) {
    notImplemented();
}

Symbol* Compiler::compileFieldAccess(const expression_t&) {
    notImplemented();
}

Symbol* Compiler::compileCall(const expression_t&) {
    notImplemented();
}

void Compiler::compileClockConstraint(const expression_t&) {
    notImplemented();
}

void Compiler::compileQuantifier(const expression_t&) {
    notImplemented();
}

Symbol* Compiler::compileDynamicKind(const expression_t&) {
    notImplemented();
}

Symbol* Compiler::compileProcessVariable(const expression_t&) {
    notImplemented();
}

void Compiler::compileFunction(Symbol*, bool) {
    notImplemented();
}

void Compiler::compileLocation(Symbol*, bool, Process*) {
    notImplemented();
}

ProcessHandle Compiler::instantiateProcess(int32_t, const std::vector<int32_t>&) {
    notImplemented();
}

int32_t Compiler::visitExprStatement(ExprStatement*) {
    notImplemented();
}

int32_t Compiler::visitAssertStatement(AssertStatement*) {
    notImplemented();
}

int32_t Compiler::visitForStatement(ForStatement*) {
    notImplemented();
}

int32_t Compiler::visitIterationStatement(IterationStatement*) {
    notImplemented();
}

int32_t Compiler::visitWhileStatement(WhileStatement*) {
    notImplemented();
}

int32_t Compiler::visitDoWhileStatement(DoWhileStatement*) {
    notImplemented();
}

int32_t Compiler::visitBlockStatement(BlockStatement*) {
    notImplemented();
}

int32_t Compiler::visitIfStatement(IfStatement*) {
    notImplemented();
}

int32_t Compiler::visitReturnStatement(ReturnStatement*) {
    notImplemented();
}
