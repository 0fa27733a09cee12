// The memory budget of expansions: what the memory status file says is left, when it is read, and
// how claims between readings use it up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/expansion_budget.h"

namespace {

constexpr uint64_t megabyte = uint64_t{1} << 20;
constexpr uint64_t gigabyte = uint64_t{1} << 30;

TEST(ExpansionBudget, ProductsSaturateInsteadOfWrapping) {
    EXPECT_EQ(saturatedProduct(3, 5), 15u);
    EXPECT_EQ(saturatedProduct(0, UINT64_MAX), 0u);
    EXPECT_EQ(saturatedProduct(uint64_t{1} << 32, uint64_t{1} << 32), UINT64_MAX);
    EXPECT_EQ(saturatedProduct(UINT64_MAX, 2), UINT64_MAX);
}

TEST(ExpansionBudget, ClaimsFitWhileTheMemoryLeftHoldsThem) {
    struct Case {
        const char* memoryStatus;
        std::vector<uint64_t> claims;
        std::vector<bool> fits;
    };
    const Case cases[] = {
        // Free memory, buffers, cache and free swap add up to 1 GB.
        {"fixtures/meminfo_one_gigabyte_left.txt", {gigabyte}, {true}},
        {"fixtures/meminfo_one_gigabyte_left.txt", {gigabyte + 1}, {false}},
        {"fixtures/meminfo_one_gigabyte_left.txt", {UINT64_MAX}, {false}},
        // Each large claim reads the file anew, so what fitted before fits again.
        {"fixtures/meminfo_one_gigabyte_left.txt", {gigabyte, gigabyte, 512 * megabyte}, {true, true, true}},
        // Small claims read nothing until they add up to a step; from the reading on, each is taken off
        // what is left until the next.
        {"fixtures/meminfo_sixteen_megabytes_left.txt",
         std::vector<uint64_t>(10, 8 * megabyte),
         {true, true, true, true, true, true, true, true, true, false}},
        // A file that cannot be read refuses nothing.
        {"fixtures/no_such_meminfo.txt", {UINT64_MAX, UINT64_MAX}, {true, true}},
    };
    for (const Case& test : cases) {
        ExpansionBudget budget(test.memoryStatus);
        std::vector<bool> fits;
        for (uint64_t bytes : test.claims)
            fits.push_back(budget.claim(bytes));
        EXPECT_EQ(fits, test.fits) << test.memoryStatus << ", " << test.claims.size() << " claims";
    }
}

TEST(ExpansionBudget, WhatIsLeftIsUnknownUntilTheFirstReading) {
    ExpansionBudget budget("fixtures/meminfo_one_gigabyte_left.txt");
    EXPECT_TRUE(budget.claim(megabyte));
    EXPECT_EQ(budget.left(), UINT64_MAX);
    EXPECT_TRUE(budget.claim(ExpansionBudget::readingStep));
    EXPECT_EQ(budget.left(), gigabyte - ExpansionBudget::readingStep);
}

}  // namespace
