// The readable state line with and without a mask, the states' print operations, the layout
// listing, the reset of the coverage statistics and the clock names for the zone printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "runtime/system_clock_accessor.h"
#include "support/network_builder.h"

namespace {

// P in a, Q in b; x = 1, y = 2; clocks t(0) and c.
class SystemPrintingTest : public ::testing::Test {
  protected:
    // The order of the calls fixes what the tests compare: t(0) is added first and so gets clock
    // number 0, with c as number 1, and P is built before Q and so comes first in the state line.
    // The state is made last, once the processes are finalised.
    void SetUp() override {
        system = SystemHandle(new System());
        system->reserveLocations(3);
        system->addClock("t(0)", 0, false);
        system->addClock("c", 0, false);
        system->addStateVariable("x", 0, 9, 1, false);
        system->addStateVariable("y", 0, 9, 2, false);
        ProcessBuilder p(*system, "P", {"a"});
        p.addEdge(0, 0);
        p.finish();
        ProcessBuilder q(*system, "Q", {"b", "d"});
        q.finish();
        // Holds d as well, which is not an initial location, so the statistics test also covers a
        // location that the state is not in.
        locations = {p.locations[0], q.locations[0], q.locations[1]};
        edge = p.edges[0].get();
        system->finaliseProcesses();
        state = system->createInitialSymbolicState(nullptr);
    }
    // Runs before the fixture's members are destroyed, so the state is given back while its system
    // still exists.
    void TearDown() override { state->release(); }

    SystemHandle system;
    std::vector<Location*> locations;
    // Plain pointer taken from P's builder, which is gone after SetUp; it stays valid only as long
    // as the system holds the edge.
    Edge* edge;
    SymbolicState* state;
};

TEST_F(SystemPrintingTest, StateLineWithAndWithoutMask) {
    // One char per process, at the process index: the 0 drops P and the 1 keeps Q. A null mask
    // prints both.
    const char onlyQ[2] = {0, 1};
    struct Case {
        const char* mask;
        std::string locations;
    };
    for (const Case& test : {Case{nullptr, "( P.a Q.b )"}, Case{onlyQ, "( Q.b )"}}) {
        std::ostringstream out;
        system->printLocations(*state, out, test.mask);
        EXPECT_EQ(out.str(), test.locations);
    }
    std::ostringstream line;
    system->printState(*state, line, nullptr);
    EXPECT_EQ(line.str(), "( P.a Q.b ) x=1 y=2 \n");
}

TEST_F(SystemPrintingTest, StatesPrintThroughTheSystem) {
    std::unique_ptr<ConcreteState> concrete(system->createInitialConcreteState());
    std::ostringstream discrete;
    concrete->print(discrete, nullptr);
    EXPECT_EQ(discrete.str(), "( P.a Q.b ) x=1 y=2 \n");
    std::ostringstream symbolic;
    state->print(symbolic, nullptr);
    // Unlike the concrete state's single line, this one starts with a newline and puts the zone
    // before the integers. The zone shows c<=0 because the clocks start at zero.
    EXPECT_EQ(symbolic.str(), "\n( P.a Q.b )\nc<=0 x=1 y=2 \n");
}

TEST_F(SystemPrintingTest, LayoutListsEveryStaticVariableOnItsLine) {
    std::ostringstream out;
    system->printLayout(out);
    std::string expected;
    for (const VariableHandle& variable : system->getStaticVariables()) {
        std::ostringstream line;
        variable->printLayout(line);
        expected += line.str() + "\n";
    }
    EXPECT_EQ(out.str(), expected);
    // A printLayout that ended its own line would pass the comparison above, since both sides
    // would carry the extra newline; counting one newline per variable catches it.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'),
              static_cast<long>(system->getStaticVariables().size()));
}

TEST_F(SystemPrintingTest, ResetStatisticsZeroesEntriesTimeAndVisits) {
    // Non-zero values go in first, so the zeros found below can only come from the reset.
    for (Location* location : locations) {
        location->entered = 4;
        location->timeSpent = 2.5;
    }
    edge->visits = 7;
    system->resetStatistics();
    for (Location* location : locations) {
        EXPECT_EQ(location->entered, 0);
        EXPECT_EQ(location->timeSpent, 0.0);
    }
    EXPECT_EQ(edge->visits, 0);
}

TEST_F(SystemPrintingTest, ClockAccessorNamesTheClocksItSaw) {
    base::Handle<SystemClockAccessor> accessor(new SystemClockAccessor(*system));
    EXPECT_EQ(accessor->getClockName(0), "t(0)");
    EXPECT_EQ(accessor->getClockName(1), "c");
    // The system has clocks 0 and 1, so 2 is the first number without a name; it throws instead of
    // giving an empty string.
    EXPECT_THROW(accessor->getClockName(2), Bug);
}

}  // namespace
