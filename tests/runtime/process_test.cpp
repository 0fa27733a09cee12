// Finalising a process: edge wiring, channel sets and urgent edge lists, loop entries, local clock
// bounds and their propagation along the edges, and the channel declarations.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/channel_registry.h"
#include "runtime/clock_constraints.h"
#include "runtime/system.h"
#include "support/network_builder.h"
#include "support/test_expressions.h"

namespace {

using Bounds = std::map<uint32_t, int32_t>;

// The channel registry is static and so shared by the whole program. Clearing it on both sides
// keeps the channels of one test from shifting the numbers in the next.
class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override { ChannelRegistry::clear(); }
    void TearDown() override { ChannelRegistry::clear(); }
};

std::vector<bool> loopEntries(const ProcessBuilder& builder) {
    std::vector<bool> flags;
    for (const Location* location : builder.locations)
        flags.push_back(location->isLoopEntry());
    return flags;
}

// In P, entered at a, the edge from b to a closes the cycle, so a is flagged and b is not. In C
// location c is reached along two paths, which makes a join and no cycle.
TEST_F(ProcessTest, LoopEntriesAreWhereAnEdgeClosesACycle) {
    SystemHandle system(new System());
    system->reserveLocations(6);
    ProcessBuilder selfLoop(*system, "S", {"a"});
    selfLoop.addEdge(0, 0);
    selfLoop.finish();
    ProcessBuilder pingPong(*system, "P", {"a", "b"});
    pingPong.addEdge(0, 1);
    pingPong.addEdge(1, 0);
    pingPong.finish();
    ProcessBuilder chain(*system, "C", {"a", "b", "c"});
    chain.addEdge(0, 1);
    chain.addEdge(1, 2);
    chain.addEdge(0, 2);
    chain.finish();
    system->finaliseProcesses();
    EXPECT_EQ(loopEntries(selfLoop), (std::vector<bool>{true}));
    EXPECT_EQ(loopEntries(pingPong), (std::vector<bool>{true, false}));
    EXPECT_EQ(loopEntries(chain), (std::vector<bool>{false, false, false}));
}

// With one call frame for each location, a chain of 100000 could exhaust the stack. The one edge
// back to the start leaves the last location, so the search must walk the full length to find the
// loop entry.
TEST_F(ProcessTest, LongChainIsSearchedWithoutDeepRecursion) {
    constexpr int32_t length = 100000;
    SystemHandle system(new System());
    system->reserveLocations(length);
    ProcessBuilder chain(*system, "C", std::vector<std::string>(length, "l"));
    for (int32_t location = 0; location + 1 < length; ++location)
        chain.addEdge(location, location + 1);
    chain.addEdge(length - 1, 0);
    chain.finish();
    system->finaliseProcesses();
    EXPECT_TRUE(chain.locations[0]->isLoopEntry());
    EXPECT_FALSE(chain.locations[1]->isLoopEntry());
    EXPECT_FALSE(chain.locations[length - 1]->isLoopEntry());
}

