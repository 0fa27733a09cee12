// The listing of byte code: one line per instruction, the raw words first and the mnemonic form from
// column 24 on (8-column tabs), as the compiler's debug output shows it.
#include <ostream>
#include <sstream>
#include <string>

#include "compiler/program.h"

namespace {

constexpr size_t mnemonicColumn = 24;

// The mnemonic's leading text: the name, with a blank when operands follow. "clockCopyN" and "call "
// are written as the listings have always shown them.
std::string mnemonicPrefix(Opcode opcode) {
    if (opcode == Opcode::ClockCopyN) return "clockCopyN";
    if (opcode == Opcode::Call) return "call ";
    std::string prefix = opcodeName(opcode);
    if (Program::operandCount(opcode) > 0) prefix += ' ';
    return prefix;
}

}  // namespace

void Program::printInstruction(std::ostream& out, int32_t address) const {
    const Opcode opcode = opcodeAt(address);
    const uint32_t count = operandCount(opcode);
    std::ostringstream buffer;
    buffer << address << ": " << static_cast<uint32_t>(opcode);
    for (uint32_t operand = 0; operand < count; ++operand)
        buffer << ' ' << operandAt(address, operand);
    const std::string words = buffer.str();
    out << words;
    if (words.size() > mnemonicColumn - 1)
        out << "\n\t\t\t";
    else
        out << std::string((mnemonicColumn - 1 - words.size()) / 8 + 1, '\t');

    out << mnemonicPrefix(opcode);
    if (opcode == Opcode::DoublePush) {
        out << doubleOperandAt(address);
    } else {
        for (uint32_t operand = 0; operand < count; ++operand)
            out << (operand > 0 ? " " : "") << operandAt(address, operand);
    }
    out << "\n";
}

std::ostream& operator<<(std::ostream& out, const Program& program) {
    for (int32_t address = 0; address < program.codeSize();
         address += 1 + static_cast<int32_t>(Program::operandCount(program.opcodeAt(address))))
        program.printInstruction(out, address);
    return out;
}
