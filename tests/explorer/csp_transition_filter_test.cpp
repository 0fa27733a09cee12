// The CSP transition stage: shared channels take one edge from every listing process, unshared
// channels, receiving and internal edges fire alone, and committed states keep only transitions with
// a committed participant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/csp_transition_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "support/successor_chain.h"

namespace {

class CSPTransitionFilterTest : public SuccessorChainFixture {
  protected:
    std::vector<std::string> enumerate(SymbolicState* state) {
        CSPTransitionFilter filter;
        return enumerateTransitions(filter, state);
    }
};

TEST_F(CSPTransitionFilterTest, SharedChannelsCombineOneEdgeOfEveryListingProcess) {
    struct Case {
        const char* what;
        int32_t bEdgesOnA;
        bool aCommitted;
        bool bCommitted;
        bool cCommitted;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // c is listed by A only: it fires alone, like A's internal edge and B's receiving edge.
        {"two and one", 1, false, false, false, {"A.e0", "A.e3", "B.e1", "A.e1+B.e0", "A.e2+B.e0", "end"}},
        {"B has none on a", 0, false, false, false, {"A.e0", "A.e3", "B.e1", "end"}},
        {"A committed", 1, true, false, false, {"A.e0", "A.e3", "A.e1+B.e0", "A.e2+B.e0", "end"}},
        {"B committed", 1, false, true, false, {"B.e1", "A.e1+B.e0", "A.e2+B.e0", "end"}},
        {"committed bystander", 1, false, false, true, {"end"}},
    };
    for (const Case& c : cases) {
        ChannelRegistry::clear();
        const int32_t a = ChannelRegistry::add(false, false, "a");
        const int32_t cc = ChannelRegistry::add(false, false, "c");
        beginSystem(3);
        ProcessBuilder pa(*system, "A", {"a0"}, false, c.aCommitted ? "c" : "");
        pa.addEdge(0, 0);
        pa.addEdge(0, 0, {a});
        pa.addEdge(0, 0, {a});
        pa.addEdge(0, 0, {cc});
        pa.process->addCspChannel(a);
        pa.process->addCspChannel(cc);
        pa.finish();
        ProcessBuilder pb(*system, "B", {"b0"}, false, c.bCommitted ? "c" : "");
        if (c.bEdgesOnA > 0) pb.addEdge(0, 0, {a});
        pb.addEdge(0, 0, {-a});
        pb.process->addCspChannel(a);
        pb.finish();
        ProcessBuilder pc(*system, "C", {"c0"}, false, c.cCommitted ? "c" : "");
        pc.finish();
        finishSystem();
        SymbolicState* state = initialState(xBetween(0, 10));
        std::vector<std::string> expected = c.expected;
        // Without B's edge on a, B's receiving edge is its first.
        if (c.bEdgesOnA == 0)
            for (std::string& name : expected)
                if (name == "B.e1") name = "B.e0";
        EXPECT_EQ(enumerate(state), expected) << c.what;
        state->release();
        expectPoolBalanced(c.what);
    }
}

}  // namespace
