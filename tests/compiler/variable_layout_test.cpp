// Layout of global declarations: the cells each kind of declaration becomes, their names, ranges and
// initial values, and the model errors layout finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "runtime/channel_registry.h"
#include "runtime/runtime_errors.h"
#include "runtime/variables.h"
#include "support/compiled_model.h"

using namespace compiler_testing;

namespace {

// Lays the declarations out on construction, so that a test can read cells at once. Model errors
// are reported with EXPECT because the fatal assertions of GoogleTest need a function returning
// void, which a constructor is not.
struct LaidOut {
    explicit LaidOut(const std::string& declarations) : model(document(declarations)) {
        EXPECT_EQ(std::vector<std::string>{}, model.errors());
        addedState = model.layOutGlobals();
    }

    // The variables of a global's cells.
    std::vector<Variable*> cells(const std::string& name) const {
        // The cells of a global are consecutive variables, starting at its offset. Offset and size
        // are both set by the layout, so this works only after it.
        const Symbol* node = model.global(name);
        std::vector<Variable*> variables;
        for (int32_t k = 0; k < node->size; ++k)
            variables.push_back(model.system->getVariable(node->getOffset() + k));
        return variables;
    }

    CompiledModel model;
    // What the layout returned: whether the declarations added anything to the state.
    bool addedState = false;
};

// The layout error of the declarations and its span.
CompileError layoutError(CompiledModel& model) {
    try {
        model.layOutGlobals();
    } catch (const CompileError& error) {
        return error;
    }
    // A layout that throws nothing gives this text, which makes the caller's comparison of
    // messages fail.
    return CompileError("no error", 0, 0);
}

}  // namespace

TEST(VariableLayout, PlainIntegersTakeTheDeclaredRangeAndStartAtZero) {
    LaidOut laidOut("int x; int[-4,9] y = 3;");
    auto* x = dynamic_cast<StateVariable*>(laidOut.cells("x").at(0));
    auto* y = dynamic_cast<StateVariable*>(laidOut.cells("y").at(0));
    ASSERT_NE(nullptr, x);
    ASSERT_NE(nullptr, y);
    EXPECT_EQ("x", x->getName());
    // A plain int has a symmetric range, so -32768 lies outside it.
    EXPECT_EQ(-32767, x->getLowerBound());
    EXPECT_EQ(32767, x->getUpperBound());
    EXPECT_EQ(0, x->getInitialValue());
    EXPECT_EQ(-4, y->getLowerBound());
    EXPECT_EQ(9, y->getUpperBound());
    EXPECT_EQ(3, y->getInitialValue());
}

TEST(VariableLayout, AnInitialValueOutsideTheRangeIsReportedAtTheInitialiser) {
    CompiledModel model(document("int[0,3] x = 4;"));
    // The front end accepts the model; only the layout compares the 4 with the upper bound 3.
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    const CompileError error = layoutError(model);
    EXPECT_STREQ("$Initial_value_out_of_range", error.what());
    // The expected span is that of the initial value, not of the whole declaration.
    const Ardun::position_t& initialiser = model.global("x")->value.getPosition();
    EXPECT_EQ(std::make_pair(initialiser.start, initialiser.end), error.getPosition());
}

TEST(VariableLayout, AnEmptyRangeIsReportedAtTheType) {
    CompiledModel model(document("int[5,2] y;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    const CompileError error = layoutError(model);
    EXPECT_STREQ("$Upper_bound_must_be_larger_than_lower_bound", error.what());
    // There is no initialiser to point at, so the error for the bounds 5 and 2 carries the span of
    // the type.
    const Ardun::position_t& type = model.global("y")->type.getPosition();
    EXPECT_EQ(std::make_pair(type.start, type.end), error.getPosition());
}

TEST(VariableLayout, NestedRecordsAndArraysAreNamedAndInitialisedInOrder) {
    LaidOut laidOut(
        "typedef struct { int x; int y; } Point;"
        "struct { Point a[2]; } r = { { {1, 2}, {3, 4} } };");
    std::vector<std::string> names;
    std::vector<int32_t> initial;
    // Cells come depth first: all fields of a[0] before those of a[1]. Reading the nested
    // initialiser from left to right gives the same order, so 3 belongs to r.a[1].x.
    for (Variable* cell : laidOut.cells("r")) {
        names.push_back(cell->getName());
        initial.push_back(cell->getInitialValue());
    }
    EXPECT_EQ((std::vector<std::string>{"r.a[0].x", "r.a[0].y", "r.a[1].x", "r.a[1].y"}), names);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}), initial);
}

