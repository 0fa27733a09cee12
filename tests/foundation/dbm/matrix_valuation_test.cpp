// Valuations and delays of DBM handles, judged by the point oracle: the exact sets of delays that
// keep a grid valuation inside a zone bracket every delay the handle computes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "foundation/dbm/matrix_handle.h"
#include "support/point_oracle.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::differenceAtMost;
using fixtures::makeZone;
using oracle::Matrix;
using oracle::Point;
using oracle::pointScale;

// Reported by getMinDelay when no delay reaches the zone and by getMaxDelay when none leaves it.
// Infinity compares equal to itself, so EXPECT_EQ is exact here.
constexpr double unbounded = std::numeric_limits<double>::infinity();
// A delay found by stepping past a strict bound lies this close to the bound.
constexpr double closeToBound = 1e-5;
// Far enough to leave a zone whose constants are integers.
constexpr double probe = 1e-4;

// The valuation of a grid point as doubles, with the reference clock at `reference`.
std::vector<double> valuationOf(const Point& point, uint32_t dim, double reference) {
    // Clocks are measured against entry 0, so a shifted reference moves all entries alike. With
    // four grid steps to the unit, a coordinate of 6 and reference 1.5 give the entry 3.0.
    std::vector<double> valuation(dim);
    valuation[0] = reference;
    for (uint32_t i = 1; i < dim; ++i)
        valuation[i] = reference + double(point[i]) / pointScale;
    return valuation;
}

// Works on a copy, so the caller's valuation stays as it was, and a negative delay goes back in
// time. The loop skips index 0, which is why stoppedClock 0 can mean that no clock is stopped.
std::vector<double> delayed(std::vector<double> valuation, double delay, uint32_t stoppedClock = 0) {
    for (size_t i = 1; i < valuation.size(); ++i) {
        if (i != stoppedClock) valuation[i] += delay;
    }
    return valuation;
}

// The grid counterpart of delayed(): integer steps, so no rounding enters the oracle's side.
Point shifted(Point point, uint32_t dim, int32_t quarters, uint32_t stoppedClock = 0) {
    for (uint32_t i = 1; i < dim; ++i) {
        if (i != stoppedClock) point[i] += quarters;
    }
    return point;
}

// The step of each clock per unit of delay, for existsAlong: sign for running clocks, 0 for the
// reference and the stopped clock.
Point direction(uint32_t dim, int32_t sign, uint32_t stoppedClock = 0) {
    Point d{};
    for (uint32_t i = 1; i < dim; ++i)
        d[i] = i == stoppedClock ? 0 : sign;
    return d;
}

struct Sample {
    Matrix zone;
    uint32_t dim;
    Point point;
};

// Zones of one and two clocks from the oracle, each with a few grid valuations in and around it.
std::vector<Sample> samples() {
    // The fixed seed gives the same generator sequence in each run, so a failing sample can be
    // reproduced.
    std::mt19937 random(4);
    std::vector<Sample> all;
    for (uint32_t dim : {2u, 3u}) {
        for (const Matrix& zone : oracle::sampleZones(dim, 40, random)) {
            const std::vector<Point>& grid = oracle::gridPoints(dim);
            for (int k = 0; k < 12; ++k)
                all.push_back({zone, dim, grid[random() % grid.size()]});
        }
    }
    return all;
}

// The oracle first decides whether a delay exists at all, then narrows the earliest one to a
// quarter. The handle's delay must fall into that bracket, lie in the zone, and fail when made
// slightly shorter.
TEST(MatrixValuation, MinDelayIsTheEarliestEntryIntoTheZone) {
    for (const Sample& s : samples()) {
        for (uint32_t stopped : {0u, 1u}) {
            SCOPED_TRACE(oracle::describe(s.zone, s.dim) + " stopped clock " + std::to_string(stopped));
            matrix_t zone(s.zone.data(), s.dim);
            // Shifting by 0 would mark the reference clock as stopped, so the case without a
            // stopped clock needs an empty mask.
            uint32_t stoppedBits = stopped == 0 ? 0 : 1u << stopped;
            // A reference other than 0 checks that the delay depends on the differences to entry 0
            // and not on the raw entries.
            std::vector<double> v = valuationOf(s.point, s.dim, 1.5);
            double delay = -1;
            double bound = -1;
            bool strict = false;
            bool found = zone.getMinDelay(v.data(), s.dim, &delay, &bound, &strict, &stoppedBits);

            bool reachable = oracle::existsAlong(s.zone, s.dim, s.point, direction(s.dim, 1, stopped), 0);
            ASSERT_EQ(found, reachable);
            if (!found) {
                EXPECT_EQ(delay, unbounded);
                continue;
            }
            if (oracle::contains(s.zone, s.dim, s.point)) {
                EXPECT_EQ(delay, 0);
                EXPECT_EQ(bound, 0);
                EXPECT_FALSE(strict);
                continue;
            }
            // The earliest delay lies in ((q - 1) / 4, q / 4] for the first quarter q by which some delay
            // up to q is valid.
            int32_t q = 0;
            // Searches backwards from the point delayed by q quarters. It cannot match a delay
            // before 0: the zone is convex and holds a later delay, so it would then hold the
            // starting point too, a case handled above. Because the zone is reachable, the loop
            // ends.
            while (!oracle::existsAlong(s.zone, s.dim, shifted(s.point, s.dim, q, stopped),
                                        direction(s.dim, -1, stopped), 0)) {
                ++q;
            }
            // For x = 0.5 and a zone starting at x >= 1, q is 2 and the delay is 0.5. If the zone
            // starts at x > 1, the point x = 1 is still outside, so q is 3 and the delay lies just
            // above 0.5.
            EXPECT_GT(delay, double(q - 1) / pointScale);
            EXPECT_LE(delay, double(q) / pointScale + closeToBound);
            EXPECT_TRUE(zone.contains(delayed(v, delay, stopped).data(), s.dim));
            EXPECT_FALSE(zone.contains(delayed(v, delay - probe, stopped).data(), s.dim));
            EXPECT_LE(bound, delay);
            EXPECT_GT(bound, delay - closeToBound);
            // A strict bound is not itself a valid delay, so the returned delay is a small step
            // above it. For a weak bound the two are identical.
            EXPECT_EQ(strict, bound != delay);
        }
    }
}

