/*
 * Checks that a zone storage keeps one reference-counted entry per distinct zone and gives the
 * same answers whether or not the decoded zone is still in its cache. The fixture builds a new
 * allocator and storage for each test and storage kind. Helpers build closed DBMs from clock
 * constraints, read an entry's header through its handle, and evict a zone by storing fillers
 * until one shares its cache slot. Tests store a zone first and pass the returned handle to the
 * other calls, with handle 0 for the zone of the reference clock alone.
 */
#include "runtime/zone_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/data_allocator.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace {

using dbm::ClockConstraint;
using dbm::matrix_t;
using storage::StorageHandle;
using storage::ZoneStorage;

// Index 0 is the reference clock, whose value is zero, so x - 0 <= c bounds x from above.
ClockConstraint atMost(uint32_t x, int32_t c) {
    return {x, 0, dbm::lessEqual(c)};
}
// A lower bound is written as 0 - x <= -c: atLeast(1, 3) gives the pair (0, 1) the bound <= -3.
ClockConstraint atLeast(uint32_t x, int32_t c) {
    return {0, x, dbm::lessEqual(-c)};
}
ClockConstraint differenceAtMost(uint32_t x, uint32_t y, int32_t c) {
    return {x, y, dbm::lessEqual(c)};
}

// The closed zone of the non-negative valuations meeting the constraints.
matrix_t zoneOf(uint32_t dim, std::initializer_list<ClockConstraint> constraints) {
    std::vector<dbm::RawBound> raw(size_t{dim} * dim);
    dbm::setInit(raw.data(), dim);
    // Each constraint is expected to return true; a false result fails the calling test but does
    // not stop the loop.
    for (const ClockConstraint& c : constraints)
        EXPECT_TRUE(dbm::constrain(raw.data(), dim, c.i, c.j, c.value));
    return matrix_t(raw.data(), dim);
}

// Entries are {next, back, key, encoded DBM}; the handle addresses the encoded DBM.
constexpr uint32_t headerWords = 2 * sizeof(void*) / sizeof(uint32_t) + 1;

// The key is the word just before the encoded DBM, and its low 16 bits hold the count, which is
// why 0xffff is the largest value.
uint32_t referenceCountOf(StorageHandle handle) {
    return reinterpret_cast<const uint32_t*>(handle)[-1] & 0xffff;
}

struct StoredBlock {
    uint32_t* start;
    uint32_t words;
};

// The size is read from the encoding itself, so the block must be taken while the entry is still
// alive. With 8-byte pointers the header is 2 * 8 / 4 + 1 = 5 words, and the allocation starts 5
// words before the handle.
StoredBlock blockOf(StorageHandle handle) {
    auto* encoded = reinterpret_cast<uint32_t*>(handle);
    return {encoded - headerWords, headerWords + dbm::getEncodedSize(encoded)};
}

// A box zone x1 <= 1000 + i, x2 unbounded, distinct for each i.
matrix_t fillerZone(uint32_t dim, int32_t i) {
    return zoneOf(dim, {atMost(1, 1000 + i)});
}

// Stores filler zones until one lands on the cache slot of `handle`, evicting its zone.
std::pair<StorageHandle, matrix_t> storeOnSameCacheSlot(ZoneStorage& storage, StorageHandle handle,
                                                        uint32_t dim) {
    constexpr uint32_t slots = storage::DecodedZoneCache::slotCount;
    for (int32_t i = 0; i < 20000; ++i) {
        matrix_t filler = fillerZone(dim, i);
        // Multiplying by an odd constant modulo 2^32 keeps the hashes of different i distinct.
        // Fillers are not released, so a second call on the same storage and dimension finds the
        // same entries and raises their counts.
        StorageHandle stored = storage.store(filler, 0x9e3779b9u * static_cast<uint32_t>(i + 1));
        // Handles compete for a slot when they are equal modulo slotCount. The handle itself is
        // ruled out because storing its own zone again would evict nothing.
        if (stored % slots == handle % slots && stored != handle) return {stored, filler};
    }
    ADD_FAILURE() << "no handle met the cache slot";
    // ADD_FAILURE does not leave the function, so a value must still be returned.
    return {0, matrix_t(dim)};
}

class ZoneStorageTest : public testing::TestWithParam<int32_t> {
  protected:
    // Must be declared before the storage: members are initialised in declaration order, and the
    // storage is created from this allocator.
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    base::Handle<ZoneStorage> storage = storage::createZoneStorage(allocator.get(), 0, GetParam());

