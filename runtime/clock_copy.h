// One way a clock's value may flow into another: an update that sets `target` to the value of
// `source` (`y = x`), directly, through a function's reference parameters or into an array element.
#ifndef KALVEX_RUNTIME_CLOCK_COPY_H
#define KALVEX_RUNTIME_CLOCK_COPY_H

#include <cstdint>

struct ClockCopy {
    uint32_t target;
    uint32_t source;

    bool operator<(const ClockCopy& other) const noexcept {
        return target != other.target ? target < other.target : source < other.source;
    }
};

#endif
