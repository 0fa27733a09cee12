// Copy-on-write of DBM handles: when a body is copied, when it changes in place, when it leaves the
// intern table, and that every path gives the kernel's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/matrix_handle.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::above;
using fixtures::atLeast;
using fixtures::atMost;
using fixtures::below;
using fixtures::Counters;
using fixtures::differenceAtMost;
using fixtures::makeZone;
using fixtures::zeroZone;
using fixtures::Zone;

// Unless a test names another dimension, a zone here is a row-major array of dim * dim = 9 raw
// bounds. Entry i * dim + j bounds clock i minus clock j, and index 0 is the reference clock, so
// entry (1, 0) is the upper bound of x.
constexpr uint32_t dim = 3;  // clocks x = 1 and y = 2

// 1 <= x <= 3, 0 <= y <= 2: most operations change it.
Zone box() {
    // All of its bounds are non-strict, so the three weaken cases use it as the zone they leave
    // alone.
    return makeZone(dim, {atLeast(1, 1), atMost(1, 3), atMost(2, 2)});
}
// With no constraints makeZone gives the same zone as setInit, which EmptyHandles checks. Its
// clocks have no upper bounds and start at 0, so delaying or freeing clocks cannot enlarge it.
Zone initZone() {
    return makeZone(dim, {});
}
// x = y with both at most 4. Swapping the clocks or assigning y to x gives the same zone back,
// which makes it the unchanged fixture for swapClocks and updateClock.
Zone equalClocks() {
    return makeZone(dim, {differenceAtMost(1, 2, 0), differenceAtMost(2, 1, 0), atMost(1, 4)});
}

// The ownership states a write can meet: reference count 1 outside the intern table, count 1
// inside it, and count 2 inside it. Writing in place is possible in the first two, while the third
// needs a copy to protect the other holder.
enum class Holder { SoleOwner, SoleOwnerInterned, Shared };