TEST(VariableLayout, ABooleanArrayIsPackedUnlessConstant) {
    LaidOut laidOut("bool b[3] = {true, false, true}; const bool c[3] = {true, false, true};");
    const std::vector<Variable*> packed = laidOut.cells("b");
    ASSERT_EQ(3u, packed.size());
    // Each element still has a variable of its own, although the three share a slot.
    for (Variable* element : packed)
        EXPECT_NE(nullptr, dynamic_cast<StateBitVariable*>(element));
    // Three packed booleans fit in one integer slot. The constant array c adds none, or the count
    // would be higher.
    EXPECT_EQ(1, laidOut.model.system->getIntSlotCount());
    std::vector<int32_t> constants;
    for (Variable* element : laidOut.cells("c")) {
        ASSERT_NE(nullptr, dynamic_cast<ConstantVariable*>(element));
        constants.push_back(element->getInitialValue());
    }
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1}), constants);
}

TEST(VariableLayout, AChannelArrayGetsConsecutiveNumbers) {
    LaidOut laidOut("chan a; urgent broadcast chan d[2];");
    const std::vector<Variable*> channels = laidOut.cells("d");
    ASSERT_EQ(2u, channels.size());
    // A channel's cell holds its channel number as its initial value.
    const int32_t first = channels[0]->getInitialValue();
    // Channel a is declared first and takes the number before, so d[0] is 2 and d[1] is 3. The
    // exact number holds only if the channel table was empty when the layout began.
    EXPECT_EQ(2, first);
    EXPECT_EQ(first + 1, channels[1]->getInitialValue());
    EXPECT_EQ("d[1]", ChannelRegistry::entry(first + 1).name);
    // The prefixes urgent and broadcast stand before the array, and the entry of its element
    // carries both.
    EXPECT_TRUE(ChannelRegistry::entry(first).urgent);
    EXPECT_TRUE(ChannelRegistry::entry(first).broadcast);
    // Channel numbers never change during a run, so channels add no state.
    EXPECT_FALSE(laidOut.addedState);
}

TEST(VariableLayout, OnlyTheReferenceClockAddsNoState) {
    // Each check lays out a model of its own, so one declaration cannot hide the answer of
    // another.
    EXPECT_FALSE(LaidOut("const int N = 2;").addedState);
    EXPECT_TRUE(LaidOut("clock c;").addedState);
    EXPECT_TRUE(LaidOut("int x;").addedState);
    EXPECT_TRUE(LaidOut("double d;").addedState);
    // Meta variables have slots that can be written, yet like constants they do not count as
    // state.
    EXPECT_FALSE(LaidOut("meta int m; const double e = 1.5;").addedState);
}

TEST(VariableLayout, ConstantsMetaVariablesAndFloatingPointCells) {
    LaidOut laidOut(
        "const int N = 7; meta int[0,5] m = 2; meta bool mb = true; double d = 1.5; const double e = 2.5;");
    EXPECT_NE(nullptr, dynamic_cast<ConstantVariable*>(laidOut.cells("N").at(0)));
    EXPECT_EQ(7, laidOut.cells("N").at(0)->getInitialValue());
    Variable* m = laidOut.cells("m").at(0);
    // The type of the cell tells where the value is kept, so the casts check the storage chosen
    // for each kind of declaration.
    EXPECT_NE(nullptr, dynamic_cast<SystemMetaVariable*>(m));
    EXPECT_EQ(2, m->getInitialValue());
    // A meta boolean is an ordinary state variable.
    EXPECT_NE(nullptr, dynamic_cast<StateVariable*>(laidOut.cells("mb").at(0)));
    auto* d = dynamic_cast<FPVariable*>(laidOut.cells("d").at(0));
    ASSERT_NE(nullptr, d);
    // Read as a double, since the integer initial value could not hold 1.5.
    EXPECT_EQ(1.5, d->getInitialDoubleValue());
    EXPECT_NE(nullptr, dynamic_cast<ConstantFPVariable*>(laidOut.cells("e").at(0)));
}

