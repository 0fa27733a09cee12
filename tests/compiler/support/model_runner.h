// Runs code compiled from the expressions of a CompiledModel on a test state that has a slot for every
// variable of its System, and reads the values back by name.
//
//     CompiledModel model(document("int x; int f(int a) { return a + 1; }", process("P", "", update("x =
//     f(2)")))); model.layOutGlobals(); ModelRunner runner(model); runner.run(model.firstUpdate());
//     EXPECT_EQ(3, runner.value("x"));
#ifndef KALVEX_TESTS_COMPILER_SUPPORT_MODEL_RUNNER_H
#define KALVEX_TESTS_COMPILER_SUPPORT_MODEL_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

#include "language/model/expression.h"
#include "support/compiled_model.h"
#include "support/test_network.h"

namespace compiler_testing {

// "name operand ..." per instruction of the code from start up to end (the code's end when negative).
std::vector<std::string> instructions(const Program& program, int32_t start, int32_t end = -1);
// The code of a function laid out in the model: from its entry to the code's end.
std::vector<std::string> functionCode(CompiledModel& model, const std::string& function);

class ModelRunner {
  public:
    explicit ModelRunner(CompiledModel& model);

    // Appends the expression's code (an lvalue loaded) and halt, and runs it from its first
    // instruction; the value it left, 0 when none.
    int32_t run(const Ardun::expression_t& expression);
    // The value of the first cell of a global variable.
    int32_t value(const std::string& global);
    // Sizes the state for the variables added since (call results, temporaries).
    void fitState();

    CompiledModel& model;
    TestState state;
};

}  // namespace compiler_testing

#endif
