/*
 * Maintains the bucket chains and the walk over them. A node's bucket is its hash shifted right by
 * shift, so bucketCount, limit and shift change together in grow, and a node's hash must stay
 * fixed while it is in the table. An Iterator holds a bucket index, which goes stale if the table
 * grows during the walk.
 */
#include "foundation/base/hash_table.h"

#include <algorithm>
#include <utility>

#include "foundation/base/exceptions.h"

namespace base {
namespace {

// A width of 0 would make shift 32, which is undefined for a 32-bit hash.
unsigned checkedBits(unsigned bits) {
    if (bits < 1 || bits > 31) throw Bug("HashTable: bucket bits must lie between 1 and 31");
    return bits;
}

}  // namespace

HashTable::HashTable(unsigned bits)
    : bucketCount(size_t{1} << checkedBits(bits)), limit(bucketCount * 2), shift(32 - bits) {
    buckets.reset(new HashNode*[bucketCount]());
}

void HashTable::remove(HashNode* node) {
    // Points at the link leading to the node, so head and inner nodes are unlinked alike.
    HashNode** link = &buckets[node->hash >> shift];
    while (*link != node) {
        if (*link == nullptr) throw Bug("HashTable::remove: node not in the table");
        link = &(*link)->next;
    }
    *link = node->next;
    node->next = nullptr;
    --count;
}

HashNode* HashTable::takeBucket(size_t bucket) {
    HashNode* chain = buckets[bucket];
    buckets[bucket] = nullptr;
    for (HashNode* node = chain; node != nullptr; node = node->next)
        --count;
    return chain;
}

void HashTable::clear() {
    std::fill_n(buckets.get(), bucketCount, nullptr);
    count = 0;
}

// Old bucket i splits into new buckets 2i and 2i + 1 by the hash bit just below the old index bits;
// moving a chain node by node reverses its order.
void HashTable::grow() {
    // All 32 hash bits are already in use, so from here on chains just get longer.
    if (shift == 0) return;
    --shift;
    size_t newCount = bucketCount * 2;
    std::unique_ptr<HashNode*[]> grown(new HashNode*[newCount]());
    // Growing from 4096 buckets takes shift from 20 to 19, so bit 19 picks the half.
    uint32_t splitBit = uint32_t{1} << shift;
    for (size_t i = 0; i < bucketCount; ++i) {
        HashNode* node = buckets[i];
        while (node != nullptr) {
            HashNode* following = node->next;
            HashNode*& head = grown[2 * i + ((node->hash & splitBit) ? 1 : 0)];
            node->next = head;
            head = node;
            node = following;
        }
    }
    buckets = std::move(grown);
    bucketCount = newCount;
    limit *= 2;
}

HashTable::Iterator::Iterator(const HashTable& table) : table(table) {
    skipEmptyBuckets();
}

void HashTable::Iterator::skipEmptyBuckets() {
    while (bucket < table.bucketCount && table.buckets[bucket] == nullptr)
        ++bucket;
    current = bucket < table.bucketCount ? table.buckets[bucket] : nullptr;
}

bool HashTable::Iterator::next(HashNode*& node) {
    if (current == nullptr) return false;
    node = current;
    // Steps on before returning, so the caller may remove the delivered node.
    current = current->next;
    if (current == nullptr) {
        ++bucket;
        skipEmptyBuckets();
    }
    return true;
}

}  // namespace base
