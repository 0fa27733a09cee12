// Whether an edge update can give a clock a value other than 0 or another clock's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "support/compiled_model.h"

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
