// The chained hash table behind the state storages.
//
// The caller supplies every hash. An entry sits in bucket hash & mask and keeps the upper 16 bits of
// its hash in its key word; the table starts with 2^16 buckets, so the bit that splits a bucket when
// the table doubles is always one of those kept bits and no hash is ever recomputed. The table
// doubles after an insertion once the entry count passes mask >> growShift, up to 2^26 buckets.
// Entries belong to the caller's allocator: the table only links them.
#ifndef KALVEX_RUNTIME_STORAGE_HASH_TABLE_H
#define KALVEX_RUNTIME_STORAGE_HASH_TABLE_H

#include <algorithm>
#include <cstdint>

#include "foundation/base/bucket_array.h"
#include "foundation/base/exceptions.h"

namespace storage {

// The key-word bits that hold the upper half of the hash.
inline constexpr uint32_t keyHashBits = 0xffff0000;

// The factories refuse a shift the table's growth test cannot take.
inline void checkGrowShift(int32_t growShift) {
    if (growShift < 0 || growShift > 31) throw Bug("The growth shift of a state storage must lie in 0..31");
}

// Entry has `next` and a `key` word; a `linked` table's entries also have `back`, the address of the
// pointer that points at them, so that one entry can leave its chain in constant time.
template <class Entry, bool linked>
class StorageHashTable {
  public:
    static constexpr uint32_t initialMask = 0xffff;
    static constexpr uint32_t largestMask = 0x3ffffff;

    // growShift (0..31, see checkGrowShift) trades memory for shorter chains: the table doubles once
    // it holds more than bucket count >> growShift entries.
    explicit StorageHashTable(int32_t growShift)
        : entryCount(0),
          mask(initialMask),
          growShift(growShift),
          growable(true),
          buckets(base::newBucketArray<Entry>(size_t{initialMask} + 1)) {}
    ~StorageHashTable() { base::deleteBucketArray(buckets); }
    StorageHashTable(const StorageHashTable&) = delete;
    StorageHashTable& operator=(const StorageHashTable&) = delete;

    Entry* chain(uint32_t hash) const noexcept { return buckets[hash & mask]; }

    // Links the entry at the head of its chain and doubles the table when due.
    void insert(Entry* entry, uint32_t hash) {
        Entry*& head = buckets[hash & mask];
        entry->next = head;
        if constexpr (linked) {
            if (head != nullptr) head->back = &entry->next;
            entry->back = &head;
        }
        head = entry;
        ++entryCount;
        if (growable && (mask >> growShift) < entryCount) {
            if constexpr (linked) {
                base::rehashLinked<Entry>(buckets, mask, KeyOf{});
            } else {
                base::rehash<Entry>(buckets, mask, KeyOf{});
            }
            growable = mask < largestMask;
        }
    }

    void unlink(Entry* entry) noexcept requires linked {
        *entry->back = entry->next;
        if (entry->next != nullptr) entry->next->back = entry->back;
        --entryCount;
    }

    // Forgets every entry; the table keeps its size.
    void clear() noexcept {
        std::fill(buckets, buckets + size_t{mask} + 1, nullptr);
        entryCount = 0;
    }

  private:
    struct KeyOf {
        uint32_t operator()(const Entry* entry) const noexcept { return entry->key; }
    };

    uint32_t entryCount;
    uint32_t mask;
    int32_t growShift;
    bool growable;
    Entry** buckets;
};

}  // namespace storage

#endif
