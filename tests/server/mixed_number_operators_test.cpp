// Integers beside doubles under quantifiers and sums, through the real command loop: every operator
// that mixes the two gives the verdict of its values, and the byte-code machine's stacks stay within
// their buffers (an integer operand left on the integer stack while its double partner went to the
// double stack read below the integer stack's start).
#include <gtest/gtest.h>

#include <string>

#include "support/server_session.h"

namespace {

// No transition exists and v stays 1, so a query over v and its bound variables has the same value
// in every reachable state: E<> and A[] must agree, and each verdict can be worked out by hand
// from the query alone.
const std::string document =
    "<nta><declaration>int v = 1; clock x;</declaration><template><name>P</name>"
    "<location id=\"a\"/><init ref=\"a\"/></template><system>system P;</system></nta>";

TEST(MixedNumberOperators, UnderQuantifiersAndSumsGiveTheVerdictOfTheirValues) {
    struct Case {
        const char* query;
        const char* verdict;
    };
    // Some rows worked out: q + 0.5 over 0, 1, 2 sums to 0.5 + 1.5 + 2.5 = 4.5. The sum without
    // brackets around v == 0.5 is F however it is parsed, since 1 + 1 is not 0.5 and two false
    // comparisons add up to 0. The last row is F because each p has a q that breaks the
    // inequality: q = 0 for p = 0, and q = 2 for p = 1.
    const Case cases[] = {
        {"E<> forall (q : int[0,1]) v == 0.5", "F"},
        {"E<> exists (q : int[0,1]) v == 0.5", "F"},
        {"A[] exists (q : int[0,1]) v == 0.5", "F"},
        {"E<> exists (q : int[0,1]) v == 1.0", "T"},
        {"E<> exists (q : int[0,2]) 2.0 == q", "T"},
        {"E<> exists (q : int[0,2]) q == 1.5", "F"},
        {"E<> forall (q : int[0,1]) v != 0.5", "T"},
        {"E<> exists (q : int[0,2]) 1.0 != q", "T"},
        {"E<> forall (q : int[0,1]) q < 1.5", "T"},
        {"E<> forall (q : int[0,2]) q < 1.5", "F"},
        {"E<> forall (q : int[0,2]) q <= 1.5", "F"},
        {"E<> exists (q : int[0,2]) q >= 1.5", "T"},
        {"E<> forall (q : int[0,2]) q > -0.5", "T"},
        {"E<> exists (q : int[0,2]) q + 0.5 == 2.5", "T"},
        {"E<> exists (q : int[0,2]) 0.5 - q == -1.5", "T"},
        {"E<> exists (q : int[0,2]) q * 0.5 == 1.0", "T"},
        {"E<> exists (q : int[0,2]) q / 2.0 == 0.5", "T"},
        {"E<> forall (q : int[0,2]) (q <? 0.5) == 0.5", "F"},
        {"E<> exists (q : int[0,2]) (q >? 0.5) == 2", "T"},
        {"E<> exists (q : int[0,2]) -q < -1.5", "T"},
        {"E<> exists (q : int[0,2]) (q == 1 ? 0.5 : 1.0 * q) == 0.5", "T"},
        {"E<> forall (q : int[0,2]) (q == 1 ? 0.5 : 1.0 * q) != 1.0", "T"},
        {"E<> exists (q : int[0,1]) fabs(q - 0.5) == 0.5", "T"},
        {"E<> forall (q : int[0,1]) pow(q, 2) == 1.0", "F"},
        {"E<> exists (q : int[0,3]) sqrt(q) == 1", "T"},
        {"E<> sum (q : int[0,1]) v == 0.5", "F"},
        {"E<> (sum (q : int[0,1]) (v == 0.5)) == 0", "T"},
        {"E<> (sum (q : int[0,1]) (v == 1.0)) == 2", "T"},
        {"E<> (sum (q : int[0,2]) (q + 0.5)) == 4.5", "T"},
        {"E<> (sum (q : int[0,2]) q * 0.5) == 1.5", "T"},
        {"E<> (sum (q : int[0,2]) q) == 3.0", "T"},
        {"E<> (sum (q : int[0,2]) q) < 2.5", "F"},
        {"E<> forall (p : int[0,1]) (sum (q : int[0,2]) (q + p * 0.5)) == 3.0 + 1.5 * p", "T"},
        {"E<> exists (p : int[0,1]) forall (q : int[0,2]) q * 0.5 != p", "F"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        // Each query gets a session of its own, so no case depends on what an earlier one left
        // behind.
        const SessionOutcome outcome =
            runServerSession(newModelRequest(document) + modelCheckRequest(test.query) + "version\n");
        EXPECT_EQ(0, outcome.status);
        // The verdict must be followed at once by the closing dot, so a reply with an error or
        // extra lines in between does not match.
        EXPECT_NE(std::string::npos, outcome.reply.find(std::string("\nok\n") + test.verdict + "\n.\n"))
            << outcome.reply;
        // An answer to the command after the query shows that the session went on past the
        // evaluation.
        EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply;
    }
}

}  // namespace
