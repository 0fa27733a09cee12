// The memory budget of expansions: what the memory status file says is left, when it is read, and
// how claims between readings use it up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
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

// The bytes the process's status file gives for the key (VmSize, VmData).
uint64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(key + ":")) continue;
        uint64_t kilobytes = 0;
        std::istringstream(line.substr(key.size() + 1)) >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

// Runs the check in a child process, so that the limit it sets binds nothing else.
bool holdsInChild(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) _exit(check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool limitTo(int resource, uint64_t bytes) {
    rlimit limit{};
    getrlimit(resource, &limit);
    limit.rlim_cur = bytes;
    return setrlimit(resource, &limit) == 0;
}

struct Limit {
    const char* name;
    int resource;
    const char* statusKey;
};

const Limit limits[] = {{"address space", RLIMIT_AS, "VmSize"}, {"data", RLIMIT_DATA, "VmData"}};

// With 1 GB left on the machine, a limit that leaves 256 MB above what the process has mapped is what
// bounds the claims.
TEST(ExpansionBudget, AProcessLimitBoundsTheClaimsBelowTheMachinesMemory) {
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        const std::string status = testing::TempDir() + "expansion_budget_status_" + limit.statusKey;
        EXPECT_TRUE(holdsInChild([&] {
            const uint64_t limitBytes = statusBytes(limit.statusKey) + gigabyte;
            if (!limitTo(limit.resource, limitBytes)) return false;
            std::ofstream(status) << limit.statusKey << ":\t" << (limitBytes - 256 * megabyte) / 1024
                                  << " kB\n";
            ExpansionBudget refusing("fixtures/meminfo_one_gigabyte_left.txt", status);
            ExpansionBudget fitting("fixtures/meminfo_one_gigabyte_left.txt", status);
            return !refusing.claim(256 * megabyte + 1) && fitting.claim(256 * megabyte) &&
                   fitting.left() == 0;
        }));
        // The process's own status file.
        EXPECT_TRUE(holdsInChild([&] {
            if (!limitTo(limit.resource, statusBytes(limit.statusKey) + 512 * megabyte)) return false;
            ExpansionBudget budget("fixtures/meminfo_one_gigabyte_left.txt");
            return !budget.claim(gigabyte) && budget.claim(ExpansionBudget::readingStep) &&
                   budget.left() < 512 * megabyte;
        }));
    }
}

}  // namespace
