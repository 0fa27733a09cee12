// A brute-force oracle for zones of up to three clocks (dimension <= 4) with small constants.
//
// A zone is judged by the valuations it contains: every valuation whose clocks are multiples of 1/4
// in [0, gridLimit(dim)]. Quarter points are fine enough to be exact for emptiness, intersection and
// inclusion of zones with integer constants and at most three clocks (every non-empty such zone
// contains a region, and every region holds a point with fractional parts among 0, 1/4, 1/2, 3/4).
// The grid also reaches far enough: with constants in [-constantLimit, constantLimit] no lower bound
// of a closed zone exceeds (dim - 1) * constantLimit, the length of the longest simple path.
// Operations that quantify over a delay or a new clock value are answered exactly by solving the
// one-dimensional interval of that parameter.
//
// The oracle has its own closure and its own reading of the extrapolations, written from their
// definitions, so that it shares no code with the kernels it judges.
#ifndef KALVEX_TESTS_FOUNDATION_DBM_SUPPORT_POINT_ORACLE_H
#define KALVEX_TESTS_FOUNDATION_DBM_SUPPORT_POINT_ORACLE_H

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/dbm/raw_bound.h"

namespace dbm::oracle {

// Coordinates are integers in quarter units: the coordinate 6 is the clock value 1.5.
inline constexpr int32_t pointScale = 4;
inline constexpr uint32_t maxDimension = 4;

// Largest constant of the sample zones and constraints: smaller in dimension 4 to keep its grid small.
constexpr int32_t constantLimit(uint32_t dim) {
    return dim >= 4 ? 2 : 6;
}
// Largest clock value on the grid.
constexpr int32_t gridLimit(uint32_t dim) {
    return dim <= 1 ? 0 : static_cast<int32_t>(dim - 1) * constantLimit(dim) + 1;
}

using Matrix = std::vector<RawBound>;

// A grid valuation; coordinates[0] is the reference clock and always 0.
using Point = std::array<int32_t, maxDimension>;

// Every grid valuation of the dimension, in a fixed order.
const std::vector<Point>& gridPoints(uint32_t dim);

// Whether the scaled valuation satisfies every entry of a matrix (closed or not).
bool contains(const Matrix& dbm, uint32_t dim, const Point& point);
// Whether it satisfies x_i - x_j bounded by `bound`.
bool satisfies(const Point& point, uint32_t i, uint32_t j, RawBound bound);

// Whether some real s >= minimum puts point + s * direction inside the zone; direction entries are -1,
// 0 or 1 with direction[0] = 0, minimum is in quarter units.
bool existsAlong(const Matrix& dbm, uint32_t dim, const Point& point, const Point& direction,
                 int32_t minimum);

// The set of grid valuations of one dimension for which a predicate holds.
class PointSet {
  public:
    template <typename Predicate>
    PointSet(uint32_t dim, const Predicate& predicate) : dim_(dim) {
        const std::vector<Point>& points = gridPoints(dim);
        members_.resize(points.size());
        for (size_t p = 0; p < points.size(); ++p)
            members_[p] = predicate(points[p]) ? 1 : 0;
    }
    static PointSet of(const Matrix& dbm, uint32_t dim);

    bool empty() const;
    bool isSubsetOf(const PointSet& other) const;
    bool intersects(const PointSet& other) const;
    bool operator==(const PointSet& other) const { return members_ == other.members_; }
    // The first valuation in one set and not in the other, for failure messages.
    std::string firstDifference(const PointSet& other) const;

  private:
    uint32_t dim_;
    std::vector<uint8_t> members_;
};

// Reference closure (Floyd-Warshall in 64-bit arithmetic); false when the zone is empty.
bool referenceClose(Matrix& dbm, uint32_t dim);
bool referenceIsClosed(const Matrix& dbm, uint32_t dim);
Matrix initZone(uint32_t dim);
// The matrix with every finite bound made non-strict (the topological closure of the zone).
Matrix weakened(const Matrix& dbm, uint32_t dim);

// Extrapolations as their definitions read: each entry judged against the original matrix, then
// closed. noBound marks a clock without constant.
Matrix referenceExtrapolateMax(const Matrix& dbm, uint32_t dim, const std::vector<int32_t>& maxBounds);
Matrix referenceExtrapolateMaxDiagonal(const Matrix& dbm, uint32_t dim,
                                       const std::vector<int32_t>& maxBounds);
Matrix referenceExtrapolateLU(const Matrix& dbm, uint32_t dim, const std::vector<int32_t>& lower,
                              const std::vector<int32_t>& upper);
Matrix referenceExtrapolateLUDiagonal(const Matrix& dbm, uint32_t dim, const std::vector<int32_t>& lower,
                                      const std::vector<int32_t>& upper);

// Closed non-empty zones of the dimension with constants within constantLimit: a few shaped ones (all
// valuations, the origin, a point, a class of equal clocks, open boxes) and random ones.
std::vector<Matrix> sampleZones(uint32_t dim, uint32_t randomCount, std::mt19937& random);
// A closed zone tightened at random entries without closing again (possibly empty); constants within
// constantLimit.
Matrix perturbed(const Matrix& dbm, uint32_t dim, std::mt19937& random);
RawBound randomBound(std::mt19937& random, int32_t limit);

std::string describe(const Matrix& dbm, uint32_t dim);

}  // namespace dbm::oracle

#endif
