/*
 * Feeds short instruction sequences to a Program and compares its text listing with the code
 * expected after constant folding. Folding happens during append: the new instruction is matched
 * against the instructions whose addresses are still in the folding window, so the tests look at
 * code, positions and window together. TestNetwork supplies the program, the variable indices and
 * a state to run on. Its appendAll gives instruction i of a call the span from 10 * i to 10 * i +
 * 5, which is how a test can tell which instruction a position came from. The last group of tests
 * covers editing the code after it was appended, by truncation or as temporary code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/program.h"
#include "foundation/base/exceptions.h"
#include "runtime/runtime_errors.h"
#include "support/test_network.h"

namespace {

using O = Opcode;
using Lines = std::vector<std::string>;

// Tests built on this fixture expect rewritten code, so they are skipped when the optimiser is
// off. Tests that hold under either setting, or that need the folder off, use plain TEST and so
// bypass this check.
class ConstantFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Program::isOptimiserEnabled()) GTEST_SKIP() << "the folder is switched off in this run";
    }
};

struct FoldCase {
    const char* name;
    std::vector<Instruction> code;
    // The expected listing has one text per instruction, with the operands after the opcode's
    // name, and not one per code word.
    Lines folded;
};

// Each case appends a sequence and expects the shortest form the folder reaches. A result can
// itself be folded again: 2 * 3 becomes push 6, which then meets push 4 and plus and ends as push
// 10. Cases whose name ends in "stays", and the integer division, must come out unchanged, because
// an error or an unsuitable value has to be left for the run to deal with.
TEST_F(ConstantFolder, RewritesTheTailOfTheCode) {
    TestNetwork layout;
    const int32_t x = layout.x, five = layout.five, real = layout.real, array = layout.array;
    const std::string xs = std::to_string(x), arrays = std::to_string(array), reals = std::to_string(real);
    // Some results worked out: an array operand pair of 4 and 3 means four cells of size 3, so
    // base 5 and index 2 give 5 + 2 * 3 = 11, while index 5 is not below 4 and is left alone. A
    // clock bound is stored as twice its value, plus one when not strict, so 3 becomes 7 or 6. The
    // largest int32_t plus 1 wraps to the smallest. Negating 5 and adding not 0, which is 1, gives
    // -4.
    const std::vector<FoldCase> cases = {
        {"cascade of constant arithmetic",
         {{O::Push, {2}}, {O::Push, {3}}, {O::Mult, {}}, {O::Push, {4}}, {O::Plus, {}}},
         {"push 10"}},
        {"constant array cell", {{O::Push, {5}}, {O::Push, {2}}, {O::Array, {4, 3}}}, {"push 11"}},
        {"array index out of range stays",
         {{O::Push, {3}}, {O::Push, {5}}, {O::Array, {4, 1}}},
         {"push 3", "push 5", "array 4 1"}},
        {"non-strict clock constraint",
         {{O::Push, {1}}, {O::Push, {2}}, {O::Push, {3}}, {O::ClockExpr, {0}}},
         {"cexpri 1 2 7"}},
        {"strict clock constraint",
         {{O::Push, {1}}, {O::Push, {2}}, {O::Push, {3}}, {O::ClockExpr, {1}}},
         {"cexpri 1 2 6"}},
        {"clock bound beyond the zone's range stays",
         {{O::Push, {1}}, {O::Push, {2}}, {O::Push, {1073741823}}, {O::ClockExpr, {1}}},
         {"push 1", "push 2", "push 1073741823", "cexpr 1"}},
        {"division is left to run time",
         {{O::Push, {7}}, {O::Push, {0}}, {O::Div, {}}},
         {"push 7", "push 0", "div"}},
        {"wrapping sum", {{O::Push, {2147483647}}, {O::Push, {1}}, {O::Plus, {}}}, {"push -2147483648"}},
        {"constant minimum", {{O::Push, {4}}, {O::Push, {-4}}, {O::Min, {}}}, {"push -4"}},
        {"negation and not",
         {{O::Push, {5}}, {O::UnaryMinus, {}}, {O::Push, {0}}, {O::Not, {}}, {O::Plus, {}}},
         {"push -4"}},
        {"push then load", {{O::Push, {x}}, {O::Load, {}}}, {"lid " + xs}},
        {"load of a constant", {{O::Push, {five}}, {O::Load, {}}}, {"push 5"}},
        {"extended constant stays",
         {{O::Lid, {layout.spawnedConstant}}},
         {"lid " + std::to_string(layout.spawnedConstant)}},
        {"adding zero", {{O::Lid, {x}}, {O::Push, {0}}, {O::Plus, {}}}, {"lid " + xs}},
        {"multiplying by one", {{O::Lid, {x}}, {O::Push, {1}}, {O::Mult, {}}}, {"lid " + xs}},
        {"constant store",
         {{O::Push, {x}}, {O::Push, {3}}, {O::Store, {}}, {O::Pop, {}}},
         {"storeIPop " + xs + " 3"}},
        {"copy of a constant", {{O::Push, {4}}, {O::Copy, {}}}, {"push 4", "push 4"}},
        {"swap of two operands", {{O::Push, {1}}, {O::Lid, {x}}, {O::Swap, {}}}, {"lid " + xs, "push 1"}},
        {"double negation of a comparison",
         {{O::Lid, {x}}, {O::Lid, {array}}, {O::Less, {}}, {O::Not, {}}, {O::Not, {}}},
         {"lid " + xs, "lid " + arrays, "lt"}},
        {"load and store become an assignment",
         {{O::Push, {array}}, {O::Lid, {x}}, {O::Load, {}}, {O::Store, {}}},
         {"push " + arrays, "lid " + xs, "assignN 1"}},
        {"load and store of several cells",
         {{O::Push, {array}}, {O::Lid, {x}}, {O::LoadN, {2}}, {O::StoreN, {2}}},
         {"push " + arrays, "lid " + xs, "assignN 2"}},
        {"single-cell forms", {{O::Lid, {x}}, {O::LoadN, {1}}}, {"lid " + xs, "load"}},
        {"constant ratio", {{O::Push, {1}}, {O::Push, {4}}, {O::RationalToDouble, {}}}, {"doublePush 0.25"}},
        {"integer to double", {{O::Push, {3}}, {O::IntToDouble, {}}}, {"doublePush 3"}},
        {"double arithmetic",
         {doublePush(2.5), doublePush(1e-20), {O::DoubleDiv, {}}},
         {"doublePush 2.5e+20"}},
        {"double function",
         {doublePush(16), {O::DoubleSqrt, {}}, doublePush(1), {O::DoubleMul, {}}},
         {"doublePush 4"}},
        {"square of a variable",
         {{O::Push, {real}}, {O::DoubleLoad, {}}, doublePush(2.0), {O::DoublePow, {}}},
         {"push " + reals, "doubleLoad", "push 2", "doubleInt"}},
        {"square root of a variable",
         {{O::Push, {real}}, {O::DoubleLoad, {}}, doublePush(0.5), {O::DoublePow, {}}},
         {"push " + reals, "doubleLoad", "doubleSqrt"}},
        {"first power of a variable",
         {{O::Push, {real}}, {O::DoubleLoad, {}}, doublePush(1.0), {O::DoublePow, {}}},
         {"push " + reals, "doubleLoad"}},
        {"adding double zero",
         {{O::Push, {real}}, {O::DoubleLoad, {}}, doublePush(0.0), {O::DoublePlus, {}}},
         {"push " + reals, "doubleLoad"}},
    };
    // A new network for each case keeps the window and the code of the previous one out of the
    // result. The indices inside the cases were read from another TestNetwork, so this relies on
    // every TestNetwork numbering its variables alike.
    for (const FoldCase& foldCase : cases) {
        TestNetwork network;
        network.appendAll(foldCase.code);
        EXPECT_EQ(foldCase.folded, network.listing()) << foldCase.name;
    }
}

// Unlike integer division, which waits for the run, a constant ratio or double operation with a
// bad operand throws from append itself. The failing instruction is the last one in each case. In
// the ratio case a leading lid moves the first operand to index 1, so its span 10 to 15 differs
// from the operator's 30 to 35.
TEST_F(ConstantFolder, ConstantErrorsAreRaisedWhileAppending) {
    struct ErrorCase {
        std::vector<Instruction> code;
        const char* message;
        std::pair<int32_t, int32_t> position;
    };
    const std::vector<ErrorCase> cases = {
        // The ratio's error carries the position of its first operand.
        {{{O::Lid, {1}}, {O::Push, {1}}, {O::Push, {0}}, {O::RationalToDouble, {}}},
         "Division by zero",
         {10, 15}},
        // A double error carries the position of the operator or function it folds.
        {{doublePush(2.5), doublePush(0.0), {O::DoubleDiv, {}}}, "Division by zero", {20, 25}},
        {{doublePush(-8), doublePush(0.5), {O::DoublePow, {}}}, "Bad value for pow", {20, 25}},
        {{doublePush(0), {O::DoubleLn, {}}}, "ln of non-positive", {10, 15}},
        {{doublePush(-1), {O::DoubleLog, {}}}, "log of non-positive", {10, 15}},
        {{doublePush(-1), {O::DoubleSqrt, {}}}, "sqrt of negative", {10, 15}},
    };
    for (const ErrorCase& errorCase : cases) {
        TestNetwork network;
        try {
            network.appendAll(errorCase.code);
            ADD_FAILURE() << errorCase.message << " was not raised";
        } catch (const CannotEvaluateExpression& failure) {
            EXPECT_STREQ(errorCase.message, failure.what());
            EXPECT_EQ(errorCase.position, failure.getPosition()) << errorCase.message;
        }
        // The code is kept as appended up to the failing fold.
        EXPECT_EQ(errorCase.code.size(), network.listing().size()) << errorCase.message;
    }
}

// A rule may only join instructions that are certain to run one after the other. Asking for the
// current address makes that address a possible jump target, so push 1 before it must not merge
// with push 2 and plus after it, although 1 + 2 would otherwise fold to push 3.
TEST_F(ConstantFolder, BarriersStopFolding) {
    TestNetwork network;
    Program& program = *network.program;
    program.append(0, 0, O::Push, {1});
    program.currentAddress();
    program.append(0, 0, O::Push, {2});
    program.append(0, 0, O::Plus);
    EXPECT_EQ((Lines{"push 1", "push 2", "plus"}), network.listing());

    // Both opcodes end a run of code, so nothing before them can be combined with what follows.
    // The window is empty right after them, and the next push becomes its only entry, at the
    // address where the code ended.
    for (Opcode end : {O::Halt, O::Return}) {
        program.append(0, 0, O::Push, {3});
        program.append(0, 0, end);
        EXPECT_TRUE(program.getFoldingWindow().empty()) << opcodeName(end);
        const int32_t next = static_cast<int32_t>(program.getCode().size());
        program.append(0, 0, O::Push, {4});
        EXPECT_EQ(std::vector<int32_t>{next}, program.getFoldingWindow()) << opcodeName(end);
    }

    // This address cuts off the push 4 left by the loop and also serves as the point from which
    // the listing below starts.
    const int32_t afterReserve = program.currentAddress();
    program.append(0, 0, O::Push, {3});
    // The reserved word shows up as a nop to be filled in later, so it has to keep its place:
    // folding 3 + 4 across it would remove it.
    program.reserve(0, 0, 1);
    program.append(0, 0, O::Push, {4});
    program.append(0, 0, O::Plus);
    EXPECT_EQ((Lines{"push 3", "nop", "push 4", "plus"}), network.listing(afterReserve));
}

// The three pushes and the clock expression become one instruction of four words, an opcode and
// three operands. Positions are kept per word, so all four words, 2 to 5, must carry the span of
// push 1, the first instruction consumed. The lid takes words 0 and 1 and is not part of the rule.
TEST_F(ConstantFolder, FoldedSpansComeFromTheFirstInstructionOfTheRule) {
    TestNetwork network;
    network.appendAll(
        {{O::Lid, {network.x}}, {O::Push, {1}}, {O::Push, {2}}, {O::Push, {3}}, {O::ClockExpr, {0}}});
    const std::vector<Program::Position>& positions = network.program->getPositions();
    ASSERT_EQ(6u, positions.size());
    for (size_t word = 2; word < 6; ++word)
        EXPECT_EQ(Program::Position(10, 15), positions[word]);
}

// Each lid takes two words, so the three start at 0, 2 and 4. Cutting at 4 drops the last one, and
// its entry must leave the window too, or a later fold would reach for code that no longer exists.
TEST(ProgramEditing, TruncateKeepsTheWindowBelowTheCut) {
    TestNetwork network;
    Program& program = *network.program;
    program.currentAddress();
    network.appendAll({{O::Lid, {network.x}}, {O::Lid, {network.x}}, {O::Lid, {network.x}}});
    program.truncate(4);
    EXPECT_EQ((std::vector<int32_t>{0, 2}), program.getFoldingWindow());
    EXPECT_EQ(4u, program.getPositions().size());
}

TEST(ProgramEditing, TemporaryCodeLeavesCodeSpansAndWindowAsTheyWere) {
    TestNetwork network;
    Program& program = *network.program;
    network.appendAll({{O::Lid, {network.x}}, {O::Push, {2}}});
    const std::vector<uint32_t> code = program.getCode();
    const std::vector<Program::Position> positions = program.getPositions();
    const std::vector<int32_t> window = program.getFoldingWindow();

    // The address returned here is both where execution starts and what endTemporary needs to cut
    // the code back. The temporary code ends in its own halt, so the run stops before the cut.
    const int32_t start = program.beginTemporary();
    network.appendAll({{O::Push, {7}}, {O::Push, {8}}, {O::Plus, {}}, {O::Halt, {}}});
    EXPECT_EQ(15, program.getValue(program.execute(network.state, start)));
    program.endTemporary(start);

    EXPECT_EQ(code, program.getCode());
    EXPECT_EQ(positions, program.getPositions());
    EXPECT_EQ(window, program.getFoldingWindow());
    // The restored window still folds with what follows.
    program.append(0, 0, O::Plus);
    EXPECT_EQ((Lines{"lid " + std::to_string(network.x), "push 2", "plus"}), network.listing());
}

// Values computed at every spawn are temporary code: the stacks are sized for the code that stays.
TEST(ProgramEditing, RepeatedTemporaryCodeDoesNotGrowTheStacks) {
    TestNetwork network;
    Program& program = *network.program;
    const auto evaluate = [&] {
        const int32_t start = program.beginTemporary();
        for (int32_t push = 0; push < 50; ++push) {
            program.currentAddress();
            program.append(0, 0, O::Push, {push});
            program.append(0, 0, O::IntToDouble);
        }
        program.append(0, 0, O::Halt);
        program.execute(network.state, start);
        program.endTemporary(start);
    };
    // The first evaluation may still enlarge the stacks, so the capacities are read after it. Were
    // the temporary code counted towards the size each time, the 1000 rounds below would raise
    // them.
    evaluate();
    const size_t valueCapacity = program.getValueCapacity();
    const size_t doubleCapacity = program.getDoubleCapacity();
    for (int round = 0; round < 1000; ++round)
        evaluate();
    EXPECT_EQ(valueCapacity, program.getValueCapacity());
    EXPECT_EQ(doubleCapacity, program.getDoubleCapacity());
}

// With the folder off, 2 * 3 stays as three instructions, and the ratio 1 / 0, which the folder
// would reject during append, is accepted and left for the run.
TEST(ProgramEditing, SwitchedOffFolderKeepsCodeAsAppended) {
    if (Program::isOptimiserEnabled()) GTEST_SKIP() << "the folder is on in this run";
    TestNetwork network;
    network.appendAll({{O::Push, {2}},
                       {O::Push, {3}},
                       {O::Mult, {}},
                       {O::Push, {1}},
                       {O::Push, {0}},
                       {O::RationalToDouble, {}}});
    EXPECT_EQ((Lines{"push 2", "push 3", "mult", "push 1", "push 0", "rational2Double"}), network.listing());
}

// The count is of operand words: a double push has 2 because its value fills two 32-bit words. A
// number that is no opcode throws Bug instead of yielding a count, since a wrong count would make
// a walk over the code lose its place.
TEST(ProgramEditing, OperandCountsRefuseOpcodesOutsideTheSet) {
    EXPECT_EQ(3u, Program::operandCount(Opcode::ClockExprImmediate));
    EXPECT_EQ(2u, Program::operandCount(Opcode::DoublePush));
    EXPECT_EQ(0u, Program::operandCount(Opcode::Nop));
    for (uint32_t outside : {85u, 0xffffffffu}) {
        try {
            Program::operandCount(static_cast<Opcode>(outside));
            ADD_FAILURE() << outside << " was accepted";
        } catch (const Bug& bug) {
            EXPECT_STREQ("Unsupported operation", bug.what());
        }
    }
}

}  // namespace
