// The byte code of one compiled system and the machine that runs it.
//
// Code is a vector of 32-bit words: each instruction is a dispatch word, the machine's own entry for
// the opcode (an offset from the machine's first handler, so it stays one word on 64-bit builds),
// followed by its operand words; a double constant is two words, low half first. Every word has the
// source span of its instruction. The compiler appends one instruction at a time and the constant
// folder rewrites the tail of the code after each append, within the folding window: the instructions
// appended since the last barrier (a jump target or start address taken, a reservation, temporary
// code, halt or return). The two stacks of the machine live here and are sized from the pushes of all
// appended code, so a run never grows them and never tests their bounds.
//
// The Program points to its System without holding it: the System's edges hold expressions that hold
// the Program, and whoever runs the code keeps the System alive.
#ifndef KALVEX_COMPILER_PROGRAM_H
#define KALVEX_COMPILER_PROGRAM_H

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "compiler/opcode.h"
#include "foundation/base/object.h"
#include "foundation/base/random_generator.h"
#include "runtime/expression.h"

class System;
class PublicState;
class ProcessSpawner;

class Program : public base::Object {
  public:
    // (start, end) in the model text.
    using Position = std::pair<int32_t, int32_t>;

    static constexpr size_t initialCodeReserve = 4000;
    static constexpr size_t initialValueCapacity = 1024;
    static constexpr size_t initialDoubleCapacity = 512;

    explicit Program(System* system);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Operand words that follow the opcode; Bug "Unsupported operation" beyond the set.
    static uint32_t operandCount(Opcode opcode);
    // False for the whole process when KALVEX_DISABLE_OPTIMISER was set at start-up.
    static bool isOptimiserEnabled() noexcept;
    // The two operand words of a doublePush of the value: low half, high half.
    static std::pair<int32_t, int32_t> doubleWords(double value) noexcept;
    static double wordsToDouble(uint32_t low, uint32_t high) noexcept;

    // Appends one instruction, then folds the tail. Bug when the operands do not number operandCount.
    void append(int32_t start, int32_t end, Opcode opcode, std::span<const int32_t> operands);
    void append(int32_t start, int32_t end, Opcode opcode, std::initializer_list<int32_t> operands = {}) {
        append(start, end, opcode, std::span<const int32_t>(operands.begin(), operands.size()));
    }
    // The address of the next instruction; no folding reaches back across it.
    int32_t currentAddress();
    // Bug "Unsupported operation" when the word there is no dispatch word.
    Opcode opcodeAt(int32_t address) const;
    void patch(int32_t address, int32_t value);
    void patchOpcode(int32_t address, Opcode opcode);
    // Appends `count` nops to be patched later and returns the first one's address.
    int32_t reserve(int32_t start, int32_t end, int32_t count);
    // Cuts the code back to `address` words.
    void truncate(int32_t address);
    // Code appended between these two is run once and thrown away; the code, the folding window and the
    // pushes counted for the stacks are left exactly as they were (the stacks keep their size), so
    // evaluating at every spawn does not grow them.
    int32_t beginTemporary();
    void endTemporary(int32_t address);

    // Runs from `start` on the state until halt; returns the value-stack index of the result, or the
    // index of the run's floor (0 for a run that is not nested) when nothing was pushed.
    // CannotEvaluateExpression at the failing instruction's span.
    int32_t execute(PublicState& state, int32_t start);
    // The constant folder over the folding window.
    void optimise();
    // A Constant, DoubleConstant or Variable for the three trivial shapes of code, else a
    // ProgramExpression.
    ExpressionHandle makeExpression(int32_t start, const Expression::IndexSet& reads,
                                    const Expression::IndexSet& writes);

    // One listing line: "address: opcode operands", padded to column 24, then the mnemonic form.
    void printInstruction(std::ostream& out, int32_t address) const;
    friend std::ostream& operator<<(std::ostream& out, const Program& program);

    // Installs the machine's dispatch words, index = opcode.
    void setHandlerTable(const uint32_t* words);

    int32_t getValue(int32_t index) const { return valueStack[static_cast<size_t>(index)]; }
    // The doubles the last run left, bottom first, and how many.
    const double* getDoubles() const noexcept { return doubleStack.get(); }
    int32_t getDoubleTop() const noexcept { return doubleTop; }
    // Where the results of the next run start: a run nested in another (code run while a spawn
    // compiles a process) leaves its values above those of the run it interrupted.
    int32_t getValueFloor() const noexcept { return valueBase; }
    int32_t getDoubleFloor() const noexcept { return doubleBase; }
    System* getSystem() const noexcept { return system; }
    void setSpawner(ProcessSpawner* newSpawner) noexcept { spawner = newSpawner; }
    ProcessSpawner* getSpawner() const noexcept { return spawner; }
    const std::vector<uint32_t>& getCode() const noexcept { return code; }
    const std::vector<Position>& getPositions() const noexcept { return positions; }
    const std::vector<int32_t>& getFoldingWindow() const noexcept { return window; }
    size_t getValueCapacity() const noexcept { return valueCapacity; }
    size_t getDoubleCapacity() const noexcept { return doubleCapacity; }

  private:
    class NestedRun;

    int32_t run(PublicState* state, int32_t start);
    void growStacks();
    void appendWords(const Position& position, Opcode opcode, const int32_t* operands, uint32_t count);
    // The dispatch word of the opcode.
    uint32_t word(Opcode opcode) const noexcept { return handlers[static_cast<uint32_t>(opcode)]; }
    int32_t operandAt(int32_t address, uint32_t operand) const {
        return static_cast<int32_t>(code[static_cast<size_t>(address) + 1 + operand]);
    }
    double doubleOperandAt(int32_t address) const;
    Position positionAt(int32_t address) const { return positions[static_cast<size_t>(address)]; }
    int32_t codeSize() const noexcept { return static_cast<int32_t>(code.size()); }

    // The folder's rules by the number of instructions they look at; true when one applied.
    bool foldFour();
    bool foldThree();
    bool foldTwo();
    bool foldOne();

    uint32_t handlers[opcodeCount] = {};
    std::map<uint32_t, Opcode> opcodes;
    System* system;
    std::vector<uint32_t> code;
    std::vector<Position> positions;
    std::unique_ptr<int32_t[]> valueStack;
    std::unique_ptr<double[]> doubleStack;
    int32_t doubleTop = 0;
    size_t valueCapacity = initialValueCapacity;
    size_t doubleCapacity = initialDoubleCapacity;
    // Upper bounds of what runs can push, the floor included.
    size_t valuePushes = 1;
    size_t doublePushes = 1;
    // Where the floor of the next run goes: above the live part of a run that waits on a nested one.
    int32_t valueBase = 0;
    int32_t doubleBase = 0;
    std::vector<int32_t> window;
    // What beginTemporary puts aside until its code is thrown away.
    struct SuspendedTail {
        std::vector<int32_t> window;
        size_t valuePushes;
        size_t doublePushes;
    };
    std::vector<SuspendedTail> suspendedTails;
    base::RandomGenerator random;
    ProcessSpawner* spawner = nullptr;
};

using ProgramHandle = base::Handle<Program>;

#endif