    // x in [0, 5], y in [0, 5], x - y <= 2.
    const matrix_t live = zoneOf(3, {atMost(1, 5), atMost(2, 5), differenceAtMost(1, 2, 2)});
};

TEST_P(ZoneStorageTest, SameZoneTwiceIsOneEntryFreedOnlyByTheSecondRelease) {
    StorageHandle first = storage->store(live, 77);
    // The zone is built anew, so the two handles can only agree if entries are matched by content
    // rather than by matrix identity.
    StorageHandle second =
        storage->store(zoneOf(3, {atMost(1, 5), atMost(2, 5), differenceAtMost(1, 2, 2)}), 77);
    ASSERT_EQ(first, second);
    EXPECT_EQ(referenceCountOf(first), 2u);
    // Taken before any release, because computing it reads the entry's memory. Afterwards only the
    // saved address and size are used.
    StoredBlock block = blockOf(first);

    storage->release(first);
    EXPECT_TRUE(allocator->isAllocated(block.start, block.words));
    EXPECT_EQ(referenceCountOf(first), 1u);
    matrix_t out;
    storage->decode(out, first);
    EXPECT_EQ(out, live);

    storage->release(second);
    EXPECT_FALSE(allocator->isAllocated(block.start, block.words));
}

TEST_P(ZoneStorageTest, CountReachingTheMaximumKeepsTheEntryForGood) {
    StorageHandle handle = storage->store(live, 5);
    // The first store counts 1 and this loop adds 65534, which brings the count to exactly 0xffff.
    // The store after it must leave the count there, since one more would spill out of the 16
    // bits.
    for (uint32_t i = 1; i < 0xffff; ++i)
        ASSERT_EQ(storage->store(live, 5), handle);
    EXPECT_EQ(referenceCountOf(handle), 0xffffu);
    EXPECT_EQ(storage->store(live, 5), handle);
    EXPECT_EQ(referenceCountOf(handle), 0xffffu);
    StoredBlock block = blockOf(handle);
    // These 65538 releases outnumber the 65536 stores above, so a count that still went down would
    // reach zero and free the block.
    for (uint32_t i = 0; i < 0x10002; ++i)
        storage->release(handle);
    EXPECT_TRUE(allocator->isAllocated(block.start, block.words));
    EXPECT_EQ(referenceCountOf(handle), 0xffffu);
    EXPECT_EQ(storage->relation(live, handle), dbm::Equal);
}

TEST_P(ZoneStorageTest, DimensionOneIsTheNullHandle) {
    const dbm::RawBound referenceOnly = dbm::lessEqualZero;
    matrix_t single(&referenceOnly, 1);
    EXPECT_EQ(storage->store(single, 3), 0u);

    // The target starts with dimension 3 and a body in common with live, so decoding the null
    // handle has to change its dimension to 1.
    matrix_t out = live;
    EXPECT_EQ(storage->decode(out, 0), 1u);
    ASSERT_EQ(out.getDimension(), 1u);
    EXPECT_EQ(out(0, 0), dbm::lessEqualZero);

    EXPECT_EQ(storage->relation(single, 0), dbm::Equal);
    // Zones of more clocks are not the reference clock's zone.
    EXPECT_EQ(storage->relation(live, 0), dbm::Different);
    // The union with the null handle leaves a zone of more clocks unchanged, whereas two different
    // dimensions above one are an error, as EmptyDbmIsAnInternalError shows.
    matrix_t united = live;
    storage->convexUnion(united, 0);
    EXPECT_EQ(united, live);
    storage->release(0);
}

TEST_P(ZoneStorageTest, RelationOfALiveZoneToStoredZonesWithAndWithoutTheCache) {
    struct Case {
        const char* name;
        matrix_t stored;
        dbm::Relation expected;
    };
    // The expected value describes live relative to the stored zone: live lies inside the larger
    // box, hence Subset. The overlapping case is Different because (0, 5) is only in live and (8,
    // 0) only in the stored zone.
    const Case cases[] = {
        {"same", zoneOf(3, {atMost(1, 5), atMost(2, 5), differenceAtMost(1, 2, 2)}), dbm::Equal},
        {"superset", zoneOf(3, {atMost(1, 10), atMost(2, 10)}), dbm::Subset},
        {"subset", zoneOf(3, {atLeast(1, 1), atMost(1, 2), atLeast(2, 1), atMost(2, 2)}), dbm::Superset},
        {"touching subset", zoneOf(3, {atMost(1, 5), atMost(2, 5), differenceAtMost(1, 2, 1)}),
         dbm::Superset},
        {"overlapping", zoneOf(3, {atMost(1, 8), atMost(2, 3)}), dbm::Different},
        {"disjoint", zoneOf(3, {atLeast(1, 7), atMost(1, 9)}), dbm::Different},
        {"other dimension", zoneOf(4, {atMost(1, 5), atMost(2, 5)}), dbm::Different},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the hash 1234 and stay stored, so the entries can be told apart only by
        // their contents.
        StorageHandle handle = storage->store(c.stored, 1234);
        EXPECT_EQ(storage->relation(live, handle), c.expected) << "cached";
        storeOnSameCacheSlot(*storage, handle, 3);
        EXPECT_EQ(storage->relation(live, handle), c.expected) << "evicted";
        // The first test may have decoded and cached the zone again.
        EXPECT_EQ(storage->relation(live, handle), c.expected) << "after the test";
        EXPECT_EQ(storage->relation(c.stored, handle), dbm::Equal);
    }
}