TEST(MatrixValuation, MaxDelayIsWhereTheZoneIsLeft) {
    for (const Sample& s : samples()) {
        if (!oracle::contains(s.zone, s.dim, s.point)) continue;
        // A stopped clock's bounds hold the delay only through the running clocks compared with it.
        for (uint32_t stopped : {0u, 1u}) {
            SCOPED_TRACE(oracle::describe(s.zone, s.dim) + " stopped clock " + std::to_string(stopped));
            matrix_t zone(s.zone.data(), s.dim);
            // For stopped 0 this mask is not used, as the call below passes a null pointer
            // instead.
            uint32_t stoppedBits = 1u << stopped;
            std::vector<double> v = valuationOf(s.point, s.dim, 0);
            double delay = -1;
            ASSERT_TRUE(zone.getMaxDelay(v.data(), s.dim, &delay, nullptr, nullptr,
                                         stopped == 0 ? nullptr : &stoppedBits));
            // A valid delay from 4000 quarters on, which is 1000 time units, counts as proof that
            // the zone has no upper limit in this direction.
            if (oracle::existsAlong(s.zone, s.dim, s.point, direction(s.dim, 1, stopped), 4000)) {
                EXPECT_EQ(delay, unbounded);
                continue;
            }
            // The latest delay lies in [q / 4, (q + 1) / 4) for the last quarter q that can still be
            // reached.
            int32_t q = 0;
            while (oracle::existsAlong(s.zone, s.dim, s.point, direction(s.dim, 1, stopped), q + 1))
                ++q;
            // From x = 2 a zone with x <= 3 gives q = 4 and delay 1. With x < 3 the quarter at 1
            // is no longer valid, so q is 3 and the delay is just below 1, still under (q + 1) /
            // 4.
            EXPECT_GE(delay, double(q) / pointScale - closeToBound);
            EXPECT_LT(delay, double(q + 1) / pointScale);
            EXPECT_TRUE(zone.contains(delayed(v, delay, stopped).data(), s.dim));
            EXPECT_FALSE(zone.contains(delayed(v, delay + probe, stopped).data(), s.dim));
        }
    }
}

TEST(MatrixValuation, MaxPastDelayIsTheFurthestPointBackInside) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(oracle::describe(s.zone, s.dim));
        matrix_t zone(s.zone.data(), s.dim);
        std::vector<double> v = valuationOf(s.point, s.dim, 0);
        double delay = -1;
        bool found = zone.getMaxPastDelay(v.data(), s.dim, &delay, 1000);
        // Asks for a valid point at least one quarter back. The starting point itself may lie
        // outside the zone, since going back can also lead into it.
        bool reachable = oracle::existsAlong(s.zone, s.dim, s.point, direction(s.dim, -1), 1);
        if (!reachable) {
            // Nothing positive, unless the valuation can go back a little less than a quarter.
            EXPECT_LT(delay, 1.0 / pointScale);
            continue;
        }
        ASSERT_TRUE(found);
        int32_t q = 1;
        while (oracle::existsAlong(s.zone, s.dim, s.point, direction(s.dim, -1), q + 1))
            ++q;
        EXPECT_GE(delay, double(q) / pointScale - closeToBound);
        EXPECT_LT(delay, double(q + 1) / pointScale);
        EXPECT_TRUE(zone.contains(delayed(v, -delay).data(), s.dim));

        double limited = -1;
        EXPECT_TRUE(zone.getMaxPastDelay(v.data(), s.dim, &limited, 0.125));
        // The limit is shorter than the quarter known to be reachable, so it decides the result.
        // 0.125 has an exact binary form, so plain equality works.
        EXPECT_EQ(limited, 0.125);
    }
}

