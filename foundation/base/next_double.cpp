#include "foundation/base/next_double.h"

#include <cmath>
#include <limits>

namespace base {
namespace {

// A step that is not positive would never get past x.
double usableStep(double step) {
    return step > 0 ? step : std::numeric_limits<double>::denorm_min();
}

}  // namespace

double nextAbove(double x, double step) {
    if (!std::isfinite(x)) return x;
    step = usableStep(step);
    while (!(x + step > x))
        step *= 2;
    return x + step;
}

double nextBelow(double x, double step) {
    if (!std::isfinite(x)) return x;
    step = usableStep(step);
    while (!(x - step < x))
        step *= 2;
    return x - step;
}

}  // namespace base
