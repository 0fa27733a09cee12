// Federation operations against the point oracle, on random federations of up to six DBMs of
// dimensions 2 to 4 (some of them halves of one zone, so that merging has something to do).
//
// Set operations are judged by the valuations they must hold. The DBM-by-DBM transformations are
// judged against the bare kernel (or the oracle's reference) applied to each DBM, the kernels having
// their own oracle test: what is checked here is the federation layer, that is, every DBM transformed
// in list order, empty results dropped, the list well formed, and the federation sharing the old body
// left untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "federation_fixtures.h"
#include "federation_points.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/extrapolation.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_intersection.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/merge_reduce.h"
#include "support/point_oracle.h"

namespace dbm {
namespace {

using oracle::Matrix;
using oracle::PointSet;

using Zones = std::vector<Matrix>;
using fixtures::federationOf;
using fixtures::listOf;
using points::anyContains;
using points::pointsOf;

// Judges membership on the plain zone list without building a federation, so the expected sets do
// not depend on the layer under test. The overload brought in from points takes the federation
// itself and serves the actual side.
PointSet pointsOf(const Zones& zones, uint32_t dim) {
    return PointSet(dim, [&](const oracle::Point& point) { return anyContains(zones, dim, point); });
}

// The first list is taken by value, so the caller's list stays usable for later comparisons.
// Duplicates are kept, which makes no difference to a point set.
Zones concatenated(Zones a, const Zones& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string describe(const Zones& zones, uint32_t dim) {
    std::string text;
    for (const Matrix& zone : zones)
        text += oracle::describe(zone, dim) + "\n";
    return text.empty() ? "(empty)\n" : text;
}

// Every DBM non-empty, closed and of the federation's dimension; the count is the list length.
void expectWellFormed(const fed_t& federation, uint32_t dim) {
    EXPECT_EQ(federation.getDimension(), dim);
    uint32_t length = 0;
    for (const matrix_t& matrix : federation) {
        ++length;
        // The ASSERT lines return from this helper only. The calling check carries on, and the
        // round loops stop later through HasFailure.
        ASSERT_FALSE(matrix.isEmpty());
        ASSERT_EQ(matrix.getDimension(), dim);
        Matrix zone(matrix.getMatrix(), matrix.getMatrix() + size_t{dim} * dim);
        // Closing is a fixpoint: a DBM that is already closed comes back unchanged. Closing a copy
        // with the oracle's own routine and comparing entry by entry therefore shows whether the
        // federation handed out a closed matrix, and a false return shows an empty DBM that should
        // have been dropped.
        Matrix reclosed = zone;
        EXPECT_TRUE(oracle::referenceClose(reclosed, dim)) << "empty DBM in the list:\n"
                                                           << oracle::describe(zone, dim);
        EXPECT_EQ(reclosed, zone) << "DBM not closed:\n" << oracle::describe(zone, dim);
    }
    EXPECT_EQ(length, federation.size());
}

// Compares valuations and not lists, because one set can be cut into DBMs in many ways and a set
// operation is free to choose among them. The order and shape of the result matter only for the
// message printed on failure.
void expectPoints(const fed_t& result, const PointSet& expected, const std::string& context) {
    PointSet actual = pointsOf(result);
    EXPECT_TRUE(actual == expected) << context << ": " << actual.firstDifference(expected) << "\nresult:\n"
                                    << describe(listOf(result), result.getDimension());
}

// Source of random inputs for one test. It holds references, so the generator and the pool must
// outlive it, and its const methods still advance the generator. Since all draws come from that
// one sequence, adding or removing a draw changes every input drawn after it.
struct Scenario {
    uint32_t dim;
    std::mt19937& random;
    const Zones& pool;

    // Gives 0 to n - 1. n must be at least 1, since n - 1 would wrap around at 0; callers with a
    // possibly empty list therefore pass its size plus one.
    uint32_t below(uint32_t n) const { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }
    uint32_t anyClock() const { return below(dim); }
    // Leaves out the reference clock 0, giving 1 to dim - 1. This needs a dimension of at least 2.
    uint32_t realClock() const { return 1 + below(dim - 1); }
    int32_t value(int32_t limit) const { return std::uniform_int_distribution<int32_t>(0, limit)(random); }
    bool coin() const { return std::bernoulli_distribution(0.5)(random); }

    ClockConstraint constraint() const {
        uint32_t i = anyClock();
        uint32_t j = anyClock();
        // A constraint needs two different clocks, so j is drawn again until it differs from i.
        // With dimension 1 this loop would not end.
        while (j == i)
            j = anyClock();
        return {i, j, oracle::randomBound(random, oracle::constantLimit(dim))};
    }

    const Matrix& zone() const { return pool[below(static_cast<uint32_t>(pool.size()))]; }

    // Up to six zones. Some are the halves of one zone cut by a constraint, or the pieces of a zone
    // minus another, so that merging has something to do.
    Zones zones(uint32_t maximum = 6) const {
        Zones result;
        // Gives 0 to maximum, so empty federations are among the inputs of the operations.
        uint32_t count = below(maximum + 1);
        while (result.size() < count) {
            Matrix whole = zone();
            ClockConstraint cut = constraint();
            Matrix inside = whole;
            Matrix outside = whole;
            // One draw in three adds the pieces of a difference. If the hole covers the whole zone
            // there are no pieces, nothing is added and the outer loop draws again. If there are
            // more pieces than free places, the surplus is dropped, so the list ends at exactly
            // count zones.
            if (below(3) == 0) {
                Matrix hole = zone();
                for (const matrix_t& piece : rawDifference(whole.data(), hole.data(), dim)) {
                    if (result.size() < count)
                        result.emplace_back(piece.getMatrix(), piece.getMatrix() + whole.size());
                }
            } else if (result.size() + 2 <= count && coin() &&
                       constrain(inside.data(), dim, cut.i, cut.j, cut.value) &&
                       constrain(outside.data(), dim, cut.j, cut.i, negateBound(cut.value))) {
                // Both halves are kept only if the cut leaves neither empty; otherwise the
                // untouched copy goes in, since the failed constrain calls have already worked on
                // the other two. The second half uses the negated bound with the clocks exchanged:
                // xi - xj <= 5 on one side becomes xj - xi < -5 on the other, so the halves meet
                // without overlapping.
                result.push_back(inside);
                result.push_back(outside);
            } else {
                result.push_back(whole);
            }
        }
        // Moves halves and pieces of one zone apart, so that merging has to find partners that are
        // not neighbours in the list.
        std::shuffle(result.begin(), result.end(), random);
        return result;
    }

    std::vector<int32_t> boundVector() const {
        // Entry 0, for the reference clock, stays 0. Each real clock has no bound at all in about
        // a quarter of the draws, and otherwise a value from 0 to the constant limit.
        std::vector<int32_t> bounds(dim, 0);
        for (uint32_t clock = 1; clock < dim; ++clock) {
            bounds[clock] =
                std::bernoulli_distribution(0.25)(random) ? noBound : value(oracle::constantLimit(dim));
        }
        return bounds;
    }

    uint32_t clockSubset() const {
        // One bit per clock, with bit 0 left clear for the reference clock. A single word is
        // enough for the dimensions tested here, and the subset may be empty.
        uint32_t bits = 0;
        for (uint32_t clock = 1; clock < dim; ++clock) {
            if (coin()) bits |= 1u << clock;
        }
        return bits;
    }
};

// Set operations: each check builds its own federations and compares with the oracle.
struct SetOperation {
    // Shown through SCOPED_TRACE with any failure, so it tells which entry of the table broke.
    const char* name;
    std::function<void(const Scenario&)> check;
};

// The subset and superset bits of the exact relation of two point sets.
Relation relationOf(const PointSet& a, const PointSet& b) {
    // Each direction adds its own bit, so equal sets carry both and sets with no inclusion either
    // way carry neither. Two empty sets count as equal.
    return static_cast<Relation>((a.isSubsetOf(b) ? Subset : Different) |
                                 (b.isSubsetOf(a) ? Superset : Different));
}

void expectNoDBMInsideAnother(const fed_t& federation) {
    uint32_t dim = federation.getDimension();
    Zones zones = listOf(federation);
    // Visits ordered pairs, so each two DBMs are tested in both directions. Two equal DBMs at
    // different places fail as well, since each lies inside the other.
    for (size_t a = 0; a < zones.size(); ++a) {
        for (size_t b = 0; b < zones.size(); ++b) {
            EXPECT_TRUE(a == b || !isSubsetEq(zones[a].data(), zones[b].data(), dim))
                << "DBM " << a << " lies inside DBM " << b << ":\n"
                << describe(zones, dim);
        }
    }
}

const SetOperation setOperations[] = {
    {"intersection with a federation",
     [](const Scenario& s) {
         // The two initialisers run in order, so a is drawn before b and the inputs are the same
         // in every run of one build.
         Zones a = s.zones(), b = s.zones();
         fed_t federation = federationOf(s.dim, a), other = federationOf(s.dim, b);
         // This copy shares the body, so the operation below must detach before it changes
         // anything. The zone list a serves as the record of what the copy has to hold afterwards,
         // order included.
         fed_t original = federation;
         federation &= other;
         expectWellFormed(federation, s.dim);
         expectPoints(federation,
                      PointSet(s.dim,
                               [&](const oracle::Point& p) {
                                   return anyContains(a, s.dim, p) && anyContains(b, s.dim, p);
                               }),
                      "T & O");
         EXPECT_EQ(listOf(original), a) << "the federation sharing the old body changed";
     }},
    {"intersection with a DBM and with raw bounds",
     [](const Scenario& s) {
         Zones a = s.zones();
         Matrix c = s.zone();
         // One expected set serves both argument forms. The raw form passes no dimension, so c
         // must have the dimension of the federation.
         PointSet expected(s.dim, [&](const oracle::Point& p) {
             return oracle::contains(c, s.dim, p) && anyContains(a, s.dim, p);
         });
         fed_t byHandle = federationOf(s.dim, a);
         byHandle &= matrix_t(c.data(), s.dim);
         expectWellFormed(byHandle, s.dim);
         expectPoints(byHandle, expected, "T & handle");
         fed_t byRaw = federationOf(s.dim, a);
         fed_t original = byRaw;
         byRaw &= c.data();
         expectWellFormed(byRaw, s.dim);
         expectPoints(byRaw, expected, "T & raw");
         EXPECT_EQ(listOf(original), a);
     }},
    {"subtraction of a federation, a DBM and raw bounds",
     [](const Scenario& s) {
         Zones a = s.zones(), b = s.zones();
         // Points are kept if they lie in some DBM of a and in none of b. Where the lists overlap
         // the result may be split into more DBMs than a had, so no size is checked.
         PointSet expected(s.dim, [&](const oracle::Point& p) {
             return anyContains(a, s.dim, p) && !anyContains(b, s.dim, p);
         });
         fed_t federation = federationOf(s.dim, a);
         fed_t original = federation;
         federation -= federationOf(s.dim, b);
         expectWellFormed(federation, s.dim);
         expectPoints(federation, expected, "T - O");
         EXPECT_EQ(listOf(original), a);

         Matrix c = s.zone();
         PointSet withoutC(s.dim, [&](const oracle::Point& p) {
             return anyContains(a, s.dim, p) && !oracle::contains(c, s.dim, p);
         });
         fed_t byHandle = federationOf(s.dim, a);
         byHandle -= matrix_t(c.data(), s.dim);
         expectWellFormed(byHandle, s.dim);
         expectPoints(byHandle, withoutC, "T - handle");
         fed_t byRaw = federationOf(s.dim, a);
         byRaw -= c.data();
         expectPoints(byRaw, withoutC, "T - raw");
     }},
    {"difference of single DBMs",
     [](const Scenario& s) {
         Matrix a = s.zone(), c = s.zone();
         PointSet expected(s.dim, [&](const oracle::Point& p) {
             return oracle::contains(a, s.dim, p) && !oracle::contains(c, s.dim, p);
         });
         // The same difference is taken from bare bounds and from handles. When c covers a the
         // expected set is empty, and the result must then be an empty federation of the right
         // dimension.
         fed_t raw = rawDifference(a.data(), c.data(), s.dim);
         expectWellFormed(raw, s.dim);
         expectPoints(raw, expected, "rawDifference");
         matrix_t minuend(a.data(), s.dim);
         fed_t handles = minuend - matrix_t(c.data(), s.dim);
         expectWellFormed(handles, s.dim);
         expectPoints(handles, expected, "matrix - matrix");
         // The minuend is a handle still in use here, so the subtraction has to build its pieces
         // elsewhere and leave these bounds alone.
         EXPECT_TRUE(minuend == a.data()) << "the minuend changed";
         // The pieces are pairwise disjoint.
         Zones pieces = listOf(handles);
         for (size_t p = 0; p < pieces.size(); ++p) {
             for (size_t q = p + 1; q < pieces.size(); ++q) {
                 // The point sets above would not notice a point held by two pieces, since a union
                 // hides duplicates. Hence this separate test of each pair.
                 EXPECT_FALSE(pointsOf({pieces[p]}, s.dim).intersects(pointsOf({pieces[q]}, s.dim)));
             }
         }
     }},
    {"union with a federation, a DBM and raw bounds",
     [](const Scenario& s) {
         Zones a = s.zones(), b = s.zones();
         Matrix c = s.zone();
         fed_t federation = federationOf(s.dim, a);
         fed_t original = federation;
         federation |= federationOf(s.dim, b);
         expectWellFormed(federation, s.dim);
         expectPoints(federation, pointsOf(concatenated(a, b), s.dim), "T | O");
         EXPECT_EQ(listOf(original), a);
         // The single zone is wrapped in a list, so the expected set comes from the same union as
         // in the case of two federations.
         PointSet withC = pointsOf(concatenated(a, {c}), s.dim);
         fed_t byHandle = federationOf(s.dim, a);
         byHandle |= matrix_t(c.data(), s.dim);
         expectWellFormed(byHandle, s.dim);
         expectPoints(byHandle, withC, "T | handle");
         fed_t byRaw = federationOf(s.dim, a);
         byRaw |= c.data();
         expectPoints(byRaw, withC, "T | raw");
     }},
    {"union taking the other federation",
     [](const Scenario& s) {
         Zones a = s.zones(), b = s.zones();
         fed_t federation = federationOf(s.dim, a), other = federationOf(s.dim, b);
         // Takes the second federation by reference and empties it. The expected set must
         // therefore come from the lists a and b, not from the federations, and the emptied one
         // must still know its dimension.
         unionFrom(federation, other);
         expectWellFormed(federation, s.dim);
         expectPoints(federation, pointsOf(concatenated(a, b), s.dim), "unionFrom");
         EXPECT_TRUE(other.isEmpty());
         EXPECT_EQ(other.getDimension(), s.dim);
     }},
    {"convex hull and convex unions",
     [](const Scenario& s) {
         Zones a = s.zones(), b = s.zones();
         Zones all = concatenated(a, b);
         // The reference hull is the entrywise maximum of the bounds, since the larger raw value
         // is the weaker bound. For [0, 1] and [3, 4] it keeps the lower bound 0 and takes the
         // upper bound 4, giving [0, 4]. The maximum of closed DBMs is closed, so no closing step
         // follows. An empty list gives an empty list.
         auto hullOf = [&](const Zones& zones) {
             Zones hull;
             for (const Matrix& zone : zones) {
                 if (hull.empty()) {
                     hull.push_back(zone);
                 } else {
                     for (size_t p = 0; p < zone.size(); ++p)
                         hull[0][p] = std::max(hull[0][p], zone[p]);
                 }
             }
             return hull;
         };
         fed_t hull = federationOf(s.dim, a);
         convexHull(hull);
         expectWellFormed(hull, s.dim);
         // The hull is unique as a closed matrix, so it can be compared exactly and not just by
         // its points.
         EXPECT_EQ(listOf(hull), hullOf(a));
         fed_t united = federationOf(s.dim, a);
         convexUnion(united, federationOf(s.dim, b));
         expectWellFormed(united, s.dim);
         expectPoints(united, pointsOf(hullOf(all), s.dim), "convexUnion(fed)");
         // Checked apart from the hull computed above: whatever that reference says, no point of
         // either operand may be lost.
         EXPECT_TRUE(pointsOf(all, s.dim).isSubsetOf(pointsOf(united)));
         Matrix c = s.zone();
         fed_t withRaw = federationOf(s.dim, a);
         convexUnion(withRaw, c.data());
         expectPoints(withRaw, pointsOf(hullOf(concatenated(a, {c})), s.dim), "convexUnion(raw)");
     }},
    {"merge-reduction at levels 0 to 2",
     [](const Scenario& s) {
         Zones a = s.zones();
         PointSet before = pointsOf(a, s.dim);
         // Each level starts from a fresh federation, so a higher level does not profit from the
         // reduction done at a lower one. The points must stay the same, the list may not grow,
         // and no DBM may remain inside another.
         for (uint32_t level = 0; level <= 2; ++level) {
             fed_t federation = federationOf(s.dim, a);
             mergeReduce(federation, 0, level);
             expectWellFormed(federation, s.dim);
             expectPoints(federation, before, "mergeReduce level " + std::to_string(level));
             EXPECT_LE(federation.size(), a.size());
             expectNoDBMInsideAnother(federation);
         }
         fed_t fromMiddle = federationOf(s.dim, a);
         // The start is drawn from 0 to the length itself, so a start at the very end is tried
         // too, and an empty list gives 0. Only the points are compared here; the absence of
         // included DBMs is not asserted for a partial run.
         mergeReduce(fromMiddle, s.below(static_cast<uint32_t>(a.size()) + 1), 1);
         expectPoints(fromMiddle, before, "mergeReduce from a later start");
     }},
    {"exact inclusion and relations",
     [](const Scenario& s) {
         // At most four zones are drawn per side, though b can grow to eight when DBMs of a are
         // added to it below.
         Zones a = s.zones(4), b = s.zones(4);
         // Some or all of a's DBMs in b: inclusion then holds DBM by DBM for part of a at least.
         if (s.coin()) b.insert(b.end(), a.begin(), a.begin() + s.below(static_cast<uint32_t>(a.size()) + 1));
         PointSet pa = pointsOf(a, s.dim), pb = pointsOf(b, s.dim);
         fed_t fa = federationOf(s.dim, a), fb = federationOf(s.dim, b);
         // Inclusion is meant in the union of the DBMs, not in a single one: [0, 4] lies in the
         // federation of [0, 2] and [2, 4] although neither DBM includes it. A test DBM by DBM
         // would answer false there.
         EXPECT_EQ(isIncludedIn(fa, fb), pa.isSubsetOf(pb)) << describe(a, s.dim) << "in\n"
                                                            << describe(b, s.dim);
         EXPECT_EQ(exactRelation(fa, fb), relationOf(pa, pb));
         Matrix c = s.zone();
         PointSet pc = pointsOf({c}, s.dim);
         matrix_t handle(c.data(), s.dim);
         EXPECT_EQ(isIncludedIn(handle, fb), pc.isSubsetOf(pb));
         EXPECT_EQ(containsRaw(fb, c.data(), s.dim), pc.isSubsetOf(pb));
         // The operands change sides here: the federation comes first and the single DBM second,
         // so the expected relation must be taken in the same order.
         EXPECT_EQ(exactRelation(fb, handle), relationOf(pb, pc));
         EXPECT_EQ(exactRelation(fb, c.data(), s.dim), relationOf(pb, pc));
         EXPECT_EQ(listOf(fa), a) << "an inclusion test changed the federation";
     }},
    {"removal of covered DBMs",
     [](const Scenario& s) {
         Zones a = s.zones();
         // Half the time a non-empty list gets a second copy of its first DBM. Each copy covers
         // the other, yet only one may go; if both went, points held by no other DBM would be
         // missing below. The emptiness test comes first because front() needs an element.
         if (!a.empty() && s.coin()) a.push_back(a.front());
         fed_t federation = federationOf(s.dim, a);
         removeCovered(federation);
         expectWellFormed(federation, s.dim);
         expectPoints(federation, pointsOf(a, s.dim), "removeCovered");
         EXPECT_LE(federation.size(), a.size());
     }},
    {"past except a zone",
     [](const Scenario& s) {
         Zones a = s.zones();
         Matrix c = s.zone();
         fed_t federation = federationOf(s.dim, a);
         // The reference is built in two steps: take the zone out, then go to the past. The zone
         // is taken out only if someDBMAboveUpperBounds answers false; otherwise the expected
         // result is the plain past of the federation. For example [2, 4] less [3, 6] leaves 2 <=
         // x < 3, whose past is 0 <= x < 3.
         fed_t expected = federation;
         if (!federation.someDBMAboveUpperBounds(c.data(), s.dim)) expected -= c.data();
         down(expected);
         downExcept(federation, c.data());
         expectWellFormed(federation, s.dim);
         expectPoints(federation, pointsOf(expected), "downExcept(raw)");

         Zones zones = s.zones(3);
         fed_t byFederation = federationOf(s.dim, a);
         fed_t reference = byFederation;
         // The zones are taken out one after another, and each upper bound test looks at what the
         // earlier subtractions have left, not at the original federation. Once nothing is left
         // the loop ends and the past step is skipped, so the expected set stays empty.
         bool emptied = false;
         for (const Matrix& zone : zones) {
             if (reference.someDBMAboveUpperBounds(zone.data(), s.dim)) continue;
             reference -= zone.data();
             if (reference.isEmpty()) {
                 emptied = true;
                 break;
             }
         }
         if (!emptied) down(reference);
         downExcept(byFederation, federationOf(s.dim, zones));
         expectPoints(byFederation, pointsOf(reference), "downExcept(fed)");
     }},
};

// DBM-by-DBM transformations: the federation operation and the kernel it must apply to each DBM
// (returning false for an empty result).
struct Transformation {
    const char* name;
    // Tests of a smaller dimension skip the entry. The swap asks for 3, the smallest dimension
    // with two real clocks.
    uint32_t minimumDimension;
    // Draws the arguments, then returns the pair of operations.
    std::function<std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>>(const Scenario&)> make;
};

// For kernels that return nothing because they cannot empty a DBM. The wrapper always answers
// true, so the test expects as many DBMs after the operation as before. The dimension and the
// kernel are captured by value, since the pair outlives this call.
std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> pairOf(
    std::function<void(fed_t&)> onFederation, std::function<void(Matrix&, uint32_t)> kernel, uint32_t dim) {
    return {std::move(onFederation), [kernel, dim](Matrix& zone) {
                kernel(zone, dim);
                return true;
            }};
}

const Transformation transformations[] = {
    {"constrain", 2,
     [](const Scenario& s) -> std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> {
         // The arguments are drawn once, before either operation is built, and captured by value,
         // so the federation and the kernel work with the same ones after make has returned. The
         // return type is written out because a braced pair of lambdas gives the compiler nothing
         // to deduce it from.
         ClockConstraint c = s.constraint();
         uint32_t dim = s.dim;
         return {[=](fed_t& f) {
 bool nonEmpty = constrain(f, c.i, c.j, c.value);
 // The returned flag speaks for the whole federation: it is true as long as one DBM survives, even
 // if others were dropped.
 EXPECT_EQ(nonEmpty, !f.isEmpty());
 },
                 [=](Matrix& z) { return constrain(z.data(), dim, c.i, c.j, c.value); }};
     }},
    {"constrainToValue", 2,
     [](const Scenario& s) -> std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> {
         uint32_t x = s.realClock();
         int32_t v = s.value(oracle::constantLimit(s.dim));
         uint32_t dim = s.dim;
         return {[=](fed_t& f) {
 bool nonEmpty = constrainToValue(f, x, v);
 EXPECT_EQ(nonEmpty, !f.isEmpty());
 },
                 [=](Matrix& z) { return constrainToValue(z.data(), dim, x, v); }};
     }},
    {"constrainAll", 2,
     [](const Scenario& s) -> std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> {
         // One to three constraints, drawn independently, so they may repeat or contradict each
         // other and empty some or all DBMs.
         std::vector<ClockConstraint> cs(1 + s.below(3));
         for (ClockConstraint& c : cs) c = s.constraint();
         uint32_t dim = s.dim;
         return {[=](fed_t& f) {
 bool nonEmpty = constrainAll(f, cs.data(), static_cast<uint32_t>(cs.size()));
 EXPECT_EQ(nonEmpty, !f.isEmpty());
 },
                 [=](Matrix& z) { return constrainAll(z.data(), dim, cs.data(), static_cast<uint32_t>(cs.size())); }};
     }},
    {"constrainAllIndexed", 2,
     [](const Scenario& s) -> std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> {
         std::vector<ClockConstraint> cs(1 + s.below(3));
         for (ClockConstraint& c : cs) c = s.constraint();
         std::vector<uint32_t> table(s.dim);
         // The table is a permutation of the clocks, so the two different clocks of a constraint
         // are still different after the lookup. It may also map a real clock to the reference
         // clock and the other way round.
         std::iota(table.begin(), table.end(), 0u);
         std::shuffle(table.begin(), table.end(), s.random);
         uint32_t dim = s.dim;
         // The form is drawn along with the arguments, so each round tries one of three ways to
         // pass the list: pointer and count, pointer pair, or span. All must agree with the kernel
         // called with a count.
         uint32_t form = s.below(3);
         return {[=](fed_t& f) {
                     bool nonEmpty = form == 0   ? constrainAllIndexed(f, table.data(), cs.data(), static_cast<uint32_t>(cs.size()))
                                     : form == 1 ? constrainAllIndexed(f, table.data(), cs.data(), cs.data() + cs.size())
                                                 : constrainAllIndexed(f, table.data(), std::span<const ClockConstraint>(cs));
                     EXPECT_EQ(nonEmpty, !f.isEmpty());
                 },
                 [=](Matrix& z) {
                     return constrainAllIndexed(z.data(), dim, table.data(), cs.data(), static_cast<uint32_t>(cs.size()));
                 }};
     }},
    {"up", 2, [](const Scenario& s) { return pairOf([](fed_t& f) { up(f); }, [](Matrix& z, uint32_t d) { up(z.data(), d); }, s.dim); }},
    {"down", 2,
     [](const Scenario& s) { return pairOf([](fed_t& f) { down(f); }, [](Matrix& z, uint32_t d) { down(z.data(), d, 1); }, s.dim); }},
    {"upStop", 2,
     [](const Scenario& s) {
         // A null pointer must mean that no clock is stopped, so the plain delay is the reference
         // in that case. The address passed is that of the copy held by the closure, which lives
         // as long as the closure does.
         uint32_t stopped = s.clockSubset();
         bool none = s.coin();
         return pairOf([=](fed_t& f) { upStop(f, none ? nullptr : &stopped); },
                       [=](Matrix& z, uint32_t d) { none ? up(z.data(), d) : upStop(z.data(), d, &stopped); }, s.dim);
     }},
    {"downStop", 2,
     [](const Scenario& s) {
         uint32_t stopped = s.clockSubset();
         bool none = s.coin();
         return pairOf([=](fed_t& f) { downStop(f, none ? nullptr : &stopped); },
                       [=](Matrix& z, uint32_t d) { none ? down(z.data(), d, 1) : downStop(z.data(), d, &stopped); }, s.dim);
     }},
    {"updateValue", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         int32_t v = s.value(3);
         return pairOf([=](fed_t& f) { updateValue(f, x, v); }, [=](Matrix& z, uint32_t d) { updateValue(z.data(), d, x, v); },
                       s.dim);
     }},
    {"freeClock", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         return pairOf([=](fed_t& f) { freeClock(f, x); }, [=](Matrix& z, uint32_t d) { freeClock(z.data(), d, x); }, s.dim);
     }},
    {"freeUpper", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         return pairOf([=](fed_t& f) { freeUpper(f, x); }, [=](Matrix& z, uint32_t d) { freeUpper(z.data(), d, x); }, s.dim);
     }},
    {"freeLower", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         return pairOf([=](fed_t& f) { freeLower(f, x); }, [=](Matrix& z, uint32_t d) { freeLower(z.data(), d, x); }, s.dim);
     }},
    {"freeAllUpper", 2,
     [](const Scenario& s) {
         return pairOf([](fed_t& f) { freeAllUpper(f); }, [](Matrix& z, uint32_t d) { freeAllUpper(z.data(), d); }, s.dim);
     }},
    {"freeAllLower", 2,
     [](const Scenario& s) {
         return pairOf([](fed_t& f) { freeAllLower(f); }, [](Matrix& z, uint32_t d) { freeAllLower(z.data(), d); }, s.dim);
     }},
    {"updateClock", 2,
     [](const Scenario& s) {
         // y may be the reference clock, or x itself, in which case the assignment leaves the
         // clock as it was.
         uint32_t x = s.realClock(), y = s.anyClock();
         return pairOf([=](fed_t& f) { updateClock(f, x, y); }, [=](Matrix& z, uint32_t d) { updateClock(z.data(), d, x, y); },
                       s.dim);
     }},
    {"update", 2,
     [](const Scenario& s) {
         // The coin makes x and y equal at least half the time, as the two cases go to different
         // kernels. In dimension 2 there is one real clock, so only the increment is reached
         // there.
         uint32_t x = s.realClock(), y = s.coin() ? x : s.realClock();
         int32_t v = s.value(2);
         return pairOf([=](fed_t& f) { update(f, x, y, v); },
                       [=](Matrix& z, uint32_t d) {
                           if (x == y) {
                               incrementClock(z.data(), d, x, v);
                           } else {
                               assignClockPlus(z.data(), d, x, y, v);
                           }
                       },
                       s.dim);
     }},
    {"incrementClock", 2,
     [](const Scenario& s) {
         uint32_t x = s.realClock();
         int32_t v = s.value(2);
         return pairOf([=](fed_t& f) { incrementClock(f, x, v); },
                       [=](Matrix& z, uint32_t d) { incrementClock(z.data(), d, x, v); }, s.dim);
     }},
    {"swapClocks", 3,
     [](const Scenario& s) {
         // x and y may be equal, so swapping a clock with itself is covered too.
         uint32_t x = s.realClock(), y = s.realClock();
         return pairOf([=](fed_t& f) { swapClocks(f, x, y); }, [=](Matrix& z, uint32_t d) { swapClocks(z.data(), d, x, y); },
                       s.dim);
     }},
    {"extrapolateMaxBounds", 2,
     [](const Scenario& s) {
         // The four extrapolations are judged by the oracle's reference functions and not by the
         // bare kernels. The reference returns a new matrix, which replaces the zone. The bound
         // vectors are captured by value, so data() stays valid when the operation runs.
         std::vector<int32_t> m = s.boundVector();
         return pairOf([=](fed_t& f) { extrapolateMaxBounds(f, m.data()); },
                       [=](Matrix& z, uint32_t d) { z = oracle::referenceExtrapolateMax(z, d, m); }, s.dim);
     }},
    {"extrapolateMaxBoundsWithDiagonals", 2,
     [](const Scenario& s) {
         std::vector<int32_t> m = s.boundVector();
         return pairOf([=](fed_t& f) { extrapolateMaxBoundsWithDiagonals(f, m.data()); },
                       [=](Matrix& z, uint32_t d) { z = oracle::referenceExtrapolateMaxDiagonal(z, d, m); }, s.dim);
     }},
    {"extrapolateLUBounds", 2,
     [](const Scenario& s) {
         // Lower and upper bounds are drawn independently, so a clock can have a bound in one
         // vector and none in the other.
         std::vector<int32_t> l = s.boundVector(), u = s.boundVector();
         return pairOf([=](fed_t& f) { extrapolateLUBounds(f, l.data(), u.data()); },
                       [=](Matrix& z, uint32_t d) { z = oracle::referenceExtrapolateLU(z, d, l, u); }, s.dim);
     }},
    {"extrapolateLUBoundsWithDiagonals", 2,
     [](const Scenario& s) {
         std::vector<int32_t> l = s.boundVector(), u = s.boundVector();
         return pairOf([=](fed_t& f) { extrapolateLUBoundsWithDiagonals(f, l.data(), u.data()); },
                       [=](Matrix& z, uint32_t d) { z = oracle::referenceExtrapolateLUDiagonal(z, d, l, u); }, s.dim);
     }},
    {"strictUpperBounds", 2,
     [](const Scenario& s) -> std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> {
         // Making a bound strict can empty a DBM: 3 <= x <= 3 becomes 3 <= x < 3. So this entry
         // returns the kernel's own answer and does not go through pairOf, which always reports a
         // surviving DBM.
         uint32_t dim = s.dim;
         return {[](fed_t& f) {
 bool nonEmpty = strictUpperBounds(f);
 EXPECT_EQ(nonEmpty, !f.isEmpty());
 },
                 [=](Matrix& z) { return strictUpperBounds(z.data(), dim); }};
     }},
    {"strictLowerBounds", 2,
     [](const Scenario& s) -> std::pair<std::function<void(fed_t&)>, std::function<bool(Matrix&)>> {
         uint32_t dim = s.dim;
         return {[](fed_t& f) {
 bool nonEmpty = strictLowerBounds(f);
 EXPECT_EQ(nonEmpty, !f.isEmpty());
 },
                 [=](Matrix& z) { return strictLowerBounds(z.data(), dim); }};
     }},
    {"weakenAll", 2,
     [](const Scenario& s) {
         return pairOf([](fed_t& f) { weakenAll(f); }, [](Matrix& z, uint32_t d) { weakenAll(z.data(), d); }, s.dim);
     }},
    {"weakenColumn", 2,
     [](const Scenario& s) {
         // The index may be 0, so the row and column of the reference clock are covered as well.
         uint32_t k = s.anyClock();
         return pairOf([=](fed_t& f) { weakenColumn(f, k); }, [=](Matrix& z, uint32_t d) { weakenColumn(z.data(), d, k); },
                       s.dim);
     }},
    {"weakenRow", 2,
     [](const Scenario& s) {
         uint32_t k = s.anyClock();
         return pairOf([=](fed_t& f) { weakenRow(f, k); }, [=](Matrix& z, uint32_t d) { weakenRow(z.data(), d, k); }, s.dim);
     }},
    {"openUpperBounds", 2,
     [](const Scenario& s) {
         return pairOf([](fed_t& f) { openUpperBounds(f); },
                       [](Matrix& z, uint32_t d) {
                           for (uint32_t i = 1; i < d; ++i) {
                               // Column 0 holds the upper bounds of the clocks. Both x <= 3 and x
                               // < 3 become x < 4; the strictness of the old bound is lost. An
                               // infinite bound is left alone, since it has no value to add one
                               // to.
                               if (z[i * d] != infinity) z[i * d] = lessThan(boundValue(z[i * d]) + 1);
                           }
                           // Differences with other clocks can still limit a clock more tightly
                           // than its new bound, so the matrix has to be closed again before the
                           // exact comparison. Weakened bounds cannot empty the zone, which is why
                           // the result is not read.
                           oracle::referenceClose(z, d);
                       },
                       s.dim);
     }},
};

