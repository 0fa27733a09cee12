/*
 * Exercises an intrusive hash table and the bucket-array functions for growing chained tables. The
 * nodes carry their own links and are owned by the tests, so they must outlive the table and stay
 * at fixed addresses. The table picks a bucket from the top bits of the hash, whereas the
 * bucket-array tests use the low bits under a mask. After growth, the tests walk the chains to
 * confirm that each node sits in the right bucket and that none was lost.
 */
#include "foundation/base/hash_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/base/bucket_array.h"

namespace {

using base::HashNode;
using base::HashTable;

// The multiplier is odd, so the products cut to 32 bits stay distinct for different indices while
// spreading over the top bits. The vector gets its full size at once, which keeps node addresses
// stable.
std::vector<HashNode> makeNodes(size_t count) {
    std::vector<HashNode> nodes(count);
    for (size_t i = 0; i < count; ++i)
        nodes[i].hash = static_cast<uint32_t>(i * 2654435761u);
    return nodes;
}

// Compares addresses rather than hashes, so another node with the same hash does not count as
// found.
bool chainHolds(HashNode* chain, const HashNode* wanted) {
    for (; chain != nullptr; chain = chain->next) {
        if (chain == wanted) return true;
    }
    return false;
}

TEST(HashTable, DefaultHas4096BucketsLimit8192Shift20) {
    HashTable table;
    EXPECT_EQ(table.getBucketCount(), 4096u);
    EXPECT_EQ(table.getLimit(), 8192u);
    // 4096 buckets need 12 index bits, and 32 - 12 = 20. The limit allows two nodes per bucket on
    // average.
    EXPECT_EQ(table.getShift(), 20u);
    EXPECT_EQ(table.size(), 0u);
}

TEST(HashTable, InsertionPastTheLimitDoublesAndEveryNodeStaysFindable) {
    HashTable table;
    std::vector<HashNode> nodes = makeNodes(8193);
    for (size_t i = 0; i < 8192; ++i)
        table.insert(&nodes[i]);
    EXPECT_EQ(table.getBucketCount(), 4096u);
    // The table is exactly at its limit of 8192 here, so this one insertion triggers the doubling.
    table.insert(&nodes[8192]);
    EXPECT_EQ(table.getBucketCount(), 8192u);
    EXPECT_EQ(table.getLimit(), 16384u);
    EXPECT_EQ(table.getShift(), 19u);
    for (const HashNode& node : nodes) {
        ASSERT_TRUE(chainHolds(table.getBuckets()[node.hash >> 19], &node));
    }
}

TEST(HashTable, RemoveAndTakeBucketKeepTheCount) {
    HashTable table(2);
    // The top two bits of these hashes are 00 and those of 0xc0000000 are 11, so the three share
    // bucket 0 and the other node lands elsewhere.
    HashNode sameBucket[3] = {{nullptr, 0x10000000}, {nullptr, 0x20000000}, {nullptr, 0x30000000}};
    HashNode other = {nullptr, 0xc0000000};
    for (HashNode& node : sameBucket)
        table.insert(&node);
    table.insert(&other);

    // Insertion puts nodes at the head, so the chain is 2, 1, 0 and this takes out its middle.
    // Node 2 must then link to node 0.
    table.remove(&sameBucket[1]);
    EXPECT_EQ(sameBucket[1].next, nullptr);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_FALSE(chainHolds(table.getChain(0x20000000), &sameBucket[1]));

    // Detaches the whole chain with its links intact, and the count falls by its two nodes from 3
    // to 1.
    HashNode* chain = table.takeBucket(0);
    EXPECT_EQ(chain, &sameBucket[2]);
    EXPECT_EQ(chain->next, &sameBucket[0]);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.getBuckets()[0], nullptr);

    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.getChain(other.hash), nullptr);
}

std::vector<HashNode*> iterate(const HashTable& table) {
    std::vector<HashNode*> delivered;
    HashTable::Iterator iterator(table);
    HashNode* node = nullptr;
    while (iterator.next(node))
        delivered.push_back(node);
    // Asking again after the end must keep returning false.
    EXPECT_FALSE(iterator.next(node));
    return delivered;
}

