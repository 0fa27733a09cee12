// The formulas of a probability comparison are those of a single probability, through the real
// command loop: their clock constraints, disequalities and quantified ones included, are followed
// through the delays of each run. With probabilities of 0 and 1 every run agrees, so each verdict is
// certain.
#include <gtest/gtest.h>

#include <string>

#include "support/server_session.h"

namespace {

const std::string document =
    "<nta><declaration>clock x;</declaration><template><name>P</name>"
    "<location id=\"a\"/><init ref=\"a\"/></template><system>system P;</system></nta>";

TEST(ProbabilityComparisonFormulas, ClockConstraintsInEitherFormulaDecideTheComparison) {
    struct Case {
        const char* query;
        const char* verdict;
    };
    const Case cases[] = {
        {"Pr[<=10](<> x > 2) >= Pr[<=10](<> x > 20)", "T"},
        {"Pr[<=10](<> x > 20) >= Pr[<=10](<> x > 2)", "F"},
        {"Pr[<=10](<> x != 2) >= Pr[<=10](<> x > 20)", "T"},
        {"Pr[<=10](<> x > 20) >= Pr[<=10](<> x != 2)", "F"},
        {"Pr[<=10]([] x < 20) >= Pr[<=10]([] x < 5)", "T"},
        {"Pr[<=10]([] x < 5) >= Pr[<=10]([] x < 20)", "F"},
        {"Pr[<=10](<> forall (q : int[0,1]) x != q) >= Pr[<=10](<> x > 20)", "T"},
        {"Pr[<=10](<> x > 20) >= Pr[<=10](<> exists (q : int[0,1]) x != q)", "F"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(document) + modelCheckRequest(test.query) + "version\n");
        EXPECT_EQ(0, outcome.status);
        EXPECT_NE(std::string::npos, outcome.reply.find(std::string("\nok\n") + test.verdict + "\nM ("))
            << outcome.reply.substr(0, 600);
        EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply.substr(0, 600);
    }
}

}  // namespace
