/*
 * Gathers constant symbols into a set and answers two questions about expressions from it. The
 * visitor methods fill the set during a walk of the system, so that walk must come before the
 * predicates: a constant not yet visited counts as not computable. isUniqueReference leans on
 * isCompileTimeComputable to judge array subscripts.
 */
#include "language/typecheck/compile_time_computable_values.h"

#include "language/model/node_kinds.h"
#include "language/model/type.h"
#include "language/typecheck/type_checker.h"

namespace Ardun {

void CompileTimeComputableValues::visitVariable(variable_t& variable) {
    if (variable.uid.getType().isConstant()) symbols.insert(variable.uid);
}

void CompileTimeComputableValues::visitInstance(instance_t& instance) {
    for (uint32_t i = 0; i < instance.parameters.getSize(); ++i) {
        ident_t parameter = instance.parameters[i];
        type_t type = parameter.getType();
        if (type.isConstant() && !type.is(REF)) symbols.insert(parameter);
    }
}

bool TypeChecker::isCompileTimeComputable(const expression_t& expression) const {
    std::set<ident_t> dependencies;
    expression.collectDependencies(dependencies, true);
    for (const ident_t& symbol : dependencies) {
        // The empty symbol marks a draw of random.
        if (symbol == ident_t()) return false;
        // A function symbol passes without being in the set. An expression with no dependencies,
        // such as 3 + 4, skips the loop and is computable.
        if (!symbol.getType().is(FUNCTION) && !compileTimeComputableValues.contains(symbol)) return false;
    }
    return true;
}

bool TypeChecker::isUniqueReference(const expression_t& expression) const {
    if (expression.empty()) return false;
    const nodekind_t kind = expression.getKind();
    if (kind == IDENTIFIER) return true;
    if ((kind >= ASSIGN && kind <= ASSIGN_SHIFT_RIGHT) || kind == PRE_INCREMENT || kind == PRE_DECREMENT ||
        kind == DOT) {
        return isUniqueReference(expression[0]);
    }
    // With a constant N, a[N] names one fixed element; with a variable i, a[i] can name another
    // one at each evaluation and is refused.
    if (kind == ARRAY_INDEX)
        return isUniqueReference(expression[0]) && isCompileTimeComputable(expression[1]);
    if (kind == COMMA) return isUniqueReference(expression[1]);
    return false;
}

}  // namespace Ardun
