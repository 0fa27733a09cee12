// An after-update that adds 1 to a variable on every transition: the "#depth" counter of
// shortest-trace search.
#ifndef KALVEX_RUNTIME_INCREMENT_VARIABLE_H
#define KALVEX_RUNTIME_INCREMENT_VARIABLE_H

#include "runtime/expression.h"
#include "runtime/variables.h"

class IncrementVariable : public TrivialExpression {
  public:
    // The System owns the variable.
    explicit IncrementVariable(Variable* variable) noexcept : variable(variable) {}

    void accept(ExpressionVisitor&) override {}
    // A count past the upper bound is refused by the variable and ignored here.
    int32_t evaluate(PublicState& state) override {
        variable->increment(state, 1);
        return 0;
    }

  private:
    Variable* variable;
};

#endif
