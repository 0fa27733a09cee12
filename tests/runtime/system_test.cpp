// The System's index spaces and adders, lookups, the update chains, and the rule that a static
// change drops the extended part instead of sharing an index with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/system.h"
#include "support/network_builder.h"
#include "support/recording_state.h"
#include "support/test_expressions.h"

namespace {

TEST(System, FreshSystemIsEmpty) {
    SystemHandle system(new System());
    EXPECT_TRUE(system->getStaticProcesses().empty());
    EXPECT_TRUE(system->getStaticVariables().empty());
    EXPECT_TRUE(system->getExtendedVariables().empty());
    // -1 stands for no time clock, since 0 is a valid position.
    EXPECT_EQ(system->getTimeClockPosition(), -1);
    EXPECT_EQ(system->getIntSlotCount(), 0);
    EXPECT_EQ(system->getExtendedIntSlotCount(), 0);
    EXPECT_EQ(system->getMetaSlotCount(), 0);
    EXPECT_EQ(system->getFPSlotCount(), 0);
    EXPECT_EQ(system->getExtendedFPSlotCount(), 0);
    EXPECT_EQ(system->getLocationTable().size(), 0);
    EXPECT_FALSE(system->hasClocks);
    EXPECT_FALSE(system->usesFloatingPoint);
    EXPECT_FALSE(system->getBeforeUpdate());
    // With nothing set up the answer is a null pointer and not a new variable, so a caller has to
    // test it before use.
    EXPECT_EQ(system->addCost(), nullptr);
}

TEST(System, IndicesAndSlotsCountStaticFirstThenExtended) {
    SystemHandle system(new System());
    // Indices start at 0 and follow the order of addition.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(system->addStateVariable(std::string(1, 'v').append(std::to_string(i)), 0, 9, 0, false)
                      ->getIndex(),
                  static_cast<uint32_t>(i));
    system->addConstant(4, false);
    system->addClock("t(0)", 0, false);
    system->addStateVariable("e0", 0, 9, 0, true);
    system->addConstant(1, true);
    Variable* extended = system->addStateVariable("e1", 0, 9, 0, true);
    // Every variable takes an index, whatever its kind: v0 to v2 have 0 to 2, the constant 3, the
    // clock 4, then the extended e0, constant and e1 have 5, 6 and 7. Only integers take an
    // integer slot, so e1 comes after v0, v1, v2 and e0 and gets slot 4.
    EXPECT_EQ(extended->getIndex(), 7u);
    EXPECT_TRUE(extended->isExtended());
    EXPECT_EQ(static_cast<StateVariable*>(extended)->getSlot(), 4u);
    // Each part counts its own slots, so the total of 5 is the sum of the two counts.
    EXPECT_EQ(system->getExtendedIntSlotCount(), 2);
    EXPECT_EQ(system->getIntSlotCount(), 3);
    EXPECT_EQ(system->getIntVariableIndices(), (System::IndexList{0, 1, 2}));
    EXPECT_EQ(system->getExtendedIntVariableIndices(), (System::IndexList{5, 7}));
    EXPECT_EQ(system->getExtendedStateVariableIndices(), (System::IndexList{5, 7}));
    // A variable reads itself: its read set is its own index in the space shared by both parts.
    EXPECT_EQ(extended->getReads(), (Expression::IndexSet{7}));
    EXPECT_EQ(system->getVariable(7), extended);
}

TEST(System, ClocksFloatingPointAndMetaVariablesGetTheirOwnNumbers) {
    SystemHandle system(new System());
    Variable* reference = system->addClock("t(0)", 0, false);
    Variable* x = system->addClock("x", 0, false);
    Variable* f = system->addFPVariable("f", 0.5, false);
    Variable* m = system->addStateMetaVariable("m", 0, 3, 1);
    Variable* spawnedClock = system->addClock("z", 0, true);
    Variable* spawnedFloat = system->addFPVariable("g", 0, true);
    // Each kind counts from 0 on its own, and the extended part continues the static count: z
    // becomes clock 2 after t(0) and x, and g becomes floating-point slot 1 after f. The indices
    // run across all kinds, from 0 for t(0) to 5 for g.
    EXPECT_EQ(static_cast<ClockVariable*>(reference)->getClockNumber(), 0);
    EXPECT_EQ(static_cast<ClockVariable*>(x)->getClockNumber(), 1);
    EXPECT_EQ(static_cast<ClockVariable*>(spawnedClock)->getClockNumber(), 2);
    EXPECT_EQ(system->getClockVariable(1), x);
    EXPECT_EQ(system->getClockVariable(2), spawnedClock);
    EXPECT_EQ(static_cast<FPVariable*>(f)->getSlot(), 0u);
    EXPECT_EQ(static_cast<FPVariable*>(spawnedFloat)->getSlot(), 1u);
    EXPECT_EQ(static_cast<StateMetaVariable*>(m)->getSlot(), 0u);
    EXPECT_FALSE(m->isExtended());
    EXPECT_EQ(system->getMetaVariableIndices(), (System::IndexList{3}));
    // The state variable list takes in floating-point and meta variables, here f at 2 and m at 3,
    // but no clocks.
    EXPECT_EQ(system->getStateVariableIndices(), (System::IndexList{2, 3}));
    EXPECT_EQ(system->getFPVariableIndices(), (System::IndexList{2}));
    EXPECT_EQ(system->getExtendedFPVariableIndices(), (System::IndexList{5}));
    EXPECT_TRUE(system->usesFloatingPoint);
}

