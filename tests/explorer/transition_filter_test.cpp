// The transition stage's enumeration order, committed rules and broadcast combinations, on small
// hand-built networks.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "explorer/combination_count.h"
#include "explorer/transition_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "support/successor_chain.h"

namespace {

class TransitionFilterTest : public SuccessorChainFixture {
  protected:
    std::vector<std::string> enumerate(SymbolicState* state) {
        // Each call gets a new filter, so nothing carries over from an earlier enumeration.
        TransitionFilter filter;
        return enumerateTransitions(filter, state);
    }
};

// Internal edges come first in process order, then synchronisations in the order the channels were
// registered: Q.e4 on d precedes P.e4 on e. The sender is named first, hence R.e5+P.e5. For b, two
// receivers in Q times three in R give six combinations, with Q's choice changing fastest. The
// handshake send R.e3 finds no receiver and is absent, while the broadcast send Q.e4 fires alone.
TEST_F(TransitionFilterTest, OrderOfInternalHandshakeAndBroadcastTransitions) {
    // Channels: a handshake, b broadcast, c handshake without receiver, d broadcast without receiver,
    // e handshake, g broadcast.
    struct Case {
        const char* what;
        // With Q committed, P.e0, P.e4+R.e4 and R.e5+P.e5 drop out because Q takes no part in
        // them, leaving nine of twelve transitions.
        bool qCommitted;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no committed location",
         false,
         {"P.e0", "Q.e0", "P.e1+Q.e1", "P.e2+Q.e2+R.e0", "P.e2+Q.e3+R.e0", "P.e2+Q.e2+R.e1", "P.e2+Q.e3+R.e1",
          "P.e2+Q.e2+R.e2", "P.e2+Q.e3+R.e2", "Q.e4", "P.e4+R.e4", "R.e5+P.e5", "end"}},
        {"Q committed: only transitions with Q",
         true,
         {"Q.e0", "P.e1+Q.e1", "P.e2+Q.e2+R.e0", "P.e2+Q.e3+R.e0", "P.e2+Q.e2+R.e1", "P.e2+Q.e3+R.e1",
          "P.e2+Q.e2+R.e2", "P.e2+Q.e3+R.e2", "Q.e4", "end"}},
    };
    for (const Case& c : cases) {
        // The second case registers the same channels again, so those of the first must go.
        ChannelRegistry::clear();
        const int32_t a = ChannelRegistry::add(false, false, "a");
        const int32_t b = ChannelRegistry::add(false, true, "b");
        const int32_t cc = ChannelRegistry::add(false, false, "c");
        const int32_t d = ChannelRegistry::add(false, true, "d");
        const int32_t e = ChannelRegistry::add(false, false, "e");
        const int32_t g = ChannelRegistry::add(false, true, "g");
        beginSystem(3);
        ProcessBuilder p(*system, "P", {"p0"});
        p.addEdge(0, 0);
        // A positive channel id sends and the negated id receives.
        p.addEdge(0, 0, {a});
        p.addEdge(0, 0, {b});
        p.addEdge(0, 0, {-a});  // never pairs with P's own send
        p.addEdge(0, 0, {e});
        p.addEdge(0, 0, {-g});
        p.finish();
        ProcessBuilder q(*system, "Q", {"q0"}, false, c.qCommitted ? "c" : "");
        q.addEdge(0, 0);
        q.addEdge(0, 0, {-a});
        q.addEdge(0, 0, {-b});
        q.addEdge(0, 0, {-b});
        q.addEdge(0, 0, {d});
        q.finish();
        ProcessBuilder r(*system, "R", {"r0"});
        r.addEdge(0, 0, {-b});
        r.addEdge(0, 0, {-b});
        r.addEdge(0, 0, {-b});
        r.addEdge(0, 0, {cc});
        r.addEdge(0, 0, {-e});
        r.addEdge(0, 0, {g});
        r.finish();
        finishSystem();
        SymbolicState* state = initialState(xBetween(0, 10));
        EXPECT_EQ(enumerate(state), c.expected) << c.what;
        // Must come before the pool check, and before the next round replaces the System that the
        // state belongs to.
        state->release();
        expectPoolBalanced(c.what);
    }
}

