#include "support/point_oracle.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace dbm::oracle {

namespace {

bool isInfinite(RawBound bound) {
    return bound == infinity;
}

int64_t referenceAdd(int64_t a, int64_t b) {
    return a + b - ((a | b) & 1);
}

// The bound for the strict lower-bound entry just beyond a constant, (<=,0) for negative constants.
RawBound beyondConstant(int32_t constant) {
    return constant < 0 ? lessEqualZero : lessThan(-constant);
}

// Marked clocks have no constant: every finite bound is above it and no bound is below minus it.
bool aboveConstant(RawBound bound, int32_t constant) {
    return !isInfinite(bound) && (constant == noBound || boundValue(bound) > constant);
}
bool belowMinusConstant(RawBound bound, int32_t constant) {
    return constant != noBound && boundValue(bound) < -constant;
}
bool lowerBoundBeyond(const Matrix& dbm, uint32_t j, int32_t constant) {
    return constant == noBound || boundValue(dbm[j]) < -constant;
}

std::vector<Point> enumerateGrid(uint32_t dim) {
    std::vector<Point> points;
    Point point{};
    const int32_t top = gridLimit(dim) * pointScale;
    if (dim <= 1) return {point};
    while (true) {
        points.push_back(point);
        uint32_t clock = 1;
        while (clock < dim && point[clock] == top)
            point[clock++] = 0;
        if (clock == dim) break;
        ++point[clock];
    }
    return points;
}

std::string boundText(RawBound bound) {
    if (isInfinite(bound)) return "INF";
    return (isStrict(bound) ? "<" : "<=") + std::to_string(boundValue(bound));
}

}  // namespace

bool satisfies(const Point& point, uint32_t i, uint32_t j, RawBound bound) {
    if (isInfinite(bound)) return true;
    int64_t difference = static_cast<int64_t>(point[i]) - point[j];
    int64_t limit = static_cast<int64_t>(boundValue(bound)) * pointScale;
    return isStrict(bound) ? difference < limit : difference <= limit;
}

bool contains(const Matrix& dbm, uint32_t dim, const Point& point) {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (!satisfies(point, i, j, dbm[i * dim + j])) return false;
        }
    }
    return true;
}

bool existsAlong(const Matrix& dbm, uint32_t dim, const Point& point, const Point& direction,
                 int32_t minimum) {
    // Work on t = 2s so that every bound on t is an integer.
    int64_t lower = 2 * static_cast<int64_t>(minimum);
    bool lowerStrict = false;
    int64_t upper = std::numeric_limits<int64_t>::max();
    bool upperStrict = false;
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            RawBound bound = dbm[i * dim + j];
            if (isInfinite(bound)) continue;
            // 2 (p_i - p_j) + k t  bounded by  2 C.
            int64_t difference = 2 * (static_cast<int64_t>(point[i]) - point[j]);
            int64_t limit = 2 * static_cast<int64_t>(boundValue(bound)) * pointScale;
            int64_t k = direction[i] - direction[j];
            bool strict = isStrict(bound);
            if (k == 0) {
                if (strict ? !(difference < limit) : !(difference <= limit)) return false;
            } else if (k > 0) {
                int64_t value = (limit - difference) / k;
                if (value < upper || (value == upper && strict)) {
                    upper = value;
                    upperStrict = strict;
                }
            } else {
                int64_t value = (difference - limit) / -k;
                if (value > lower || (value == lower && strict)) {
                    lower = value;
                    lowerStrict = strict;
                }
            }
        }
    }
    return lower < upper || (lower == upper && !lowerStrict && !upperStrict);
}

const std::vector<Point>& gridPoints(uint32_t dim) {
    static const std::array<std::vector<Point>, maxDimension + 1> grids = {
        enumerateGrid(0), enumerateGrid(1), enumerateGrid(2), enumerateGrid(3), enumerateGrid(4)};
    return grids.at(dim);
}

PointSet PointSet::of(const Matrix& dbm, uint32_t dim) {
    return PointSet(dim, [&](const Point& point) { return contains(dbm, dim, point); });
}

bool PointSet::empty() const {
    return std::find(members_.begin(), members_.end(), 1) == members_.end();
}

