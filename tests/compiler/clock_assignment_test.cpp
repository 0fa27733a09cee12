// Whether an edge update can give a clock a value other than 0 or another clock's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "support/compiled_model.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

TEST(NonZeroClockAssignment, OnlyResetsToZeroAndClockCopiesDoNotCount) {
    struct Case {
        const char* update;
        bool nonZero;
    };
    const std::vector<Case> cases = {
        {"x = 0", false},    {"x = y", false},     {"x = 0, y = 0", false}, {"n = 3", false},
        {"x = 5", true},     {"x = n", true},      {"x = d", true},         {"n = 1, y = 2", true},
        {"x = n - n", true}, {"x = n * 0", false},
    };
    for (const Case& assignmentCase : cases) {
        CompiledModel model(document("clock x, y; int[0,3] n; double d;",
                                     process("P", "", update(assignmentCase.update)), "system P;"));
        ASSERT_EQ(std::vector<std::string>{}, model.errors()) << assignmentCase.update;
        model.layOutGlobals();
        EXPECT_EQ(assignmentCase.nonZero, model.compiler->hasNonZeroClockAssignment())
            << assignmentCase.update;
        EXPECT_EQ(model.compiler->getRootSymbol(), model.compiler->getFrame());
    }
}

// A function an update calls sets clocks for it: a value other than 0 there counts as well, through
// reference parameters and calls of further functions, while a function no update calls does not.
TEST(NonZeroClockAssignment, FunctionsCountWhereAnUpdateCallsThem) {
    struct Case {
        const char* functions;
        const char* update;
        bool nonZero;
    };
    const std::vector<Case> cases = {
        {"void set() { y = 1; }", "set()", true},
        {"void reset() { y = 0; }", "reset()", false},
        {"void copy() { y = x; }", "copy()", false},
        {"void put(clock &c, int v) { c = v; }", "put(y, n)", true},
        {"void set() { y = 1; } void outer() { set(); }", "outer()", true},
        {"void set() { y = 1; } int count() { return n + 1; }", "n = count()", false},
        {"void set(int v) { y = v; }", "n = 1", false},
    };
    for (const Case& assignmentCase : cases) {
        const std::string declarations = std::string("clock x, y; int[0,3] n; ") + assignmentCase.functions;
        CompiledSystem model(nta(
            declarations,
            templ("P", "", "",
                  location("a") + init("a") + transition("a", "a", {{"assignment", assignmentCase.update}})),
            "system P;"));
        EXPECT_EQ(assignmentCase.nonZero, model.compiler->hasNonZeroClockAssignment())
            << assignmentCase.functions << " / " << assignmentCase.update;
    }
}