const char* holderName(Holder holder) {
    switch (holder) {
        case Holder::SoleOwner:
            return "sole owner";
        case Holder::SoleOwnerInterned:
            return "sole owner interned";
        case Holder::Shared:
            return "shared";
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // can still warn when a new enumerator is not handled.
    return "";
}

// The handle under test and, for a shared body, the other holder (which interned the body).
struct Holding {
    matrix_t handle;
    // Stays an empty handle of the same dimension unless the holder is Shared. The tests read it
    // afterwards to see that the write did not reach the second holder.
    matrix_t other;
    // Compared for identity only, and it holds no reference of its own.
    const RawBound* original;

    Holding(const Zone& zone, Holder holder) : handle(zone.data(), dim), other(dim) {
        if (holder != Holder::SoleOwner) handle.intern();
        if (holder == Holder::Shared) other = handle;
        // Read after intern(), because interning may swap the handle's body for an equal one
        // already in the table. A pointer taken earlier could then name the wrong body.
        original = handle.getMatrix();
    }
};

// One operation with two fixtures and its expected result. The test runs apply on a handle and
// expected on a plain array of the same zone, then compares the contents, so a shortcut taken by
// the handle cannot alter the outcome unnoticed.
struct CowCase {
    std::string name;
    Zone changes;  // a zone the operation changes
    Zone stays;    // a zone it leaves as it is
    // Operations that report whether the zone is still non-empty check that result inside the
    // lambda, since the signature returns nothing.
    std::function<void(matrix_t&)> apply;
    // The operation on a private raw copy: the result every path must give.
    std::function<void(RawBound*)> expected;
    // A sole owner makes the body writable (and leaves the table) even when nothing changes.
    bool ownerAlwaysWrites;
    // A shared body is copied even when nothing changes.
    bool sharedAlwaysCopies = false;
};

// Declared at namespace scope so that lambdas without captures can use it. It holds 2 <= x <= 4
// and y <= 2, so intersecting it with box() leaves 2 <= x <= 3 and y <= 2.
const Zone lowerHalf = makeZone(dim, {atLeast(1, 2), atMost(1, 4), atMost(2, 2)});
// A bit set with bit 2 on: y is stopped and x runs.
const uint32_t stoppedY[] = {1u << 2};

// Builds the table in the field order of CowCase: name, changing zone, unchanged zone, handle
// operation, raw operation, then the two flags. An entry that ends after one flag keeps
// sharedAlwaysCopies false. When adding an operation, choose a second zone that really is a fixed
// point of it, or the test stops at its fixture check.
std::vector<CowCase> cowCases() {
    Zone xIsTwo = makeZone(dim, {atLeast(1, 2), atMost(1, 2)});
    // x = y + 1, written as x - y <= 1 and y - x <= -1, so assigning y + 1 to x changes nothing.
    Zone xIsYPlusOne = makeZone(dim, {differenceAtMost(1, 2, 1), differenceAtMost(2, 1, -1)});
    Zone strictBox = makeZone(dim, {above(1, 1), below(1, 3), atMost(2, 2)});
    Zone openInit = makeZone(dim, {above(1, 0), above(2, 0)});
    Zone yIsZero = makeZone(dim, {atMost(2, 0)});
    // 2 <= x <= 4 and y <= 1. The union with box() raises the upper bound of x from 3 to 4,
    // whereas the zone x <= 4, y <= 2 already contains it and stays as it is.
    std::vector<RawBound> unionPart = makeZone(dim, {atLeast(1, 2), atMost(1, 4), atMost(2, 1)});
    // The lambdas below capture this array by value, which copies its elements, so the closures
    // stay valid after this function returns.
    ClockConstraint tighter[] = {atMost(1, 2), atMost(2, 1)};
    // Redirects clock 1 to 2 and clock 2 to 1. Through it the constraints x <= 2, y <= 1 are
    // applied as y <= 2, x <= 1, which is why the unchanged zone of constrainAllIndexed has those
    // bounds.
    uint32_t swapped[] = {0, 2, 1};
    return {
        {"up", box(), initZone(), [](matrix_t& m) { m.up(); }, [](RawBound* d) { up(d, dim); }, true},
        {"down", box(), initZone(), [](matrix_t& m) { m.down(); }, [](RawBound* d) { down(d, dim, 1); },
         true},
        {"freeClock", box(), initZone(), [](matrix_t& m) { m.freeClock(1); },
         [](RawBound* d) { freeClock(d, dim, 1); }, true},
        {"freeLower", box(), initZone(), [](matrix_t& m) { m.freeLower(1); },
         [](RawBound* d) { freeLower(d, dim, 1); }, true},
        {"freeUpper", box(), initZone(), [](matrix_t& m) { m.freeUpper(1); },
         [](RawBound* d) { freeUpper(d, dim, 1); }, true},
        {"freeAllUpper", box(), initZone(), [](matrix_t& m) { m.freeAllUpper(); },
         [](RawBound* d) { freeAllUpper(d, dim); }, true},
        {"freeAllLower", box(), initZone(), [](matrix_t& m) { m.freeAllLower(); },
         [](RawBound* d) { freeAllLower(d, dim); }, true},
        {"updateValue", box(), xIsTwo, [](matrix_t& m) { m.updateValue(1, 2); },
         [](RawBound* d) { updateValue(d, dim, 1, 2); }, true},
        {"updateClock", box(), equalClocks(), [](matrix_t& m) { m.updateClock(1, 2); },
         [](RawBound* d) { updateClock(d, dim, 1, 2); }, true},
        {"assignClockPlus", box(), xIsYPlusOne, [](matrix_t& m) { m.assignClockPlus(1, 2, 1); },
         [](RawBound* d) { assignClockPlus(d, dim, 1, 2, 1); }, true},
        {"weakenAll", strictBox, box(), [](matrix_t& m) { m.weakenAll(); },
         [](RawBound* d) { weakenAll(d, dim); }, true},
        {"weakenColumn", strictBox, box(), [](matrix_t& m) { m.weakenColumn(1); },
         [](RawBound* d) { weakenColumn(d, dim, 1); }, true},
        {"weakenRow", strictBox, box(), [](matrix_t& m) { m.weakenRow(1); },
         [](RawBound* d) { weakenRow(d, dim, 1); }, true},
        {"swapClocks", box(), equalClocks(), [](matrix_t& m) { m.swapClocks(1, 2); },
         [](RawBound* d) { swapClocks(d, dim, 1, 2); }, false},
        {"constrain", box(), xIsTwo, [](matrix_t& m) { EXPECT_TRUE(m.constrain(1, 0, lessEqual(2))); },
         [](RawBound* d) { constrain(d, dim, 1, 0, lessEqual(2)); }, false},
        {"constrainToValue", box(), xIsTwo, [](matrix_t& m) { EXPECT_TRUE(m.constrainToValue(1, 2)); },
         [](RawBound* d) { constrainToValue(d, dim, 1, 2); }, false},
        {"constrainAll", box(), makeZone(dim, {atMost(1, 2), atMost(2, 1)}),
         [=](matrix_t& m) { EXPECT_TRUE(m.constrainAll(tighter, 2)); },
         [=](RawBound* d) { constrainAll(d, dim, tighter, 2); }, true},
        {"constrainAllIndexed", box(), makeZone(dim, {atMost(2, 2), atMost(1, 1)}),
         [=](matrix_t& m) { EXPECT_TRUE(m.constrainAllIndexed(swapped, tighter, 2)); },
         [=](RawBound* d) { constrainAllIndexed(d, dim, swapped, tighter, 2); }, true},
        {"operator&=(raw)", box(), makeZone(dim, {atLeast(1, 2), atMost(1, 3), atMost(2, 1)}),
         [](matrix_t& m) { m &= lowerHalf.data(); }, [](RawBound* d) { intersect(d, lowerHalf.data(), dim); },
         true},
        {"operator|=(raw)", box(), makeZone(dim, {atMost(1, 4), atMost(2, 2)}),
         [=](matrix_t& m) { m |= unionPart.data(); },
         [=](RawBound* d) { convexUnion(d, unionPart.data(), dim); }, true},
        {"setZero", box(), zeroZone(dim), [](matrix_t& m) { m.setZero(); },
         [](RawBound* d) { std::fill(d, d + dim * dim, lessEqualZero); }, true},
        {"setInit", box(), initZone(), [](matrix_t& m) { m.setInit(); }, [](RawBound* d) { setInit(d, dim); },
         true},
        {"copyFrom", box(), lowerHalf, [](matrix_t& m) { m.copyFrom(lowerHalf.data(), dim); },
         [](RawBound* d) { std::copy(lowerHalf.begin(), lowerHalf.end(), d); }, false},
        {"upStop", box(), initZone(), [](matrix_t& m) { m.upStop(stoppedY); },
         [](RawBound* d) { upStop(d, dim, stoppedY); }, true, true},
        {"downStop", box(), initZone(), [](matrix_t& m) { m.downStop(stoppedY); },
         [](RawBound* d) { downStop(d, dim, stoppedY); }, true, true},
        {"strictLowerBounds", box(), openInit, [](matrix_t& m) { EXPECT_TRUE(m.strictLowerBounds()); },
         [](RawBound* d) { strictLowerBounds(d, dim); }, true, true},
        {"strictUpperBounds", box(), initZone(), [](matrix_t& m) { EXPECT_TRUE(m.strictUpperBounds()); },
         [](RawBound* d) { strictUpperBounds(d, dim); }, true, true},
        {"openBounds", box(), openInit, [](matrix_t& m) { m.openBounds(); },
         [](RawBound* d) {
             // Row 0 holds the lower bounds. Clearing the low bit makes a bound strict and leaves
             // one that is already strict alone, so openInit passes through unchanged. The loop
             // starts at 1 to spare the diagonal.
             for (uint32_t j = 1; j < dim; ++j)
                 d[j] &= ~1;
             // The other rows move up to the next raw value, but only from a weak bound. Without
             // the isWeak test a bound that is already strict would be loosened too, and the
             // diagonal must keep its value.
             for (uint32_t i = 1; i < dim; ++i) {
                 for (uint32_t j = 0; j < dim; ++j) {
                     if (i != j && isWeak(d[i * dim + j])) ++d[i * dim + j];
                 }
             }
         },
         true, true},
        {"constrainOthersToZero", box(), yIsZero,
         [](matrix_t& m) { EXPECT_TRUE(m.constrainOthersToZero(1)); },
         [](RawBound* d) {
             // Caps the entries between clocks other than 1, the reference included, at <= 0. For
             // dim 3 these are (0, 2) and (2, 0), so in box() y <= 2 becomes y <= 0 and x is not
             // touched directly.
             for (uint32_t i = 0; i < dim; ++i) {
                 for (uint32_t j = 0; j < dim; ++j) {
                     if (i != j && i != 1 && j != 1) d[i * dim + j] = std::min(d[i * dim + j], lessEqualZero);
                 }
             }
             // The caps leave other entries too loose. With y <= 0 and x >= 1, y - x must drop
             // from <= 1 to <= -1, and the comparison with the handle is made on such tightened
             // bounds.
             closure(d, dim);
         },
         true, true},
    };
}

// Runs each case on a changing and an unchanged zone, under all three ownership states. Contents
// are compared with the raw operation, and the counters tell whether a body was copied, written in
// place or taken out of the table.
TEST(MatrixSharing, CopiesOnlyOnChangeAndLeavesTheTableOnlyWhenWrittenInPlace) {
    for (const CowCase& c : cowCases()) {
        ASSERT_FALSE(c.changes.empty()) << c.name;
        ASSERT_FALSE(c.stays.empty()) << c.name;
        for (bool changing : {true, false}) {
            const Zone& zone = changing ? c.changes : c.stays;
            Zone expected = zone;
            c.expected(expected.data());
            ASSERT_EQ(expected != zone, changing) << c.name << ": the fixture does not show the case";
            for (Holder holder : {Holder::SoleOwner, Holder::SoleOwnerInterned, Holder::Shared}) {
                SCOPED_TRACE(c.name + (changing ? " (changes) " : " (no change) ") + holderName(holder));
                Holding held(zone, holder);
                // Taken after the Holding is built, so that the bodies and interning of the setup
                // do not count.
                Counters before = Counters::now();
                c.apply(held.handle);
                Counters delta = Counters::now().since(before);

                ASSERT_FALSE(held.handle.isEmpty());
                EXPECT_TRUE(held.handle == expected.data());
                // Holds even when a shared body is copied: the old body still has its other holder
                // and cannot go back to the free list.
                EXPECT_EQ(delta.bodiesReleased, 0u);
                if (holder == Holder::Shared) {
                    bool copied = changing || c.sharedAlwaysCopies;
                    EXPECT_EQ(delta.bodiesTaken, copied ? 1u : 0u);
                    EXPECT_EQ(held.handle.getMatrix() == held.original, !copied);
                    EXPECT_EQ(held.handle.isInterned(), !copied);
                    // A copy gives up the handle's share of the old body, so the count falls from
                    // 2 to 1. The old body must stay interned with its old contents, while the new
                    // one starts outside the table.
                    EXPECT_EQ(held.other.getReferenceCount(), copied ? 1u : 2u);
                    EXPECT_TRUE(held.other.isInterned());
                    EXPECT_TRUE(held.other == zone.data());
                    EXPECT_EQ(delta.interned, 0u);
                } else {
                    EXPECT_EQ(delta.bodiesTaken, 0u);
                    EXPECT_EQ(held.handle.getMatrix(), held.original);
                    EXPECT_EQ(held.handle.getReferenceCount(), 1u);
                    // An interned body has to leave the table before it is written, since the
                    // table finds bodies by their contents. Operations flagged ownerAlwaysWrites
                    // do so even if the result turns out equal.
                    bool leaves = holder == Holder::SoleOwnerInterned && (changing || c.ownerAlwaysWrites);
                    EXPECT_EQ(held.handle.isInterned(), holder == Holder::SoleOwnerInterned && !leaves);
                    // The difference is unsigned, so one body fewer in the table, say 4 after 5,
                    // appears as uint32_t(-1) rather than a negative number.
                    EXPECT_EQ(delta.interned, leaves ? uint32_t(-1) : 0u);
                }
            }
        }
    }
}

struct EmptyingCase {
    std::string name;
    std::function<bool(matrix_t&)> apply;
    // The operation makes the body writable before it finds the zone empty.
    bool writesFirst;
};

// Emptying drops the handle's body but keeps its dimension. A sole owner thereby returns the body
// to the pool, while a shared body only loses one reference.
TEST(MatrixSharing, EmptyResultsLeaveAnEmptyHandleAndCopyOnlyWhenWrittenFirst) {
    static const Zone disjoint = makeZone(dim, {atLeast(1, 5)});
    // Against box(), y <= 1 alone would merely narrow the zone, and x <= 0 then contradicts x >=
    // 1. The case expects no copy for a shared body even though the first constraint does change
    // something.
    static const ClockConstraint contradicting[] = {atMost(2, 1), atMost(1, 0)};
    std::vector<EmptyingCase> cases = {
        {"constrain", [](matrix_t& m) { return m.constrain(1, 0, lessEqual(0)); }, false},
        {"constrain against the opposite strictness",
         [](matrix_t& m) { return m.constrain(1, 0, lessThan(1)); }, false},
        {"constrainToValue", [](matrix_t& m) { return m.constrainToValue(1, 5); }, false},
        {"constrainAll", [](matrix_t& m) { return m.constrainAll(contradicting, 2); }, false},
        {"intersectWith", [](matrix_t& m) { return m.intersectWith(disjoint.data(), dim); }, false},
        {"strictLowerBounds",
         [](matrix_t& m) {
             // Fixes x to 1, so the strict lower bound x > 1 then contradicts x <= 1. For a shared
             // holder the zone already has x = 1 and this call takes no body, which leaves the
             // single copy to strictLowerBounds.
             m.constrainToValue(1, 1);
             return m.strictLowerBounds();
         },
         true},
    };
    for (const EmptyingCase& c : cases) {
        for (Holder holder : {Holder::SoleOwner, Holder::SoleOwnerInterned, Holder::Shared}) {
            SCOPED_TRACE(c.name + " " + holderName(holder));
            Holding held(box(), holder);
            if (c.writesFirst && holder == Holder::Shared) {
                // Start from a zone the shared body really has, so that only the last step empties it.
                held.handle.constrainToValue(1, 1);
                // The first constrainToValue gave the handle a private body. Sharing and interning
                // that body restores the Shared state, with count 2 and the body in the table,
                // before the counters are read.
                held.other = held.handle;
                held.other.intern();
            }
            Counters before = Counters::now();
            EXPECT_FALSE(c.apply(held.handle));
            Counters delta = Counters::now().since(before);

            EXPECT_TRUE(held.handle.isEmpty());
            EXPECT_EQ(held.handle.getDimension(), dim);
            if (holder == Holder::Shared) {
                // An operation that writes first takes a copy and gives that same copy back once
                // it proves empty, hence one taken and one released. The others find the
                // contradiction without touching the pool.
                EXPECT_EQ(delta.bodiesTaken, c.writesFirst ? 1u : 0u);
                EXPECT_EQ(delta.bodiesReleased, c.writesFirst ? 1u : 0u);
                EXPECT_EQ(held.other.getReferenceCount(), 1u);
                EXPECT_EQ(delta.interned, 0u);
            } else {
                EXPECT_EQ(delta.bodiesReleased, 1u);
                if (!c.writesFirst) {
                    EXPECT_EQ(delta.bodiesTaken, 0u);
                    EXPECT_EQ(delta.interned, holder == Holder::SoleOwnerInterned ? uint32_t(-1) : 0u);
                }
            }
        }
    }
}

// A true result from intersectWith does not mean the handle was updated: when the argument lies
// inside the zone, the body stays as it was. operator&= with a handle then shares the argument's
// body and needs no new one.
TEST(MatrixSharing, IntersectionWithAnIncludedDbmTakesTheArgument) {
    Zone inner = makeZone(dim, {atLeast(1, 2), atMost(1, 3), atMost(2, 1)});
    // box() is a temporary that lives until the end of this statement. That suffices because the
    // handle keeps its own copy of the bounds.
    matrix_t zone(box().data(), dim);
    matrix_t copy = zone;
    matrix_t argument(inner.data(), dim);

    Counters before = Counters::now();
    EXPECT_TRUE(zone.intersectWith(inner.data(), dim));
    EXPECT_EQ(zone.getMatrix(), copy.getMatrix()) << "the caller substitutes the argument";

    zone &= argument;
    EXPECT_TRUE(zone.isSameHandle(argument));
    EXPECT_EQ(argument.getReferenceCount(), 2u);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_EQ(Counters::now().since(before).bodiesTaken, 0u);

    matrix_t raw = copy;
    // A raw array has no body to share, so the result needs one of its own. raw shares the body of
    // copy at this point, so one body is taken and copy keeps its zone.
    raw &= inner.data();
    EXPECT_TRUE(raw == inner.data());
    EXPECT_FALSE(raw.isSameHandle(argument));
    EXPECT_EQ(Counters::now().since(before).bodiesTaken, 1u);
}

TEST(MatrixSharing, EmptyHandles) {
    matrix_t zone(box().data(), dim);
    Counters before = Counters::now();
    matrix_t single(1);
    // Dimension 1 has a single initial zone, kept once in the pool. Both setInit and setZero point
    // the handle at that shared body instead of taking a new one.
    single.setInit();
    EXPECT_TRUE(single.isSameHandle(matrixPool().dim1));
    EXPECT_TRUE(single.isInterned());
    matrix_t zero(1);
    zero.setZero();
    EXPECT_TRUE(zero.isSameHandle(matrixPool().dim1));
    EXPECT_EQ(Counters::now().since(before).bodiesTaken, 0u);

    matrix_t empty(dim);
    empty &= box().data();
    empty.update(1, 1, 3);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.intersects(box().data(), dim));
    // The point x = 1, y = 1 lies in box(), so the false result comes from the handle being empty
    // and not from the point.
    EXPECT_FALSE(empty.contains(std::vector<int32_t>{0, 1, 1}.data(), dim));
    EXPECT_EQ(empty.relation(box().data(), dim), Subset);
    // Different dimensions are not comparable, and that takes precedence over the empty zone being
    // a subset.
    EXPECT_EQ(empty.relation(box().data(), 2), Different);
    EXPECT_TRUE(empty <= zone);
    EXPECT_FALSE(empty.intersects(zone));
    EXPECT_EQ(empty.maxUpperMinusBound(1), noBound);

    empty |= box().data();
    EXPECT_TRUE(empty == box().data());
    matrix_t fresh(dim);
    fresh.setInit();
    EXPECT_TRUE(fresh == initZone().data());
    // The two bodies belong to the union into the empty handle and to fresh.setInit(). The
    // dimension-1 handles and the operations that left empty as it was took none.
    EXPECT_EQ(Counters::now().since(before).bodiesTaken, 2u);
}

