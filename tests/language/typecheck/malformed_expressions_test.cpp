// Typing trees that no reader builds: every kind with too few, too many or odd children. Such a tree
// is judged, never read past its children; under the sanitizer build any stray read fails the test.
#include "language/model/system.h"
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ardun {
namespace {

type_t primitive(nodekind_t kind) {
    return type_t::createPrimitive(kind);
}

TEST(MalformedExpressions, EveryKindWithAnyChildrenIsJudgedWithoutFault) {
    TimedAutomataSystem system;
    declarations_t& global = system.getGlobals();
    const type_t counter =
        type_t::createRange(primitive(INT), expression_t::createConstant(0), expression_t::createConstant(3));
    const auto variable = [&](const char* name, const type_t& type) {
        return expression_t::createIdentifier(system.addVariable(global, type, name, {})->uid);
    };
    function_t* function = nullptr;
    global.addFunction(
        type_t::createFunction(primitive(INT), {type_t::createPrefix(counter, REF), counter}, {"r", "v"}),
        "f", function);
    system.addDynamicTemplate("D", scope_t::create());

    // One of each kind of operand the rules tell apart, the empty expression and untyped nodes among
    // them.
    const std::vector<expression_t> leaves = {
        expression_t(),
        expression_t::createConstant(2),
        expression_t::createDouble(2.5),
        variable("i", counter),
        variable("x", primitive(CLOCK)),
        variable("c", primitive(COST)),
        variable("ch", primitive(CHANNEL)),
        variable("a", type_t::createArray(counter, counter)),
        expression_t::createIdentifier(function->uid),
        expression_t::createIdentifier(system.findDynamicTemplate("D")->uid),
        expression_t(SPAWN, {}),
        expression_t(DOT, {}),
    };
    const expression_t bound = variable("q", type_t::createPrefix(counter, CONSTANT));

    TypeChecker checker(system);
    for (int32_t kind = ADD; kind <= PROCESSVAR; ++kind) {
        for (uint32_t children = 0; children <= 9; ++children) {
            for (const expression_t& leaf : leaves) {
                const expression_t node = expression_t::createNary(static_cast<nodekind_t>(kind),
                                                                   std::vector<expression_t>(children, leaf));
                const size_t errorsBefore = system.getErrors().size();
                // A failure is always explained.
                if (!checker.inferExpressionType(node)) {
                    EXPECT_LT(errorsBefore, system.getErrors().size()) << "kind " << kind << ", " << children;
                }
                // A quantifier around it asks about its effects once it typed.
                checker.inferExpressionType(expression_t::createBinary(FORALL, bound, node));
            }
        }
    }
}

}  // namespace
}  // namespace Ardun