// A positive channel number sends, a negative one receives and 0 means no synchronisation. Each
// location but the last has one outgoing edge, so what it collects comes from that edge alone.
TEST_F(ProcessTest, WiringFillsEdgeListsChannelSetsAndUrgentLists) {
    const int32_t urgent = ChannelRegistry::add(true, false, "u");
    const int32_t urgentBroadcast = ChannelRegistry::add(true, true, "ub");
    const int32_t plain = ChannelRegistry::add(false, false, "p");
    const int32_t broadcast = ChannelRegistry::add(false, true, "b");
    SystemHandle system(new System());
    system->reserveLocations(7);
    ProcessBuilder builder(*system, "P",
                           {"receiveUrgent", "sendUrgentBroadcast", "receiveUrgentBroadcast", "sendPlain",
                            "sendBroadcast", "unknownChannel", "end"});
    builder.addEdge(0, 6, {-urgent});
    builder.addEdge(1, 6, {urgentBroadcast});
    builder.addEdge(2, 6, {-urgentBroadcast});
    builder.addEdge(3, 6, {plain});
    builder.addEdge(4, 6, {broadcast});
    builder.addEdge(5, 6, {0});
    builder.finish();
    system->finaliseProcesses();
    const std::vector<Location*>& at = builder.locations;
    EXPECT_EQ(builder.process->getOutgoing(0).size(), 1u);
    EXPECT_EQ(builder.process->getIncoming(6).size(), 6u);
    EXPECT_EQ(builder.edges[0]->getProcess(), builder.process.get());
    EXPECT_EQ(at[0]->getUrgentEdges().size(), 1u);
    // In a location's sets channel n is bit n - 1. An urgent channel enters both the urgent set
    // and the general one, while the plain channel below enters the general set alone.
    EXPECT_EQ(at[0]->getUrgentSyncChannels().getReceive(), (std::vector<uint32_t>{1u << (urgent - 1)}));
    EXPECT_EQ(at[0]->getSyncChannels().getReceive(), (std::vector<uint32_t>{1u << (urgent - 1)}));
    // For an urgent broadcast channel the sending location lists its edge; the receiving one,
    // location 2, does not.
    EXPECT_EQ(at[1]->getUrgentBroadcastEdges().size(), 1u);
    EXPECT_TRUE(at[1]->getUrgentEdges().empty());
    EXPECT_TRUE(at[1]->getSyncChannels().isEmpty()) << "broadcast channels never enter the bit sets";
    EXPECT_TRUE(at[2]->getUrgentBroadcastEdges().empty());
    EXPECT_TRUE(at[2]->getUrgentEdges().empty());
    EXPECT_TRUE(at[2]->getSyncChannels().isEmpty());
    EXPECT_EQ(at[3]->getSyncChannels().getSend(), (std::vector<uint32_t>{1u << (plain - 1)}));
    EXPECT_TRUE(at[3]->getUrgentSyncChannels().isEmpty());
    EXPECT_TRUE(at[3]->getUrgentEdges().empty());
    EXPECT_TRUE(at[4]->getSyncChannels().isEmpty());
    EXPECT_TRUE(at[4]->getUrgentBroadcastEdges().empty());
    EXPECT_TRUE(at[5]->getSyncChannels().isEmpty()) << "channel 0 names no channel";
}

// A one-process network over clocks x (clock 1) and y (clock 2); location 0 is the source.
struct BoundsNetwork {
    // The clock t(0) is added first and takes number 0, so x is 1 and y is 2 in the constraints
    // below. The process is left open: a test adds edges and invariants, then calls finish and
    // finaliseProcesses, and reads the bounds after that.
    explicit BoundsNetwork(int32_t locations) : system(new System()) {
        system->reserveLocations(static_cast<uint32_t>(locations));
        system->addClock("t(0)", 0, false);
        x = system->addClock("x", 0, false);
        y = system->addClock("y", 0, false);
        std::vector<std::string> names;
        for (int32_t location = 0; location < locations; ++location)
            names.push_back(std::string(1, 'l').append(std::to_string(location)));
        builder = std::make_unique<ProcessBuilder>(*system, "P", names);
    }
    // States that clock i minus clock j keeps to the bound. Clock 0 is the zero reference, so (1,
    // 0, <= 7) is x <= 7 and (0, 2, < -3) is y > 3.
    static ExpressionHandle constraint(uint32_t i, uint32_t j, dbm::RawBound bound) {
        return ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{i, j, bound}));
    }
    const ExtrapolationInfo& bounds(int32_t location) {
        return builder->locations.at(location)->getExtrapolation();
    }
    // readsAndWrites takes these variable indices, not the clock numbers 1 and 2 of the
    // constraints.
    int32_t index(Variable* variable) { return static_cast<int32_t>(variable->getIndex()); }

    SystemHandle system;
    Variable* x;
    Variable* y;
    std::unique_ptr<ProcessBuilder> builder;
};

// The maps hold one constant for each bounded clock, with clock 0 at 0. The invariant's 7 moves
// from location 2 to 1 to 0, against the edges. The guard y > 3 counts for its source, location 0,
// and does not reach location 1 at its target end.
TEST_F(ProcessTest, LocalBoundsComeFromInvariantsAndOutgoingGuardsAndFlowBackwards) {
    BoundsNetwork network(3);
    network.builder->locations[2]->setInvariant(BoundsNetwork::constraint(1, 0, dbm::lessEqual(7)), "x <= 7");
    Edge& guarded = network.builder->addEdge(0, 1);
    guarded.setGuard(ExpressionHandle(new Constant(1)), BoundsNetwork::constraint(0, 2, dbm::lessThan(-3)),
                     "y > 3");
    network.builder->addEdge(1, 2);
    network.builder->finish();
    network.system->finaliseProcesses();
    EXPECT_EQ(network.bounds(0).getUpper(), (Bounds{{0, 0}, {1, 7}})) << "carried over two edges";
    EXPECT_EQ(network.bounds(0).getLower(), (Bounds{{0, 0}, {2, 3}}));
    EXPECT_EQ(network.bounds(1).getUpper(), (Bounds{{0, 0}, {1, 7}}));
    EXPECT_EQ(network.bounds(1).getLower(), (Bounds{{0, 0}}));
}

