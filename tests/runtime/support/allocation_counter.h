// Counts the calls of the global operator new made by the test executable, so a test can show that a
// hot path allocates nothing once warmed up.
#ifndef KALVEX_TESTS_RUNTIME_SUPPORT_ALLOCATION_COUNTER_H
#define KALVEX_TESTS_RUNTIME_SUPPORT_ALLOCATION_COUNTER_H

#include <cstddef>

namespace allocation_counter {

// Allocations through operator new since the program started.
size_t count() noexcept;

}  // namespace allocation_counter

#endif