TEST(System, ProcessesGetIndicesAndAConstantOfIt) {
    SystemHandle system(new System());
    // All three are made with index 0; addProcess gives them their real index, with the spawned
    // process counted after the two static ones.
    ProcessHandle first(new Process(0, "P"));
    ProcessHandle second(new Process(0, "Q"));
    ProcessHandle spawned(new Process(0, "S"));
    system->addProcess(first, false);
    Variable* constant = system->addProcess(second, false);
    Variable* spawnedConstant = system->addProcess(spawned, true);
    EXPECT_EQ(second->getIndex(), 1);
    EXPECT_EQ(spawned->getIndex(), 2);
    RecordingState state;
    EXPECT_EQ(constant->getValue(state), 1);
    EXPECT_TRUE(constant->isConstant());
    EXPECT_EQ(spawnedConstant->getValue(state), 2);
    // Holds the index like the static one but does not call itself constant, so expressions must
    // not treat its value as fixed.
    EXPECT_FALSE(spawnedConstant->isConstant());
    // The constant has no name, so it cannot be told from other unnamed variables by name.
    EXPECT_EQ(constant->getName(), "");
}

TEST(System, FindVariableSearchesTheStaticPartOnly) {
    SystemHandle system(new System());
    Variable* x = system->addStateVariable("x", 0, 1, 0, false);
    system->addStateVariable("x", 0, 1, 0, false);
    system->addStateVariable("spawned", 0, 1, 0, true);
    // Two static variables share the name x, and the one added first is found.
    EXPECT_EQ(system->findVariable("x"), x);
    // The variable exists in the extended part, yet the answer is the same null pointer as for an
    // unknown name.
    EXPECT_EQ(system->findVariable("spawned"), nullptr);
    EXPECT_EQ(system->findVariable("nothing"), nullptr);
}

TEST(System, BeforeAndAfterUpdatesRunInTheOrderAdded) {
    SystemHandle system(new System());
    // One log is shared by both chains, so it shows the order across them as well as within each.
    std::vector<std::string> log;
    system->addBeforeUpdate(ExpressionHandle(new AccessExpression({}, {}, 1, &log, "first")));
    system->addBeforeUpdate(ExpressionHandle(new AccessExpression({}, {}, 1, &log, "second")));
    system->addAfterUpdate(ExpressionHandle(new AccessExpression({}, {}, 1, &log, "after")));
    RecordingState state;
    // A single evaluation runs both expressions: a second addBeforeUpdate appends to the chain and
    // does not replace the first.
    system->getBeforeUpdate()->evaluate(state);
    system->getAfterUpdate()->evaluate(state);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "after"}));
}

TEST(System, TruncatingPastTheStaticPartShortensOnlyTheExtendedOne) {
    SystemHandle system(new System());
    for (int32_t i = 0; i < 3; ++i)
        system->addStateVariable("s", 0, 1, 0, false);
    for (int32_t i = 0; i < 3; ++i)
        system->addStateVariable("e", 0, 1, 0, true);
    // The argument is the number of variables to keep, counted over both parts: 3 static ones and
    // then 1 extended one.
    system->truncateVariables(4);
    EXPECT_EQ(system->getStaticVariables().size(), 3u);
    EXPECT_EQ(system->getExtendedVariables().size(), 1u);
    EXPECT_EQ(system->getExtendedIntSlotCount(), 3) << "slot counts are left as they are";
}

TEST(System, ClockNumbersTakeExactClockVariablesOnly) {
    // Is a clock by inheritance but not of the exact class; its number 9 would show up in the
    // result if derived classes were accepted.
    class DerivedClock : public ClockVariable {
      public:
        DerivedClock() : ClockVariable("d", 9, 0) {}
    };
    SystemHandle system(new System());
    system->addClock("t(0)", 0, false);
    Variable* x = system->addClock("x", 0, false);
    Variable* n = system->addStateVariable("n", 0, 1, 0, false);
    Variable* derived = system->addVariable(VariableHandle(new DerivedClock()), false);
    // One index for each case: a plain clock, an integer, the derived clock and 99, which belongs
    // to no variable.
    const std::set<int32_t> indices = {static_cast<int32_t>(x->getIndex()),
                                       static_cast<int32_t>(n->getIndex()),
                                       static_cast<int32_t>(derived->getIndex()), 99};
    // Variable indices go in and clock numbers come out. Only x passes, with index 1 and clock
    // number 1; the unknown index 99 is skipped without an error.
    EXPECT_EQ(system->clockNumbers(indices), (std::set<int32_t>{1}));
}