// Location 1 demands x <= 5, but the edge sets x anew, so the 5 says nothing about x in location 0
// and is dropped. The 3 for y comes from y - x <= 3, which is still carried back as a difference.
TEST_F(ProcessTest, ResetBlocksTheClocksBoundsButNotDifferences) {
    BoundsNetwork network(2);
    network.builder->locations[1]->setInvariant(conjoin(BoundsNetwork::constraint(1, 0, dbm::lessEqual(5)),
                                                        BoundsNetwork::constraint(2, 1, dbm::lessEqual(3))),
                                                "x <= 5 && y - x <= 3");
    Edge& reset = network.builder->addEdge(0, 1);
    reset.setAssignment(readsAndWrites({}, {network.index(network.x)}), "x := 0");
    network.builder->finish();
    network.system->finaliseProcesses();
    EXPECT_EQ(network.bounds(0).getUpper(), (Bounds{{0, 0}, {2, 3}}));
    EXPECT_EQ(network.bounds(0).getDifferences().size(), 1u);
}

// After x := y the invariant x <= 5 is a demand on the old y. With copies turned on, clock 2
// receives the 5; with them off, location 0 has just the entry for clock 0.
TEST_F(ProcessTest, ClockCopyTransfersBoundsOnlyWithCopyBounds) {
    for (bool copyBounds : {false, true}) {
        BoundsNetwork network(2);
        // Must be set before finaliseProcesses, which works out the bounds.
        network.system->hasClockCopies = copyBounds;
        network.builder->locations[1]->setInvariant(BoundsNetwork::constraint(1, 0, dbm::lessEqual(5)),
                                                    "x <= 5");
        Edge& copy = network.builder->addEdge(0, 1);
        copy.setAssignment(readsAndWrites({network.index(network.y)}, {network.index(network.x)}), "x := y");
        network.builder->finish();
        network.system->finaliseProcesses();
        const Bounds expected = copyBounds ? Bounds{{0, 0}, {2, 5}} : Bounds{{0, 0}};
        EXPECT_EQ(network.bounds(0).getUpper(), expected) << copyBounds;
    }
}

// One floating-point variable is enough to leave out loop entries and bounds: the two edges form a
// cycle and location 1 has an invariant, yet location 0 stays unflagged and the bounds equal a
// default ExtrapolationInfo. Urgent edge lists and channel sets are still filled.
TEST_F(ProcessTest, FloatingPointSystemGetsWiringOnly) {
    const int32_t urgent = ChannelRegistry::add(true, false, "u");
    BoundsNetwork network(2);
    network.system->addFPVariable("f", 0.5, false);
    network.builder->locations[1]->setInvariant(BoundsNetwork::constraint(1, 0, dbm::lessEqual(5)), "x <= 5");
    network.builder->addEdge(0, 1, {urgent});
    network.builder->addEdge(1, 0);
    network.builder->finish();
    network.system->finaliseProcesses();
    EXPECT_EQ(network.builder->locations[0]->getUrgentEdges().size(), 1u);
    EXPECT_FALSE(network.builder->locations[0]->getSyncChannels().isEmpty());
    EXPECT_FALSE(network.builder->locations[0]->isLoopEntry());
    EXPECT_TRUE(network.bounds(1) == ExtrapolationInfo());
}

TEST_F(ProcessTest, ChannelDeclarationSetsAreSizedByTheRegisteredChannels) {
    // 31 and 32 lie on either side of a word boundary. These sets put channel n at bit n, unlike
    // the n - 1 of the location sets: 31 is the top bit of the first word, 32 is bit 0 of a second
    // word, and output channel 1 gives 2.
    for (int32_t channels : {31, 32}) {
        // Without this the second round would add its 32 channels to the 31 of the first.
        ChannelRegistry::clear();
        for (int32_t channel = 0; channel < channels; ++channel)
            ChannelRegistry::add(false, false, "c");
        ProcessHandle process(new Process(0, "P"));
        process->addInputChannel(channels);
        process->addOutputChannel(1);
        EXPECT_EQ(process->getInputChannels().size(), channels == 31 ? 1u : 2u);
        EXPECT_EQ(process->getInputChannels().back(), 1u << (channels % 32));
        EXPECT_EQ(process->getOutputChannels()[0], 2u);
        EXPECT_TRUE(process->getCspChannels().empty());
    }
}

}  // namespace
