/*
 * Checks small helpers over arrays of 32-bit words, over bit strings stored in such words, and for
 * stepping a double past a value. The cases build their input locally, call a helper and compare
 * its return value, the words it wrote, or both. Bit strings number their bits across words, so
 * bit 3 of word 1 is bit 35.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/base/bit_string.h"
#include "foundation/base/int_arrays.h"
#include "foundation/base/next_double.h"

namespace {

TEST(IntArrays, EqualIntsComparesWordsAndPointers) {
    int32_t a[3] = {1, -2, 3};
    int32_t b[3] = {1, -2, 3};
    EXPECT_TRUE(base::equalInts(a, b, 3));
    b[2] = 4;
    EXPECT_FALSE(base::equalInts(a, b, 3));
    EXPECT_TRUE(base::equalInts(a, b, 2));
    EXPECT_TRUE(base::equalInts(a, a, 0));
    // A null pointer on one side is unequal to a real array even at length 0, where an array still
    // equals itself.
    EXPECT_FALSE(base::equalInts<int32_t>(a, nullptr, 0));
    EXPECT_FALSE(base::equalInts<int32_t>(nullptr, b, 3));
}

TEST(IntArrays, CopyFillAndDiffer) {
    uint32_t source[4] = {5, 6, 7, 8};
    uint32_t target[4] = {};
    base::copyInts(target, source, 4);
    EXPECT_TRUE(base::equalInts(target, source, 4));
    base::fillInts(target, 4, 9);
    EXPECT_EQ(base::intsDiffer(target, 4, 9), 0u);
    target[3] = 8;
    EXPECT_NE(base::intsDiffer(target, 4, 9), 0u);
}

TEST(IntArrays, SortUnsignedUsesUnsignedOrder) {
    std::vector<uint32_t> words = {0x80000000u, 1, 0xffffffffu, 0, 1, 42};
    base::sortUnsigned(words.data(), words.size());
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 1, 1, 42, 0x80000000u, 0xffffffffu}));
}

TEST(BitString, BitsToIndicesNumbersSetBitsInOrder) {
    uint32_t bits[2] = {1u << 3, 1u << 3};
    std::vector<uint32_t> table(64, 99);
    EXPECT_EQ(base::bitsToIndices(bits, 2, table.data()), 2u);
    EXPECT_EQ(table[3], 0u);
    EXPECT_EQ(table[35], 1u);
    // Entries of clear bits keep their old content, so a caller must not read the table at an
    // index whose bit is not set.
    EXPECT_EQ(table[0], 99u);
    EXPECT_TRUE(base::checkBitIndices(bits, 2, table.data(), 2));
    EXPECT_FALSE(base::checkBitIndices(bits, 2, table.data(), 3));
    table[35] = 0;
    EXPECT_FALSE(base::checkBitIndices(bits, 2, table.data(), 2));
}

TEST(BitString, RandomBitsSetsExactlyTheWantedNumber) {
    for (size_t wanted : {0u, 1u, 17u, 64u, 96u}) {
        uint32_t bits[3];
        base::randomBits(bits, 3, wanted, 0x0f0f0f0fu);
        size_t set = 0;
        for (uint32_t word : bits)
            set += static_cast<size_t>(std::popcount(word));
        EXPECT_EQ(set, wanted);
    }
}

TEST(BitString, PackBitsBelowMovesHighBitsDown) {
    uint32_t bits[2] = {0b1011u, 0x3u};
    // Bits 32 and 33 lie at or above the limit 6 and move into free places below it. Of the free
    // places 2, 4 and 5 the highest are taken, which gives 0b111011 and leaves bit 2 clear. The
    // result counts the bits that found no place.
    EXPECT_EQ(base::packBitsBelow(bits, 2, 6), 0u);
    EXPECT_EQ(bits[0], 0b111011u);
    EXPECT_EQ(bits[1], 0u);

    uint32_t full[1] = {0b1111u};
    // Both places below 2 are taken already, so bits 2 and 3 are cleared and reported as 2 left
    // over.
    EXPECT_EQ(base::packBitsBelow(full, 1, 2), 2u);
    EXPECT_EQ(full[0], 0b11u);
}

TEST(NextDouble, StepsJustPastTheValue) {
    // Adding 1e-300 to 1.0 rounds back to 1.0, so the step has to fall back to the neighbouring
    // double. With 0.5 the sum is representable and is used as it is.
    EXPECT_EQ(base::nextAbove(1.0, 1e-300), std::nextafter(1.0, 2.0));
    EXPECT_EQ(base::nextBelow(1.0, 1e-300), std::nextafter(1.0, 0.0));
    EXPECT_EQ(base::nextAbove(3.0, 0.5), 3.5);
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(base::nextAbove(infinity, 1.0), infinity);
    EXPECT_EQ(base::nextBelow(-infinity, 1.0), -infinity);
    EXPECT_TRUE(std::isnan(base::nextAbove(std::nan(""), 1.0)));
}

}  // namespace
