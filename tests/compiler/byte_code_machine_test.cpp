/*
 * Runs short byte-code sequences on a test network and checks what is left behind: an integer, a
 * double or an error message. The main test is a table: runCase appends the code of an entry and
 * executes it, and expectOutcome compares the result with the outcome the entry states. Since
 * constants may already be folded while code is appended, an entry can state a second outcome that
 * applies when the optimiser is enabled. The remaining tests build their code by hand to look at
 * things the table does not cover, such as error spans, calls, patched jumps, the result slot and
 * stack capacities.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "compiler/program.h"
#include "foundation/base/exceptions.h"
#include "runtime/runtime_errors.h"
#include "support/test_network.h"

namespace {

using O = Opcode;

// What a run gives: the integer on top, the double on top of the double stack, or an error message.
struct Outcome {
    // Selects which one of the three fields below counts; the other two keep neutral values and
    // are not compared.
    enum Kind { Integer, Double, Error } kind;
    int32_t integer = 0;
    double real = 0;
    std::string message;
};

// The three helpers fill the aggregate by position, so they depend on the field order kind,
// integer, real, message.
Outcome integer(int32_t value) {
    return {Outcome::Integer, value, 0, ""};
}
Outcome real(double value) {
    return {Outcome::Double, 0, value, ""};
}
Outcome error(const std::string& message) {
    return {Outcome::Error, 0, 0, message};
}

// One table row. The code carries no halt, because runCase adds it.
struct MachineCase {
    const char* name;
    std::vector<Instruction> code;
    Outcome expected;
    // Where folding the constants at compile time gives another outcome.
    std::optional<Outcome> whenFolded = std::nullopt;
};

// Appends the code and halt, runs it, and reports what came out; a folder error counts as the outcome.
Outcome runCase(TestNetwork& network, const MachineCase& machineCase) {
    // Appending is inside the try as well as running, since the constant folder can raise the same
    // exception before anything executes.
    try {
        // Works on a copy because the case is const and the halt has to be added at the end.
        std::vector<Instruction> code = machineCase.code;
        code.push_back({O::Halt, {}});
        const int32_t start = network.appendAll(code);
        const int32_t result = network.program->execute(network.state, start);
        // The double stack is looked at first, so code that leaves values on both stacks counts as
        // giving a double. An integer result therefore needs an empty double stack.
        if (network.program->getDoubleTop() > 0)
            return real(network.program->getDoubles()[network.program->getDoubleTop() - 1]);
        // The machine returns the index of the top cell, not its value, and index 0 means that the
        // stack is empty. That is why "halt alone" is expected to give the integer 0.
        return integer(result == 0 ? 0 : network.program->getValue(result));
    } catch (const CannotEvaluateExpression& failure) {
        return error(failure.what());
    }
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, so the
// loop over the table goes on with the next case.
void expectOutcome(const Outcome& expected, const Outcome& actual, const char* name) {
    // The kinds must agree before a field is compared, otherwise two unused defaults could match.
    // The message is printed so that an unexpected error shows its text.
    ASSERT_EQ(expected.kind, actual.kind) << name << ": " << actual.message;
    switch (expected.kind) {
        case Outcome::Integer:
            EXPECT_EQ(expected.integer, actual.integer) << name;
            break;
        case Outcome::Double:
            // The tolerance is relative to the expected value: for 1e17 it is 1e5, for 0.25 it is
            // 2.5e-13. An expected 0 would demand an exact match.
            EXPECT_NEAR(expected.real, actual.real, std::fabs(expected.real) * 1e-12) << name;
            break;
        case Outcome::Error:
            EXPECT_EQ(expected.message, actual.message) << name;
            break;
    }
}

// Cases without a second outcome must come out the same whether their constants are folded or
// computed by the machine, so the table also ties the folder to the machine's arithmetic.
TEST(ByteCodeMachine, ComputesEveryCaseAsTheMachineDefinesItWithOrWithoutFolding) {
    // This network is never run; it only supplies the cell numbers used in the table. The cases
    // run in networks of their own, so each TestNetwork has to lay out its variables in the same
    // way.
    TestNetwork layout;
    const int32_t x = layout.x, array = layout.array, clock = layout.clock, realVariable = layout.real;
    // Some rows follow from small sums. Array {4, 3} checks the index against 4 and scales it by
    // 3, so base 5 with index 3 gives 5 + 3 * 3 = 14, while index 4 is refused. A shift count of
    // 33 keeps its low five bits, 1, so 1 becomes 2. Jump 6 counts words: push 1 takes 0 and 1,
    // the jump 2 and 3, push 2 takes 4 and 5, and nop stands at 6. The tiny divisor is also read
    // from a variable, where the folder does not know it and the machine's refusal holds in both
    // modes.
    const std::vector<MachineCase> cases = {
        {"push then halt", {{O::Push, {7}}}, integer(7)},
        {"halt alone", {}, integer(0)},
        {"division truncates toward zero", {{O::Push, {-7}}, {O::Push, {2}}, {O::Div, {}}}, integer(-3)},
        {"remainder takes the dividend's sign", {{O::Push, {-7}}, {O::Push, {2}}, {O::Mod, {}}}, integer(-1)},
        {"division by zero", {{O::Push, {1}}, {O::Push, {0}}, {O::Div, {}}}, error("Division by zero")},
        {"remainder by zero", {{O::Push, {1}}, {O::Push, {0}}, {O::Mod, {}}}, error("Division by zero")},
        {"most negative by -1", {{O::Push, {INT_MIN}}, {O::Push, {-1}}, {O::Div, {}}}, integer(INT_MIN)},
        {"most negative mod -1", {{O::Push, {INT_MIN}}, {O::Push, {-1}}, {O::Mod, {}}}, integer(0)},
        {"sums wrap", {{O::Push, {INT_MAX}}, {O::Push, {1}}, {O::Plus, {}}}, integer(INT_MIN)},
        {"products wrap", {{O::Push, {65536}}, {O::Push, {65536}}, {O::Mult, {}}}, integer(0)},
        {"negation wraps", {{O::Push, {INT_MIN}}, {O::UnaryMinus, {}}}, integer(INT_MIN)},
        {"left shift by 33 shifts by 1", {{O::Push, {1}}, {O::Push, {33}}, {O::ShiftLeft, {}}}, integer(2)},
        {"left shift by -1",
         {{O::Push, {1}}, {O::Push, {-1}}, {O::ShiftLeft, {}}},
         error("Left shift count is negative")},
        {"right shift is arithmetic", {{O::Push, {-8}}, {O::Push, {1}}, {O::ShiftRight, {}}}, integer(-4)},
        {"right shift by -32",
         {{O::Push, {1}}, {O::Push, {-32}}, {O::ShiftRight, {}}},
         error("Right shift count is negative")},
        {"minimum", {{O::Push, {3}}, {O::Push, {-2}}, {O::Min, {}}}, integer(-2)},
        {"maximum", {{O::Push, {3}}, {O::Push, {-2}}, {O::Max, {}}}, integer(3)},
        {"exclusive or of truth values", {{O::Push, {4}}, {O::Push, {9}}, {O::Xor, {}}}, integer(0)},
        {"last array cell", {{O::Push, {5}}, {O::Push, {3}}, {O::Array, {4, 3}}}, integer(14)},
        {"index equal to the size",
         {{O::Push, {5}}, {O::Push, {4}}, {O::Array, {4, 3}}},
         error("Index out of range")},
        {"negative index",
         {{O::Push, {5}}, {O::Push, {-1}}, {O::Array, {4, 3}}},
         error("Index out of range")},
        {"load of a cell beyond the table", {{O::Push, {999}}, {O::Load, {}}}, error("Index out of range")},
        {"store through a negative reference",
         {{O::Push, {-1}}, {O::Push, {1}}, {O::Store, {}}},
         error("Index out of range")},
        {"stored value in range", {{O::StoreI, {x, 3}}, {O::Pop, {}}, {O::Lid, {x}}}, integer(3)},
        {"stored value leaves the reference", {{O::StoreI, {x, 3}}}, integer(x)},
        {"stored value above the range", {{O::StoreI, {x, 11}}}, error("Assignment is out of range")},
        {"increment beyond the range",
         {{O::Push, {x}}, {O::Push, {11}}, {O::Increment, {}}},
         error("Assignment is out of range")},
        {"store of several cells",
         {{O::Push, {array}},
          {O::Push, {4}},
          {O::Push, {5}},
          {O::Push, {6}},
          {O::StoreN, {3}},
          {O::Pop, {}},
          {O::Lid, {array + 2}}},
         integer(6)},
        {"assignment of cells",
         {{O::StoreI, {array, -9}},
          {O::Pop, {}},
          {O::Push, {array + 1}},
          {O::Push, {array}},
          {O::AssignN, {1}},
          {O::Load, {}}},
         integer(-9)},
        {"comparison of no cells", {{O::Push, {x}}, {O::Push, {array}}, {O::CompareN, {0}}}, integer(1)},
        {"comparison of differing cells",
         {{O::StoreI, {x, 1}}, {O::Pop, {}}, {O::Push, {x}}, {O::Push, {array}}, {O::CompareN, {1}}},
         integer(0)},
        {"load of no cells drops the reference",
         {{O::Push, {42}}, {O::Push, {array}}, {O::LoadN, {0}}},
         integer(42)},
        {"load of several cells",
         {{O::StoreI, {array + 1, 8}}, {O::Pop, {}}, {O::Push, {array}}, {O::LoadN, {2}}},
         integer(8)},
        {"swap", {{O::Push, {1}}, {O::Lid, {x}}, {O::Swap, {}}}, integer(1)},
        {"failed assertion", {{O::Push, {0}}, {O::Assert, {}}}, error("Assertion failure")},
        {"jump over code", {{O::Push, {1}}, {O::Jump, {6}}, {O::Push, {2}}, {O::Nop, {}}}, integer(1)},
        {"clock bound beyond the zone's range",
         {{O::Push, {1}}, {O::Push, {0}}, {O::Push, {1073741823}}, {O::ClockExpr, {0}}},
         error("$Out_of_range_clock_constraint")},
        {"clock constraint that holds",
         {{O::Push, {1}}, {O::Push, {0}}, {O::Push, {1}}, {O::ClockExpr, {0}}},
         integer(1)},
        {"clock constraint that fails",
         {{O::Push, {1}}, {O::Push, {0}}, {O::Push, {0}}, {O::ClockExpr, {1}}},
         integer(0)},
        {"clock constraint on no clock",
         {{O::Push, {9}}, {O::Push, {0}}, {O::Push, {0}}, {O::ClockExpr, {1}}},
         error("Index out of range")},
        {"clock set beyond the zone's range",
         {{O::Push, {clock}}, {O::Push, {1073741823}}, {O::Store, {}}},
         error("Assignment is out of range")},
        {"clock read as a double", {{O::Push, {1}}, {O::ClockLoad, {}}}, real(0.5)},
        {"division by a tiny double",
         {doublePush(1), doublePush(1e-17), {O::DoubleDiv, {}}},
         error("Division by zero"),
         real(1e17)},
        {"division by a small double", {doublePush(1), doublePush(1e-15), {O::DoubleDiv, {}}}, real(1e15)},
        {"division by a tiny double variable",
         {doublePush(1e-17),
          {O::Push, {realVariable}},
          {O::DoubleStore, {}},
          doublePush(1),
          {O::Push, {realVariable}},
          {O::DoubleLoad, {}},
          {O::DoubleDiv, {}}},
         error("Division by zero")},
        {"fractional power of a negative",
         {doublePush(-8), doublePush(1.0 / 3), {O::DoublePow, {}}},
         error("Bad values for pow"),
         error("Bad value for pow")},
        {"integral power of a negative", {doublePush(-8), doublePush(3), {O::DoublePow, {}}}, real(-512)},
        {"negative integer power", {doublePush(2), {O::Push, {-2}}, {O::DoubleInt, {}}}, real(0.25)},
        {"zeroth integer power", {doublePush(-3.5), {O::Push, {0}}, {O::DoubleInt, {}}}, real(1)},
        {"base-10 logarithm", {doublePush(100), {O::DoubleLog, {}}}, real(2)},
        {"logarithm of zero",
         {doublePush(0), {O::DoubleLn, {}}},
         error("Log of non-positive number"),
         error("ln of non-positive")},
        {"base-10 logarithm of a negative",
         {doublePush(-1), {O::DoubleLog, {}}},
         error("Log of non-positive number"),
         error("log of non-positive")},
        {"root of a negative",
         {doublePush(-1), {O::DoubleSqrt, {}}},
         error("Sqrt of negative number"),
         error("sqrt of negative")},
        {"ratio of integers", {{O::Push, {1}}, {O::Push, {4}}, {O::RationalToDouble, {}}}, real(0.25)},
        {"ratio with a zero divisor",
         {{O::Push, {1}}, {O::Push, {0}}, {O::RationalToDouble, {}}},
         error("Division by zero")},
        {"equality with NaN",
         {doublePush(std::nan("")), doublePush(std::nan("")), {O::DoubleEqual, {}}},
         integer(0)},
        {"order of doubles", {doublePush(1), doublePush(2), {O::DoubleLess, {}}}, integer(1)},
        {"minimum with NaN keeps the first",
         {doublePush(3), doublePush(std::nan("")), {O::DoubleMin, {}}},
         real(3)},
        {"maximum of doubles", {doublePush(3), doublePush(4), {O::DoubleMax, {}}}, real(4)},
        {"integer to double", {{O::Push, {-3}}, {O::IntToDouble, {}}}, real(-3)},
        {"double variable round trip",
         {doublePush(2.5),
          {O::Push, {realVariable}},
          {O::DoubleStore, {}},
          {O::Pop, {}},
          {O::Push, {realVariable}},
          {O::DoubleLoad, {}}},
         real(2.5)},
    };
    for (const MachineCase& machineCase : cases) {
        // A fresh network for each case keeps stored variables, stack contents and appended code
        // from reaching the next one.
        TestNetwork network;
        // The clock rows rely on this value: 0.5 - 0 <= 1 holds, 0.5 - 0 < 0 does not, and loading
        // clock 1 gives 0.5.
        network.state.clocks[1] = 0.5;
        const Outcome actual = runCase(network, machineCase);
        // The second outcome applies only if the optimiser is on and the row has one; a row
        // without it is held to the machine's outcome in both modes.
        const bool folded = Program::isOptimiserEnabled() && machineCase.whenFolded.has_value();
        expectOutcome(folded ? *machineCase.whenFolded : machineCase.expected, actual, machineCase.name);
    }
}

// The failing store is the third instruction, after a push and a pop that succeed, so the span in
// the exception has to be looked up for the instruction that failed and not for the start of the
// code.
TEST(ByteCodeMachine, FailedAssignmentCarriesItsInstructionsSpan) {
    TestNetwork network;
    network.appendAll({{O::Push, {1}}, {O::Pop, {}}, {O::StoreI, {network.x, 11}}, {O::Halt, {}}});
    try {
        network.program->execute(network.state, 0);
        FAIL() << "the store was accepted";
    } catch (const CannotEvaluateExpression& failure) {
        EXPECT_STREQ("Assignment is out of range", failure.what());
        EXPECT_EQ(std::make_pair(20, 25), failure.getPosition());
    }
}

// Follows the stack through a call: 100 and the function's cell are pushed, the call takes the
// cell, and return drops both the reference left by the store and the 77. Adding 5 to the
// untouched 100 gives 105.
TEST(ByteCodeMachine, CallRunsTheFunctionAndReturnRestoresTheStack) {
    TestNetwork network;
    Program& program = *network.program;
    // 100 stays below the call; the function stores into x and leaves a temporary that return drops.
    network.appendAll({{O::Push, {100}},
                       {O::Push, {network.function}},
                       {O::Call, {}},
                       {O::Push, {5}},
                       {O::Plus, {}},
                       {O::Halt, {}}});
    // The body is placed behind the halt of the calling code, so it is reached only through the
    // call.
    const int32_t body = program.currentAddress();
    network.appendAll({{O::StoreI, {network.x, 4}}, {O::Push, {77}}, {O::Return, {}}});
    // The function variable has to hold the address of the body before execution starts, because
    // the call finds its target through that cell.
    program.getSystem()->getVariable(network.function)->rebind(network.state, body);

    const int32_t result = program.execute(network.state, 0);
    // Index 1 means that exactly one value is left, so nothing of the function's temporaries
    // remains under or above the sum.
    EXPECT_EQ(1, result);
    EXPECT_EQ(105, program.getValue(result));
    EXPECT_EQ(4, network.state.variables[0]);
}

TEST(ByteCodeMachine, ConditionalJumpTakesTheBranchOnZeroOnly) {
    for (int32_t condition : {0, 1}) {
        TestNetwork network;
        Program& program = *network.program;
        network.appendAll({{O::Push, {condition}}});
        // The address is taken before the jump is appended, so that its operand can be found again
        // for patching.
        const int32_t jump = program.currentAddress();
        // The 0 is a placeholder, since the target address is not known until the code of the
        // other branch has been appended.
        network.appendAll({{O::JumpIfZero, {0}}, {O::Push, {10}}, {O::Halt, {}}});
        const int32_t target = program.currentAddress();
        network.appendAll({{O::Push, {20}}, {O::Halt, {}}});
        // The operand is the word right after the opcode, hence jump + 1.
        program.patch(jump + 1, target);
        EXPECT_EQ(condition == 0 ? 20 : 10, program.getValue(program.execute(network.state, 0)));
    }
}

// The ratio 3 / 4 ends up in the state's result slot instead of on a stack, and the returned index
// 0 shows that the integer stack is empty.
TEST(ByteCodeMachine, DoubleReturnLeavesTheValueInTheResultSlot) {
    TestNetwork network;
    network.appendAll(
        {{O::Push, {3}}, {O::Push, {4}}, {O::RationalToDouble, {}}, {O::DoubleReturn, {}}, {O::Halt, {}}});
    EXPECT_EQ(0, network.program->execute(network.state, 0));
    EXPECT_DOUBLE_EQ(0.75, network.state.resultSlot);
}

// The reference pushed first waits below while clock 1 is loaded and doubled, and the store then
// uses it: 2.5 * 2 = 5. Store targets are given as a variable's cell, whereas the load takes the
// clock's number.
TEST(ByteCodeMachine, ClockOperationsWorkOnClockValues) {
    TestNetwork network;
    network.state.clocks[1] = 2.5;
    // c := c * 2 through the double stack, then clock 0 := c.
    network.appendAll({{O::Push, {network.clock}},
                       {O::Push, {1}},
                       {O::ClockLoad, {}},
                       doublePush(2),
                       {O::DoubleMul, {}},
                       {O::ClockStore, {}},
                       {O::Halt, {}}});
    network.program->execute(network.state, 0);
    EXPECT_DOUBLE_EQ(5.0, network.state.clocks[1]);
}

TEST(ByteCodeMachine, DispatchWordsAreDistinctAndNameTheirOpcodes) {
    TestNetwork network;
    for (uint32_t opcode = 0; opcode < opcodeCount; ++opcode) {
        // One word is reserved per round in an empty program, so the word for an opcode sits at
        // the address equal to its number. If two opcodes shared a dispatch word, one of them
        // would read back as the other.
        network.program->patchOpcode(network.program->reserve(0, 0, 1), static_cast<Opcode>(opcode));
        EXPECT_EQ(static_cast<Opcode>(opcode), network.program->opcodeAt(static_cast<int32_t>(opcode)));
    }
}

// Nothing is executed here: the capacities have to grow while code is appended, according to what
// its instructions push.
TEST(ByteCodeMachine, StacksGrowWithThePushesOfAppendedCode) {
    TestNetwork network;
    Program& program = *network.program;
    const size_t values = program.getValueCapacity();
    const size_t doubles = program.getDoubleCapacity();
    // Pushes that the folder cannot merge: each follows a barrier.
    for (size_t push = 0; push < values; ++push) {
        // Asking for the current address acts as the barrier, as the folder may not merge
        // instructions across an address that somebody has taken.
        program.currentAddress();
        program.append(0, 0, Opcode::Push, {1});
        program.currentAddress();
        program.append(0, 0, Opcode::DoubleEqual);
    }
    EXPECT_GT(program.getValueCapacity(), values);
    // DoubleEqual takes doubles and leaves an integer, so this loop must not enlarge the double
    // stack.
    EXPECT_EQ(doubles, program.getDoubleCapacity());
    for (size_t push = 0; push < doubles; ++push) {
        program.currentAddress();
        program.append(0, 0, Opcode::Push, {1});
        program.currentAddress();
        // RationalToDouble pushes one double per round, so as many rounds as there was room for
        // must exceed the old capacity.
        program.append(0, 0, Opcode::RationalToDouble);
    }
    EXPECT_GT(program.getDoubleCapacity(), doubles);
}

}  // namespace
