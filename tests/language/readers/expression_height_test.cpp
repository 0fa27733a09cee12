// Chains of left-associative operators grow a tree without growing the parser's stack: the builder
// keeps what fits whole and refuses a higher tree the way a full parser stack is refused.
#include "language/model/system.h"
#include "language/readers/expression_builder.h"
#include "language/readers/parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Ardun::testing {
namespace {

constexpr int oneExpression = 12;

// The first term, then the operator and a term again for each further one.
struct Chain {
    const char* first;
    const char* next;
};

const Chain chains[] = {
    {"1", "+1"},  {"1", "*1"}, {"1", "||1"}, {"1", "&&1"},
    {"1", "==1"}, {"1", "-1"}, {"1", "<<1"}, {"1", "/1"},
};

std::string chainText(const Chain& chain, uint32_t terms) {
    std::string text = chain.first;
    for (uint32_t term = 1; term < terms; ++term)
        text += chain.next;
    return text;
}

struct Parsed {
    int status = 0;
    TimedAutomataSystem system;
    ExpressionBuilder builder{&system};
};

void parse(Parsed& parsed, const std::string& text) {
    parsed.status = parseFragment(text.c_str(), parsed.builder, true, oneExpression, "");
}

TEST(ExpressionHeight, AChainAtTheLimitIsKeptWholeAndOneTermMoreIsRefusedAtItsSpan) {
    for (const Chain& chain : chains) {
        SCOPED_TRACE(std::string(chain.first) + chain.next);
        Parsed fits;
        parse(fits, chainText(chain, maxExpressionHeight));
        EXPECT_EQ(0, fits.status);
        EXPECT_FALSE(fits.system.hasErrors());
        ASSERT_EQ(1u, fits.builder.getExpressions().size());
        EXPECT_EQ(maxExpressionHeight, fits.builder.getExpressions().back().getHeight());

        Parsed refused;
        const std::string text = chainText(chain, maxExpressionHeight + 1);
        parse(refused, text);
        EXPECT_EQ(-1, refused.status);
        ASSERT_EQ(1u, refused.system.getErrors().size());
        const diagnostic_t& error = refused.system.getErrors().front();
        EXPECT_EQ("$memory_exhausted", error.message);
        // Positions run on across parses: the span covers the whole chain.
        EXPECT_EQ(static_cast<int32_t>(text.size()), error.endPosition - error.startPosition);
        EXPECT_TRUE(refused.builder.getExpressions().empty());
    }
}

TEST(ExpressionHeight, AVeryLongChainStopsTheParseAtTheLimit) {
    for (const Chain& chain : chains) {
        SCOPED_TRACE(std::string(chain.first) + chain.next);
        Parsed refused;
        parse(refused, chainText(chain, 200000));
        EXPECT_EQ(-1, refused.status);
        ASSERT_EQ(1u, refused.system.getErrors().size());
        EXPECT_EQ("$memory_exhausted", refused.system.getErrors().front().message);
        EXPECT_TRUE(refused.builder.getExpressions().empty());
    }
}

}  // namespace
}  // namespace Ardun::testing
