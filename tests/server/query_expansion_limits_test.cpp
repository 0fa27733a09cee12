// Every place a query's expressions are compiled sizes its sums and quantifiers before it unrolls
// them, through the real command loop: one too large for the memory is refused with the error that
// names it, and the model stays loaded for the next query. Beside the formulas these are the value
// lists and conditions of suprema and infima, the observed and the accepting expressions of
// simulations, the maxima of expectations, the formulas of probability comparisons and the atoms of
// temporal-logic formulas.
#include <gtest/gtest.h>

#include <string>

#include "support/server_session.h"

namespace {

const std::string document =
    "<nta><declaration>int v; clock x;</declaration><template><name>P</name>"
    "<location id=\"a\"/><init ref=\"a\"/></template><system>system P;</system></nta>";

// Billions of copies of its body: far beyond any machine's memory.
const std::string wideSum = "sum (q0 : int[-2147483648,2]) v";

TEST(QueryExpansionLimits, AWideSumIsRefusedWhereverTheQueryCompilesIt) {
    const std::string queries[] = {
        "inf: " + wideSum,
        "sup: v, " + wideSum,
        "sup{" + wideSum + " == 0}: v",
        "inf: x + " + wideSum,
        "simulate 1 [<=10] {" + wideSum + "}",
        "simulate 1 [<=10] {v} : " + wideSum + " == 1",
        "E[<=10; 2](max: " + wideSum + ")",
        "Pr[<=10](<> " + wideSum + " == 1)",
        "Pr[<=10](<> true) >= Pr[<=10](<> " + wideSum + " == 1)",
        "Pr ((v == 0) U[0;5] (" + wideSum + " == 1))",
        "E<> " + wideSum + " == 0",
    };
    const std::string refusal =
        "error\nToo large to expand in the available memory: sum over q0, 2147483651 values (";
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        const SessionOutcome outcome = runServerSession(newModelRequest(document) + modelCheckRequest(query) +
                                                        modelCheckRequest("E<> v == 0"));
        EXPECT_EQ(0, outcome.status);
        const size_t refused = outcome.reply.find(refusal);
        ASSERT_NE(std::string::npos, refused) << outcome.reply;
        EXPECT_NE(std::string::npos, outcome.reply.find("\nok\nT\n.\n", refused)) << outcome.reply;
    }
}

}  // namespace
