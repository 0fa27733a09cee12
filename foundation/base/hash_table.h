// An intrusive chained hash table indexed by the top bits of the hash.
//
// Elements start with a HashNode (chain link and the 32-bit hash, which the user computes and stores
// before inserting); the table never allocates or frees elements. When the element count exceeds
// twice the bucket count the bucket array doubles and each chain is split by one more hash bit,
// without recomputing hashes. Callers look elements up by walking the chain of a hash.
#ifndef KALVEX_FOUNDATION_BASE_HASH_TABLE_H
#define KALVEX_FOUNDATION_BASE_HASH_TABLE_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace base {

struct HashNode {
    HashNode* next;
    uint32_t hash;
};

class HashTable {
  public:
    static constexpr unsigned defaultBits = 12;

    HashTable() : HashTable(defaultBits) {}
    // 2^bits buckets, bits from 1 to 31.
    explicit HashTable(unsigned bits);
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    void insert(HashNode* node) {
        HashNode*& head = buckets[node->hash >> shift];
        node->next = head;
        head = node;
        if (++count > limit) grow();
    }

    // The node must be in the table.
    void remove(HashNode* node);

    // Detaches the whole chain of one bucket and returns its first node.
    HashNode* takeBucket(size_t bucket);

    // Empties every bucket; the nodes are not touched.
    void clear();

    // The first node of the chain in which a node with this hash lives.
    HashNode* getChain(uint32_t hash) const { return buckets[hash >> shift]; }

    HashNode* const* getBuckets() const noexcept { return buckets.get(); }
    size_t getBucketCount() const noexcept { return bucketCount; }
    size_t getLimit() const noexcept { return limit; }
    unsigned getShift() const noexcept { return shift; }
    size_t size() const noexcept { return count; }

    // Delivers every node in bucket order, each chain from its head.
    class Iterator {
      public:
        explicit Iterator(const HashTable& table);
        // Stores the current node and advances; false, storing nothing, once all were delivered.
        bool next(HashNode*& node);

      private:
        void skipEmptyBuckets();

        const HashTable& table;
        size_t bucket = 0;
        HashNode* current = nullptr;
    };

  private:
    void grow();

    std::unique_ptr<HashNode*[]> buckets;
    size_t bucketCount;
    size_t limit;
    unsigned shift;
    size_t count = 0;
};

}  // namespace base

#endif