TEST_F(TransitionFilterTest, FalseIntegerGuardsAndDeadStatesGiveOnlyTheMarker) {
    beginSystem(2);
    // v starts at 0, so the guard v == 1 is false until the test writes to the state.
    Variable* v = system->addStateVariable("v", 0, 5, 0, false);
    ProcessBuilder p(*system, "P", {"p0", "p1"});
    p.addEdge(0, 1).setGuard(equals(v, 1), constant(1), "v == 1");
    p.finish();
    finishSystem();
    SymbolicState* state = initialState(xBetween(0, 10));
    EXPECT_EQ(enumerate(state), std::vector<std::string>({"end"}));
    // The same state is enumerated again, which works because the log leaves it with the test. v
    // is the only state variable added, hence index 0.
    state->getVariables()[0] = 1;
    EXPECT_EQ(enumerate(state), std::vector<std::string>({"P.e0", "end"}));
    // p1 has no outgoing edges, so the marker comes alone although v is still 1.
    state->setLocation(0, p.locations[1]);
    EXPECT_EQ(enumerate(state), std::vector<std::string>({"end"}));
    state->release();
}

TEST_F(TransitionFilterTest, ReceiverCombinationCountIsACheckedProduct) {
    struct Case {
        uint32_t total;
        uint32_t factor;
        bool fits;
    };
    const uint32_t max = std::numeric_limits<uint32_t>::max();
    // The wrapping cases show why the result alone cannot reveal an overflow: 2147483649 * 3 wraps
    // to 2147483651, which is larger than the first factor. A factor of 0 counts as fitting and
    // gives 0.
    const std::vector<Case> cases = {
        {65535, 65537, true},     // exactly 2^32 - 1
        {65536, 65536, false},    // 2^32
        {2147483649u, 3, false},  // wraps to a value above the first factor
        {max, 1, true},          {max, 0, true}, {3, 2863311531u, false},  // wraps to 1
    };
    for (const Case& c : cases) {
        uint32_t total = c.total;
        EXPECT_EQ(multiplyCombinations(total, c.factor), c.fits) << c.total << " * " << c.factor;
        // On overflow the total must keep its old value; otherwise it holds the product.
        EXPECT_EQ(total, c.fits ? c.total * c.factor : c.total);
    }
}

TEST_F(TransitionFilterTest, TooManyReceiverCombinationsRaiseWithTheStateBackInThePool) {
    // Three receiving processes with 2048 receivers each: 2^33 combinations.
    const int32_t shout = ChannelRegistry::add(false, true, "shout");
    beginSystem(4);
    ProcessBuilder sender(*system, "S", {"s0"});
    sender.addEdge(0, 0, {shout});
    sender.finish();
    // Each process multiplies the count by 2^11: two give 2^22, which fits, and the third takes it
    // to 2^33, which 32 bits would wrap to 0.
    for (const char* name : {"A", "B", "C"}) {
        ProcessBuilder receiver(*system, name, {"r0"});
        for (int32_t i = 0; i < 2048; ++i)
            receiver.addEdge(0, 0, {-shout});
        receiver.finish();
    }
    finishSystem();
    SymbolicState* state = initialState(xBetween(0, 10));
    std::ostringstream text;
    // Printed before the put, because the filter gives the state back when it raises and the test
    // may not read it afterwards.
    state->print(text, nullptr);
    TransitionFilter filter;
    // Set up by hand instead of through `enumerate`, whose log would be lost with the exception.
    TransitionLog log;
    filter.setSink(&log);
    filter.setProperty(pipeline::property::SYSTEM, system.get());
    filter.start();
    try {
        filter.put(state);
        ADD_FAILURE() << "no exception";
    } catch (const SuccessorException& error) {
        EXPECT_STREQ(error.what(), "$Combinatorial_explosion_caused_overflow");
        EXPECT_EQ(error.getChannel(), "shout");
        EXPECT_EQ(error.getState(), text.str());
    }
    // The count is checked before any combination is sent on, so not even the first one reaches
    // the sink.
    EXPECT_TRUE(log.transitions.empty());
    expectPoolBalanced("after the overflow");
}

}  // namespace
