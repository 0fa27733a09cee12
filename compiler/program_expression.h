// A run-time expression whose value is computed by byte code: it runs its Program from its start
// address on the state it is evaluated on.
//
// The Program hands these out through `Program::makeExpression`, which gives the three trivial shapes
// of code (an integer constant, a double constant, a single variable) shared objects instead, so the
// machine never runs for them.
#ifndef KALVEX_COMPILER_PROGRAM_EXPRESSION_H
#define KALVEX_COMPILER_PROGRAM_EXPRESSION_H

#include <cstdint>

#include "compiler/program.h"
#include "runtime/expression.h"

class ProgramExpression : public TrivialExpression {
  public:
    ProgramExpression(ProgramHandle program, int32_t start, const IndexSet& reads, const IndexSet& writes);

    // Its code is opaque to visitors.
    void accept(ExpressionVisitor&) override {}
    // The value the code leaves on top of the value stack, 0 when it leaves none; a double result is in
    // the state's result slot.
    int32_t evaluate(PublicState& state) override;
    int32_t getStart() const noexcept { return start; }
    const ProgramHandle& getProgram() const noexcept { return program; }

  private:
    ProgramHandle program;
    int32_t start;
};

#endif
