// Channel priorities (closure, cycles, ranking, totality, the default level) and clock rates (the
// stopped and rate-seen sets, refused and conflicting rates, the delay they steer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/allocation_counter.h"
#include "support/network_builder.h"

namespace {

using Order = std::pair<std::vector<int32_t>, std::vector<int32_t>>;

struct PriorityCase {
    const char* name;
    int32_t channels;
    // Each pair ranks the channels of its first list above those of its second. Number 0 stands
    // for the default level.
    std::vector<Order> orders;
    bool consistent;
    std::string message;
    // Total means that any two levels are ranked, the default level included.
    bool total;
};

TEST(ChannelPriorities, ClosureCyclesAndTotality) {
    // In the cycle, 1 over 2 and 2 over 1 close to 1 over 1, which is why the message names
    // channel 1 twice. The first chain ranks 3, 2 and 1 but says nothing of level 0, so it is not
    // total; 3 over 0 over 2 over 1 is.
    const std::vector<PriorityCase> cases = {
        {"chain closes", 3, {{{3}, {2}}, {{2}, {1}}}, true, "", false},
        {"two-way cycle names the smaller channel twice",
         2,
         {{{1}, {2}}, {{2}, {1}}},
         false,
         "$Inconsistent_priorities_for_channels 1 $and 1",
         false},
        {"unnamed third channel leaves the order partial", 3, {{{1}, {2}}}, true, "", false},
        {"one chain over every channel and the default level",
         3,
         {{{3}, {0}}, {{0}, {2}}, {{2}, {1}}},
         true,
         "",
         true},
    };
    for (const PriorityCase& test : cases) {
        SystemHandle system(new System());
        system->initPriorities(test.channels);
        for (const Order& order : test.orders)
            system->addPriorityOrder(order.first, order.second);
        std::string message;
        // The check closes the order before looking for cycles, so the message and
        // totalPriorityOrder are read after it.
        EXPECT_EQ(system->checkPriorities(message), test.consistent) << test.name;
        EXPECT_EQ(message, test.message) << test.name;
        EXPECT_EQ(system->totalPriorityOrder, test.total) << test.name;
    }
}

TEST(ChannelPriorities, ClosureSetsTheTransitiveBitOnly) {
    SystemHandle system(new System());
    system->initPriorities(3);
    system->addPriorityOrder({3}, {2});
    system->addPriorityOrder({2}, {1});
    std::string message;
    ASSERT_TRUE(system->checkPriorities(message));
    EXPECT_TRUE(system->hasPriorityOver(3, 1));
    EXPECT_FALSE(system->hasPriorityOver(1, 3));
    // The closure adds 3 over 1 but invents no relation to the default level, which neither order
    // mentions.
    EXPECT_FALSE(system->hasPriorityOver(3, 0));
    // Three channels and the default level at index 0.
    EXPECT_EQ(system->getPriorityDimension(), 4);
}

TEST(ChannelPriorities, UnnamedChannelsTakeTheDefaultLevelsRelations) {
    SystemHandle system(new System());
    system->initPriorities(3);
    // Channel 1 over the default level, the default level over channel 2; channel 3 is unnamed.
    system->addPriorityOrder({1}, {0});
    system->addPriorityOrder({0}, {2});
    // The flags are indexed by channel with the default level first, so the last entry marks
    // channel 3 as unnamed. It inherits level 0's relations: 1 over 0 becomes 1 over 3, and 0 over
    // 2 becomes 3 over 2.
    system->applyDefaultPriority({true, true, true, false});
    EXPECT_TRUE(system->hasPriorityOver(1, 3));
    EXPECT_FALSE(system->hasPriorityOver(3, 1));
    EXPECT_TRUE(system->hasPriorityOver(3, 2));
    EXPECT_FALSE(system->hasPriorityOver(2, 3));
    EXPECT_FALSE(system->hasPriorityOver(3, 0)) << "row and column 0 stay";
}

// P in L and Q in M, each location giving clock x the rates listed (none for a negative rate).
class ClockRateTest : public ::testing::Test {
  protected:
    void build(double rateInP, double rateInQ) {
        system = SystemHandle(new System());
        system->reserveLocations(2);
        // Clocks are numbered in the order they are added: t(0) is the reference clock 0, x is 1
        // and y is 2. The rates below name x by that number.
        system->addClock("t(0)", 0, false);
        system->addClock("x", 0, false);
        system->addClock("y", 0, false);
        ProcessBuilder p(*system, "P", {"L"});
        ProcessBuilder q(*system, "Q", {"M"});
        if (rateInP >= 0) p.locations[0]->addClockRate(clock(1), rate(rateInP), false);
        if (rateInQ >= 0) q.locations[0]->addClockRate(clock(1), rate(rateInQ), false);
        p.finish();
        q.finish();
        system->finaliseProcesses();
        // The fixture holds this state as a raw pointer and has to release it. A test that builds
        // more than once releases it and sets the pointer to null each time, so TearDown does not
        // release it again.
        state = system->newSymbolicState();
        state->setLocation(0, p.locations[0]);
        state->setLocation(1, q.locations[0]);
    }
    void TearDown() override {
        if (state != nullptr) state->release();
    }
    static ExpressionHandle clock(int32_t number) { return ExpressionHandle(new Constant(number)); }
    static ExpressionHandle rate(double value) { return ExpressionHandle(new DoubleConstant(value)); }

