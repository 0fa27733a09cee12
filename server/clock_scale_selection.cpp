// The zone unit of a symbolic job: the finest binary fraction among the clock bounds of its formulas,
// provided the values the search forms from the constants of the model and the query still fit
// zones in that unit.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/clock_constraints.h"
#include "runtime/clock_scale.h"
#include "runtime/extrapolation_info.h"
#include "runtime/symbolic_state.h"
#include "server/model_checker.h"

namespace {

class FractionalBounds : public ExpressionVisitor {
  public:
    void visitDoubleClockExpr(DoubleClockExpr* expression) override { found.push_back(expression); }

    std::vector<const DoubleClockExpr*> found;
};

// Per clock, the largest constant a search compares it with (the larger of its two extrapolation
// bounds); the bounds of supremum and infimum clocks are no constants.
void collectConstants(const ExtrapolationInfo& bounds, std::map<uint32_t, int64_t>& constants) {
    for (const ExtrapolationInfo::BoundMap* map : {&bounds.getLower(), &bounds.getUpper()})
        for (const auto& [clock, value] : *map)
            if (clock != 0 && value > 0 && value <= dbm::maxBoundValue)
                constants[clock] = std::max<int64_t>(constants[clock], value);
}

// A sent zone's bounds are constants of the clocks they bound: x_i - x_j <= c counts for x_i when c is
// positive and for x_j when it is negative.
void collectConstants(const dbm::fed_t& zone, std::map<uint32_t, int64_t>& constants) {
    const uint32_t dim = zone.getDimension();
    for (const dbm::matrix_t& matrix : zone)
        for (uint32_t i = 0; i < dim; ++i)
            for (uint32_t j = 0; j < dim; ++j) {
                const dbm::RawBound bound = matrix(i, j);
                if (i == j || bound == dbm::infinity) continue;
                const int64_t value = dbm::boundValue(bound);
                const uint32_t clock = value > 0 ? i : j;
                if (clock != 0) constants[clock] = std::max(constants[clock], value < 0 ? -value : value);
            }
}

}  // namespace

std::map<uint32_t, int64_t> ModelChecker::clockConstants(AbstractJob& job) const {
    std::map<uint32_t, int64_t> constants;
    // The model's bounds closed under its clock copies with the query's among them, as the searches
    // take them.
    ExtrapolationInfo bounds = propertyBounds(job);
    if (system && !system->hasNumericInvariants && !system->usesFloatingPoint) system->accept(bounds);
    collectConstants(bounds, constants);
    if (job.getStartState() != nullptr) collectConstants(job.getStartState()->getZone(), constants);
    return constants;
}

int64_t ModelChecker::clockConstantSum(const std::map<uint32_t, int64_t>& constants,
                                       const std::set<int32_t>& except) {
    int64_t sum = 0;
    for (const auto& [clock, value] : constants)
        if (except.count(static_cast<int32_t>(clock)) == 0) sum += value;
    return sum;
}

ClockScale ModelChecker::clockScaleOf(AbstractJob& job) const {
    FractionalBounds bounds;
    for (int32_t i = 0; i < job.getExpressionCount(); ++i)
        job.getExpression(i)->accept(bounds);
    int32_t shift = 0;
    const DoubleClockExpr* finest = nullptr;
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
        if (bits > shift || finest == nullptr) finest = expression;
        shift = std::max(shift, bits);
    }
    for (const DoubleClockExpr* expression : bounds.found) {
        int32_t scaled = 0;
        if (!scaledFraction(*expression->getConstantBound(), shift, scaled))
            throw SystemException(
                "The clock bound %s needs a time unit of 1/%d, in which the clock "
                "constants of the model and the query do not all fit",
                expression->getBoundText().c_str(), 1 << shift);
    }
    // A zone relates clocks along chains of constraints, so what must fit is the sum of the clocks'
    // largest constants, not the largest alone.
    const std::map<uint32_t, int64_t> constants = clockConstants(job);
    const int64_t sum = clockConstantSum(constants, {});
    if (sum > largestClockConstantSum) {
        const auto largest =
            std::max_element(constants.begin(), constants.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        throw SystemException(
            "The clock bound %lld of %s cannot be held: zones hold the values a search forms from the "
            "clocks' largest constants only while these sum to at most %lld (here %lld)",
            static_cast<long long>(largest->second),
            system ? system->getClockVariable(static_cast<int32_t>(largest->first))->getName().c_str()
                   : "a clock",
            static_cast<long long>(largestClockConstantSum), static_cast<long long>(sum));
    }
    if (sum > largestClockConstantSum >> shift)
        throw SystemException(
            "The clock bound %s needs a time unit of 1/%d, in which zones hold the values a search "
            "forms from the clocks' largest constants only while these sum to at most %lld (here %lld)",
            finest->getBoundText().c_str(), 1 << shift,
            static_cast<long long>(largestClockConstantSum >> shift), static_cast<long long>(sum));
    return {shift, resetLimit(sum)};
}

int32_t ModelChecker::resetLimit(int64_t constantSum) const {
    // What the constants leave is shared among the clocks: a clock set to at most its share above its
    // constants keeps the sum within the range.
    const int64_t left = largestClockConstantSum - (constantSum << clockScaleShift);
    const size_t clocks = system ? system->getClockIndices().size() : 2;
    return static_cast<int32_t>(std::max<int64_t>(0, left) /
                                static_cast<int64_t>(std::max<size_t>(2, clocks) - 1));
}