TEST(HashTable, IteratorDeliversBucketOrderEachChainFromItsHead) {
    HashTable table(2);
    EXPECT_TRUE(iterate(table).empty());

    HashNode late = {nullptr, 0xf0000000};
    table.insert(&late);
    EXPECT_EQ(iterate(table), std::vector<HashNode*>{&late});

    HashNode early = {nullptr, 0x40000000};
    HashNode earlyHead = {nullptr, 0x50000000};
    table.insert(&early);
    table.insert(&earlyHead);
    // The node inserted first comes last because its bucket is last. Within a bucket the newest
    // node leads.
    EXPECT_EQ(iterate(table), (std::vector<HashNode*>{&earlyHead, &early, &late}));
}

// Stores chain elements by the low bits of their hash; singly and doubly linked variants.
struct LinkedNode {
    LinkedNode* next;
    // Address of the pointer that leads to this node, either the bucket slot or the next field of
    // its predecessor.
    LinkedNode** back;
    uint32_t hash;
};

template <class Node>
void pushLowBits(Node** buckets, uint32_t mask, Node* node) {
    node->next = buckets[node->hash & mask];
    buckets[node->hash & mask] = node;
}

TEST(BucketArray, RehashSplitsEachChainByTheBitWorthTheOldSize) {
    uint32_t mask = 3;
    HashNode** buckets = base::newBucketArray<HashNode>(4);
    std::vector<HashNode> nodes = makeNodes(40);
    for (HashNode& node : nodes)
        pushLowBits(buckets, mask, &node);

    // Both arguments are updated in place. A node in bucket b stays there or moves to b + 4: hash
    // 5 goes from bucket 1 to bucket 5.
    base::rehash(buckets, mask);
    EXPECT_EQ(mask, 7u);
    size_t found = 0;
    for (uint32_t bucket = 0; bucket <= mask; ++bucket) {
        for (HashNode* node = buckets[bucket]; node != nullptr; node = node->next, ++found) {
            EXPECT_EQ(node->hash & mask, bucket);
        }
    }
    EXPECT_EQ(found, nodes.size());
    base::deleteBucketArray(buckets);
}

TEST(BucketArray, RehashLinkedKeepsEveryBackLinkOnThePointerToItsNode) {
    uint32_t mask = 1;
    LinkedNode** buckets = base::newBucketArray<LinkedNode>(2);
    std::vector<LinkedNode> nodes(25);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].hash = static_cast<uint32_t>(i * 7);
        // Has to be a reference, because the back link below stores the address of the bucket slot
        // itself.
        LinkedNode*& head = buckets[nodes[i].hash & mask];
        nodes[i].next = head;
        // The old head is now reached through the new node, so its back link must move there.
        if (head != nullptr) head->back = &nodes[i].next;
        nodes[i].back = &head;
        head = &nodes[i];
    }

    base::rehashLinked(buckets, mask);
    // The second pass works on links built by the first, taking the mask from 1 through 3 to 7.
    base::rehashLinked(buckets, mask);
    EXPECT_EQ(mask, 7u);
    size_t found = 0;
    for (uint32_t bucket = 0; bucket <= mask; ++bucket) {
        LinkedNode** link = &buckets[bucket];
        for (LinkedNode* node = *link; node != nullptr; link = &node->next, node = node->next, ++found) {
            EXPECT_EQ(node->back, link);
            EXPECT_EQ(node->hash & mask, bucket);
        }
    }
    EXPECT_EQ(found, nodes.size());
    base::deleteBucketArray(buckets);
}

TEST(BucketArray, KeyWordMayLiveInAnotherField) {
    struct Body {
        Body* next;
        uint32_t info;
    };
    uint32_t mask = 0;
    Body** buckets = base::newBucketArray<Body>(1);
    Body low = {nullptr, 0x0}, high = {nullptr, 0x1};
    buckets[0] = &low;
    low.next = &high;
    // Body has no hash field, so the key is read by this function. Growing from one bucket to two
    // splits on bit 0.
    base::rehash(buckets, mask, [](const Body* body) { return body->info; });
    EXPECT_EQ(buckets[0], &low);
    EXPECT_EQ(buckets[1], &high);
    base::deleteBucketArray(buckets);
}

}  // namespace