bool PointSet::isSubsetOf(const PointSet& other) const {
    for (size_t p = 0; p < members_.size(); ++p) {
        if (members_[p] && !other.members_[p]) return false;
    }
    return true;
}

bool PointSet::intersects(const PointSet& other) const {
    for (size_t p = 0; p < members_.size(); ++p) {
        if (members_[p] && other.members_[p]) return true;
    }
    return false;
}

std::string PointSet::firstDifference(const PointSet& other) const {
    const std::vector<Point>& points = gridPoints(dim_);
    for (size_t p = 0; p < members_.size(); ++p) {
        if (members_[p] == other.members_[p]) continue;
        std::ostringstream text;
        text << "(";
        for (uint32_t clock = 1; clock < dim_; ++clock) {
            text << (clock > 1 ? ", " : "") << static_cast<double>(points[p][clock]) / pointScale;
        }
        text << ") is " << (members_[p] ? "only in the first set" : "only in the second set");
        return text.str();
    }
    return "no difference";
}

bool referenceClose(Matrix& dbm, uint32_t dim) {
    for (uint32_t k = 0; k < dim; ++k) {
        for (uint32_t i = 0; i < dim; ++i) {
            for (uint32_t j = 0; j < dim; ++j) {
                RawBound viaK = dbm[i * dim + k];
                RawBound fromK = dbm[k * dim + j];
                if (isInfinite(viaK) || isInfinite(fromK)) continue;
                int64_t sum = referenceAdd(viaK, fromK);
                if (sum < dbm[i * dim + j]) dbm[i * dim + j] = static_cast<RawBound>(sum);
            }
        }
    }
    for (uint32_t i = 0; i < dim; ++i) {
        if (dbm[i * dim + i] < lessEqualZero) return false;
    }
    return true;
}

bool referenceIsClosed(const Matrix& dbm, uint32_t dim) {
    Matrix closed = dbm;
    referenceClose(closed, dim);
    return closed == dbm;
}

Matrix initZone(uint32_t dim) {
    Matrix dbm(static_cast<size_t>(dim) * dim, infinity);
    for (uint32_t j = 0; j < dim; ++j)
        dbm[j] = lessEqualZero;
    for (uint32_t i = 0; i < dim; ++i)
        dbm[i * dim + i] = lessEqualZero;
    return dbm;
}

Matrix weakened(const Matrix& dbm, uint32_t dim) {
    Matrix result = dbm;
    for (uint32_t p = 0; p < dim * dim; ++p) {
        if (!isInfinite(result[p])) result[p] |= 1;
    }
    return result;
}

Matrix referenceExtrapolateMax(const Matrix& dbm, uint32_t dim, const std::vector<int32_t>& maxBounds) {
    return referenceExtrapolateLU(dbm, dim, maxBounds, maxBounds);
}

Matrix referenceExtrapolateLU(const Matrix& dbm, uint32_t dim, const std::vector<int32_t>& lower,
                              const std::vector<int32_t>& upper) {
    Matrix result = dbm;
    for (uint32_t j = 1; j < dim; ++j) {
        if (belowMinusConstant(dbm[j], upper[j]) || upper[j] == noBound) result[j] = beyondConstant(upper[j]);
    }
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (i == j) continue;
            RawBound bound = dbm[i * dim + j];
            RawBound& entry = result[i * dim + j];
            if (aboveConstant(bound, lower[i])) {
                entry = infinity;
            } else if (upper[j] == noBound) {
                entry = infinity;
            } else if (belowMinusConstant(bound, upper[j])) {
                entry = lessThan(-upper[j]);
            }
        }
    }
    referenceClose(result, dim);
    return result;
}

Matrix referenceExtrapolateMaxDiagonal(const Matrix& dbm, uint32_t dim,
                                       const std::vector<int32_t>& maxBounds) {
    return referenceExtrapolateLUDiagonal(dbm, dim, maxBounds, maxBounds);
}

