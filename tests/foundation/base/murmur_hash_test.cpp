/*
 * Compares the engine's MurmurHash2 with two reference versions written out here. On whole 32-bit
 * words it must equal the published algorithm. With one to three bytes left over it must follow
 * its own tail rule and differ from the published result, so hashes of such lengths are not
 * interchangeable between the two.
 */
#include "foundation/base/murmur_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// MurmurHash2 written the way it is usually published (tail mixed in before the multiply), as an
// independent check on whole-word inputs.
uint32_t publishedMurmurHash2(const void* key, int length, uint32_t seed) {
    const uint32_t m = 0x5bd1e995;
    const int r = 24;
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    const auto* data = static_cast<const unsigned char*>(key);
    while (length >= 4) {
        uint32_t k;
        // Copying the bytes avoids a misaligned read and takes the word in the machine's byte
        // order.
        memcpy(&k, data, 4);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    switch (length) {
        case 3:
            h ^= static_cast<uint32_t>(data[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= static_cast<uint32_t>(data[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= data[0];
            // This multiply is reached only when there are leftover bytes.
            h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// The engine's tail rule: multiply first, then XOR the remaining bytes in.
uint32_t tailAfterMultiply(const unsigned char* bytes, size_t length, uint32_t seed) {
    const uint32_t m = 0x5bd1e995;
    size_t words = length / 4;
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    for (size_t i = 0; i < words; ++i) {
        uint32_t k;
        memcpy(&k, bytes + 4 * i, 4);
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = h * m ^ k;
    }
    uint32_t tail = 0;
    // The first leftover byte becomes the lowest: 0x89, 0xab, 0xcd give 0xcdab89.
    for (size_t i = 4 * words; i < length; ++i)
        tail |= static_cast<uint32_t>(bytes[i]) << (8 * (i - 4 * words));
    // Runs even when the tail is empty, adding a multiply the published form does not have. The
    // helper is therefore used only for lengths that are not a multiple of 4.
    h = h * m ^ tail;
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

TEST(MurmurHash2, EmptyBufferWithSeedZeroIsZero) {
    // The state starts as seed XOR length, here 0, and shifts, XORs and multiplies keep it 0.
    // There are no bytes to read from the null pointer.
    EXPECT_EQ(base::murmurHash2(nullptr, 0, 0), 0u);
}

TEST(MurmurHash2, WholeWordsMatchThePublishedAlgorithm) {
    std::vector<uint32_t> words(64);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 0x9e3779b9u + 17);
    const uint32_t seeds[] = {0, 1, 0xdeadbeef};
    for (uint32_t seed : seeds) {
        for (size_t count = 0; count <= words.size(); count += 7) {
            EXPECT_EQ(base::murmurHash2(words.data(), count * 4, seed),
                      publishedMurmurHash2(words.data(), static_cast<int>(count * 4), seed))
                << count << " words, seed " << seed;
        }
    }
}

TEST(MurmurHash2, TailBytesAreMixedInAfterTheMultiply) {
    const unsigned char bytes[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd};
    // Length 4 is left out because it has no tail.
    for (size_t length : {1u, 2u, 3u, 5u, 6u, 7u}) {
        EXPECT_EQ(base::murmurHash2(bytes, length, 42), tailAfterMultiply(bytes, length, 42)) << length;
        // Confirms that these inputs really tell the two tail rules apart.
        EXPECT_NE(base::murmurHash2(bytes, length, 42),
                  publishedMurmurHash2(bytes, static_cast<int>(length), 42))
            << length;
    }
}

}  // namespace
