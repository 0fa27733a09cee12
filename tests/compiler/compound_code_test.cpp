// Array elements and clock constraints in byte code: the element address relative to the lower bound,
// and comparisons over clocks as difference constraints tested with cexpr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/program.h"
#include "support/compiled_model.h"
#include "support/model_runner.h"

using namespace compiler_testing;

namespace {

// The clock values x and y (clocks 1 and 2) and whether the guard holds for them.
struct Valuation {
    double x;
    double y;
    int32_t holds;
};

struct ConstraintCase {
    const char* guard;
    // The constraints (i, j, raw bound): what the constant folder makes of the pushed clock numbers
    // and bound; without the folder the code ends in cexpr with the strictness.
    std::vector<std::string> folded;
    const char* unfoldedEnd;
    std::vector<Valuation> valuations;
};

}  // namespace

TEST(ClockConstraintCode, ComparisonsBecomeDifferenceConstraints) {
    const std::vector<ConstraintCase> cases = {
        // (x, y, 5) strict: raw bound 10.
        {"x - y < 5", {"cexpri 1 2 10"}, "cexpr 1", {{7, 3, 1}, {8, 3, 0}, {3, 8, 1}, {7.5, 2.5, 0}}},
        // (0, x, -3) strict.
        {"x > 3", {"cexpri 0 1 -6"}, "cexpr 1", {{3, 0, 0}, {3.5, 0, 1}}},
        // 5 moves into the bound negated: (0, x, -5) strict.
        {"5 < x", {"cexpri 0 1 -10"}, "cexpr 1", {{5, 0, 0}, {6, 0, 1}}},
        {"x <= 4", {"cexpri 1 0 9"}, "cexpr 0", {{4, 0, 1}, {4.5, 0, 0}}},
        {"y - x >= 2", {"cexpri 1 2 -3"}, "cexpr 0", {{1, 3, 1}, {1, 2.5, 0}}},
        // Two non-strict constraints joined: x <= 3 and 0 - x <= -3.
        {"x == 3", {"cexpri 1 0 7", "cexpri 0 1 -5", "and"}, "and", {{3, 0, 1}, {2.5, 0, 0}, {3.5, 0, 0}}},
    };
    for (const ConstraintCase& constraintCase : cases) {
        CompiledModel model(
            document("clock x, y;", process("P", "", guard(constraintCase.guard)), "system P;"));
        ASSERT_EQ(std::vector<std::string>{}, model.errors()) << constraintCase.guard;
        model.layOutGlobals();
        ModelRunner runner(model);
        const int32_t start = model.program->currentAddress();
        for (const Valuation& valuation : constraintCase.valuations) {
            runner.state.clocks[1] = valuation.x;
            runner.state.clocks[2] = valuation.y;
            EXPECT_EQ(valuation.holds, runner.run(model.firstGuard()))
                << constraintCase.guard << " at x=" << valuation.x << " y=" << valuation.y;
        }
        // The code of the first run, up to its halt.
        std::vector<std::string> code = instructions(*model.program, start);
        code.erase(std::find(code.begin(), code.end(), "halt"), code.end());
        if (Program::isOptimiserEnabled()) {
            EXPECT_EQ(constraintCase.folded, code) << constraintCase.guard;
        } else {
            ASSERT_FALSE(code.empty());
            EXPECT_EQ(constraintCase.unfoldedEnd, code.back()) << constraintCase.guard;
        }
    }
}

TEST(ArrayElementCode, TheIndexIsTakenRelativeToTheLowerBoundAndChecked) {
    // Not "a": the template's location is named so.
    CompiledModel model(document("typedef int[2,5] Index; int cells[Index]; Index i = 3; int v;",
                                 process("P", "", update("v = cells[i]")), "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const int32_t start = model.program->currentAddress();
    model.compiler->compileExpression(model.firstUpdate()[1]);
    const std::vector<std::string> code = instructions(*model.program, start);
    const std::vector<std::string> addressing = {"push -2", "plus", "array 4 1"};
    EXPECT_NE(code.end(), std::search(code.begin(), code.end(), addressing.begin(), addressing.end()))
        << ::testing::PrintToString(code);
}
