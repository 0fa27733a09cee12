// Federations written as lists of small zones, and read back in list order.
#ifndef KALVEX_TESTS_FOUNDATION_DBM_FEDERATION_FIXTURES_H
#define KALVEX_TESTS_FOUNDATION_DBM_FEDERATION_FIXTURES_H

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "foundation/dbm/federation.h"
#include "zone_fixtures.h"

namespace dbm::fixtures {

// A federation of its own body holding new DBMs copied from the zones, in the given order.
inline fed_t federationOf(uint32_t dim, std::span<const Zone> zones) {
    fed_t federation(dim);
    for (auto zone = zones.rbegin(); zone != zones.rend(); ++zone) {
        federation.pushNode(FedNode::create(nullptr, matrix_t(zone->data(), dim)));
    }
    return federation;
}

inline fed_t federationOf(uint32_t dim, std::initializer_list<Zone> zones) {
    return federationOf(dim, std::span<const Zone>(zones.begin(), zones.size()));
}

// The federation's DBMs in list order.
inline std::vector<Zone> listOf(const fed_t& federation) {
    std::vector<Zone> zones;
    uint32_t dim = federation.getDimension();
    for (const matrix_t& matrix : federation) {
        zones.emplace_back(matrix.getMatrix(), matrix.getMatrix() + size_t{dim} * dim);
    }
    return zones;
}

// The handles of the federation in list order, to see which DBMs are shared or new.
inline std::vector<matrix_t> handlesOf(const fed_t& federation) {
    return {federation.begin(), federation.end()};
}

// One clock x: low <= x <= high.
inline Zone interval(int32_t low, int32_t high) {
    return makeZone(2, {atLeast(1, low), atMost(1, high)});
}

// Takes the bodies waiting on the free list of dimension 2 and overwrites them, so that a DBM
// released while still in use shows up as changed.
inline std::vector<matrix_t> reuseFreedBodies() {
    std::vector<matrix_t> bodies;
    for (int k = 0; k < 8; ++k)
        bodies.emplace_back(interval(40, 50).data(), 2);
    return bodies;
}

}  // namespace dbm::fixtures

#endif