TEST_P(ZoneStorageTest, HandlesSharingACacheSlotBothDecodeAndRelate) {
    StorageHandle handle = storage->store(live, 42);
    auto [other, otherZone] = storeOnSameCacheSlot(*storage, handle, 3);
    // The two zones take turns in one slot, so the rounds repeat each question after the other
    // handle has been used. An answer taken from the slot without checking whose zone it holds
    // would be wrong here.
    for (int round = 0; round < 3; ++round) {
        matrix_t out;
        EXPECT_EQ(storage->decode(out, handle), 3u);
        EXPECT_EQ(out, live);
        EXPECT_EQ(storage->relation(otherZone, handle), dbm::Superset);
        EXPECT_EQ(storage->relation(live, handle), dbm::Equal);
        EXPECT_EQ(storage->decode(out, other), 3u);
        EXPECT_EQ(out, otherZone);
        EXPECT_EQ(storage->relation(otherZone, other), dbm::Equal);
        EXPECT_EQ(storage->relation(live, other), dbm::Subset);
    }
}

TEST_P(ZoneStorageTest, ConvexUnionWithCachedAndEvictedHandles) {
    const matrix_t stored = zoneOf(3, {atLeast(1, 3), atMost(1, 5), atMost(2, 1)});
    const matrix_t small = zoneOf(3, {atMost(1, 2), atMost(2, 2)});
    std::vector<dbm::RawBound> expected(small.getMatrix(), small.getMatrix() + 9);
    // The hull is computed on plain arrays as a reference. The zones do not meet, with x1 at most
    // 2 in one and at least 3 in the other, and their hull has x1 <= 5 and x2 <= 2.
    dbm::convexUnion(expected.data(), stored.getMatrix(), 3);

    StorageHandle handle = storage->store(stored, 8);
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "evicted");
        if (!cached) storeOnSameCacheSlot(*storage, handle, 3);
        matrix_t united = small;
        // A second holder of the same matrix, which must keep the old value when united is
        // changed.
        const matrix_t otherHolder = united;
        storage->convexUnion(united, handle);
        EXPECT_EQ(united, expected.data());
        EXPECT_EQ(otherHolder, small);
    }
}

TEST_P(ZoneStorageTest, DecodeGivesTheTargetItsOwnBody) {
    StorageHandle handle = storage->store(live, 9);
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "evicted");
        if (!cached) storeOnSameCacheSlot(*storage, handle, 3);
        matrix_t shared = zoneOf(3, {atMost(1, 1)});
        matrix_t out = shared;
        EXPECT_EQ(storage->decode(out, handle), 3u);
        EXPECT_EQ(out, live);
        // A count of one means the body is shared neither with the earlier holder nor with the
        // cache, so later writes to out cannot alter a cached zone.
        EXPECT_EQ(out.getReferenceCount(), 1u);
        EXPECT_EQ(shared, zoneOf(3, {atMost(1, 1)}));
        // A target of its own, of the right dimension, is written in place.
        const dbm::RawBound* body = out.getMatrix();
        matrix_t otherZone = zoneOf(3, {atMost(2, 1)});
        StorageHandle otherHandle = storage->store(otherZone, 10);
        storage->decode(out, otherHandle);
        EXPECT_EQ(out.getMatrix(), body);
        EXPECT_EQ(out, otherZone);
    }
}

