/*
 * Builds a fixed small system with an empty program over it, and answers clock questions from
 * plain doubles. The constructor notes the index of what it adds, so that tests can write those
 * indices as operands; appendAll then turns their instruction lists into code, and listCode reads
 * code back as text. The order of the additions fixes the slot and clock numbers that tests rely
 * on.
 */
#include "support/test_network.h"

#include <sstream>

#include "runtime/variables.h"

bool TestState::satisfies(int32_t i, int32_t j, double d, bool strict) const {
    // Clocks 5 and 2 with bound 3 differ by exactly 3, which passes the non-strict test and fails
    // the strict one. A clock number out of range throws, through at().
    const double difference = clocks.at(i) - clocks.at(j);
    return strict ? difference < d : difference <= d;
}

bool TestState::satisfies(int32_t i, int32_t j, dbm::RawBound bound) const {
    return satisfies(i, j, static_cast<double>(dbm::boundValue(bound)), dbm::isStrict(bound));
}

Instruction doublePush(double value) {
    const auto [low, high] = Program::doubleWords(value);
    return {Opcode::DoublePush, {low, high}};
}

TestNetwork::TestNetwork() : system(new System()) {
    five = static_cast<int32_t>(system->addConstant(5, false)->getIndex());
    // The first state variable, so it gets integer slot 0, and the three array cells added next
    // get 1 to 3. A variable added between them would shift those slots.
    x = static_cast<int32_t>(system->addStateVariable("x", 0, 10, 0, false)->getIndex());
    array = static_cast<int32_t>(system->addStateVariable("a[0]", -100, 100, 0, false)->getIndex());
    system->addStateVariable("a[1]", -100, 100, 0, false);
    system->addStateVariable("a[2]", -100, 100, 0, false);
    // Takes clock number 0, which makes the next clock, c, number 1.
    system->addClock("t(0)", 0, false);
    clock = static_cast<int32_t>(system->addClock("c", 0, false)->getIndex());
    real = static_cast<int32_t>(system->addFPVariable("r", 0, false)->getIndex());
    function = static_cast<int32_t>(system->addConstant(0, false)->getIndex());
    spawnedConstant = static_cast<int32_t>(system->addConstant(7, true)->getIndex());
    program = new Program(system.get());
}

int32_t TestNetwork::appendAll(const std::vector<Instruction>& instructions) {
    const int32_t first = static_cast<int32_t>(program->getCode().size());
    int32_t position = 0;
    for (const Instruction& instruction : instructions) {
        // Each instruction gets a span of its own, so a test can tell from a position which one it
        // belongs to: the third gets 20 to 25.
        program->append(position, position + 5, instruction.opcode,
                        std::span<const int32_t>(instruction.operands));
        position += 10;
    }
    return first;
}

std::vector<std::string> listCode(const Program& program, int32_t start) {
    std::vector<std::string> lines;
    const std::vector<uint32_t>& code = program.getCode();
    for (int32_t address = start; address < static_cast<int32_t>(code.size());) {
        const Opcode opcode = program.opcodeAt(address);
        std::ostringstream line;
        line << opcodeName(opcode);
        // The two operand words are halves of one double and mean nothing as separate integers, so
        // they are joined before printing.
        if (opcode == Opcode::DoublePush) {
            line << ' ' << Program::wordsToDouble(code[address + 1], code[address + 2]);
        } else {
            for (uint32_t operand = 1; operand <= Program::operandCount(opcode); ++operand)
                line << ' ' << static_cast<int32_t>(code[address + operand]);
        }
        lines.push_back(line.str());
        address += 1 + static_cast<int32_t>(Program::operandCount(opcode));
    }
    return lines;
}

std::vector<std::string> TestNetwork::listing(int32_t start) const {
    return listCode(*program, start);
}