TEST(MatrixValuation, DelayEdgeCases) {
    matrix_t empty(3);
    std::vector<double> v = {0, 1, 1};
    double delay = 0;
    double bound = 0;
    bool strict = false;
    EXPECT_FALSE(empty.getMinDelay(v.data(), 3, &delay, &bound, &strict, nullptr));
    EXPECT_EQ(delay, unbounded);
    EXPECT_EQ(bound, unbounded);
    EXPECT_TRUE(strict);
    EXPECT_FALSE(empty.getMaxDelay(v.data(), 3, &delay, nullptr, nullptr, nullptr));
    EXPECT_FALSE(empty.getMaxPastDelay(v.data(), 3, &delay, 5));

    fixtures::Zone zone = makeZone(3, {atMost(1, 3)});
    matrix_t upTo3(zone.data(), 3);
    std::vector<double> beyond = {0, 4, 0};
    EXPECT_FALSE(upTo3.getMaxDelay(beyond.data(), 3, &delay, nullptr, nullptr, nullptr));
    // From x = 1 the bound x <= 3 allows a delay of exactly 2. It is a weak bound, so delay and
    // bound agree and no step away from it is needed.
    ASSERT_TRUE(upTo3.getMaxDelay(v.data(), 3, &delay, &bound, &strict, nullptr));
    EXPECT_EQ(delay, 2);
    EXPECT_EQ(bound, 2);
    EXPECT_FALSE(strict);
    uint32_t xStopped = 1u << 1;
    ASSERT_TRUE(upTo3.getMaxDelay(v.data(), 3, &delay, nullptr, nullptr, &xStopped));
    EXPECT_EQ(delay, unbounded) << "a stopped clock never reaches its bound";

    matrix_t single(1);
    single.setInit();
    std::vector<double> origin = {0};
    // With no clock besides the reference nothing limits going back, so the given limit comes out
    // as the answer.
    EXPECT_TRUE(single.getMaxPastDelay(origin.data(), 1, &delay, 7));
    EXPECT_EQ(delay, 7);
}

TEST(MatrixValuation, ValuationsLieInTheZone) {
    std::mt19937 random(11);
    for (uint32_t dim : {2u, 3u, 4u}) {
        for (const Matrix& raw : oracle::sampleZones(dim, 30, random)) {
            SCOPED_TRACE(oracle::describe(raw, dim));
            matrix_t zone(raw.data(), dim);
            std::vector<double> v(dim, -1);
            zone.getValuation(v.data());
            // Values between two close strict bounds may be finer than the grid.
            Point point{};
            bool onGrid = true;
            for (uint32_t i = 0; i < dim; ++i) {
                double scaled = v[i] * pointScale;
                onGrid = onGrid && scaled == std::floor(scaled);
                point[i] = int32_t(scaled);
            }
            // The conversion to grid steps is exact only if all values are multiples of a quarter.
            // Otherwise point holds truncated values and the handle's own contains decides.
            EXPECT_TRUE(onGrid ? oracle::contains(raw, dim, point) : zone.contains(v.data(), dim));

            // Fixing clock 1 to the value of a valuation inside the zone leaves the others completable.
            for (const Point& inside : oracle::gridPoints(dim)) {
                if (!oracle::contains(raw, dim, inside)) continue;
                std::vector<double> partial = valuationOf(inside, dim, 0);
                // Clock 1 keeps its value and the others may be chosen anew. completeValuation
                // clears the flag of a clock once it has set it, which is checked for clock 2
                // where the dimension has one.
                bool freeClocks[4] = {true, false, true, true};
                ASSERT_TRUE(zone.completeValuation(partial.data(), freeClocks));
                EXPECT_EQ(partial[1], double(inside[1]) / pointScale);
                if (dim > 2) {
                    EXPECT_FALSE(freeClocks[2]);
                }
                // One inside point per zone is enough. A zone without a point on the grid skips
                // this part.
                break;
            }
        }
    }
}

TEST(MatrixValuation, ValuationErrors) {
    matrix_t empty(3);
    std::vector<double> v(3);
    try {
        empty.getValuation(v.data());
        // FAIL ends the test by returning from it, so reaching this line is reported as a failure
        // and the catch block does not run.
        FAIL() << "no valuation in an empty DBM";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "No clock valuation for empty DBMs");
    }

    fixtures::Zone equal = makeZone(3, {differenceAtMost(1, 2, 0), differenceAtMost(2, 1, 0), atMost(1, 3)});
    matrix_t zone(equal.data(), 3);
    // Only entry 1 counts as given, since the flags mark the others as free. The zone demands x =
    // y <= 3, so no choice of y can complete x = 5.
    std::vector<double> fixed = {0, 5, 0};
    bool freeClocks[3] = {true, false, true};
    try {
        zone.getValuation(fixed.data(), freeClocks);
        FAIL() << "x = 5 is outside the zone";
    } catch (const std::out_of_range& e) {
        // The message differs from the one for an empty DBM, so the test tells the two causes
        // apart although the exception type is the same.
        EXPECT_STREQ(e.what(), "Clock valuation");
    }
}

}  // namespace
}  // namespace dbm
