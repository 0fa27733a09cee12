// The 32-bit hash of every hash table and store in the engine: MurmurHash2 over little-endian words.
//
// Callers hash whole 32-bit words. A tail of one to three bytes is mixed in after the multiply
// step (h = h * m, then h ^= tail), which is the reverse of the widely published variant; the two
// agree on whole-word inputs only.
#ifndef KALVEX_FOUNDATION_BASE_MURMUR_HASH_H
#define KALVEX_FOUNDATION_BASE_MURMUR_HASH_H

#include <cstddef>
#include <cstdint>

namespace base {

inline uint32_t murmurHash2(const void* data, size_t length, uint32_t seed) {
    constexpr uint32_t m = 0x5bd1e995;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The length is mixed in modulo 2^32, as the hash is defined on 32-bit lengths.
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    for (; length >= 4; bytes += 4, length -= 4) {
        uint32_t k = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    if (length > 0) {
        uint32_t tail = bytes[0];
        if (length > 1) tail |= static_cast<uint32_t>(bytes[1]) << 8;
        if (length > 2) tail |= static_cast<uint32_t>(bytes[2]) << 16;
        h = (h * m) ^ tail;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

}  // namespace base

#endif