TEST(System, StaticAdditionDropsTheExtendedPartInsteadOfSharingAnIndex) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    system->addStateVariable("s", 0, 1, 0, false);
    system->addClock("t(0)", 0, false);
    ProcessBuilder spawned(*system, "S", {"d"}, true);
    spawned.finish();
    system->addStateVariable("e", 0, 1, 0, true);
    system->addClock("z", 0, true);
    system->addFPVariable("g", 0, true);
    // The builder for S contributes one variable, and e, z and g make up the other three.
    ASSERT_EQ(system->getExtendedVariables().size(), 4u);
    // The new static variable needs index 2, right after s and t(0), which the first extended
    // variable holds at this point. The extended part is dropped so that no two variables answer
    // to one index.
    Variable* depth = system->addStateVariable("#depth", 0, 100, 0, false);
    EXPECT_EQ(depth->getIndex(), 2u);
    EXPECT_EQ(static_cast<StateVariable*>(depth)->getSlot(), 1u);
    // Processes, variables, every index list and the slot counts have to go together; an entry
    // left behind would point at whichever variable takes that index next.
    EXPECT_TRUE(system->getExtendedProcesses().empty());
    EXPECT_TRUE(system->getExtendedVariables().empty());
    EXPECT_TRUE(system->getExtendedIntVariableIndices().empty());
    EXPECT_TRUE(system->getExtendedStateVariableIndices().empty());
    EXPECT_TRUE(system->getExtendedFPVariableIndices().empty());
    EXPECT_TRUE(system->getExtendedClockIndices().empty());
    EXPECT_EQ(system->getExtendedIntSlotCount(), 0);
    EXPECT_EQ(system->getExtendedFPSlotCount(), 0);
    // A later spawn starts afresh after the grown static part.
    Variable* again = system->addStateVariable("e", 0, 1, 0, true);
    // The static part now has three variables, of which s and #depth use integer slots 0 and 1, so
    // the spawned one gets index 3 and slot 2.
    EXPECT_EQ(again->getIndex(), 3u);
    EXPECT_EQ(static_cast<StateVariable*>(again)->getSlot(), 2u);
    // If S's location d were still in the table, this one could not get number 0.
    Location* location = system->getLocationTable().add(1, 0, "d", false, false, true);
    EXPECT_EQ(location->getNumber(), 0) << "the spawned locations went with the extended part";
}

TEST(System, StaticRemovalDropsTheExtendedPart) {
    SystemHandle system(new System());
    system->addStateVariable("s", 0, 1, 0, false);
    system->addStateVariable("t", 0, 1, 0, false);
    system->addStateVariable("e", 0, 1, 0, true);
    // Keeps only s. The cut falls inside the static part, so e goes as well, since its index 2 no
    // longer follows on from the last static variable.
    system->truncateVariables(1);
    EXPECT_EQ(system->getStaticVariables().size(), 1u);
    EXPECT_TRUE(system->getExtendedVariables().empty());
    EXPECT_EQ(system->getExtendedIntSlotCount(), 0);
}

TEST(System, LocationVariableIsNamedAfterItsLocation) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    Location* location = system->getLocationTable().add(0, 0, "idle", false, false, false);
    Variable* at = system->addLocationVariable(0, location, false);
    EXPECT_EQ(at->getName(), "idle");
    RecordingState state;
    // The recorded locations are indexed by process, and the variable for process 0 reads entry 0.
    // It is 1 while that process is in the location.
    state.locations = {location};
    EXPECT_EQ(at->getValue(state), 1);
}

TEST(System, KeepsGanttChartsAndProgressMeasuresInOrder) {
    SystemHandle system(new System());
    ExpressionHandle condition = readsAndWrites({}, {});
    system->addGanttChart({"chart", 0, {{condition, readsAndWrites({}, {})}}});
    // An empty handle is a valid guard and is stored as it is, so users of the measures must test
    // the guard before evaluating it.
    system->addProgressMeasure(ExpressionHandle(), readsAndWrites({}, {}));
    system->addProgressMeasure(condition, readsAndWrites({}, {}));
    ASSERT_EQ(system->getGanttCharts().size(), 1u);
    // Comparing pointers shows that the very same expression object is kept, not a copy of it.
    EXPECT_EQ(system->getGanttCharts()[0].entries[0].first.get(), condition.get());
    ASSERT_EQ(system->getProgressMeasures().size(), 2u);
    EXPECT_FALSE(system->getProgressMeasures()[0].guard);
    EXPECT_EQ(system->getProgressMeasures()[1].guard.get(), condition.get());
}

#ifndef NDEBUG
// The checks are assertions that exist only without NDEBUG, hence the condition around the test.
// Each call is one past the end of its table: there is one clock, one variable, no process and one
// location. EXPECT_DEATH runs each statement in a child process, so the test goes on after it, and
// the empty pattern accepts whatever message is printed.
TEST(System, LookupsOutsideTheTablesAreCaughtInDebugBuilds) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    system->addClock("t(0)", 0, false);
    system->getLocationTable().add(0, 0, "a", false, false, false);
    EXPECT_DEATH(system->getClockVariable(1), "");
    EXPECT_DEATH(system->getVariable(1), "");
    EXPECT_DEATH(system->getProcess(0), "");
    EXPECT_DEATH(system->getLocationTable().at(1), "");
}
#endif

}  // namespace
