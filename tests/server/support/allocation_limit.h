// Makes the global operator new of the test executable refuse large requests for a while, as a server
// that runs out of memory does: while a limit is in force, every request above it throws
// std::bad_alloc.
#ifndef KALVEX_TESTS_SERVER_SUPPORT_ALLOCATION_LIMIT_H
#define KALVEX_TESTS_SERVER_SUPPORT_ALLOCATION_LIMIT_H

#include <cstddef>

class AllocationLimit {
  public:
    explicit AllocationLimit(size_t largest) noexcept;
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
    // Lifts the limit.
    ~AllocationLimit();
};

#endif
