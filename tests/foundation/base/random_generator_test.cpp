/*
 * Checks the random generator draw by draw against std::mt19937, which produces the same raw
 * 32-bit sequence for the same seed. The seed is shared between instances: setSeed sets it, and
 * each new generator takes the current value and leaves the next one for its successor. The
 * expected values repeat the arithmetic in the same order, so even the real-valued draws can be
 * compared exactly.
 */
#include "foundation/base/random_generator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace {

using base::RandomGenerator;

constexpr double twoToThe32 = 4294967296.0;

// uniform01 is exactly y / 2^32, so it exposes the engine's raw 32-bit outputs.
uint32_t rawOutput(RandomGenerator& generator) {
    // A double has 53 significant bits, so scaling by 2^32 restores the 32-bit output without
    // rounding.
    return static_cast<uint32_t>(generator.uniform01() * twoToThe32);
}

TEST(RandomGenerator, Seed5489GivesThePublishedMt19937Sequence) {
    RandomGenerator::setSeed(5489);
    RandomGenerator generator;
    EXPECT_EQ(rawOutput(generator), 3499211612u);
    // Discards outputs 2 to 9999, so the next one is number 10000.
    for (int i = 2; i < 10000; ++i)
        rawOutput(generator);
    EXPECT_EQ(rawOutput(generator), 4123659995u);
}

TEST(RandomGenerator, ConsecutiveInstancesTakeConsecutiveSeeds) {
    RandomGenerator::setSeed(1000);
    RandomGenerator first;
    RandomGenerator second;
    // Seeding again must not disturb generators that already exist.
    RandomGenerator::setSeed(7);
    std::mt19937 seed1000(1000);
    std::mt19937 seed1001(1001);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rawOutput(first), seed1000());
        EXPECT_EQ(rawOutput(second), seed1001());
    }
}

TEST(RandomGenerator, UniformIntScalesOneOutputByMultiplyShift) {
    const int bounds[] = {0, 1, 2, 6, 1000, INT_MAX};
    for (int n : bounds) {
        RandomGenerator::setSeed(5489);
        RandomGenerator generator;
        // The default seed of std::mt19937 is 5489, the one set above.
        std::mt19937 reference;
        for (int i = 0; i < 200; ++i) {
            uint64_t y = reference();
            // The first output, 3499211612, gives 3499211612 * 3 >> 32 = 2 for n = 2. The sum n +
            // 1 is taken in 64 bits because it would overflow an int for INT_MAX.
            int expected = static_cast<int>((y * (static_cast<uint64_t>(n) + 1)) >> 32);
            int drawn = generator.uniformInt(n);
            ASSERT_EQ(drawn, expected) << "n = " << n;
            ASSERT_LE(drawn, n);
            if (n == 1) {
                ASSERT_EQ(drawn, static_cast<int>(y >> 31));
            }
        }
    }
}

TEST(RandomGenerator, RealDrawsFollowTheirFormulas) {
    RandomGenerator::setSeed(5489);
    RandomGenerator generator;
    std::mt19937 reference;
    for (int i = 0; i < 200; ++i) {
        double e = static_cast<double>(reference()) / twoToThe32 * 4294967295.0;
        double drawn = generator.uniform(-2.0, 3.0);
        ASSERT_EQ(drawn, -2.0 + 5.0 * e / 4294967295.0);
        ASSERT_GE(drawn, -2.0);
        ASSERT_LT(drawn, 3.0);

        // Since u is below 1, 1 - u stays above 0 and the logarithm is finite.
        double u = static_cast<double>(reference()) / twoToThe32;
        double delay = generator.exponential(0.5);
        ASSERT_EQ(delay, -std::log(1.0 - u) / 0.5);
        ASSERT_TRUE(std::isfinite(delay));
    }
    EXPECT_EQ(generator.uniform(4.25, 4.25), 4.25);
}

}  // namespace
