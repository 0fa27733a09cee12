/*
 * Pins down the exact text of printed bytecode, for one instruction and for a whole listing, and
 * the refusal of words that are no instruction.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/program.h"
#include "foundation/base/exceptions.h"
#include "support/test_network.h"

namespace {

std::string lineAt(const Program& program, int32_t address) {
    std::ostringstream out;
    program.printInstruction(out, address);
    return out.str();
}

TEST(ProgramPrinter, WritesWordsThenTheMnemonicFromColumn24) {
    TestNetwork network;
    Program& program = *network.program;
    // Twelve reserved words move the next instruction to address 12, which gives a two-digit
    // prefix.
    program.reserve(0, 0, 12);
    program.append(0, 0, Opcode::JumpIfZero, {40});
    EXPECT_EQ("12: 43 40\t\tjmpz 40\n", lineAt(program, 12));

    // 23 characters of words take one tab; 24 go on a line of their own.
    const int32_t wide = program.currentAddress();
    program.append(0, 0, Opcode::ClockExprImmediate, {1000, 2, 2147483647});
    EXPECT_EQ("14: 40 1000 2 2147483647\n\t\t\tcexpri 1000 2 2147483647\n", lineAt(program, wide));
    // Emptying the program puts the same instruction at address 0. The prefix is one character
    // shorter, so the words take 23 characters and a single tab reaches column 24.
    program.truncate(0);
    program.append(0, 0, Opcode::ClockExprImmediate, {1000, 2, 2147483647});
    EXPECT_EQ("0: 40 1000 2 2147483647\tcexpri 1000 2 2147483647\n", lineAt(program, 0));
}

TEST(ProgramPrinter, KeepsTheListingsOddSpellings) {
    TestNetwork network;
    Program& program = *network.program;
    program.append(0, 0, Opcode::ClockCopyN, {2});
    program.append(0, 0, Opcode::Call);
    // A double takes two words, low half first: 2.5 is 0 and 1074003968 (0x40040000). The
    // instruction is thus three words long and the next one starts at 3 + 3 = 6.
    const auto [low, high] = Program::doubleWords(2.5);
    program.append(0, 0, Opcode::DoublePush, {low, high});
    program.append(0, 0, Opcode::StoreI, {3, -4});
    program.append(0, 0, Opcode::Halt);

    std::ostringstream listing;
    listing << program;
    EXPECT_EQ(
        "0: 38 2\t\t\tclockCopyN2\n"
        "2: 45\t\t\tcall \n"
        "3: 48 0 1074003968\tdoublePush 2.5\n"
        "6: 23 3 -4\t\tstoreI 3 -4\n"
        "9: 44\t\t\thalt\n",
        listing.str());
}

TEST(ProgramPrinter, RefusesAWordThatDispatchesNowhere) {
    TestNetwork network;
    network.program->reserve(0, 0, 1);
    // Overwrites the reserved word with a value that matches no opcode.
    network.program->patch(0, 0x7fffffff);
    try {
        lineAt(*network.program, 0);
        FAIL() << "the word was printed";
    } catch (const Bug& bug) {
        EXPECT_STREQ("Unsupported operation", bug.what());
    }
}

}  // namespace
