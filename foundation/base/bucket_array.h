// Doubling of bucket arrays indexed by the low bits of the hash (bucket = hash & mask).
//
// Used by stores that keep their own chain heads. Elements are either singly linked (next, then the
// key word) or doubly linked (next, a back link to the pointer that points at the element, then the
// key word). Doubling splits old bucket i into buckets i and i + old size by the key bit worth the
// old size, so hashes are never recomputed. Bucket arrays are made with newBucketArray and freed
// with deleteBucketArray.
#ifndef KALVEX_FOUNDATION_BASE_BUCKET_ARRAY_H
#define KALVEX_FOUNDATION_BASE_BUCKET_ARRAY_H

#include <cstddef>
#include <cstdint>

namespace base {

// The key word of an element that keeps its hash in a field named `hash`.
struct HashKeyOf {
    template <class Node>
    uint32_t operator()(const Node* node) const noexcept {
        return node->hash;
    }
};

// count null chain heads.
template <class Node>
Node** newBucketArray(size_t count) {
    return new Node*[count]();
}

template <class Node>
void deleteBucketArray(Node** buckets) {
    delete[] buckets;
}

namespace detail {

// Old bucket i splits into buckets i and i + old size; `linked` chains also keep their back links.
template <bool linked, class Node, class KeyOf>
void doubleBucketArray(Node**& buckets, uint32_t& mask, KeyOf keyOf) {
    size_t oldSize = size_t{mask} + 1;
    Node** grown = newBucketArray<Node>(2 * oldSize);
    for (size_t i = 0; i < oldSize; ++i) {
        for (Node* node = buckets[i]; node != nullptr;) {
            Node* following = node->next;
            Node*& head = grown[(keyOf(node) & oldSize) ? i + oldSize : i];
            node->next = head;
            if constexpr (linked) {
                if (head != nullptr) head->back = &node->next;
                node->back = &head;
            }
            head = node;
            node = following;
        }
    }
    deleteBucketArray(buckets);
    buckets = grown;
    mask = 2 * mask + 1;
}

}  // namespace detail

// Doubles an array of singly linked chains: mask m becomes 2m + 1 and the old array is freed.
template <class Node, class KeyOf = HashKeyOf>
void rehash(Node**& buckets, uint32_t& mask, KeyOf keyOf = {}) {
    detail::doubleBucketArray<false>(buckets, mask, keyOf);
}

// The same for doubly linked chains, keeping every back link pointing at the pointer to its element.
template <class Node, class KeyOf = HashKeyOf>
void rehashLinked(Node**& buckets, uint32_t& mask, KeyOf keyOf = {}) {
    detail::doubleBucketArray<true>(buckets, mask, keyOf);
}

}  // namespace base

#endif
