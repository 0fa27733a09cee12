// The size of the generated automaton, read from the parser generator's report: the grammar has a
// rule for every listed production, start production, mid-rule action and the accept rule, and its
// conflicts are only the documented shift/reduce ones.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace Ardun::testing {
namespace {

struct GrammarReport {
    int states = 0;
    int rules = 0;
    int midRuleActions = 0;
    int shiftReduceConflicts = 0;
    int reduceReduceConflicts = 0;
};

GrammarReport readReport(const std::string& path) {
    std::ifstream in(path);
    GrammarReport report;
    const std::regex state(R"(^State (\d+)$)");
    const std::regex rule(R"(^ +(\d+) )");
    const std::regex midRule(R"(^ +\d+ +\$?@\d+:)");
    const std::regex conflicts(R"(^State \d+ conflicts: (.*)$)");
    const std::regex shiftReduce(R"((\d+) shift/reduce)");
    const std::regex reduceReduce(R"((\d+) reduce/reduce)");
    bool inGrammar = false;
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
        if (line == "Grammar") inGrammar = true;
        if (line.starts_with("Terminals")) inGrammar = false;
        if (std::regex_match(line, match, state)) ++report.states;
        if (inGrammar && std::regex_search(line, match, rule)) report.rules = std::stoi(match[1]) + 1;
        if (inGrammar && std::regex_search(line, midRule)) ++report.midRuleActions;
        if (std::regex_match(line, match, conflicts)) {
            const std::string counts = match[1];
            if (std::regex_search(counts, match, shiftReduce))
                report.shiftReduceConflicts += std::stoi(match[1]);
            if (std::regex_search(counts, match, reduceReduce))
                report.reduceReduceConflicts += std::stoi(match[1]);
        }
    }
    return report;
}

TEST(GrammarReport, AutomatonHasTheDocumentedSize) {
    const GrammarReport report = readReport(KALVEX_GRAMMAR_REPORT);
    EXPECT_EQ(1226, report.states);
    EXPECT_EQ(570, report.rules);
    EXPECT_EQ(56, report.midRuleActions);
    // 42 for an assignment's right operand (longest body), one dangling else, and 'A' and 'E' before
    // '[' at the start of a query.
    EXPECT_EQ(45, report.shiftReduceConflicts);
    EXPECT_EQ(0, report.reduceReduceConflicts);
}

}  // namespace
}  // namespace Ardun::testing
