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
    // A failure is always explained; a quantifier around the node asks about its effects once it
    // typed.
    const auto judge = [&](const expression_t& node, int32_t kind, uint32_t children) {
        const size_t errorsBefore = system.getErrors().size();
        if (!checker.inferExpressionType(node)) {
            EXPECT_LT(errorsBefore, system.getErrors().size()) << "kind " << kind << ", " << children;
        }
        checker.inferExpressionType(expression_t::createBinary(FORALL, bound, node));
    };
    for (int32_t kind = ADD; kind <= PROCESSVAR; ++kind) {
        for (uint32_t children = 0; children <= 9; ++children) {
            for (const expression_t& leaf : leaves) {
                judge(expression_t::createNary(static_cast<nodekind_t>(kind),
                                               std::vector<expression_t>(children, leaf)),
                      kind, children);
            }
        }
        // Over childless nodes that claim an integer type, of every kind: an assignment to one still
        // types, and its effects are then asked for.
        for (int32_t inner = ADD; inner <= PROCESSVAR; ++inner) {
            expression_t childless(static_cast<nodekind_t>(inner), {});
            childless.setType(counter);
            for (uint32_t children = 1; children <= 3; ++children) {
                judge(expression_t::createNary(static_cast<nodekind_t>(kind),
                                               std::vector<expression_t>(children, childless)),
                      kind, children);
            }
        }
    }
}

}  // namespace
}  // namespace Ardun