    SystemHandle system;
    SymbolicState* state = nullptr;
};

TEST_F(ClockRateTest, RatesFillTheStoppedAndSeenSets) {
    struct Case {
        double p;
        double q;
        bool stopped;
        // Bit n stands for clock n, so x, clock 1, appears as the value 2.
        uint32_t stoppedWord;
        uint32_t seenWord;
    };
    const std::vector<Case> cases = {
        {0, 0, true, 2, 2},     // the same rate twice is no conflict
        {1, 1, false, 0, 2},    // rate 1 is seen, nothing stops
        {-1, -1, false, 0, 0},  // no rates: the output is cleared all the same
    };
    for (const Case& test : cases) {
        build(test.p, test.q);
        // Three clocks fit in one word. The output takes twice that many words, first the stopped
        // set and then the clocks for which a rate was seen.
        ASSERT_EQ(system->clockRateWords(), 1);
        // Starts with every bit set, so the expected zeros show that the check clears the output
        // itself.
        uint32_t bits[2] = {0xffffffffu, 0xffffffffu};
        EXPECT_EQ(system->checkClockRates(*state, bits), test.stopped) << test.p << "," << test.q;
        EXPECT_EQ(bits[0], test.stoppedWord) << test.p << "," << test.q;
        EXPECT_EQ(bits[1], test.seenWord) << test.p << "," << test.q;
        state->release();
        state = nullptr;
    }
}

TEST_F(ClockRateTest, RefusedAndConflictingRatesNameTheirPlace) {
    struct Case {
        double p;
        double q;
        const char* message;
    };
    // The processes are checked in order, so P's rate is taken first and a conflict is reported at
    // Q's location, with the rate Q asked for.
    const std::vector<Case> cases = {
        {0.5, -1, "[P.L:x] Clock rate(0) must be 0 or 1."},
        {1, 0, "[Q.M] Conflicting x'==0"},
        {0, 1, "[Q.M] Conflicting x'==1"},
    };
    for (const Case& test : cases) {
        build(test.p, test.q);
        uint32_t bits[2];
        try {
            system->checkClockRates(*state, bits);
            ADD_FAILURE() << "accepted " << test.message;
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), test.message);
        }
        state->release();
        state = nullptr;
    }
}

// The names contain conversion specifiers, and the refused rate 2 forces them into an error
// message. They must come out unchanged; if they were used as part of a format string, they would
// be expanded.
TEST_F(ClockRateTest, PercentSignsInNamesAreNotFormatDirectives) {
    system = SystemHandle(new System());
    system->reserveLocations(1);
    system->addClock("t(0)", 0, false);
    system->addClock("x%s", 0, false);
    ProcessBuilder p(*system, "P%d", {"L%n"});
    p.locations[0]->addClockRate(clock(1), rate(2), false);
    p.finish();
    state = system->newSymbolicState();
    state->setLocation(0, p.locations[0]);
    uint32_t bits[2];
    try {
        system->checkClockRates(*state, bits);
        ADD_FAILURE() << "accepted rate 2";
    } catch (const RuntimeException& error) {
        EXPECT_STREQ(error.what(), "[P%d.L%n:x%s] Clock rate(2) must be 0 or 1.");
    }
}

TEST_F(ClockRateTest, DelayKeepsStoppedClocksStillAndNotesIt) {
    build(0, -1);
    state->getZone().setZero();
    // The delay looks at the rates only when this flag is set; the second half of the test clears
    // it and x grows in spite of its rate 0.
    system->hasClockRates = true;
    state->delay();
    EXPECT_TRUE(system->clockStopped);
    // Dimension 3 is the reference clock with x and y. Starting from all nonnegative values, x <=
    // 0 pins x and leaves y free.
    dbm::fed_t expected(3);
    expected.setInit();
    dbm::constrain(expected, 1, 0, dbm::lessEqual(0));
    EXPECT_EQ(state->getZone().relation(expected), dbm::Equal) << "x stays 0, y grows";

    // The first delay set this flag, so it is cleared to show that a delay without rates leaves it
    // alone.
    system->clockStopped = false;
    system->hasClockRates = false;
    state->getZone().setZero();
    state->delay();
    EXPECT_FALSE(system->clockStopped);
    dbm::fed_t diagonal(3);
    diagonal.setInit();
    // The two constraints together say x = y, the line both clocks follow when they grow from zero
    // at the same speed.
    dbm::constrain(diagonal, 1, 2, dbm::lessEqual(0));
    dbm::constrain(diagonal, 2, 1, dbm::lessEqual(0));
    EXPECT_EQ(state->getZone().relation(diagonal), dbm::Equal) << "without rates every clock grows";
}

TEST_F(ClockRateTest, CheckingRatesAllocatesNothing) {
    build(0, 0);
    uint32_t bits[2];
    // A first call before counting, so that anything allocated once on first use is not measured.
    system->checkClockRates(*state, bits);
    const size_t before = allocation_counter::count();
    for (int i = 0; i < 10; ++i)
        system->checkClockRates(*state, bits);
    EXPECT_EQ(allocation_counter::count(), before);
}

}  // namespace
