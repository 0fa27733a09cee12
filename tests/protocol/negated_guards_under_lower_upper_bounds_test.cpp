// Models that take a step only where another edge's guard fails, through the real server binary:
// channel and process priorities over an edge guarded by a clock, and broadcasts whose receiver is
// guarded by a clock. Lower and upper bounds keep a guard's outcome for the guard alone, so a zone
// they widen holds valuations where the outranking edge, or the receiver that must join, is disabled.
// Under `extrapolation 4` the search over them is an approximation: what it finds is a maybe (an
// A[] or a liveness property it refutes is "N"), what it never finds stays definite, and every
// supremum and infimum answers, as a maybe, with the bound the exact searches give. The other
// options answer exactly. Each answer follows from the model by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/server_process.h"

namespace {

struct Case {
    const char* query;
    // The reply after "ok" under the exact options, and under lower and upper bounds.
    const char* exact;
    const char* lowerUpper;
};

struct Model {
    const char* file;
    std::vector<Case> cases;
    // Without extrapolation the zone graph is finite: no clock runs apart from another for ever.
    bool finiteWithoutExtrapolation = true;
};

std::string modelText(const std::string& file) {
    std::ifstream in("../models/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where the next reply starts: its line "ok" or "error".
size_t nextReply(const std::string& output, size_t position) {
    return std::min(output.find("\nok\n", position), output.find("\nerror\n", position));
}

// One session per option set: the options, the model, then every query of the model in turn.
void expectAnswers(const Model& model, const std::string& options, bool lowerUpper) {
    SCOPED_TRACE(std::string(model.file) + " with options " + options);
    std::string request = "setOptions\n" + options + ".\nnewXMLSystem3\n" + modelText(model.file) + "\n.\n";
    for (const Case& test : model.cases)
        request += std::string("modelCheck\n") + test.query + "\n.\n";
    const ServerRun run = runServerBinary(request + "version\n");
    EXPECT_EQ(0, run.status);
    // The load reply ends with the model's Gantt charts: none.
    size_t position = run.output.find("\n0\n.\n");
    ASSERT_NE(std::string::npos, position) << run.output.substr(0, 400);
    for (const Case& test : model.cases) {
        SCOPED_TRACE(test.query);
        const size_t found = nextReply(run.output, position + 1);
        ASSERT_NE(std::string::npos, found) << "no reply";
        const std::string expected = std::string("\nok\n") + (lowerUpper ? test.lowerUpper : test.exact);
        EXPECT_EQ(expected, run.output.substr(found, expected.size())) << run.output.substr(found, 200);
        position = found;
    }
    EXPECT_NE(std::string::npos, run.output.find("Kalvex version", position));
}

const std::vector<Model>& models() {
    static const std::vector<Model> all = {
        // P broadcasts b once, at any time; Q joins only at time 0 (y <= 0), where it must. x and y are
        // never reset.
        {"broadcast_receiver_guarded_at_time_zero.xml",
         {
             {"E<> P.l1 && Q.l0 && x == 0", "F\n.", "M\n."},
             {"A[] not (P.l1 && Q.l0 && x == 0)", "T\n.", "N\n."},
             {"E<> P.l1 && Q.l0", "T\n", "M\n."},
             // Q moves only with the broadcast: no search finds it alone.
             {"E<> Q.l1 && P.l0", "F\n.", "F\n."},
             {"A[] Q.l1 imply P.l1", "T\n.", "T\n."},
             {"E[] Q.l0", "T\n", "M\n."},
             {"A<> Q.l1", "F\n", "N\n."},
             {"P.l1 --> Q.l1", "F\n", "N\n."},
             {"inf{P.l1 && Q.l0}: x", "T\nM inf{P..l1 && Q..l0}:\nx > 0\n",
              "M\nM inf{P..l1 && Q..l0}:\nx > 0\n"},
             {"sup{Q.l1}: x", "T\nM sup{Q..l1}:\nx < inf\n", "M\nM sup{Q..l1}:\nx < inf\n"},
         }},
        // a (allowed while y <= 0) outranks c: P takes c only after time 0.
        {"channel_priority_over_an_edge_guarded_at_time_zero.xml",
         {
             {"E<> P.l2 && x == 0", "F\n.", "M\n."},
             {"A[] P.l2 imply x > 0", "T\n.", "N\n."},
             {"E<> P.l2", "T\n", "M\n."},
             {"E<> P.l2 && y == 0", "F\n.", "F\n."},
             {"E[] P.l0", "T\n", "M\n."},
             {"A<> P.l1 || P.l2", "F\n", "N\n."},
             {"P.l0 --> P.l2", "F\n", "N\n."},
             {"inf{P.l2}: x", "T\nM inf{P..l2}:\nx > 0\n", "M\nM inf{P..l2}:\nx > 0\n"},
         }},
        // system P < Q: Q's loop, allowed while y <= 0, keeps P from moving at time 0.
        {"process_priority_over_an_edge_guarded_at_time_zero.xml",
         {
             {"E<> P.l2 && x == 0", "F\n.", "M\n."},
             {"A[] P.l2 imply x > 0", "T\n.", "N\n."},
             {"E<> P.l2", "T\n", "M\n."},
             {"E<> P.l2 && y == 0", "F\n.", "F\n."},
             {"E[] P.l0", "T\n", "M\n."},
             {"A<> P.l2", "F\n", "N\n."},
             {"P.l0 --> P.l2", "F\n", "N\n."},
             {"inf{P.l2}: x", "T\nM inf{P..l2}:\nx > 0\n", "M\nM inf{P..l2}:\nx > 0\n"},
         }},
        // P broadcasts every 1 to 2 units and resets x; Q joins from y >= 1 on and resets y: y == x.
        {"broadcast_receiver_reset_with_its_sender.xml",
         {
             {"E<> Q.y > 2", "F\n.", "M\n."},
             {"A[] Q.y <= 2", "T\n.", "N\n."},
             {"E[] Q.y <= 2", "T\n", "M\n."},
             // Time passes: y reaches 1 on every run, and is reset after.
             {"A<> Q.y >= 1", "T\n.", "T\n."},
             {"Q.y >= 1 --> Q.y == 0", "T\n.", "N\n."},
             {"sup: Q.y", "T\nM sup{true}:\nQ..y <= 2\n", "M\nM sup{true}:\nQ..y <= 2\n"},
             {"inf{P.x == 2}: Q.y", "T\nM inf{P..x == 2}:\nQ..y >= 2\n", "M\nM inf{P..x == 2}:\nQ..y >= 2\n"},
         }},
        // The same, Q copying y into u before its reset: u <= 2 at each copy and grows for 2 more.
        {"broadcast_receiver_copying_its_clock.xml",
         {
             {"sup: Q.u", "T\nM sup{true}:\nQ..u <= 4\n", "M\nM sup{true}:\nQ..u <= 4\n"},
             {"E<> Q.u > 4", "F\n.", "M\n."},
             {"A[] Q.u <= 4", "T\n.", "N\n."},
         }},
        // The same with a way out for Q once y > 2, which the broadcasts never let it reach; w, reset
        // only on that way, runs apart from every other clock.
        {"broadcast_receiver_never_leaving.xml",
         {
             {"sup{Q.l1}: w", "T\nM sup{Q..l1}:\nw ???\n", "M\nM sup{Q..l1}:\nw ???\n"},
             {"E<> Q.l1", "F\n.", "M\n."},
             {"A[] Q.l0", "T\n.", "N\n."},
         },
         false},
    };
    return all;
}

TEST(NegatedGuardsUnderLowerUpperBounds, EveryOptionAnswersEveryKindRightOrAsAMaybe) {
    for (const Model& model : models()) {
        for (const char* extrapolation : {"0", "1", "2", "3", "4"}) {
            const bool lowerUpper = std::string(extrapolation) == "4";
            if (std::string(extrapolation) == "1" && !model.finiteWithoutExtrapolation) continue;
            expectAnswers(model, std::string("extrapolation ") + extrapolation + "\n", lowerUpper);
        }
    }
}

// The fastest trace adds a clock that only lower and upper bounds keep unbounded: the automatic option
// then extrapolates with them, every other clock by the larger of its two constants.
TEST(NegatedGuardsUnderLowerUpperBounds, TheFastestTraceKeepsTheAutomaticOptionExact) {
    for (const Model& model : models()) {
        expectAnswers(model, "trace 3\n", false);
        expectAnswers(model, "trace 3\nextrapolation 4\n", true);
    }
}

// The deadlock predicate and the robust forms are refused on these models under every option.
TEST(NegatedGuardsUnderLowerUpperBounds, DeadlockAndRobustFormsAreRefusedUnderEveryOption) {
    for (const char* extrapolation : {"0", "3", "4"}) {
        SCOPED_TRACE(extrapolation);
        const ServerRun run = runServerBinary(
            std::string("setOptions\nextrapolation ") + extrapolation + "\n.\nnewXMLSystem3\n" +
            modelText("channel_priority_over_an_edge_guarded_at_time_zero.xml") +
            "\n.\nmodelCheck\nE<> deadlock\n.\nmodelCheck\nA[]* P.l2 imply x > 0\n.\nversion\n");
        EXPECT_EQ(0, run.status);
        EXPECT_NE(std::string::npos,
                  run.output.find("error\n$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_"
                                  "guarded_broadcast_receivers"))
            << run.output;
        EXPECT_NE(std::string::npos, run.output.find("error\n$Cannot_handle_this_formula_for_models_with_"
                                                     "priorities_or_guarded_broadcast_receivers"))
            << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Kalvex version")) << run.output;
    }
}

}  // namespace
