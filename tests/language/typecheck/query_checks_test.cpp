// Queries over a loaded model, read as the server's query builder reads them and checked one by one
// with the same checker.
#include "language/readers/parser.h"
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

class QueryChecks : public ::testing::Test {
  protected:
    QueryChecks()
        : loaded(nta("clock x; int i; bool p, q; int f() { return i; }",
                     templ("P", "", "", location("l") + init("l")), "system P;")),
          builder(&loaded.system),
          checker(loaded.system) {}

    // The findings of checking one query, with the query text they cover.
    std::vector<Finding> check(const std::string& text) {
        builder.queries.clear();
        EXPECT_EQ(0, parsePropertyText(text.c_str(), builder)) << text;
        EXPECT_EQ(1u, builder.queries.size()) << text;
        return checkParsed(builder.queries.empty() ? expression_t() : builder.queries.back(), text);
    }

    std::vector<Finding> checkParsed(const expression_t& query, const std::string& text) {
        loaded.system.clearErrors();
        checker.checkProperty(query);
        std::vector<Finding> findings;
        for (const diagnostic_t& error : loaded.system.getErrors()) {
            const int32_t first = error.startPosition - builder.fragmentStart;
            const int32_t length = error.endPosition - error.startPosition;
            const bool inside =
                first >= 0 && length >= 0 && first + length <= static_cast<int32_t>(text.size());
            findings.push_back({error.message, inside ? text.substr(first, length) : "(outside)"});
        }
        return findings;
    }

    CheckedDocument loaded;
    QueryKeepingBuilder builder;
    TypeChecker checker;
};

TEST_F(QueryChecks, QueriesAreJudged) {
    struct Case {
        std::string query;
        std::vector<Finding> errors;
    };
    const std::vector<Case> cases = {
        {"E<> x > 2 && p", {}},
        {"A[] i >= 0", {}},
        {"p --> q", {}},
        {"A[] (p && A<> q)", {{"$Nesting_of_path_quantifiers_is_not_allowed", "p && A<> q"}}},
        {"E<> (i = 2) > 1", {{"$Property_must_be_side-effect_free", "E<> (i = 2) > 1"}}},
        {"E<> x", {{"$Type_error", "E<> x"}}},
        {"E<> f() > 0", {}},
        {"sup: x, i", {}},
        {"Pr[<= 10](<> p) >= 0.5", {}},
        {"Pr[<= 10](<> x > 3)", {}},
        {"simulate 2 [<= 10] { i, x }", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.errors, check(c.query)) << c.query;
}

// Shapes the grammar does not write (a plain expression as a query, a path formula on the right of a
// leads-to) are built from parsed parts.
TEST_F(QueryChecks, HandBuiltQueriesAreHeldToTheNestingRule) {
    builder.queries.clear();
    ASSERT_EQ(0, parsePropertyText("E<> p\nE<> q\nE<> i + 1", builder));
    ASSERT_EQ(3u, builder.queries.size());
    const expression_t p = builder.queries[0][0];
    const expression_t reachQ = builder.queries[1];
    const expression_t plain = builder.queries[2][0];

    EXPECT_EQ(std::vector<Finding>{}, checkParsed(plain, ""));
    const expression_t leadsTo = expression_t::createBinary(LEADS_TO, p, reachQ);
    const std::vector<Finding> findings = checkParsed(leadsTo, "");
    ASSERT_EQ(1u, findings.size());
    EXPECT_EQ("$Nesting_of_path_quantifiers_is_not_allowed", findings[0].message);
    EXPECT_EQ(reachQ.getPosition().start, loaded.system.getErrors()[0].startPosition);
}

}  // namespace
}  // namespace Ardun::testing