// Equality here is about contents: zone and same hold separate bodies and still compare equal.
// Empty handles take part as the smallest zone of their dimension.
TEST(MatrixSharing, ComparisonsOfHandles) {
    matrix_t zone(box().data(), dim);
    matrix_t same(box().data(), dim);
    matrix_t wider(initZone().data(), dim);
    matrix_t empty(dim);
    EXPECT_TRUE(zone == same);
    EXPECT_FALSE(zone.isSameHandle(same));
    EXPECT_TRUE(zone <= wider);
    EXPECT_FALSE(wider <= zone);
    EXPECT_EQ(zone.relation(wider), Subset);
    EXPECT_EQ(wider.relation(zone), Superset);
    EXPECT_EQ(zone.relation(same), Equal);
    EXPECT_EQ(empty.relation(zone), Subset);
    EXPECT_EQ(zone.relation(empty), Superset);
    EXPECT_EQ(zone.relation(matrix_t(2)), Different);
    EXPECT_TRUE(zone < initZone().data());
    EXPECT_TRUE(wider > box().data());
    EXPECT_FALSE(zone == empty);
    EXPECT_TRUE(empty == matrix_t(dim));
}

TEST(MatrixSharing, CopyFromAnotherDimensionReplacesTheBody) {
    matrix_t zone(box().data(), dim);
    matrix_t other = zone;
    Zone wide = makeZone(4, {atMost(3, 1)});
    // The body has room for dim * dim bounds, so going from 3 to 4 clocks needs another body even
    // without a second holder. The old one survives through other.
    zone.copyFrom(wide.data(), 4);
    EXPECT_EQ(zone.getDimension(), 4u);
    EXPECT_TRUE(zone == wide.data());
    EXPECT_EQ(other.getReferenceCount(), 1u);

    Zone copied(dim * dim);
    other.copyTo(copied.data(), dim);
    EXPECT_EQ(copied, box());
    matrix_t(dim).copyTo(copied.data(), dim);
    // An empty handle has no bounds to copy, so copyTo marks the array as empty with a negative
    // first diagonal entry.
    EXPECT_EQ(copied[0], -1);
}

