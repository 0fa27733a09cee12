/*
 * Turns a stretch of a Program's byte code into an expression object that can be evaluated on a
 * state. makeExpression looks at the instruction at the start address and at the one after it, and
 * matches the pair against three trivial shapes; everything else is wrapped in a
 * ProgramExpression, which runs the machine on each evaluation. Constants come from two
 * process-wide tables filled on first use, so equal values share one object.
 */
#include "compiler/program_expression.h"

#include <cmath>
#include <map>

#include "runtime/basic_expressions.h"
#include "runtime/system.h"
#include "runtime/variables.h"

namespace {

// Doubles in numeric order with every NaN as one key after all numbers; 0.0 and -0.0 are one key.
struct DoubleKeyOrder {
    // A plain a < b is false both ways between NaN and any number, which would make NaN equivalent
    // to every key and break the map's ordering. Here (1.0, NaN) gives true while (NaN, 1.0) and
    // (NaN, NaN) give false.
    bool operator()(double a, double b) const noexcept {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    }
};

// Shared by every Program of the process and kept until exit.
std::map<int32_t, base::Handle<Constant>> integerConstants;
std::map<double, base::Handle<DoubleConstant>, DoubleKeyOrder> doubleConstants;

}  // namespace

ProgramExpression::ProgramExpression(ProgramHandle program, int32_t start, const IndexSet& reads,
                                     const IndexSet& writes)
    : program(std::move(program)), start(start) {
    this->reads = reads;
    this->writes = writes;
}

int32_t ProgramExpression::evaluate(PublicState& state) {
    // execute returns where the result lies, not the result itself, so a computed 0 still goes
    // through getValue.
    const int32_t result = program->execute(state, start);
    return result != 0 ? program->getValue(result) : 0;
}

ExpressionHandle Program::makeExpression(int32_t start, const Expression::IndexSet& reads,
                                         const Expression::IndexSet& writes) {
    const int32_t size = codeSize();
    // The bound is tested first because the address after the last instruction equals the code
    // size and has no opcode to read.
    const auto endsWith = [&](int32_t address, Opcode last) {
        return address < size && opcodeAt(address) == last;
    };
    if (start >= 0 && start < size) {
        const Opcode first = opcodeAt(start);
        // An instruction takes one word plus its operands: a Push with its one operand at address
        // 10 puts next at 12.
        const int32_t next = start + 1 + static_cast<int32_t>(operandCount(first));
        if (first == Opcode::Push && endsWith(next, Opcode::Halt)) {
            // operator[] inserts an empty handle for a new value, and the reference lets the next
            // line fill that very entry.
            base::Handle<Constant>& constant = integerConstants[operandAt(start, 0)];
            if (!constant) constant = new Constant(operandAt(start, 0));
            return constant;
        }
        if (first == Opcode::DoublePush && endsWith(next, Opcode::DoubleReturn)) {
            const double value = doubleOperandAt(start);
            base::Handle<DoubleConstant>& constant = doubleConstants[value];
            if (!constant) constant = new DoubleConstant(value);
            return constant;
        }
        if (first == Opcode::Lid && endsWith(next, Opcode::Halt)) {
            // The cast turns a negative index into a huge one, -1 into 4294967295, so a single
            // comparison rejects both ends. A rejected index falls through to the general case.
            const uint32_t index = static_cast<uint32_t>(operandAt(start, 0));
            if (index < system->getStaticVariables().size() + system->getExtendedVariables().size())
                return ExpressionHandle(system->getVariable(static_cast<int32_t>(index)));
        }
    }
    return ExpressionHandle(new ProgramExpression(ProgramHandle(this), start, reads, writes));
}
