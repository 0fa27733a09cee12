// User functions on the machine: the cells a function gets, the calling convention (result cells,
// parameter binding, temporaries for values bound to references) and the statements of bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "support/compiled_model.h"
#include "support/compiled_system.h"
#include "support/model_runner.h"

using namespace compiler_testing;

namespace {

// A model with the declarations and one edge whose update is the expression to run.
struct FunctionModel {
    // The call is compiled as the update of the only edge. Errors of the front end are reported
    // with the declarations, and the globals and functions get their cells before a test asks for
    // offsets.
    FunctionModel(const std::string& declarations, const std::string& call)
        : model(document(declarations, process("P", "", update(call)), "system P;")) {
        EXPECT_EQ(std::vector<std::string>{}, model.errors()) << declarations;
        model.layOutGlobals();
    }

    int32_t run() {
        ModelRunner runner(model);
        return runner.run(model.firstUpdate());
    }

    std::string cellName(int32_t cell) const { return model.system->getVariable(cell)->getName(); }

    CompiledModel model;
};

}  // namespace

TEST(FunctionCells, EntryReturnParametersAndLocalsFollowOneAnother) {
    FunctionModel f("int x; int y; int f(int a, int &b) { int c = a; b = c; return c + 1; }", "x = f(4, y)");
    Symbol* function = f.model.global("f");
    const int32_t entry = function->getOffset();
    // The function's own offset is a constant cell; the result, the parameters and the locals come
    // after it.
    EXPECT_TRUE(f.model.system->getVariable(entry)->isConstant());
    EXPECT_EQ(entry + 1, function->returnSlot);
    EXPECT_EQ("return", f.cellName(entry + 1));
    // Each cell is named by the node's name after the node's name as prefix.
    EXPECT_EQ("aa", f.cellName(entry + 2));
    EXPECT_EQ("bb", f.cellName(entry + 3));
    EXPECT_EQ("cc", f.cellName(entry + 4));
    // The size counts all of them: entry, result, a, b and c.
    EXPECT_EQ(5, function->size);

    ModelRunner runner(f.model);
    runner.run(f.model.firstUpdate());
    // With a = 4, c becomes 4 and is copied through b into y, and the result c + 1 = 5 goes to x.
    // So a is bound by value and b to the caller's variable.
    EXPECT_EQ(5, runner.value("x"));
    EXPECT_EQ(4, runner.value("y"));
}

// The inner call gives 2, which is the argument of the outer call, so x must be 3. The result of
// the inner call has to survive until the outer one has taken it.
TEST(FunctionCalls, EachCallOfANestedCallHasItsOwnResultCells) {
    FunctionModel f("int x; int g(int v) { return v + 1; }", "x = g(g(1))");
    ModelRunner runner(f.model);
    runner.run(f.model.firstUpdate());
    EXPECT_EQ(3, runner.value("x"));
}

TEST(FunctionCalls, AValueBoundToAReferenceLivesInATemporary) {
    FunctionModel f("int x; int twice(const int &v) { return v * 2; }", "x = twice(3)");
    // Taken before the update is compiled, so the cells added for the call start at this index.
    const int32_t before = f.model.compiler->getVariableCount();
    ModelRunner runner(f.model);
    runner.run(f.model.firstUpdate());
    EXPECT_EQ(6, runner.value("x"));
    // The result cell, then the temporary, which has no name.
    ASSERT_EQ(before + 2, f.model.compiler->getVariableCount());
    EXPECT_EQ("return return value", f.cellName(before));
    EXPECT_EQ("", f.cellName(before + 1));
}

TEST(FunctionCalls, ABooleanParameterReceivesZeroOrOne) {
    // A literal, an integer variable and a variable that is already boolean take the same way into
    // the parameter. For k(5) and k(n) the result must be 1 and not 5, since k returns b
    // unchanged.
    for (const char* call : {"x = k(5)", "x = k(n)", "x = k(flag)"}) {
        FunctionModel f("int x; int n = 5; bool flag = true; int k(bool b) { return b; }", call);
        ModelRunner runner(f.model);
        // The runner's state is filled by hand with the values that the declarations give.
        runner.model.system->getVariable(f.model.global("n")->getOffset())->setValue(runner.state, 5);
        runner.model.system->getVariable(f.model.global("flag")->getOffset())->setValue(runner.state, 1);
        runner.run(f.model.firstUpdate());
        EXPECT_EQ(1, runner.value("x")) << call;
    }
}

TEST(FunctionCalls, AFloatingPointParameterReceivesIntegersConverted) {
    FunctionModel f("double d; double half(double v) { return v / 2; }", "d = half(3)");
    ModelRunner runner(f.model);
    runner.run(f.model.firstUpdate());
    // 3 has to become a double before it is bound: v / 2 is then 1.5, whereas an integer division
    // would leave 1.
    EXPECT_DOUBLE_EQ(
        1.5, f.model.system->getVariable(f.model.global("d")->getOffset())->getDoubleValue(runner.state));
}

