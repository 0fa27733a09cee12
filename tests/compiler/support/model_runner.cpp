/*
 * Lists compiled code as text and runs single expressions against a model's variables. ModelRunner
 * appends each expression to the end of the model's one program and starts execution there, so
 * code from earlier runs stays in place. Its runs also share one state: what an update stores is
 * there for the next run and for value().
 */
#include "support/model_runner.h"

#include <algorithm>

#include "compiler/symbol.h"
#include "runtime/system.h"
#include "runtime/variables.h"

namespace compiler_testing {

std::vector<std::string> instructions(const Program& program, int32_t start, int32_t end) {
    const std::vector<uint32_t>& code = program.getCode();
    const int32_t last = end < 0 ? static_cast<int32_t>(code.size()) : end;
    std::vector<std::string> lines;
    // Start must be the first word of an instruction, since operands are told from opcodes only by
    // stepping. An opcode with two operands at address 4 takes words 4 to 6, so the next is read
    // at 7.
    for (int32_t address = start; address < last;) {
        const Opcode opcode = program.opcodeAt(address);
        std::string line = opcodeName(opcode);
        const uint32_t operands = Program::operandCount(opcode);
        for (uint32_t i = 1; i <= operands; ++i)
            line += " " + std::to_string(static_cast<int32_t>(code[static_cast<size_t>(address) + i]));
        lines.push_back(line);
        address += 1 + static_cast<int32_t>(operands);
    }
    return lines;
}

std::vector<std::string> functionCode(CompiledModel& model, const std::string& function) {
    TestState noState;
    // The function's own variable holds its entry address as its value.
    const int32_t entry = model.system->getVariable(model.global(function)->getOffset())->getValue(noState);
    return instructions(*model.program, entry);
}

ModelRunner::ModelRunner(CompiledModel& model) : model(model) {
    fitState();
}

void ModelRunner::fitState() {
    const System& system = *model.system;
    const auto fit = [](auto& values, int32_t count) {
        // Sizes only grow, so values left by earlier runs survive.
        values.resize(std::max(values.size(), static_cast<size_t>(count)));
    };
    fit(state.variables, system.getIntSlotCount());
    fit(state.metaVariables, system.getMetaSlotCount());
    fit(state.fpVariables, system.getFPSlotCount());
    fit(state.clocks, static_cast<int32_t>(system.getClockIndices().size()) + 1);
}

int32_t ModelRunner::run(const Ardun::expression_t& expression) {
    // Taken before compiling, because compileRValue moves the end of the code.
    const int32_t start = model.program->currentAddress();
    model.compiler->compileRValue(expression);
    model.program->append(0, 0, Opcode::Halt);
    // Compiling may have added variables; their slots must exist before the code runs.
    fitState();
    const int32_t result = model.program->execute(state, start);
    return result != 0 ? model.program->getValue(result) : 0;
}

int32_t ModelRunner::value(const std::string& global) {
    return model.system->getVariable(model.global(global)->getOffset())->getValue(state);
}

}  // namespace compiler_testing
