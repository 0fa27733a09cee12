// Pasts that avoid a bad zone, judged point by point: a grid valuation is in the result when some
// delay takes it into a good DBM before it meets the bad DBM.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "federation_points.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_intersection.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/past_avoiding.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::federationOf;
using fixtures::makeZone;
using fixtures::Zone;
using points::pointsOf;

// The delays s >= 0 (in quarter units) that put a grid valuation inside a DBM: an interval.
struct DelayInterval {
    int64_t low = 0;
    bool lowOpen = false;
    int64_t high = std::numeric_limits<int64_t>::max();
    bool highOpen = false;
    bool outside = false;

    bool empty() const { return outside || low > high || (low == high && (lowOpen || highOpen)); }
    void raiseLow(int64_t value, bool open) {
        if (value > low || (value == low && open)) low = value, lowOpen = open;
    }
    void lowerHigh(int64_t value, bool open) {
        if (value < high || (value == high && open)) high = value, highOpen = open;
    }
    // The delays of this interval that come before every delay of `other` (a non-empty interval).
    DelayInterval before(const DelayInterval& other) const {
        DelayInterval earlier = *this;
        earlier.lowerHigh(other.low, !other.lowOpen);
        return earlier;
    }
    DelayInterval operator&(const DelayInterval& other) const {
        DelayInterval both = *this;
        both.outside = outside || other.outside;
        both.raiseLow(other.low, other.lowOpen);
        both.lowerHigh(other.high, other.highOpen);
        return both;
    }
};

DelayInterval delays(const oracle::Matrix& dbm, uint32_t dim, const oracle::Point& point) {
    DelayInterval interval;
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 1; j < dim; ++j) {
            if (i != j && !oracle::satisfies(point, i, j, dbm[i * dim + j])) interval.outside = true;
        }
        RawBound upper = dbm[i * dim];
        if (upper != infinity) {
            interval.lowerHigh(int64_t{oracle::pointScale} * boundValue(upper) - point[i], isStrict(upper));
        }
        RawBound lower = dbm[i];
        interval.raiseLow(-int64_t{oracle::pointScale} * boundValue(lower) - point[i], isStrict(lower));
    }
    return interval;
}

// The restricted past of one good DBM avoiding one bad DBM, as the per-DBM step reads: the whole
// restricted past when it does not meet the bad DBM, else (down(g) & I minus down(b) & I) united with
// down(((down(b) & I) & g) minus b) & I.
class AvoidingOracle {
  public:
    AvoidingOracle(const oracle::Matrix& good, const oracle::Matrix& bad, const oracle::Matrix* restriction,
                   uint32_t dim)
        : good(good), bad(bad), restriction(restriction), dim(dim) {
        const oracle::PointSet meeting(dim, [&](const oracle::Point& point) {
            return inRestriction(point) && oracle::contains(bad, dim, point) &&
                   !delays(good, dim, point).empty();
        });
        pastMeetsBad = !meeting.empty();
    }

    bool contains(const oracle::Point& point) const {
        if (!inRestriction(point)) return false;
        DelayInterval toGood = delays(good, dim, point);
        if (!pastMeetsBad) return !toGood.empty();
        DelayInterval toBad = delays(bad, dim, point);
        if (toBad.empty()) return !toGood.empty();
        DelayInterval allowed = toGood;
        if (restriction != nullptr) allowed = allowed & delays(*restriction, dim, point);
        return !allowed.before(toBad).empty();
    }

  private:
    bool inRestriction(const oracle::Point& point) const {
        return restriction == nullptr || oracle::contains(*restriction, dim, point);
    }

    const oracle::Matrix& good;
    const oracle::Matrix& bad;
    const oracle::Matrix* restriction;
    uint32_t dim;
    bool pastMeetsBad;
};

// Some good DBM whose avoiding past holds the point for every bad DBM.
oracle::PointSet expectedPoints(const std::vector<oracle::Matrix>& good,
                                const std::vector<oracle::Matrix>& bad, const oracle::Matrix* restriction,
                                uint32_t dim) {
    std::vector<std::vector<AvoidingOracle>> perGood;
    for (const oracle::Matrix& g : good) {
        perGood.emplace_back();
        for (const oracle::Matrix& b : bad)
            perGood.back().emplace_back(g, b, restriction, dim);
    }
    return oracle::PointSet(dim, [&](const oracle::Point& point) {
        for (const std::vector<AvoidingOracle>& avoiding : perGood) {
            bool everyBad = true;
            for (const AvoidingOracle& zone : avoiding)
                everyBad = everyBad && zone.contains(point);
            if (everyBad) return true;
        }
        return false;
    });
}