TEST(VariableLayout, ClocksTakeClockNumbersInOrder) {
    LaidOut laidOut("clock x; clock y[2];");
    auto* x = dynamic_cast<ClockVariable*>(laidOut.cells("x").at(0));
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(1, x->getClockNumber());
    // With x as clock 1, the elements of y take 2 and 3, so a clock array uses one number per
    // element.
    EXPECT_EQ(3, dynamic_cast<ClockVariable*>(laidOut.cells("y").at(1))->getClockNumber());
    // Declaring clocks alone does not mark the system as using floating point.
    EXPECT_FALSE(laidOut.model.system->usesFloatingPoint);
}

TEST(VariableLayout, CellNamesAreCutAt254Characters) {
    // With the suffix [1] the full name has 263 characters. The cut at 254 falls inside the run of
    // n, so the index is lost and both cells have the same name.
    const std::string longName(260, 'n');
    LaidOut laidOut("int " + longName + "[2];");
    // The symbol keeps its full name, so the lookup uses all 260 characters; only the name of the
    // cell is cut.
    const std::string name = laidOut.cells(longName).at(1)->getName();
    EXPECT_EQ(254u, name.size());
    EXPECT_EQ(longName.substr(0, 254), name);
}

TEST(VariableLayout, ASpawnedProcessGetsExtendedCellsRegisteredByKind) {
    CompiledModel model(document("int[0,4] n = 2; bool flags[2] = {true, false}; double d = 0.5; clock c;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    ProcessHandle spawned(new Process(0, "S"));
    // Counted before the layout, to show below that the static part does not grow.
    const size_t staticCount = model.system->getStaticVariables().size();
    for (const std::string name : {"n", "flags", "d", "c"}) {
        Symbol* symbol = model.global(name);
        // Size and initial values have to be ready before layoutVariables, which creates the cells
        // from them.
        model.compiler->computeSize(symbol);
        model.compiler->prepareInitialValues(symbol, false);
        // The last argument asks for extended cells. The result is false even for n, d and c,
        // although such declarations count as added state in the static layout.
        EXPECT_FALSE(model.compiler->layoutVariables(spawned.get(), "S.", symbol, true)) << name;
    }
    EXPECT_EQ(staticCount, model.system->getStaticVariables().size());
    const std::vector<VariableHandle>& extended = model.system->getExtendedVariables();
    // One cell for n, two for flags and one each for d and c.
    ASSERT_EQ(5u, extended.size());
    // Extended variables are numbered on from the static ones, so the first of them has the static
    // count as its index.
    EXPECT_EQ(static_cast<int32_t>(staticCount), model.global("n")->getOffset());
    EXPECT_EQ(2, model.global("flags")->size);
    std::vector<std::string> locals;
    // The process lists its cells by kind, and booleans go with the integers. The prefix S. given
    // to the layout stands before each name.
    for (const Variable* variable : spawned->intVariables)
        locals.push_back(variable->getName());
    EXPECT_EQ((std::vector<std::string>{"S.n", "S.flags[0]", "S.flags[1]"}), locals);
    // Index 1 is S.flags[0], whose initial value true is stored as 1.
    EXPECT_EQ(1, spawned->intVariables[1]->getInitialValue());
    ASSERT_EQ(1u, spawned->fpVariables.size());
    EXPECT_EQ("S.d", spawned->fpVariables[0]->getName());
    ASSERT_EQ(1u, spawned->clocks.size());
    EXPECT_EQ("S.c", spawned->clocks[0]->getName());
    for (const VariableHandle& variable : extended)
        EXPECT_TRUE(variable->isExtended()) << variable->getName();
}
