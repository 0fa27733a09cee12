// The zone unit of a symbolic job: the finest binary fraction among the clock bounds of its formulas,
// provided every bound of the model and of the query still fits zones in that unit.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/clock_constraints.h"
#include "runtime/clock_scale.h"
#include "runtime/extrapolation_info.h"
#include "server/model_checker.h"

namespace {

class FractionalBounds : public ExpressionVisitor {
  public:
    void visitDoubleClockExpr(DoubleClockExpr* expression) override { found.push_back(expression); }

    std::vector<const DoubleClockExpr*> found;
};

// The largest magnitude of a clock constant the model compares or sets its clocks with; bounds of
// supremum and infimum clocks (infinity) are not constants.
int64_t largestModelConstant(System& system) {
    ExtrapolationInfo bounds;
    system.accept(bounds);
    int64_t largest = 0;
    for (const ExtrapolationInfo::BoundMap* map : {&bounds.getLower(), &bounds.getUpper()})
        for (const auto& [clock, value] : *map)
            if (value > dbm::noBound && value <= dbm::maxBoundValue)
                largest = std::max<int64_t>(largest, std::llabs(value));
    for (const dbm::ClockConstraint& difference : bounds.getDifferences())
        largest = std::max<int64_t>(largest, std::llabs(dbm::boundValue(difference.value)));
    return largest;
}

}  // namespace

int32_t ModelChecker::clockScaleOf(AbstractJob& job) const {
    FractionalBounds bounds;
    for (int32_t i = 0; i < job.getExpressionCount(); ++i)
        job.getExpression(i)->accept(bounds);
    int32_t shift = 0;
    for (const DoubleClockExpr* expression : bounds.found) {
        const std::optional<double> bound = expression->getConstantBound();
        if (!bound)
            throw SystemException(
                "The clock bound %s is not a constant: a symbolic query compares clocks only "
                "with constant values",
                expression->getBoundText().c_str());
        const int32_t bits = fractionBits(*bound);
        if (bits < 0)
            throw SystemException(
                "The clock bound %s is not a binary fraction of at most %d bits, so zones "
                "cannot compare clocks with it exactly",
                expression->getBoundText().c_str(), maxClockScaleShift);
        shift = std::max(shift, bits);
    }
    const int64_t largest = system ? largestModelConstant(*system) << shift : 0;
    for (const DoubleClockExpr* expression : bounds.found) {
        const double bound = *expression->getConstantBound();
        int32_t scaled = 0;
        if (largest > dbm::maxBoundValue || !scaledFraction(bound, shift, scaled))
            throw SystemException(
                "The clock bound %s needs a time unit of 1/%d, in which the clock "
                "constants of the model and the query do not all fit",
                expression->getBoundText().c_str(), 1 << shift);
    }
    return shift;
}
