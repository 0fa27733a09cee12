// One progress measure of a model in its run-time form: a measure that only counts while its guard
// holds. Where the guard is false the value is the lowest progress there is, so such states fall
// behind every state whose measure counts.
#ifndef KALVEX_EXPLORER_PROGRESS_EXPRESSION_H
#define KALVEX_EXPLORER_PROGRESS_EXPRESSION_H

#include <cstdint>

#include "runtime/expression.h"

class ProgressExpression : public TrivialExpression {
  public:
    // The value of a measure whose guard is false.
    static constexpr int32_t guardFalse = -1073741823;

    ProgressExpression(ExpressionHandle guard, ExpressionHandle measure);

    // The guard, then the measure.
    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState& state) override;

  private:
    ExpressionHandle guard;
    ExpressionHandle measure;
};

#endif