class FederationOracle : public ::testing::TestWithParam<uint32_t> {
  protected:
    // Fewer rounds in dimension 4, whose grid is the largest.
    uint32_t rounds() const { return GetParam() == 4 ? 4 : 12; }
};

TEST_P(FederationOracle, SetOperationsMatchTheirValuations) {
    uint32_t dim = GetParam();
    // The seed depends on the dimension alone, so a failure comes back on the next run with the
    // same standard library. The pool is drawn from the same generator before the scenario starts.
    std::mt19937 random(dim * 7919);
    Zones pool = oracle::sampleZones(dim, 24, random);
    Scenario s{dim, random, pool};
    for (const SetOperation& operation : setOperations) {
        SCOPED_TRACE(operation.name);
        // HasFailure covers the whole test and stays true, so after the first failing round the
        // remaining operations run no rounds either.
        for (uint32_t round = 0; round < rounds() && !HasFailure(); ++round)
            operation.check(s);
    }
}

TEST_P(FederationOracle, TransformationsApplyTheKernelToEveryDBM) {
    uint32_t dim = GetParam();
    std::mt19937 random(dim * 104729);
    Zones pool = oracle::sampleZones(dim, 24, random);
    Scenario s{dim, random, pool};
    for (const Transformation& transformation : transformations) {
        if (dim < transformation.minimumDimension) continue;
        SCOPED_TRACE(transformation.name);
        // This loop compares lists and not point sets, and the number of rounds is the same in
        // each dimension.
        for (uint32_t round = 0; round < 12 && !HasFailure(); ++round) {
            Zones zones = s.zones();
            auto [onFederation, kernel] = transformation.make(s);
            fed_t federation = federationOf(dim, zones);
            // The copy makes the body shared before the operation runs. It serves both to tell
            // afterwards whether the federation detached and to show that the old list was left
            // alone.
            fed_t original = federation;
            onFederation(federation);
            // Unsharing the body reverses the list; an operation that changes nothing leaves it shared.
            if (!federation.sharesBodyWith(original)) std::reverse(zones.begin(), zones.end());
            Zones expected;
            for (Matrix result : zones) {
                // The kernel works on a copy of each zone, and emptied ones are left out. With
                // zones A, B, C, a detached body and B emptied, the expected list is C, A.
                if (kernel(result)) expected.push_back(result);
            }
            // Puts the zones back in their first order under the same condition as above. The old
            // body was not reversed, so the last check needs A, B, C again.
            if (!federation.sharesBodyWith(original)) std::reverse(zones.begin(), zones.end());
            expectWellFormed(federation, dim);
            EXPECT_EQ(listOf(federation), expected) << "before:\n" << describe(zones, dim);
            EXPECT_EQ(listOf(original), zones) << "the federation sharing the old body changed";
        }
    }
}

