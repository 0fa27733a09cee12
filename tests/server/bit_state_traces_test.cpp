// Bit-state hashing keeps no predecessors, so its reachability, safety, supremum and infimum searches
// answer without a trace: asking for one must leave the search as it is without, state for state. So
// do the robust forms, whose trace is that of the plain search for their goal, and leads-to, whose
// trace begins with the plain search for its left side. The liveness searches of E[] and A<> take
// their traces from their own stacks and still give them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "server/model_checker.h"
#include "support/query_job.h"

namespace {

// The client's options under bit-state hashing, with progress, which counts the expanded states.
Options bitStateOptions(int order, int extrapolation, int trace) {
    Options options = searchOptions(order, extrapolation, trace);
    options.representation = underApproximation;
    return options;
}

struct Outcome {
    int32_t status = -1;
    int expanded = -1;
    std::string resultText;
    bool traced = false;
};

Outcome check(const std::string& model, const std::string& query, const Options& options) {
    QueryModel checked(model, options);
    std::unique_ptr<BoundedJob> job = boundedJob(checked, query);
    if (!job) {
        ADD_FAILURE() << "query error: " << query;
        return {};
    }
    EXPECT_NO_THROW(checked.checker->run(*job));
    return {job->getStatus(), job->progressCalls, checked.checker->getResultText(),
            static_cast<bool>(job->trace)};
}

// Three stations of a scalar set, at most two at work at a time: symmetry reduction, which a replayed
// trace would rule out, merges the states that differ only in which stations work.
const char* const stations =
    "<nta><declaration>typedef scalar[3] id_t; int[0,3] busy;</declaration><template><name>S</name>"
    "<parameter>const id_t i</parameter><declaration>clock x;</declaration>"
    "<location id=\"a\"><name>idle</name></location>"
    "<location id=\"b\"><name>work</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"guard\">busy &lt; 2</label><label kind=\"assignment\">x = 0, busy++</label></transition>"
    "<transition><source ref=\"b\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">busy--</label></transition></template><system>system S;</system></nta>";

TEST(BitStateHashingTraces, AskingForATraceLeavesTheSearchAsItIsWithout) {
    struct Case {
        std::string model;
        const char* query;
    };
    // A transition count kept for the shortest trace would let a waiting state cover only what is
    // reached by as long a path, and the time kept for the fastest would set apart states reached at
    // other times: both multiply the states expanded, depth first without end on larger networks.
    const std::string random = sharedModel("two_random_processes_goal_unreachable.xml");
    const Case cases[] = {
        {random, "E<> P1.l1"},         {random, "A[] !P2.l4"},      {random, "sup: P1.x1"},
        {random, "inf{P2.l3}: P2.x0"}, {stations, "A[] busy <= 2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        for (int order : {0, 1, 2}) {
            for (int extrapolation : {0, 2}) {
                SCOPED_TRACE("order " + std::to_string(order) + " extrapolation " +
                             std::to_string(extrapolation));
                const Outcome without =
                    check(test.model, test.query, bitStateOptions(order, extrapolation, 0));
                for (int trace : {1, 2, 3}) {
                    SCOPED_TRACE("trace " + std::to_string(trace));
                    const Outcome with =
                        check(test.model, test.query, bitStateOptions(order, extrapolation, trace));
                    EXPECT_EQ(with.status, without.status);
                    EXPECT_EQ(with.resultText, without.resultText);
                    EXPECT_FALSE(with.traced);
                    // The random depth-first order draws its own order each time.
                    if (order != 2) {
                        EXPECT_EQ(with.expanded, without.expanded);
                    }
                }
            }
        }
    }
}

// l0 (x <= 5) to l1 once x >= 2, then to l2.
const char* const steps =
    "<nta><declaration>clock x;</declaration><template><name>T</name>"
    "<location id=\"l0\"><name>l0</name><label kind=\"invariant\">x &lt;= 5</label></location>"
    "<location id=\"l1\"><name>l1</name></location><location id=\"l2\"><name>l2</name></location>"
    "<init ref=\"l0\"/><transition><source ref=\"l0\"/><target ref=\"l1\"/>"
    "<label kind=\"guard\">x &gt;= 2</label></transition>"
    "<transition><source ref=\"l1\"/><target ref=\"l2\"/></transition></template>"
    "<system>P = T(); system P;</system></nta>";

TEST(BitStateHashingTraces, TheSearchesWithTracesOfTheirOwnStillGiveThem) {
    for (const char* query : {"E[] !P.l2", "A<> P.l2"}) {
        SCOPED_TRACE(query);
        for (int trace : {1, 2, 3}) {
            SCOPED_TRACE("trace " + std::to_string(trace));
            const Outcome outcome = check(steps, query, bitStateOptions(0, 0, trace));
            EXPECT_TRUE(outcome.traced);
        }
    }
}

// A trace from a state that the plain search reached would start where that state's predecessors were
// forgotten, not at the initial state.
TEST(BitStateHashingTraces, RobustAndLeadsToVerdictsComeWithoutATrace) {
    const std::pair<const char*, int32_t> cases[] = {{"E<>* P.l2", statusSatisfied},
                                                     {"A[]* !P.l2", statusNotSatisfied},
                                                     {"P.l1 --> P.l0", statusNotSatisfied}};
    for (const auto& [query, status] : cases) {
        SCOPED_TRACE(query);
        for (int trace : {1, 2, 3}) {
            SCOPED_TRACE("trace " + std::to_string(trace));
            const Outcome outcome = check(steps, query, bitStateOptions(0, 0, trace));
            EXPECT_EQ(status, outcome.status);
            EXPECT_FALSE(outcome.traced);
        }
    }
}

}  // namespace