Matrix referenceExtrapolateLUDiagonal(const Matrix& dbm, uint32_t dim, const std::vector<int32_t>& lower,
                                      const std::vector<int32_t>& upper) {
    Matrix result = dbm;
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (i == j) continue;
            RawBound bound = dbm[i * dim + j];
            bool rowBeyond = lowerBoundBeyond(dbm, i, lower[i]);
            bool columnBeyond = j != 0 && lowerBoundBeyond(dbm, j, upper[j]);
            if (rowBeyond || columnBeyond || aboveConstant(bound, lower[i])) result[i * dim + j] = infinity;
        }
    }
    for (uint32_t j = 1; j < dim; ++j) {
        if (lowerBoundBeyond(dbm, j, upper[j])) result[j] = beyondConstant(upper[j]);
    }
    referenceClose(result, dim);
    return result;
}

RawBound randomBound(std::mt19937& random, int32_t limit) {
    int32_t value = std::uniform_int_distribution<int32_t>(-limit, limit)(random);
    return makeBound(value, std::bernoulli_distribution(0.5)(random));
}

std::vector<Matrix> sampleZones(uint32_t dim, uint32_t randomCount, std::mt19937& random) {
    std::vector<Matrix> zones;
    auto addClosed = [&](Matrix zone) {
        if (referenceClose(zone, dim)) zones.push_back(std::move(zone));
    };
    addClosed(initZone(dim));
    const int32_t limit = constantLimit(dim);
    auto upTo = [limit](uint32_t clock) { return std::min(static_cast<int32_t>(clock), limit); };
    if (dim >= 2) {
        Matrix origin = initZone(dim);
        for (uint32_t i = 1; i < dim; ++i)
            origin[i * dim] = lessEqualZero;
        addClosed(origin);

        Matrix point = initZone(dim);
        for (uint32_t i = 1; i < dim; ++i) {
            point[i * dim] = lessEqual(upTo(i));
            point[i] = lessEqual(-upTo(i));
        }
        addClosed(point);

        Matrix openBox = initZone(dim);
        for (uint32_t i = 1; i < dim; ++i) {
            openBox[i * dim] = lessThan(2);
            openBox[i] = lessThan(-1);
        }
        addClosed(openBox);

        Matrix firstAtZero = initZone(dim);
        firstAtZero[dim] = lessEqualZero;
        addClosed(firstAtZero);

        Matrix lowerBoundsOnly = initZone(dim);
        for (uint32_t i = 1; i < dim; ++i)
            lowerBoundsOnly[i] = lessEqual(-upTo(i));
        addClosed(lowerBoundsOnly);
    }
    if (dim >= 3) {
        // x1 - x2 fixed and x2 bounded: one class of two clocks.
        Matrix shiftedPair = initZone(dim);
        shiftedPair[1 * dim + 2] = lessEqual(limit);
        shiftedPair[2 * dim + 1] = lessEqual(-limit);
        shiftedPair[2 * dim] = lessEqual(1);
        addClosed(shiftedPair);
    }
    std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
    std::uniform_int_distribution<uint32_t> constraintCount(1, 2 * dim + 1);
    for (uint32_t z = 0; z < randomCount && dim >= 2; ++z) {
        Matrix zone = initZone(dim);
        uint32_t constraints = constraintCount(random);
        for (uint32_t c = 0; c < constraints; ++c) {
            uint32_t i = clock(random);
            uint32_t j = clock(random);
            if (i == j) continue;
            Matrix candidate = zone;
            candidate[i * dim + j] =
                std::min(candidate[i * dim + j], randomBound(random, constantLimit(dim)));
            if (referenceClose(candidate, dim)) zone = std::move(candidate);
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

Matrix perturbed(const Matrix& dbm, uint32_t dim, std::mt19937& random) {
    Matrix result = dbm;
    if (dim < 2) return result;
    std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
    uint32_t changes = std::uniform_int_distribution<uint32_t>(1, 3)(random);
    for (uint32_t c = 0; c < changes; ++c) {
        uint32_t i = clock(random);
        uint32_t j = clock(random);
        if (i == j) continue;
        result[i * dim + j] = std::min(result[i * dim + j], randomBound(random, constantLimit(dim)));
    }
    return result;
}

std::string describe(const Matrix& dbm, uint32_t dim) {
    std::ostringstream text;
    for (uint32_t i = 0; i < dim; ++i) {
        text << (i == 0 ? "[" : " ");
        for (uint32_t j = 0; j < dim; ++j)
            text << " " << boundText(dbm[i * dim + j]);
        text << (i + 1 == dim ? " ]" : "\n");
    }
    return text.str();
}

}  // namespace dbm::oracle