TEST_P(FederationOracle, AddingOpenBoundsKeepsEveryDBMInBothForms) {
    uint32_t dim = GetParam();
    std::mt19937 random(dim * 31);
    Zones pool = oracle::sampleZones(dim, 24, random);
    Scenario s{dim, random, pool};
    for (uint32_t round = 0; round < rounds(); ++round) {
        Zones zones = s.zones();
        fed_t federation = federationOf(dim, zones);
        addOpenBounds(federation);
        Zones opened;
        for (const Matrix& zone : zones) {
            // Each zone is opened on its own through the single DBM operation, which gives the
            // reference for the first half of the list.
            matrix_t matrix(zone.data(), dim);
            matrix.openBounds();
            opened.emplace_back(matrix.getMatrix(), matrix.getMatrix() + size_t{dim} * dim);
        }
        Zones expected = opened;
        // For zones A, B the full list is A opened, B opened, B, A. Comparing the whole list also
        // shows that nothing was merged or dropped, even where a zone lies inside its opened form.
        expected.insert(expected.end(), zones.rbegin(), zones.rend());
        EXPECT_EQ(listOf(federation), expected) << "opened DBMs in order, then the originals reversed";
    }
}

INSTANTIATE_TEST_SUITE_P(Dimensions, FederationOracle, ::testing::Values(2u, 3u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             // Google Test allows only letters, digits and underscores here and
                             // needs each name to be unique, as dim2, dim3 and dim4 are.
                             return "dim" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace dbm
