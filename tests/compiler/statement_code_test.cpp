// Statements of function bodies on the machine: loops and branches with their patched jumps, loops over
// a range, the initial values of locals and the way results are returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "support/compiled_model.h"
#include "support/model_runner.h"

using namespace compiler_testing;

namespace {

// x = call, with x holding `input` before.
int32_t callWith(const std::string& function, const std::string& call, int32_t input) {
    // The call is the update of the only edge of P, so it is compiled as an ordinary assignment.
    // Here x is both argument and target: f(x) reads the input before the result replaces it.
    CompiledModel model(document("int x; " + function, process("P", "", update("x = " + call)), "system P;"));
    // The stopping form of this check needs a function returning void, so an error is only
    // recorded here.
    EXPECT_EQ(std::vector<std::string>{}, model.errors()) << function;
    // The layout comes first, because the offset of x is needed to write the input.
    model.layOutGlobals();
    ModelRunner runner(model);
    model.system->getVariable(model.global("x")->getOffset())->setValue(runner.state, input);
    runner.run(model.firstUpdate());
    return runner.value("x");
}

// Compares whole instruction texts, operands included: "assignN 2" does not match "assignN 20".
int32_t count(const std::vector<std::string>& code, const std::string& instruction) {
    return static_cast<int32_t>(std::count(code.begin(), code.end(), instruction));
}

struct StatementCase {
    const char* function;
    std::vector<std::pair<int32_t, int32_t>> inputsAndResults;
};

}  // namespace

TEST(StatementCode, LoopsAndBranchesComputeWhatTheyDescribe) {
    // The range loop over 2..4 builds its digits in order, 2, 23, 234, so a wrong order or a
    // missed value shows in the result. With input 1 the single pass over 2..2 gives 1 + 2 + 10 =
    // 13, and 3..1 runs no pass. The bool set to 5 counts as 1 and the uninitialised int as 0,
    // while the local of type int[2,4] starts at its lower bound 2.
    const std::vector<StatementCase> cases = {
        {"int f(int n) { int s = 0; int i; for (i = 0; i < n; i++) { s += i; } return s; }",
         {{0, 0}, {1, 0}, {4, 6}}},
        {"int f(int n) { int k = 0; while (n > 0) { n--; k++; } return k; }", {{0, 0}, {3, 3}}},
        {"int f(int n) { int k = 0; do { k++; } while (k < n); return k; }", {{0, 1}, {3, 3}}},
        {"int f(int v) { if (v < 0) v = 0; return v; }", {{-4, 0}, {5, 5}}},
        {"int f(int v) { if (v < 0) return -1; else if (v > 0) return 1; else return 0; }",
         {{-7, -1}, {0, 0}, {9, 1}}},
        {"int f(int n) { int s = 0; for (i : int[2,4]) { s = s * 10 + i; } return s + n; }", {{0, 234}}},
        {"int f(int n) { int s = n; for (i : int[2,2]) { s = s + i + 10; } return s; }", {{1, 13}}},
        {"int f(int n) { int s = n; for (i : int[3,1]) { s = s + 100; } return s; }", {{1, 1}}},
        {"int f(int n) { bool b = 5; int c; return b + c; }", {{0, 1}}},
        {"int f(int n) { int[2,4] lowest; return lowest; }", {{0, 2}}},
    };
    for (const StatementCase& statementCase : cases) {
        for (const auto& [input, result] : statementCase.inputsAndResults)
            EXPECT_EQ(result, callWith(statementCase.function, "f(x)", input))
                << statementCase.function << " of " << input;
    }
}

TEST(StatementCode, AForLoopExitsJustBehindItsJumpBack) {
    CompiledModel model(
        document("int f(int n) { int s = 0; int i; for (i = 0; i < n; i++) { s += i; } return s; }"));
    model.layOutGlobals();
    TestState noState;
    // The variable laid out for f holds the address of its first instruction.
    const int32_t entry = model.system->getVariable(model.global("f")->getOffset())->getValue(noState);
    const std::vector<uint32_t>& code = model.program->getCode();
    int32_t exitJump = -1;
    int32_t address = entry;
    // Steps over whole instructions, one word for the opcode plus its operands. Going word by word
    // could take an operand for an opcode.
    for (; address < static_cast<int32_t>(code.size());
         address += 1 + Program::operandCount(model.program->opcodeAt(address))) {
        // The body of f has no branch before the loop, so the first conditional jump is the loop's
        // exit test.
        if (model.program->opcodeAt(address) == Opcode::JumpIfZero) {
            exitJump = address;
            break;
        }
    }
    ASSERT_GE(exitJump, 0);
    const int32_t exit = static_cast<int32_t>(code[static_cast<size_t>(exitJump) + 1]);
    // The jump back is the last instruction of the loop: two words before the exit.
    ASSERT_EQ(Opcode::Jump, model.program->opcodeAt(exit - 2));
    // The jump takes two words: its opcode at exit - 2 and its target at exit - 1.
    const int32_t top = static_cast<int32_t>(code[static_cast<size_t>(exit) - 1]);
    // The loop must return behind the initial assignments, or s and i would be reset on each pass,
    // and before the exit jump, so that i < n is evaluated again.
    EXPECT_GT(top, entry);
    EXPECT_LT(top, exitJump);
}

TEST(StatementCode, AnEmptyRangeLoopAddsNoCode) {
    CompiledModel withLoop(document("int f(int n) { for (i : int[3,1]) { n = n + 100; } return n; }"));
    CompiledModel withoutLoop(document("int f(int n) { return n; }"));
    withLoop.layOutGlobals();
    withoutLoop.layOutGlobals();
    // Both models declare the same f apart from the loop, so equal listings show that no
    // instruction of it remains.
    EXPECT_EQ(functionCode(withoutLoop, "f"), functionCode(withLoop, "f"));
}

TEST(StatementCode, ARecordIsReturnedWithOneAssignment) {
    CompiledModel model(
        document("typedef struct { int p; int q; } Pair; Pair t;"
                 "Pair make(int v) { Pair r = {v, v + 1}; return r; }"));
    model.layOutGlobals();
    const std::vector<std::string> code = functionCode(model, "make");
    // The record has two ints and is copied as one block of two. The count covers the whole body,
    // so setting up r must not use this instruction either.
    EXPECT_EQ(1, count(code, "assignN 2")) << ::testing::PrintToString(code);
}
