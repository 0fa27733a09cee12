// Client input that the server refuses gets one error reply, through the real server binary, and the
// next command is answered: formula queries whose atoms are clocks or doubles rather than conditions,
// and concrete states that cannot be read as states a run reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/server_process.h"

namespace {

struct Case {
    std::string request;
    // The whole reply to the request, or its start when `whole` is false (an estimate's reply goes on
    // with its plots).
    std::string reply;
    bool whole = true;
};

// Sends the model, then each case in a session of its own followed by `next`, and expects the case's
// reply, then the reply to `next` to end the output, and the server to end normally.
void expectReplies(const std::string& document, const std::vector<Case>& cases, const std::string& next,
                   const std::string& nextReply) {
    const std::string load = "newXMLSystem3\n" + document + "\n.\n";
    const ServerRun loaded = runServerBinary(load);
    ASSERT_EQ(0, loaded.status);
    ASSERT_TRUE(loaded.output.starts_with("ok\n")) << loaded.output;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.request);
        const ServerRun run = runServerBinary(load + test.request + next);
        EXPECT_EQ(0, run.status);
        ASSERT_TRUE(run.output.starts_with(loaded.output)) << run.output;
        const std::string replies = run.output.substr(loaded.output.size());
        if (test.whole) {
            EXPECT_EQ(test.reply + nextReply, replies);
        } else {
            EXPECT_TRUE(replies.starts_with(test.reply)) << replies;
            EXPECT_TRUE(replies.ends_with(nextReply)) << replies;
        }
    }
}

std::string check(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

TEST(RefusalsKeepServing, AFormulaAtomThatIsNoConditionIsRefused) {
    // P stays at a for ever; v is 0 and x grows.
    const std::string document =
        "<nta><declaration>clock x; int v;</declaration><template><name>T</name>"
        "<location id=\"a\"><name>a</name></location><location id=\"b\"><name>b</name></location>"
        "<init ref=\"a\"/></template><system>P = T(); system P;</system></nta>";
    const std::string refused = "error\n$Boolean_expected.\n";
    const std::string certain = "ok\nT\nM (738 runs) Pr(MITL ) in [0..95,1]\nwith confidence 0..95..\n";
    const std::vector<Case> cases = {
        // Clocks, a clock in arithmetic, doubles, alone or beside a condition, under every operator.
        {check("Pr x"), refused},
        {check("Pr (x)"), refused},
        {check("Pr (<>[0;5] x)"), refused},
        {check("Pr (<>[0;5] x + 1)"), refused},
        {check("Pr (X x)"), refused},
        {check("Pr (x /\\ P.b)"), refused},
        {check("Pr (P.b \\/ x)"), refused},
        {check("Pr (x U[0;3] P.b)"), refused},
        {check("Pr 1.0"), refused},
        {check("Pr ([][1;2] 1.0)"), refused},
        {check("Pr x >? 1.0"), refused},
        {check("Pr x <? 1"), refused},
        {check("Pr x + 1"), refused},
        {check("Pr x * 2.0"), refused},
        {check("Pr x - 1.0"), refused},
        {check("Pr (P.a R[0;3] x+1)"), refused},
        // Integers and clock conditions are atoms: never true here, at once true, true at 0, where the
        // run enters its only state (and false from there on, which a formula does not see).
        {check("Pr v"), "ok\nT\nM (738 runs) Pr(MITL ) in [0,0..05]\nwith confidence 0..95..\n", false},
        {check("Pr (v + 1)"), certain, false},
        {check("Pr (<>[0;3] x <= 0)"), certain, false},
    };
    expectReplies(document, cases, check("A[] v == 0"), "ok\nT\n.\n-1 0 \n");
}

TEST(RefusalsKeepServing, AConcreteStateIsReadOneWayByEveryCheck) {
    // One location whose invariant bounds y by 2.
    const std::string document =
        "<nta><declaration>clock y;</declaration><template><name>T</name><location id=\"a\"><name>a</name>"
        "<label kind=\"invariant\">y &lt;= 2</label></location><init ref=\"a\"/></template>"
        "<system>P = T(); system P;</system></nta>";
    const std::string refused = "error\n$State_violates_invariant.\n";
    const std::string step = "concreteGetSuccessor\n";
    // The state: an unused number, one process at a, two values (t(0) and y), no transition.
    const std::vector<Case> cases = {
        {step + "0 1 0 2 0 3 0\n.\n", refused},
        // The reference clock is 0 in every state a run reaches, whatever the other clocks hold.
        {step + "0 1 0 2 5 3 0\n.\n", refused},
        {step + "0 1 0 2 5 1 0\n.\n", refused},
        {step + "0 1 0 2 -1 1 0\n.\n", refused},
        {step + "0 1 0 2 1e308 0 0\n.\n", refused},
        {step + "0 1 0 2 0 1 0\n.\n", "ok\n1 0 2 0 0 1.000000 1 1.000000 0 ok\n\n.\n0 \n.\n"},
        // y beyond its bound by less than the tolerance of a clock comparison meets the invariant, and
        // no time may pass.
        {step + "0 1 0 2 0 2.000000000000001 0\n.\n", "ok\n1 0 2 0 0 2.000000 1 0.000000 0 ok\n\n.\n0 \n.\n"},
    };
    expectReplies(document, cases, "concreteGetInitial\n", "ok\n1 0 2 0 0 0.000000 1 2.000000 0 \n.\n");
}

}  // namespace