TEST(MatrixSharing, ResizeAndCopyMapped) {
    matrix_t zone(box().data(), dim);
    // Filled by resize with the new index of each clock, looked up by its old bit position. One
    // 32-bit word of clock set needs 32 entries.
    uint32_t table[32] = {};
    const uint32_t both = 0b111;
    zone.resize(&both, &both, 1, table);
    EXPECT_TRUE(zone == box().data()) << "equal clock sets change nothing";

    const uint32_t onlyReference = 0b1;
    matrix_t reduced = zone;
    reduced.resize(&both, &onlyReference, 1, table);
    EXPECT_TRUE(reduced.isSameHandle(matrixPool().dim1));
    EXPECT_EQ(table[0], 0u);

    const uint32_t withZ = 0b1011;  // drop y, add z
    zone.resize(&both, &withZ, 1, table);
    ASSERT_EQ(zone.getDimension(), 3u);
    // Bits 0, 1 and 3 are packed into indices 0, 1 and 2, so clock 3 lands at index 2, the place y
    // had before.
    EXPECT_EQ(table[3], 2u);
    EXPECT_EQ(zone(1, 0), lessEqual(3));
    EXPECT_EQ(zone(2, 0), infinity) << "a new clock is free";

    int32_t map[] = {0, 2, 1};
    matrix_t swapped(box().data(), dim);
    swapped.copyMapped(map, dim);
    EXPECT_EQ(swapped(2, 0), lessEqual(3));
    EXPECT_EQ(swapped(1, 0), lessEqual(2));
    matrix_t empty(dim);
    empty.copyMapped(map, 5);
    EXPECT_EQ(empty.getDimension(), 5u);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(MatrixSharing, SteadyStateReusesBodiesFromTheFreeList) {
    // The pattern of a search: share a zone, change the copy, drop it.
    matrix_t source(box().data(), dim);
    // The copy shares the body of source until up() writes and takes a new one. The two later
    // operations then work in place, and the destructor returns the body for the next round.
    auto successor = [&source] {
        matrix_t target = source;
        target.up();
        target.constrain(2, 0, lessEqual(1));
        target.updateValue(2, 0);
    };
    // The warm-up call lets the pool create the one extra body the loop needs, so the creation
    // count is read only afterwards.
    successor();
    uint64_t created = matrixPool().bodiesCreated;
    Counters before = Counters::now();
    for (int k = 0; k < 1000; ++k)
        successor();
    EXPECT_EQ(matrixPool().bodiesCreated, created) << "no body comes from the heap after warm-up";
    EXPECT_EQ(Counters::now().since(before).bodiesTaken, 1000u) << "one copy per successor";
}

}  // namespace
}  // namespace dbm
