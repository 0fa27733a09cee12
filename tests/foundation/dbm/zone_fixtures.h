// Small zones written as constraints, and the pool and table counters the sharing tests watch.
#ifndef KALVEX_TESTS_FOUNDATION_DBM_ZONE_FIXTURES_H
#define KALVEX_TESTS_FOUNDATION_DBM_ZONE_FIXTURES_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/intern_table.h"
#include "foundation/dbm/matrix_pool.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm::fixtures {

using Zone = std::vector<RawBound>;

// x <= c, x < c, x >= c, x > c, x - y <= c, x == c.
inline ClockConstraint atMost(uint32_t x, int32_t c) {
    return {x, 0, lessEqual(c)};
}
inline ClockConstraint below(uint32_t x, int32_t c) {
    return {x, 0, lessThan(c)};
}
inline ClockConstraint atLeast(uint32_t x, int32_t c) {
    return {0, x, lessEqual(-c)};
}
inline ClockConstraint above(uint32_t x, int32_t c) {
    return {0, x, lessThan(-c)};
}
inline ClockConstraint differenceAtMost(uint32_t x, uint32_t y, int32_t c) {
    return {x, y, lessEqual(c)};
}

// The closed zone of all non-negative valuations meeting the constraints; must not be empty.
inline Zone makeZone(uint32_t dim, std::initializer_list<ClockConstraint> constraints) {
    Zone zone(size_t{dim} * dim);
    setInit(zone.data(), dim);
    for (const ClockConstraint& c : constraints) {
        if (!constrain(zone.data(), dim, c.i, c.j, c.value)) return {};
    }
    return zone;
}

// Every entry (<=,0): all clocks are 0.
inline Zone zeroZone(uint32_t dim) {
    return Zone(size_t{dim} * dim, lessEqualZero);
}

struct Counters {
    uint64_t bodiesTaken;
    uint64_t bodiesReleased;
    uint32_t interned;

    static Counters now() {
        const MatrixPool& pool = matrixPool();
        return {pool.bodiesTaken, pool.bodiesReleased, internTable().count};
    }
    Counters since(const Counters& before) const {
        return {bodiesTaken - before.bodiesTaken, bodiesReleased - before.bodiesReleased,
                interned - before.interned};
    }
};

}  // namespace dbm::fixtures

#endif
