// Stepping just past a bound: the delay computations on zones need the next representable value
// above or below a real bound.
#ifndef KALVEX_FOUNDATION_BASE_NEXT_DOUBLE_H
#define KALVEX_FOUNDATION_BASE_NEXT_DOUBLE_H

namespace base {

// The first of x + step, x + 2 step, x + 4 step ... that is strictly above x; an infinite x (or NaN)
// is returned as is. step must be positive.
double nextAbove(double x, double step);
// The mirror of nextAbove: the first of x - step, x - 2 step ... strictly below x.
double nextBelow(double x, double step);

}  // namespace base

#endif
