// Compile-time evaluation: default initial values, references bound to values, select expansion,
// priority channel lists, and the Program and System being left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "language/model/template.h"
#include "runtime/runtime_errors.h"
#include "runtime/variables.h"
#include "support/compiled_model.h"

using namespace compiler_testing;

// A range that contains 0 starts at 0, and the other ranges here start at their lower bound:
// int[-5,-2] gives -5 and int[3,7] gives 3.
TEST(ConstantEvaluation, DefaultInitialValueIsZeroOrTheNearestBound) {
    CompiledModel model(document("int[-5,-2] a; int[3,7] b; int[-3,4] c;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    for (const auto& [name, initial] :
         std::vector<std::pair<std::string, int32_t>>{{"a", -5}, {"b", 3}, {"c", 0}}) {
        EXPECT_EQ(initial, model.system->getVariable(model.global(name)->getOffset())->getInitialValue())
            << name;
    }
}

TEST(ConstantEvaluation, AReferenceBoundToAValueGetsANewConstantCell) {
    CompiledModel model(document("", process("T", "const int &r"), "P = T(5); system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    Symbol* process = model.global("P");
    ASSERT_NE(nullptr, process);
    Symbol* reference = process->getFirstChild();
    ASSERT_TRUE(reference->isReference);
    // New variables are appended, so the count taken now is also the number the next cell will
    // get.
    const auto before = static_cast<int32_t>(model.system->getStaticVariables().size());
    model.compiler->prepareInitialValues(reference, false);
    ASSERT_EQ(before + 1, static_cast<int32_t>(model.system->getStaticVariables().size()));
    // The reference's initial value is the number of the new cell; the 5 itself is stored as that
    // cell's initial value.
    EXPECT_EQ(before, model.compiler->nextInitialValue().value);
    EXPECT_EQ(5, model.system->getVariable(before)->getInitialValue());
}

TEST(ConstantEvaluation, SelectsExpandWithTheFirstVaryingFastest) {
    CompiledModel model(document(
        "int x;",
        process("P", "", {{"select", "i : int[0,1], j : int[0,2]"}, {"assignment", "x = i + 10 * j"}}),
        "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    std::vector<std::vector<int32_t>> combinations;
    std::vector<std::string> updates;
    // Each copy of the edge carries its select values in declaration order, i before j, with the
    // values already substituted in its update.
    for (const Ardun::edge_t& copy : model.compiler->expandSelect(model.firstEdge())) {
        combinations.emplace_back(copy.selectValues.begin(), copy.selectValues.end());
        updates.push_back(copy.assign.toString());
    }
    // The two ranges give 2 * 3 = 6 copies. The value of i changes from copy to copy, while j
    // advances only after i has run through its range.
    EXPECT_EQ((std::vector<std::vector<int32_t>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}),
              combinations);
    EXPECT_EQ("x = 1 + 10 * 2", updates.back());
    // Expansion must work on copies; the parsed edge still names i and j afterwards.
    EXPECT_EQ("x = i + 10 * j", model.firstUpdate().toString());
}

// Channel numbers start at 1 here: a, b and c take 1 to 3, and the array d takes 4 to 6.
TEST(ConstantEvaluation, APriorityEntryOverAChannelArrayStandsForConsecutiveNumbers) {
    CompiledModel model(document("chan a, b, c; chan d[3]; chan priority a < d;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const Ardun::chanPriority_t& priority = model.parsed.getChanPriorities().front();
    std::vector<int32_t> channels;
    std::vector<bool> named;
    // Only the entry after the first is collected, so d's numbers are added and marked while a
    // stays unmarked.
    model.compiler->collectPriorityChannels(priority.tail.front().second, channels, named);
    EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), channels);
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true, true, true}), named);
    // An empty expression adds number 0 to the same list and marks it, so 0 stands for the entry
    // that names no channel.
    model.compiler->collectPriorityChannels(Ardun::expression_t(), channels, named);
    EXPECT_EQ(0, channels.back());
    EXPECT_TRUE(named[0]);
}

TEST(ConstantEvaluation, CodeAndVariablesAreBackAfterEveryEvaluation) {
    CompiledModel model(document("const int N = 4; const int Z = 0; int g;",
                                 process("P", "", update("g = N * 3 + 1, g = N / Z, g = g + 1")),
                                 "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const Ardun::expression_t& updates = model.firstUpdate();
    const size_t codeSize = model.program->getCode().size();
    const size_t variableCount = model.system->getStaticVariables().size();
    // The comma list nests to the left: updates[0] holds the first two assignments, and index 1 of
    // an assignment is its right side. Here that is N * 3 + 1 = 13.
    EXPECT_EQ(13, model.compiler->evaluateConstant(updates[0][0][1]));
    // A failed evaluation counts as well: N / Z raises an exception halfway, and the temporary
    // code must still be removed, as the sizes below confirm.
    EXPECT_THROW(model.compiler->evaluateConstant(updates[0][1][1]), CannotEvaluateExpression);
    EXPECT_EQ(codeSize, model.program->getCode().size());
    EXPECT_EQ(variableCount, model.system->getStaticVariables().size());
}

TEST(ConstantEvaluation, ReadingAStateVariableIsNotComputableAtCompileTime) {
    CompiledModel model(document("int g;", process("P", "", update("g = g + 1")), "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const Ardun::expression_t sum = model.firstUpdate()[1];
    try {
        model.compiler->evaluateConstant(sum);
        FAIL() << "evaluated a state variable";
    } catch (const CannotEvaluateExpression& error) {
        EXPECT_STREQ("$Must_be_computable_at_compile_time", error.what());
        // The span must be that of the operand g, the part that cannot be read, and not that of
        // the whole sum.
        const Ardun::position_t& read = sum[0].getPosition();
        EXPECT_EQ(std::make_pair(read.start, read.end), error.getPosition());
    }
}

TEST(ConstantEvaluation, AListOfTheWrongLengthIsReportedAtItsSpan) {
    CompiledModel model(document("int a[3] = {1, 2};"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    try {
        // Laying out the globals evaluates their initialisers, so the error is raised here and not
        // while parsing, which reported nothing.
        model.layOutGlobals();
        FAIL() << "laid out a list of two elements for three";
    } catch (const CompileError& error) {
        EXPECT_STREQ("$Wrong_number_of_elements_in_array_initialiser", error.what());
        // The expected span is that of the braces with the two values, not that of the whole
        // declaration.
        const Ardun::position_t& list = model.global("a")->value.getPosition();
        EXPECT_EQ(std::make_pair(list.start, list.end), error.getPosition());
    }
}

TEST(ConstantEvaluation, FloatingPointInitialValuesGoToTheDoubleCells) {
    CompiledModel model(document("double d[2] = {1.5, 2.5}; clock c = 3.0;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const int32_t d = model.global("d")->getOffset();
    // Array elements take consecutive cells, so d + 1 is the second element.
    EXPECT_EQ(2.5, dynamic_cast<FPVariable*>(model.system->getVariable(d + 1))->getInitialDoubleValue());
    auto* c = dynamic_cast<ClockVariable*>(model.system->getVariable(model.global("c")->getOffset()));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3.0, c->getInitialClockValue());
    // Floating-point variables in the model must also set this flag on the system.
    EXPECT_TRUE(model.system->usesFloatingPoint);
}

// The counterpart of binding to a value: a variable already has a cell, so none is added and the
// reference starts with the cell number of x.
TEST(ConstantEvaluation, AReferenceBoundToAVariableHoldsItsCell) {
    CompiledModel model(document("int x;", process("T", "int &r"), "P = T(x); system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    Symbol* reference = model.global("P")->getFirstChild();
    const size_t before = model.system->getStaticVariables().size();
    model.compiler->prepareInitialValues(reference, false);
    EXPECT_EQ(before, model.system->getStaticVariables().size());
    EXPECT_EQ(model.global("x")->getOffset(), model.compiler->nextInitialValue().value);
}
