// The delay stage: when time may pass in a target, the invariants that cut the zone, and the process
// mask that limits both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/delay_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "support/successor_chain.h"

namespace {

class DelayFilterTest : public SuccessorChainFixture {};

TEST_F(DelayFilterTest, TimePassesUnlessUrgencyForbidsItAndInvariantsCutTheZone) {
    // P stands in its location of the given kind ('n' plain, 'c' committed, 'u' urgent) with the
    // invariant x <= 8 when asked; Q stands in a plain location, with an urgent send to P when asked.
    struct Case {
        const char* what;
        char pKind;
        bool invariant;
        bool urgentSync;
        int32_t invariantBound;
        dbm::fed_t expected;
    };
    const std::vector<Case> cases = {
        {"plain: delayed", 'n', false, false, 0, xBetween(2, -1)},
        {"plain with invariant: delayed up to it", 'n', true, false, 8, xBetween(2, 8)},
        {"committed: no delay, invariant applied", 'c', true, false, 3, xBetween(2, 3)},
        {"urgent: no delay", 'u', false, false, 0, xBetween(2, 4)},
        {"urgent synchronisation enabled: no delay", 'n', false, true, 0, xBetween(2, 4)},
        {"invariant violated everywhere: dropped", 'n', true, false, 1, dbm::fed_t(2)},
    };
    for (const Case& c : cases) {
        ChannelRegistry::clear();
        const int32_t hurry = ChannelRegistry::add(true, false, "hurry");
        beginSystem(2);
        ProcessBuilder p(*system, "P", {"p"}, false, std::string(1, c.pKind));
        if (c.invariant) p.locations[0]->setInvariant(clockAtMost(c.invariantBound), "x <= bound");
        if (c.urgentSync) p.addEdge(0, 0, {-hurry});
        p.finish();
        ProcessBuilder q(*system, "Q", {"q"});
        if (c.urgentSync) q.addEdge(0, 0, {hurry});
        q.finish();
        finishSystem();
        DelayFilter delay;
        delay.setSink(&sink);
        const Edge* const noEdges[] = {nullptr};
        Successor successor{initialState(xBetween(2, 4)), noEdges, nullptr};
        EXPECT_EQ(delay.put(&successor), !c.expected.isEmpty()) << c.what;
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(sink.records.empty()) << c.what;
        } else {
            ASSERT_EQ(sink.records.size(), 1u) << c.what;
            EXPECT_EQ(sink.records[0].state->getZone().relation(c.expected), dbm::Equal) << c.what;
        }
        sink.clear();
        expectPoolBalanced(c.what);
    }
}

TEST_F(DelayFilterTest, ActiveProcessMaskLimitsUrgencyAndInvariantsToItsProcesses) {
    // P plain with x <= 8; Q urgent with x <= 3. Only P selected: time passes and only P's invariant
    // counts. Only Q selected: no delay, Q's invariant cuts.
    beginSystem(2);
    ProcessBuilder p(*system, "P", {"p"});
    p.locations[0]->setInvariant(clockAtMost(8), "x <= 8");
    p.finish();
    ProcessBuilder q(*system, "Q", {"q"}, false, "u");
    q.locations[0]->setInvariant(clockAtMost(3), "x <= 3");
    q.finish();
    finishSystem();
    struct Case {
        std::vector<char> mask;
        dbm::fed_t expected;
    };
    const std::vector<Case> cases = {
        {{1, 0}, xBetween(2, 8)},
        {{0, 1}, xBetween(2, 3)},
        {{1, 1}, xBetween(2, 3)},
    };
    for (const Case& c : cases) {
        DelayFilter delay;
        delay.setSink(&sink);
        std::vector<char> mask = c.mask;
        delay.setProperty(pipeline::property::ACTIVEPROC, mask.data());
        const Edge* const noEdges[] = {nullptr};
        Successor successor{initialState(xBetween(2, 4)), noEdges, nullptr};
        EXPECT_TRUE(delay.put(&successor));
        ASSERT_EQ(sink.records.size(), 1u);
        EXPECT_EQ(sink.records[0].state->getZone().relation(c.expected), dbm::Equal)
            << int(c.mask[0]) << int(c.mask[1]);
        sink.clear();
    }
}

}  // namespace
