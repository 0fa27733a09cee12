/*
 * Checks the reply of writeSystemInfo and its effect on options.progress, using memory status
 * files that are complete, incomplete or absent.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "server/system_info.h"

namespace {

struct SystemInfoCase {
    const char* memoryStatusFile;
    const char* reply;
    bool progress;
};

TEST(SystemInfoTest, RepliesMemoryFiguresAndSwitchesProgressOnWhenThereAreAny) {
    // A third figure of 0 is a valid result and still switches progress on, but a file lacking one
    // entry counts like an absent one: all figures are 0.
    const SystemInfoCase cases[] = {
        {"meminfo_with_swap.txt", "ok\n3145728 2097152 1048576\n.\n", true},
        {"meminfo_without_swap.txt", "ok\n2097152 2097152 0\n.\n", true},
        {"meminfo_missing_swap_free.txt", "ok\n0 0 0\n.\n", false},
        {"no_such_meminfo.txt", "ok\n0 0 0\n.\n", false},
    };
    for (const SystemInfoCase& info : cases) {
        SCOPED_TRACE(info.memoryStatusFile);
        Options options;
        std::ostringstream out;
        writeSystemInfo(out, options, info.memoryStatusFile);
        EXPECT_EQ(out.str(), info.reply);
        EXPECT_EQ(options.progress, info.progress);
    }
}

TEST(SystemInfoTest, AnUnreadableStatusFileLeavesProgressOn) {
    Options options;
    // Starts from true because the default could not tell an option left alone from one switched
    // off.
    options.progress = true;
    std::ostringstream out;
    writeSystemInfo(out, options, "no_such_meminfo.txt");
    EXPECT_TRUE(options.progress);
}

}  // namespace
