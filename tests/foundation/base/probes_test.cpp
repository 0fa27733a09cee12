/*
 * Checks the readers of system memory and process figures against small fixture files and then
 * against the running machine. The fixture paths are relative, so the tests depend on the working
 * directory. A failed memory read clears its counts, while a failed process read leaves all but
 * the wall time as it was. Process tests call initProcessInfo first, before using the tick length
 * and page size.
 */
#include <gtest/gtest.h>

#include "foundation/base/memory_info.h"
#include "foundation/base/process_info.h"

namespace {

using base::MemoryInfo;
using base::ProcessInfo;

void expectAllZero(const MemoryInfo& info) {
    EXPECT_EQ(info.total, 0u);
    EXPECT_EQ(info.free, 0u);
    EXPECT_EQ(info.cached, 0u);
    EXPECT_EQ(info.swapTotal, 0u);
    EXPECT_EQ(info.swapFree, 0u);
    EXPECT_EQ(info.totalVirtual, 0u);
}

TEST(MemoryInfo, ConvertsUnitsAndSkipsOtherLines) {
    MemoryInfo info;
    info.read("fixtures/meminfo_units.txt");
    EXPECT_EQ(info.total, 1048576u);
    // The free count is the sum of two amounts from the file, 2 and 5.
    EXPECT_EQ(info.free, 2u + 5u);
    EXPECT_EQ(info.cached, 3072u);
    EXPECT_EQ(info.swapTotal, 10u);
    EXPECT_EQ(info.swapFree, 4u);
    EXPECT_EQ(info.totalVirtual, 1048576u + 10u);
    EXPECT_EQ(info.freeVirtual(), 7u + 4u);
}

TEST(MemoryInfo, FailedReadZeroesEveryCount) {
    for (const char* path : {"fixtures/meminfo_swap_first.txt", "fixtures/meminfo_missing_buffers.txt",
                             "fixtures/no_such_file"}) {
        MemoryInfo info;
        // Filling the record first proves that the zeros come from the failed read and not from
        // construction.
        info.read("fixtures/meminfo_units.txt");
        info.read(path);
        SCOPED_TRACE(path);
        expectAllZero(info);
    }
}

TEST(MemoryInfo, ReadsTheMachinesOwnFile) {
    MemoryInfo info;
    info.read();
    // Real values differ between machines, so only their relation can be checked.
    EXPECT_GT(info.total, 0u);
    EXPECT_EQ(info.totalVirtual, info.total + info.swapTotal);
}

TEST(ProcessInfo, CountsFieldsAfterTheProcessName) {
    base::initProcessInfo();
    const uint64_t tick = base::millisecondsPerTick();
    const uint64_t page = base::pageSize();
    ASSERT_GT(tick, 0u);
    ASSERT_GT(page, 0u);

    ProcessInfo info;
    base::readProcessInfo(info, "fixtures/stat_odd_name.txt");
    // User and system time are each the sum of two tick counts, converted to milliseconds.
    EXPECT_EQ(info.userTime, (25u + 5u) * tick);
    EXPECT_EQ(info.systemTime, (7u + 3u) * tick);
    EXPECT_EQ(info.virtualSize, 10u);
    // Pages become units of 1024 bytes: with 4096-byte pages, 3 * 4096 >> 10 is 12.
    EXPECT_EQ(info.residentSize, (3 * page) >> 10);
    EXPECT_EQ(info.swapped, (4 * page) >> 10);
    EXPECT_GT(info.wallTime, 1600000000000u);
    // The tick length depends on the system, so the literal 300 = 30 * 10 applies only to ticks of
    // 10 ms.
    if (tick == 10) {
        EXPECT_EQ(info.userTime, 300u);
    }
}

TEST(ProcessInfo, MissingFieldsReadAsZero) {
    base::initProcessInfo();
    ProcessInfo info;
    base::readProcessInfo(info, "fixtures/stat_truncated.txt");
    EXPECT_EQ(info.userTime, 30 * base::millisecondsPerTick());
    EXPECT_EQ(info.virtualSize, 10u);
    EXPECT_EQ(info.residentSize, 0u);
    EXPECT_EQ(info.swapped, 0u);
}

TEST(ProcessInfo, UnreadableFileChangesOnlyTheWallTime) {
    base::initProcessInfo();
    ProcessInfo info;
    // Arbitrary nonzero values that would reveal an overwrite.
    info.userTime = 11;
    info.virtualSize = 12;
    base::readProcessInfo(info, "fixtures/no_such_file");
    EXPECT_EQ(info.userTime, 11u);
    EXPECT_EQ(info.virtualSize, 12u);
    EXPECT_GT(info.wallTime, 0u);

    base::readProcessInfo(info);
    EXPECT_GT(info.virtualSize, 0u);
}

}  // namespace
