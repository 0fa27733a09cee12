// Variables: range refusal, the double conversions, clocks, bits, the system-wide values, the
// operations that must not be called, and every class's layout line.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "foundation/base/exceptions.h"
#include "runtime/variables.h"
#include "support/recording_state.h"

namespace {

// Sets the index before printing because most lines begin with it; the variable keeps that index
// afterwards.
std::string layout(Variable& variable, uint32_t index) {
    variable.setIndex(index);
    std::ostringstream out;
    variable.printLayout(out);
    return out.str();
}

TEST(TruncateTowardZero, SaturatesOutsideTheIntRangeAndReportsIt) {
    struct Case {
        double value;
        int32_t truncated;
        bool inRange;
    };
    // The limit applies to the truncated value, not to the double: 2147483647.9 becomes INT_MAX
    // and is in range, while 2147483648.0 is the first value that is not. The negative side works
    // alike with -2147483648.9 and -2147483649.0. NaN has no nearest limit and gives 0, marked out
    // of range.
    const Case cases[] = {
        {2.9, 2, true},
        {-2.9, -2, true},
        {2147483647.9, INT_MAX, true},
        {-2147483648.9, INT_MIN, true},
        {2147483648.0, INT_MAX, false},
        {-2147483649.0, INT_MIN, false},
        {1e300, INT_MAX, false},
        {-1e300, INT_MIN, false},
        {std::numeric_limits<double>::infinity(), INT_MAX, false},
        {std::nan(""), 0, false},
    };
    for (const Case& c : cases) {
        const TruncatedDouble result = truncateTowardZero(c.value);
        EXPECT_EQ(result.value, c.truncated) << c.value;
        EXPECT_EQ(result.inRange, c.inRange) << c.value;
    }
}

TEST(StateVariable, RefusesValuesOutsideItsRangeAndLeavesTheSlot) {
    RecordingState state;
    StateVariable x(0, 0, 10, "x", 3);
    EXPECT_FALSE(x.setValue(state, 11));
    EXPECT_EQ(state.variables[3], 0);
    EXPECT_FALSE(x.setValue(state, -1));
    EXPECT_TRUE(x.setValue(state, 10));
    EXPECT_EQ(state.variables[3], 10);
    EXPECT_EQ(x.getValue(state), 10);
    EXPECT_EQ(x.evaluate(state), 10);
    // The slot holds 10, so adding 1 would give 11 and is refused, while adding -4 gives the 6
    // found below.
    EXPECT_FALSE(x.increment(state, 1));
    EXPECT_TRUE(x.increment(state, -4));
    EXPECT_EQ(state.variables[3], 6);
}

TEST(StateVariable, SetDoubleValueTruncatesAndAnswersWhatSetValueAnswered) {
    RecordingState state;
    StateVariable x(0, 0, 10, "x", 0);
    StateVariable flag(0, 0, 1, "flag", 1);
    // Its range is the whole of int32_t, so no truncated value can ever be refused by the range
    // test alone.
    StateVariable wide(0, INT_MIN, INT_MAX, "wide", 2);
    EXPECT_TRUE(x.setDoubleValue(state, 2.9));
    EXPECT_EQ(state.variables[0], 2);
    EXPECT_FALSE(flag.setDoubleValue(state, 5.0)) << "a refused value is not reported as stored";
    EXPECT_EQ(state.variables[1], 0);
    state.variables[2] = 17;
    // Each of these turns into an int that wide would accept, NaN into 0 and 1e300 into INT_MAX,
    // so setDoubleValue must look at inRange as well. The 17 shows that the slot was left alone.
    for (double refused : {std::nan(""), 1e300, -1e300, 2147483648.0}) {
        EXPECT_FALSE(wide.setDoubleValue(state, refused)) << refused;
        EXPECT_EQ(state.variables[2], 17) << refused;
    }
    // INT_MIN is exactly representable as a double, so the limit itself is still stored.
    EXPECT_TRUE(wide.setDoubleValue(state, -2147483648.0));
    EXPECT_EQ(state.variables[2], INT_MIN);
    EXPECT_EQ(wide.getDoubleValue(state), -2147483648.0);
}

TEST(StateMetaVariable, LivesInTheMetaVectorWithItsRange) {
    RecordingState state;
    StateMetaVariable m(0, 0, 3, "m", 1);
    EXPECT_TRUE(m.setValue(state, 3));
    // Slot 1 here is a place in metaVariables, which is numbered separately from the integer
    // slots.
    EXPECT_EQ(state.metaVariables[1], 3);
    EXPECT_FALSE(m.increment(state, 1));
    EXPECT_EQ(m.getValue(state), 3);
}

TEST(ClockVariable, ValueIsItsNumberAndResetsStayWithinZoneBounds) {
    RecordingState state;
    state.clocks[2] = 4.25;
    ClockVariable x("x", 2, 0.0);
    // The integer value of a clock is its number, not its time, which is why it counts as constant
    // although the time moves on. The time is read through getDoubleValue.
    EXPECT_EQ(x.getValue(state), 2);
    EXPECT_TRUE(x.isConstant());
    EXPECT_EQ(x.getDoubleValue(state), 4.25);
    EXPECT_FALSE(x.setValue(state, -1));
    // The largest reset accepted is 1073741822; this is one more. A refused value must not reach
    // the state, so no reset is recorded.
    EXPECT_FALSE(x.setValue(state, 1073741823));
    EXPECT_TRUE(state.resets.empty());
    EXPECT_TRUE(x.setValue(state, 1073741822));
    ASSERT_EQ(state.resets.size(), 1u);
    EXPECT_EQ(state.resets[0], std::make_pair(2, 1073741822));
    // Fractions are kept on this path and not truncated, unlike for an integer variable.
    EXPECT_TRUE(x.setDoubleValue(state, 0.5));
    EXPECT_EQ(state.clocks[2], 0.5);
}

TEST(FPVariable, ReadsTruncateAndSaturateWritesTakeAnyValue) {
    RecordingState state;
    FPVariable f(1.5, "f", 1);
    struct Case {
        double stored;
        int32_t read;
    };
    const Case cases[] = {{2.9, 2},          {-2.9, -2},        {1e300, INT_MAX},
                          {-1e300, INT_MIN}, {std::nan(""), 0}, {2147483648.0, INT_MAX}};
    for (const Case& c : cases) {
        // Any double is stored unchanged, even NaN; only the read as an integer truncates or
        // saturates. A StateVariable would refuse such a value instead.
        EXPECT_TRUE(f.setDoubleValue(state, c.stored));
        EXPECT_EQ(f.getValue(state), c.read) << c.stored;
    }
    EXPECT_TRUE(f.setValue(state, -7));
    EXPECT_EQ(state.fpVariables[1], -7.0);
    EXPECT_EQ(f.getDoubleValue(state), -7.0);
}

TEST(StateBitVariable, UsesTheBitModuloThirtyTwoOfItsWord) {
    RecordingState state;
    StateBitVariable b("b[33]", 33, false, 2);
    // 33 modulo 32 is 1, so the mask is 2. The word itself is given by the slot argument 2 and is
    // not worked out from the bit number.
    EXPECT_EQ(b.getMask(), 1u << 1);
    state.variables[2] = 0x4;
    // Any non-zero value sets the bit: 0x4 with mask 0x2 becomes 0x6. Clearing it below gives 0x4
    // again, so the neighbouring bit survives both writes.
    EXPECT_TRUE(b.setValue(state, 7));
    EXPECT_EQ(state.variables[2], 0x6);
    EXPECT_EQ(b.getValue(state), 1);
    EXPECT_TRUE(b.setValue(state, 0));
    EXPECT_EQ(state.variables[2], 0x4);
    StateBitVariable top("b[31]", 31, true, 0);
    EXPECT_TRUE(top.setValue(state, 1));
    // Bit 31 is the sign bit, so the word turns negative; getValue must still answer 1 and not the
    // masked word.
    EXPECT_EQ(state.variables[0], INT_MIN);
    EXPECT_EQ(top.getValue(state), 1);
}

TEST(SystemMetaVariable, OneValueForEveryStateStartingAtTheLowerBound) {
    RecordingState first;
    RecordingState second;
    SystemMetaVariable depth(0, 2, 5, "#depth");
    // The start value is the lower bound 2. It is kept in the variable itself and not in a state,
    // so a write through the first state is read through the second.
    EXPECT_EQ(depth.getValue(first), 2);
    EXPECT_TRUE(depth.setValue(first, 5));
    EXPECT_EQ(depth.getValue(second), 5);
    EXPECT_FALSE(depth.increment(second, 1)) << "incrementing past the upper bound is refused";
    EXPECT_EQ(depth.getValue(first), 5);
    SystemMetaFPVariable time(1e300, "#time");
    EXPECT_EQ(time.getValue(first), INT_MAX);
    EXPECT_TRUE(time.setValue(first, 3));
    EXPECT_EQ(time.getDoubleValue(second), 3.0);
    EXPECT_TRUE(time.setDoubleValue(first, 0.25));
    EXPECT_EQ(time.getDoubleValue(second), 0.25);
}

TEST(ConstantVariable, ReboundValueChangesTheConstantForEveryUser) {
    RecordingState state;
    ConstantVariable fixed(4, false);
    ConstantVariable pid(9, true);
    EXPECT_TRUE(fixed.isConstant());
    EXPECT_FALSE(pid.isConstant());
    EXPECT_TRUE(pid.rebind(state, 11));
    EXPECT_EQ(pid.getValue(state), 11);
    // Both bounds follow the rebound value, so the range stays a single point.
    EXPECT_EQ(pid.getLowerBound(), 11);
    EXPECT_EQ(pid.getUpperBound(), 11);
    ConstantFPVariable half(1.5);
    // The integer value is 0 and not the truncated 1; a floating-point constant has to be read
    // through getDoubleValue.
    EXPECT_EQ(half.getValue(state), 0);
    EXPECT_EQ(half.getDoubleValue(state), 1.5);
    EXPECT_TRUE(half.rebindDouble(state, 2.5));
    EXPECT_EQ(half.getDoubleValue(state), 2.5);
}

TEST(Variable, WritingAnUnwritableClassIsABug) {
    RecordingState state;
    ConstantVariable constant(4, false);
    ConstantFPVariable fpConstant(1.5);
    Variable plain(false, 3, 0, 5, "plain");
    // Covers both constant classes and the plain base class; the message compared below is the
    // same for all three.
    for (Variable* variable :
         {static_cast<Variable*>(&constant), static_cast<Variable*>(&fpConstant), &plain}) {
        try {
            variable->setValue(state, 1);
            ADD_FAILURE() << "setValue accepted";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Variable::setValue() should never be called.");
        }
        EXPECT_THROW(variable->setDoubleValue(state, 1.0), Bug);
    }
    // A floating-point constant can be rebound only through rebindDouble, and the plain base class
    // refuses that as well.
    EXPECT_THROW(fpConstant.rebind(state, 1), Bug);
    EXPECT_THROW(plain.rebindDouble(state, 1.0), Bug);
    EXPECT_EQ(plain.getValue(state), 3);
}

TEST(Variable, IndexIsInTheReadSetAndExtendedIsMarkedOnce) {
    StateVariable x(0, 0, 1, "x", 0);
    x.setIndex(7);
    EXPECT_EQ(x.getIndex(), 7u);
    // Setting the index also puts it into the read set, so the two cannot differ.
    EXPECT_EQ(x.getReads(), (Expression::IndexSet{7}));
    EXPECT_FALSE(x.isExtended());
    x.markExtended();
    EXPECT_TRUE(x.isExtended());
    EXPECT_EQ(x.getName(), "x");
}

TEST(Variable, LayoutLinePerClass) {
    StateVariable x(0, 0, 10, "x", 3);
    StateMetaVariable m(1, -2, 4, "m", 0);
    ConstantVariable c(-5, false);
    ConstantFPVariable half(1.5);
    ClockVariable clock("y", 2, 0.0);
    StateBitVariable bit("b[33]", 33, true, 6);
    FPVariable f(0.1, "f", 2);
    SystemMetaVariable dist(0, 0, 100, "#dist");
    SystemMetaFPVariable time(2.5, "#time");
    Variable plain(false, 0, 0, 0, "plain");
    // The fields are index, kind, lower bound, upper bound, initial value, slot and name.
    EXPECT_EQ(layout(x, 7), "7:var:0:10:0:3:x");
    EXPECT_EQ(layout(m, 8), "8:meta:-2:4:1:0:m");
    EXPECT_EQ(layout(c, 1), "1:const:-5");
    // Has no index in front, although layout has just set it to 2.
    EXPECT_EQ(layout(half, 2), "const:1.5");
    EXPECT_EQ(layout(clock, 3), "3:clock:2:y");
    // A bit is listed as an ordinary variable with range 0 to 1, followed by its initial value 1
    // and the slot 6 of its word.
    EXPECT_EQ(layout(bit, 4), "4:var:0:1:1:6:b[33]");
    EXPECT_EQ(layout(f, 5), "5:fpvar:0.1:2:f");
    EXPECT_EQ(layout(dist, 6), "6:sys_meta:0:100:#dist");
    EXPECT_EQ(layout(time, 9), "9:sys_meta_fpvar:2.5:#time");
    // This line ends with its own newline, which none of the other classes write.
    EXPECT_EQ(layout(plain, 10), "10:unknown\n");
}

}  // namespace