TEST(PastAvoiding, MatchesTheOracleInEveryForm) {
    std::mt19937 random(119);
    for (uint32_t dim : {2u, 3u}) {
        for (uint32_t trial = 0; trial < 40; ++trial) {
            std::vector<oracle::Matrix> good = points::randomZones(dim, 1 + trial % 3, random);
            std::vector<oracle::Matrix> bad = points::randomZones(dim, 1 + trial % 2, random);
            oracle::Matrix restriction = points::randomZones(dim, 1, random)[0];
            const oracle::Matrix* restricted = trial % 4 == 3 ? &restriction : nullptr;
            const RawBound* restrictionBounds = restricted == nullptr ? nullptr : restriction.data();
            oracle::PointSet expected = expectedPoints(good, {bad[0]}, restricted, dim);
            SCOPED_TRACE(
                "good\n" + points::describe(federationOf(dim, good)) + "bad\n" +
                points::describe(federationOf(dim, bad)) +
                (restricted ? "restricted to\n" + oracle::describe(restriction, dim) : std::string()));

            fed_t byHandle = federationOf(dim, good);
            pastAvoiding(byHandle, matrix_t(bad[0].data(), dim), restrictionBounds);
            oracle::PointSet result = pointsOf(byHandle);
            EXPECT_TRUE(result == expected) << "handle: " << expected.firstDifference(result);

            fed_t byRaw = federationOf(dim, good);
            pastAvoiding(byRaw, bad[0].data(), dim, restrictionBounds);
            result = pointsOf(byRaw);
            EXPECT_TRUE(result == expected) << "raw: " << expected.firstDifference(result);

            fed_t byFederation = federationOf(dim, good);
            pastAvoiding(byFederation, federationOf(dim, bad), restrictionBounds);
            expected = expectedPoints(good, bad, restricted, dim);
            result = pointsOf(byFederation);
            EXPECT_TRUE(result == expected) << "federation: " << expected.firstDifference(result);
        }
    }
}

TEST(PastAvoiding, EmptyBadZoneGivesThePlainPast) {
    Zone good = makeZone(3, {atLeast(1, 2), atMost(1, 5), atMost(2, 4)});
    Zone restriction = makeZone(3, {atMost(2, 3)});
    for (const RawBound* restricted :
         {static_cast<const RawBound*>(nullptr), static_cast<const RawBound*>(restriction.data())}) {
        fed_t expected(good.data(), 3);
        down(expected);
        if (restricted != nullptr) expected &= restricted;

        fed_t byHandle(good.data(), 3);
        pastAvoiding(byHandle, matrix_t(3), restricted);
        fed_t byFederation(good.data(), 3);
        pastAvoiding(byFederation, fed_t(3), restricted);
        for (const fed_t* result : {&byHandle, &byFederation}) {
            ASSERT_EQ(result->size(), 1u);
            EXPECT_TRUE(*result->begin() == *expected.begin()) << points::describe(*result);
        }
    }
}

TEST(PastAvoiding, BadZoneThatIsTheFederationLeavesNothing) {
    Zone good = makeZone(2, {atLeast(1, 2), atMost(1, 5)});
    fed_t federation(good.data(), 2);
    fed_t same = federation;
    pastAvoiding(federation, same);
    EXPECT_TRUE(federation.isEmpty());
    EXPECT_EQ(federation.getDimension(), 2u);
    EXPECT_EQ(same.size(), 1u);
}

TEST(PastAvoiding, PastThatNeverMeetsTheBadZoneIsTakenWhole) {
    // Good x <= 2, bad x >= 5: no delay from the past of the good DBM reaches the bad one.
    Zone good = makeZone(3, {atMost(1, 2), atLeast(2, 1)});
    Zone bad = makeZone(3, {atLeast(1, 5)});
    fed_t federation(good.data(), 3);
    pastAvoiding(federation, matrix_t(bad.data(), 3));
    fed_t past(good.data(), 3);
    down(past);
    ASSERT_EQ(federation.size(), 1u);
    EXPECT_TRUE(*federation.begin() == *past.begin());
}

TEST(PastAvoiding, InclusionIsExactWhenItAnswersTrue) {
    std::mt19937 random(1119);
    const uint32_t dim = 3;
    uint32_t answeredTrue = 0;
    for (uint32_t trial = 0; trial < 60; ++trial) {
        std::vector<oracle::Matrix> good = points::randomZones(dim, 1 + trial % 2, random);
        std::vector<oracle::Matrix> bad = points::randomZones(dim, trial % 3, random);
        fed_t goodFederation = federationOf(dim, good);
        fed_t badFederation = federationOf(dim, bad);
        // Candidates: the DBMs of the avoiding past itself, and random zones.
        fed_t avoiding = goodFederation;
        pastAvoiding(avoiding, badFederation);
        std::vector<fed_t> candidates;
        for (const matrix_t& matrix : avoiding)
            candidates.emplace_back(matrix);
        candidates.push_back(federationOf(dim, points::randomZones(dim, 1, random)));

        std::vector<oracle::PointSet> perBad;
        for (const oracle::Matrix& r : bad)
            perBad.push_back(expectedPoints(good, {r}, nullptr, dim));
        for (const fed_t& inner : candidates) {
            bool included = includedInPastAvoiding(inner, goodFederation, badFederation);
            if (bad.empty()) {
                fed_t past = goodFederation;
                down(past);
                EXPECT_EQ(included, (inner.relation(past) & Subset) != 0);
                continue;
            }
            if (!included) continue;
            ++answeredTrue;
            oracle::PointSet innerPoints = pointsOf(inner);
            for (const oracle::PointSet& safe : perBad)
                EXPECT_TRUE(innerPoints.isSubsetOf(safe));
        }
        if (good.size() == 1 && bad.size() == 1) {
            for (const fed_t& inner : candidates) {
                if (&inner == &candidates.back()) break;
                EXPECT_TRUE(includedInPastAvoiding(inner, goodFederation, badFederation))
                    << points::describe(inner);
            }
        }
    }
    EXPECT_GT(answeredTrue, 10u);
}

}  // namespace
}  // namespace dbm
