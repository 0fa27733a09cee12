// A source span: character positions counted continuously over all text fragments of a model, so
// one pair of numbers locates any node without knowing which fragment it came from.
#ifndef KALVEX_LANGUAGE_MODEL_POSITION_H
#define KALVEX_LANGUAGE_MODEL_POSITION_H

#include <cstdint>
#include <limits>

namespace Ardun {

struct position_t {
    int32_t start = 0;
    int32_t end = std::numeric_limits<int32_t>::max();

    // The default span, (0, 2147483647), marks a node made without a source location.
    constexpr position_t() = default;
    constexpr position_t(int32_t start, int32_t end) : start(start), end(end) {}

    friend constexpr bool operator==(const position_t&, const position_t&) = default;
};

}  // namespace Ardun

#endif