TEST_P(ZoneStorageTest, EntriesSurviveTableDoublingsAndLeaveTheirChainsOnRelease) {
    // growShift 8 doubles the table at 256, 512, 1024 and 2048 entries; the hashes share their low
    // 16 bits, so every entry starts in one chain.
    base::Handle<ZoneStorage> growing = storage::createZoneStorage(allocator.get(), 8, GetParam());
    constexpr int32_t count = 3000;
    // i stays below 3000, so the shift loses no bits and the hashes differ only in their upper
    // halves.
    auto hashOf = [](int32_t i) { return (static_cast<uint32_t>(i) << 16) | 0x77; };
    std::vector<StorageHandle> handles;
    for (int32_t i = 0; i < count; ++i)
        handles.push_back(growing->store(fillerZone(4, i), hashOf(i)));
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(growing->store(fillerZone(4, i), hashOf(i)), handles[i]) << i;
    // Two references each: the odd entries are freed, which unlinks them from their chains.
    for (int32_t i = 1; i < count; i += 2) {
        growing->release(handles[i]);
        growing->release(handles[i]);
    }
    for (int32_t i = 0; i < count; i += 2) {
        ASSERT_EQ(growing->store(fillerZone(4, i), hashOf(i)), handles[i]) << i;
        ASSERT_EQ(referenceCountOf(handles[i]), 3u) << i;
        ASSERT_EQ(growing->relation(fillerZone(4, i), handles[i]), dbm::Equal) << i;
    }
    for (int32_t i = 1; i < count; i += 2) {
        // The entry was freed, so the count restarts at 1. The new handle is not compared with the
        // old one, as the address may or may not be reused.
        StorageHandle again = growing->store(fillerZone(4, i), hashOf(i));
        ASSERT_EQ(referenceCountOf(again), 1u) << i;
        matrix_t out;
        growing->decode(out, again);
        ASSERT_EQ(out, fillerZone(4, i)) << i;
    }
}

TEST_P(ZoneStorageTest, ClearForgetsEntriesAndCachedZones) {
    StorageHandle before = storage->store(live, 21);
    storage->clear();
    StorageHandle after = storage->store(live, 21);
    EXPECT_NE(after, before);
    // A count of 2 would mean that the entry from before the clear had been found again.
    EXPECT_EQ(referenceCountOf(after), 1u);
    EXPECT_EQ(storage->relation(live, after), dbm::Equal);
}

TEST_P(ZoneStorageTest, EmptyDbmIsAnInternalError) {
    // A matrix made from a dimension alone holds an empty DBM, which store, relation and
    // convexUnion all refuse.
    matrix_t empty(3);
    EXPECT_THROW(storage->store(empty, 1), Bug);
    StorageHandle handle = storage->store(live, 1);
    EXPECT_THROW(storage->relation(empty, handle), Bug);
    EXPECT_THROW(storage->convexUnion(empty, handle), Bug);
    // Relation answers Different for unequal dimensions, but a convex union of them has no meaning
    // and throws.
    matrix_t wider = zoneOf(4, {atMost(1, 1)});
    EXPECT_THROW(storage->convexUnion(wider, handle), Bug);
}

std::string kindName(const testing::TestParamInfo<int32_t>& info) {
    static const char* const names[] = {"Full32", "Full16", "Minimal32", "Minimal16"};
    // The parameter indexes the array directly, so a kind added to the instantiation below needs a
    // name here as well.
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZoneStorageTest, testing::Values(0, 1, 2, 3), kindName);

TEST(ZoneStorage, KindChoosesTheStoredForm) {
    struct Case {
        int32_t kind;
        std::vector<uint32_t> formCodes;  // 1 full copy, 2 and 3 minimal graph; plus 3 for 16-bit values
    };
    // Kinds outside 0 to 3, here 7 and -1, give the same form as kind 1: a full copy with 16-bit
    // values, code 1 + 3 = 4. The minimal kinds allow two codes each.
    const Case cases[] = {{0, {1}}, {1, {4}}, {2, {2, 3}}, {3, {5, 6}}, {7, {4}}, {-1, {4}}};
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    const matrix_t zone = zoneOf(5, {atMost(1, 5), atMost(2, 7), differenceAtMost(3, 4, 2), atLeast(4, 1)});
    for (const Case& c : cases) {
        base::Handle<ZoneStorage> storage = storage::createZoneStorage(allocator.get(), 0, c.kind);
        StorageHandle handle = storage->store(zone, 1);
        uint32_t code = dbm::encodedFormCode(reinterpret_cast<const uint32_t*>(handle));
        EXPECT_NE(std::find(c.formCodes.begin(), c.formCodes.end(), code), c.formCodes.end())
            << "kind " << c.kind << ": form " << code;
    }
    // The second argument is the growth shift, and 40 is refused with an exception.
    EXPECT_THROW(storage::createZoneStorage(allocator.get(), 40, 1), Bug);
}

}  // namespace
