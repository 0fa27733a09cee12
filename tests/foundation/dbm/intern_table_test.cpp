// The table of shared matrices: equal bodies collapse, bodies leave it when they change or die, and
// the bucket array doubles until its cap.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/dbm/intern_table.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/matrix_pool.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::Counters;
using fixtures::makeZone;
using fixtures::Zone;

TEST(InternTable, HoldsTheSharedDimensionOneMatrixFromStartUp) {
    const matrix_t& dim1 = matrixPool().dim1;
    EXPECT_TRUE(dim1.isInterned());
    EXPECT_EQ(dim1.getDimension(), 1u);
    EXPECT_EQ(dim1(0, 0), lessEqualZero);
    EXPECT_GE(internTable().count, 1u);
}

TEST(InternTable, EqualBodiesCollapseIntoOne) {
    Zone zone = makeZone(3, {atLeast(1, 1), atMost(2, 4)});
    matrix_t first(zone.data(), 3);
    matrix_t second(zone.data(), 3);
    ASSERT_NE(first.getMatrix(), second.getMatrix());
    const RawBound* secondBody = second.getMatrix();

    Counters before = Counters::now();
    first.intern();
    second.intern();
    Counters delta = Counters::now().since(before);
    EXPECT_TRUE(first.isSameHandle(second));
    EXPECT_EQ(first.getReferenceCount(), 2u);
    EXPECT_EQ(delta.interned, 1u);
    EXPECT_EQ(delta.bodiesReleased, 1u) << "the second body goes back to its free list";

    // The recycled body is the next one handed out for this dimension.
    matrix_t third(zone.data(), 3);
    EXPECT_EQ(third.getMatrix(), secondBody);

    second.intern();
    EXPECT_EQ(first.getReferenceCount(), 2u) << "interning an interned body changes nothing";
}

TEST(InternTable, SecondHolderOfACollapsedBodyKeepsItsOwnCopy) {
    Zone zone = makeZone(3, {atMost(1, 2)});
    matrix_t interned(zone.data(), 3);
    interned.intern();
    matrix_t candidate(zone.data(), 3);
    matrix_t otherHolder = candidate;

    Counters before = Counters::now();
    candidate.intern();
    EXPECT_TRUE(candidate.isSameHandle(interned));
    EXPECT_FALSE(otherHolder.isInterned()) << "the losing body stays live, out of the table";
    EXPECT_EQ(otherHolder.getReferenceCount(), 1u);
    EXPECT_EQ(Counters::now().since(before).bodiesReleased, 0u);
}

TEST(InternTable, DeadOrWrittenBodiesLeaveTheTable) {
    matrixPool();  // its first use interns the dimension-1 matrix, which must not count below
    uint32_t start = internTable().count;
    std::vector<matrix_t> handles;
    for (int32_t c = 1; c <= 5; ++c) {
        Zone zone = makeZone(2, {atMost(1, c)});
        handles.emplace_back(zone.data(), 2);
        handles.back().intern();
    }
    EXPECT_EQ(internTable().count, start + 5);

    handles[1].up();
    EXPECT_EQ(internTable().count, start + 4);
    EXPECT_FALSE(handles[1].isInterned());

    handles.erase(handles.begin() + 2);
    EXPECT_EQ(internTable().count, start + 3);

    // The chains are still intact: every remaining interned zone is found again.
    for (int32_t c : {1, 4, 5}) {
        Zone zone = makeZone(2, {atMost(1, c)});
        matrix_t probe(zone.data(), 2);
        probe.intern();
        EXPECT_EQ(probe.getReferenceCount(), 2u) << c;
    }
    handles.clear();
    EXPECT_EQ(internTable().count, start);
}

TEST(InternTable, DoublesWhenFullUntilItsCap) {
    // At start-up the mask is 0x7fff: the 32768th interned body doubles the table to 65536 buckets.
    InternTable& table = internTable();
    const uint32_t startMask = table.mask;
    const uint32_t savedCap = table.maxMask;
    table.maxMask = 2 * startMask + 1;
    table.mayGrow = true;

    // Distinct dimension-2 zones: x <= c for growing c.
    std::vector<matrix_t> handles;
    auto internZone = [&handles](int32_t c) {
        RawBound zone[4] = {lessEqualZero, lessEqualZero, lessEqual(c), lessEqualZero};
        handles.emplace_back(zone, 2);
        handles.back().intern();
    };
    int32_t next = 0;
    while (table.count < startMask)
        internZone(next++);
    EXPECT_EQ(table.mask, startMask);
    internZone(next++);
    EXPECT_EQ(table.count, startMask + 1);
    EXPECT_EQ(table.mask, 2 * startMask + 1);
    EXPECT_FALSE(table.mayGrow) << "the lowered cap is reached";

    while (table.count <= table.mask + 16)
        internZone(next++);
    EXPECT_EQ(table.mask, 2 * startMask + 1) << "chains grow instead";

    // Every body is still found after the doubling.
    for (int32_t c = 0; c < next; c += 997) {
        RawBound zone[4] = {lessEqualZero, lessEqualZero, lessEqual(c), lessEqualZero};
        matrix_t probe(zone, 2);
        probe.intern();
        EXPECT_EQ(probe.getReferenceCount(), 2u) << c;
    }

    handles.clear();
    table.maxMask = savedCap;
    table.mayGrow = table.mask < savedCap;
}

}  // namespace
}  // namespace dbm
