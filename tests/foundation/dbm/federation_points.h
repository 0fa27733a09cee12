// Federations judged by their grid valuations (see support/point_oracle.h), and random federations
// built from the oracle's sample zones.
#ifndef KALVEX_TESTS_FOUNDATION_DBM_FEDERATION_POINTS_H
#define KALVEX_TESTS_FOUNDATION_DBM_FEDERATION_POINTS_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "federation_fixtures.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "support/point_oracle.h"

namespace dbm::points {

// Turns federations into sets of grid points and builds random zone lists, so that tests can
// compare federations by the valuations they hold instead of by their matrices. The zones are
// listed once per federation, and a point belongs to the union as soon as one matrix contains it;
// an empty list contains no point. The random builders advance the caller's generator, so a result
// repeats only with the same seed and the same order of calls.
inline bool anyContains(const std::vector<oracle::Matrix>& matrices, uint32_t dim,
                        const oracle::Point& point) {
    for (const oracle::Matrix& matrix : matrices) {
        if (oracle::contains(matrix, dim, point)) return true;
    }
    return false;
}

inline oracle::PointSet pointsOf(const fed_t& federation) {
    uint32_t dim = federation.getDimension();
    std::vector<oracle::Matrix> matrices = fixtures::listOf(federation);
    return oracle::PointSet(dim,
                            [&](const oracle::Point& point) { return anyContains(matrices, dim, point); });
}

// `count` closed non-empty zones picked from the oracle's samples.
inline std::vector<oracle::Matrix> randomZones(uint32_t dim, uint32_t count, std::mt19937& random) {
    std::vector<oracle::Matrix> samples = oracle::sampleZones(dim, count + 4, random);
    // Picks are made with replacement, so one zone can come twice. The samples must not be empty,
    // or size() - 1 would wrap around.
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
        // A clock compared with itself cuts nothing, yet the round is used up; in dimension 1 no
        // cut is ever made.
        if (i == j) continue;
        RawBound bound = oracle::randomBound(random, oracle::constantLimit(dim));
        std::vector<oracle::Matrix> next;
        for (const oracle::Matrix& fragment : fragments) {
            oracle::Matrix inside = fragment;
            oracle::Matrix outside = fragment;
            inside[i * dim + j] = std::min(inside[i * dim + j], bound);
            // The negated bound goes to the transposed entry, so the two sides are disjoint and
            // together give back the fragment. A bound that misses the fragment leaves one side
            // empty, so three cuts of a non-empty zone give one to eight fragments.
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
    for (const oracle::Matrix& zone : fixtures::listOf(federation))
        text += oracle::describe(zone, federation.getDimension()) + "\n";
    return text.empty() ? "(no DBM)" : text;
}

}  // namespace dbm::points

#endif