TEST(FunctionCalls, AVoidCallLeavesZero) {
    FunctionModel f("int y; void set() { y = 7; }", "set()");
    ModelRunner runner(f.model);
    // The update is an expression and must have a value even if the function returns none; the 7
    // written to y shows that the body did run.
    EXPECT_EQ(0, runner.run(f.model.firstUpdate()));
    EXPECT_EQ(7, runner.value("y"));
}

TEST(FunctionCalls, ARecordResultIsCopiedWithOneAssignment) {
    FunctionModel f(
        "typedef struct { int p; int q; } Pair; int x;"
        "Pair make(int v) { Pair t = {v, v + 1}; return t; }",
        "x = make(4).q");
    ModelRunner runner(f.model);
    runner.run(f.model.firstUpdate());
    // make(4) returns {4, 5} and .q selects the second field, so a copy of only the first cell of
    // the record would not give 5.
    EXPECT_EQ(5, runner.value("x"));
}

TEST(FunctionCells, AClockParameterByValueIsRefusedAtItsType) {
    CompiledModel model(document("void reset(clock t) { }"));
    // The front end accepts the declaration; the refusal comes only when the globals are laid out.
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    // The first child of the function is passed over, and the assertion makes sure that its
    // sibling is the parameter t.
    Symbol* parameter = model.global("reset")->getFirstChild()->getNextSibling();
    ASSERT_EQ("t", parameter->name);
    const Ardun::position_t& typeSpan = parameter->type.getPosition();
    try {
        model.layOutGlobals();
        FAIL() << "no error";
    } catch (const CompileError& error) {
        EXPECT_STREQ("$Clock_type_not_allowed,_please_use_a_reference", error.what());
        EXPECT_EQ(std::make_pair(typeSpan.start, typeSpan.end), error.getPosition());
        // Rules out an empty span, with which the comparison of positions above would say little.
        EXPECT_LT(typeSpan.start, typeSpan.end);
    }
}

// The front end refuses such bodies; the one here loses its last return after checking.
TEST(FunctionCalls, FallingOffTheEndOfAFunctionWithAResultFailsTheAssertion) {
    CompiledModel model(document("int x; int positive(int v) { if (v > 0) return 1; return 0; }",
                                 process("P", "", update("x = positive(x)")), "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    // Removes return 0, the last statement of the body. This must come before the layout and the
    // run, so that they work on the shortened body.
    model.parsed.getGlobals().functions.front().body->pop();
    model.layOutGlobals();
    ModelRunner runner(model);
    try {
        // x is not positive yet, so the if does not return and control reaches the end of the
        // body.
        runner.run(model.firstUpdate());
        FAIL() << "no error";
    } catch (const CannotEvaluateExpression& error) {
        EXPECT_STREQ("Assertion failure", error.what());
    }
    // With x = 1 the remaining return is taken. The same runner is used again, so a failed
    // assertion must not spoil a later run.
    model.system->getVariable(model.global("x")->getOffset())->setValue(runner.state, 1);
    runner.run(model.firstUpdate());
    EXPECT_EQ(1, runner.value("x"));
}

// Compiled while a process is spawned, a call's result cells and the temporary of a value bound to a
// reference belong to that process: a static cell added now would drop every spawned process.
TEST(FunctionCalls, ACallCompiledForASpawnedProcessGetsExtendedCells) {
    CompiledSystem model(
        nta("dynamic D(int v); int twice(const int &n) { return n * 2; }",
            templ("D", "int v", "int w;",
                  location("s") + init("s") + transition("s", "s", {{"assignment", "w = twice(3)"}})) +
                templ("P", "", "", location("a") + init("a")),
            "system P;"));
    // Counted once the system is compiled and before anything is spawned, as the number that must
    // not change.
    const size_t staticCells = model.system->getStaticVariables().size();
    // Spawns D with v = 1. Its edge calls twice(3), which needs both a result cell and a temporary
    // for the literal.
    model.compiler->instantiateProcess(*model.document->findDynamicTemplate("D"), {1});
    EXPECT_EQ(staticCells, model.system->getStaticVariables().size());
    std::vector<std::string> extendedNames;
    for (const VariableHandle& variable : model.system->getExtendedVariables()) {
        EXPECT_TRUE(variable->isExtended()) << variable->getName();
        extendedNames.push_back(variable->getName());
    }
    // The result cell and the nameless temporary must both be among the extended cells, under the
    // same names as in a static model.
    EXPECT_NE(extendedNames.end(),
              std::find(extendedNames.begin(), extendedNames.end(), "return return value"));
    EXPECT_NE(extendedNames.end(), std::find(extendedNames.begin(), extendedNames.end(), ""));
}
