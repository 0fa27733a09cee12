// The process-wide channel table: numbering from 1, the urgent count, and a fresh start after clear.
#include <gtest/gtest.h>

#include "runtime/channel_registry.h"

namespace {

// The channel table is shared by the whole process and outlives a test. Clearing it on both sides
// makes numbers start at 1 here whatever ran before, and leaves no channels behind for later
// tests.
class ChannelRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { ChannelRegistry::clear(); }
    void TearDown() override { ChannelRegistry::clear(); }
};

TEST_F(ChannelRegistryTest, ChannelsAreNumberedFromOneInRegistrationOrder) {
    EXPECT_EQ(ChannelRegistry::add(true, false, "a"), 1);
    EXPECT_EQ(ChannelRegistry::add(false, true, "b"), 2);
    EXPECT_EQ(ChannelRegistry::size(), 2);
    EXPECT_EQ(ChannelRegistry::urgentCount(), 1);
    const ChannelRegistry::Entry& b = ChannelRegistry::entry(2);
    EXPECT_EQ(b.number, 2);
    EXPECT_FALSE(b.urgent);
    EXPECT_TRUE(b.broadcast);
    EXPECT_EQ(b.name, "b");
    EXPECT_TRUE(ChannelRegistry::entry(1).urgent);
}

// A channel with both flags set raises the urgent count by one, so the broadcast flag neither adds
// to that count nor takes the channel out of it.
TEST_F(ChannelRegistryTest, UrgentBroadcastChannelCountsOnce) {
    ChannelRegistry::add(true, true, "ub");
    EXPECT_EQ(ChannelRegistry::urgentCount(), 1);
}

TEST_F(ChannelRegistryTest, ClearStartsNumberingAfresh) {
    ChannelRegistry::add(true, false, "a");
    ChannelRegistry::add(false, false, "b");
    ChannelRegistry::clear();
    EXPECT_EQ(ChannelRegistry::size(), 0);
    EXPECT_EQ(ChannelRegistry::urgentCount(), 0);
    EXPECT_EQ(ChannelRegistry::add(false, false, "c"), 1);
}

#ifndef NDEBUG
// Valid numbers run from 1 to size(). With one channel registered, 0 and 2 are the nearest invalid
// numbers on either side. The test exists only without NDEBUG.
TEST_F(ChannelRegistryTest, EntryOutsideTheTableIsCaughtInDebugBuilds) {
    ChannelRegistry::add(false, false, "a");
    EXPECT_DEATH(ChannelRegistry::entry(0), "");
    EXPECT_DEATH(ChannelRegistry::entry(2), "");
}
#endif

}  // namespace
