// The checker's frame: construction and the template bracket of the walk. The visit slots are filled
// by the rules of declarations, labels, functions, instances and queries, each in its own file.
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

}  // namespace Ardun
