// A small network for byte-code tests: a handful of variables of every kind, a state to run on, and
// helpers that append instruction lists and run them.
#ifndef KALVEX_TESTS_COMPILER_SUPPORT_TEST_NETWORK_H
#define KALVEX_TESTS_COMPILER_SUPPORT_TEST_NETWORK_H

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/program.h"
#include "runtime/public_state.h"
#include "runtime/system.h"

// Plain value vectors and clock values; asSymbolic and asConcrete answer what the test sets.
class TestState : public PublicState {
  public:
    TestState() : variables(8, 0), metaVariables(2, 0), fpVariables(4, 0), clocks(4, 0) {}

    int32_t* getVariables() override { return variables.data(); }
    const int32_t* getVariables() const override { return variables.data(); }
    double* getFPVariables() override { return fpVariables.data(); }
    const double* getFPVariables() const override { return fpVariables.data(); }
    int32_t* getMetaVariables() override { return metaVariables.data(); }
    bool constrain(const dbm::ClockConstraint*, uint32_t) override { return true; }
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override;
    bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const override;
    void resetClock(int32_t clock, int32_t value) override { clocks.at(clock) = value; }
    void copyClock(int32_t i, int32_t j) override { clocks.at(i) = clocks.at(j); }
    Location* getLocation(int32_t) const override { return nullptr; }
    System* getSystem() const override { return nullptr; }
    void setClockValue(int32_t clock, double value) override { clocks.at(clock) = value; }
    void getClockValue(int32_t clock, double& value) const override { value = clocks.at(clock); }
    SymbolicState* asSymbolic() override { return symbolic; }
    ConcreteState* asConcrete() override { return concrete; }

    std::vector<int32_t> variables;
    std::vector<int32_t> metaVariables;
    std::vector<double> fpVariables;
    std::vector<double> clocks;
    SymbolicState* symbolic = nullptr;
    ConcreteState* concrete = nullptr;
};

// One instruction as a test writes it.
struct Instruction {
    Opcode opcode;
    std::vector<int32_t> operands;
};

Instruction doublePush(double value);

// "name operand operand" per instruction of the program from `start` on; a doublePush shows its double.
std::vector<std::string> listCode(const Program& program, int32_t start = 0);

struct TestNetwork {
    TestNetwork();

    // Appends each instruction with the span (10 i, 10 i + 5) for the i-th, and returns the address of
    // the first.
    int32_t appendAll(const std::vector<Instruction>& instructions);
    // "name operand operand" per instruction from `start` on; a doublePush shows its double.
    std::vector<std::string> listing(int32_t start = 0) const;

    SystemHandle system;
    ProgramHandle program;
    TestState state;
    // Variable indices.
    int32_t five;             // the constant 5
    int32_t x;                // [0, 10], integer slot 0
    int32_t array;            // three cells in [-100, 100], slots 1 to 3
    int32_t clock;            // clock 1
    int32_t real;             // floating-point slot 0
    int32_t function;         // a constant holding a code address, set by the test
    int32_t spawnedConstant;  // 7, a constant of the extended part
};

#endif
