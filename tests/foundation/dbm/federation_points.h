// Federations judged by their grid valuations (see support/point_oracle.h), and random federations
// built from the oracle's sample zones.
#ifndef KALVEX_TESTS_FOUNDATION_DBM_FEDERATION_POINTS_H
#define KALVEX_TESTS_FOUNDATION_DBM_FEDERATION_POINTS_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "support/point_oracle.h"

namespace dbm::points {

inline oracle::Matrix matrixOf(const matrix_t& matrix) {
    uint32_t dim = matrix.getDimension();
    return oracle::Matrix(matrix.getMatrix(), matrix.getMatrix() + size_t{dim} * dim);
}

inline std::vector<oracle::Matrix> matricesOf(const fed_t& federation) {
    std::vector<oracle::Matrix> matrices;
    for (const matrix_t& matrix : federation)
        matrices.push_back(matrixOf(matrix));
    return matrices;
}

inline bool anyContains(const std::vector<oracle::Matrix>& matrices, uint32_t dim,
                        const oracle::Point& point) {
    for (const oracle::Matrix& matrix : matrices) {
        if (oracle::contains(matrix, dim, point)) return true;
    }
    return false;
}

inline oracle::PointSet pointsOf(const fed_t& federation) {
    uint32_t dim = federation.getDimension();
    std::vector<oracle::Matrix> matrices = matricesOf(federation);
    return oracle::PointSet(dim,
                            [&](const oracle::Point& point) { return anyContains(matrices, dim, point); });
}

// The DBMs in the given order, in a body of its own.
inline fed_t federationOf(const std::vector<oracle::Matrix>& zones, uint32_t dim) {
    fed_t federation(dim);
    for (auto zone = zones.rbegin(); zone != zones.rend(); ++zone) {
        federation.pushNode(FedNode::create(nullptr, matrix_t(zone->data(), dim)));
    }
    return federation;
}

// `count` closed non-empty zones picked from the oracle's samples.
inline std::vector<oracle::Matrix> randomZones(uint32_t dim, uint32_t count, std::mt19937& random) {
    std::vector<oracle::Matrix> samples = oracle::sampleZones(dim, count + 4, random);
    std::uniform_int_distribution<size_t> pick(0, samples.size() - 1);
    std::vector<oracle::Matrix> zones;
    for (uint32_t z = 0; z < count; ++z)
        zones.push_back(samples[pick(random)]);
    return zones;
}

// The zone cut by `cuts` random constraints into the non-empty fragments on either side of each, in
// random order: a federation whose union is convex.
inline std::vector<oracle::Matrix> cutIntoFragments(const oracle::Matrix& zone, uint32_t dim, uint32_t cuts,
                                                    std::mt19937& random) {
    std::vector<oracle::Matrix> fragments{zone};
    std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
    for (uint32_t cut = 0; cut < cuts; ++cut) {
        uint32_t i = clock(random);
        uint32_t j = clock(random);
        if (i == j) continue;
        RawBound bound = oracle::randomBound(random, oracle::constantLimit(dim));
        std::vector<oracle::Matrix> next;
        for (const oracle::Matrix& fragment : fragments) {
            oracle::Matrix inside = fragment;
            oracle::Matrix outside = fragment;
            inside[i * dim + j] = std::min(inside[i * dim + j], bound);
            outside[j * dim + i] = std::min(outside[j * dim + i], negateBound(bound));
            if (oracle::referenceClose(inside, dim)) next.push_back(inside);
            if (oracle::referenceClose(outside, dim)) next.push_back(outside);
        }
        fragments = std::move(next);
    }
    std::shuffle(fragments.begin(), fragments.end(), random);
    return fragments;
}

inline std::string describe(const fed_t& federation) {
    std::string text;
    for (const matrix_t& matrix : federation)
        text += oracle::describe(matrixOf(matrix), matrix.getDimension()) + "\n";
    return text.empty() ? "(no DBM)" : text;
}

}  // namespace dbm::points

#endif
