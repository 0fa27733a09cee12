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

void Compiler::compileQuantifier(const expression_t&) {
    notImplemented();
}

Symbol* Compiler::compileDynamicKind(const expression_t&) {
    notImplemented();
}

Symbol* Compiler::compileProcessVariable(const expression_t&) {
    notImplemented();
}

void Compiler::compileLocation(Symbol*, bool, Process*) {
    notImplemented();
}

ProcessHandle Compiler::instantiateProcess(int32_t, const std::vector<int32_t>&) {
    notImplemented();
}

ExpressionHandle Compiler::compileForeach(const expression_t&) {
    notImplemented();
}
