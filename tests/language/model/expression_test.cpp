/*
 * Pins down how expression_t handles behave: which symbol and value they report, how node identity
 * differs from equal structure, how long shared nodes live, and what the factories store. The
 * fixture builds identifiers in one scope, so separate nodes for the same name share a symbol.
 * Copying a handle gives a second handle on the same node, and the identity, lifetime and ordering
 * tests rest on that. Many tests walk a table of labelled cases, so a failure shows the text of
 * its case.
 */
#include "language/model/expression.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace Ardun {
namespace {

// The span a node or a factory-made type gets when the caller gives none: 0 to 2147483647.
const position_t defaultSpan(0, std::numeric_limits<int32_t>::max());

class ExpressionTest : public ::testing::Test {
  protected:
    scope_t scope = scope_t::create();
    type_t intType = type_t::createPrimitive(INT);

    // Adds the name only when the scope cannot resolve it. Two calls with "a" therefore give two
    // nodes with one symbol, which lets the tests compare symbols across separately built
    // expressions.
    expression_t id(const std::string& name) {
        ident_t symbol;
        if (!scope.resolve(name, symbol)) symbol = scope.addSymbol(name, intType);
        return expression_t::createIdentifier(symbol, position_t(1, 2));
    }
    // Replaces the type the factory sets, so the same stored integer can be read under another
    // type.
    static expression_t constant(int32_t value, nodekind_t typeKind) {
        expression_t result = expression_t::createConstant(value);
        result.setType(type_t::createPrimitive(typeKind));
        return result;
    }
};

// The answer comes from one child, and which one depends on the kind. For "a[i] = 3" it goes from
// the assignment to its left side, then to the indexed array, and ends at a. The inline if and the
// comma use their second child. Post-increment and addition designate nothing, so they give the
// empty ident_t, as the empty expression does.
TEST_F(ExpressionTest, GetSymbolFollowsTheDesignatingChild) {
    const ident_t a = id("a").getSymbol();
    const auto assign = expression_t::createBinary(
        ASSIGN, expression_t::createBinary(ARRAY_INDEX, id("a"), id("i")), expression_t::createConstant(3));
    const auto inlineIf = expression_t::createTernary(INLINE_IF, id("c"), id("a"), id("b"));
    const auto call = expression_t::createNary(CALL, {id("a"), id("x")});
    const struct {
        const char* text;
        expression_t expression;
        ident_t expected;
    } cases[] = {
        {"a[i] = 3", assign, a},
        {"c ? a : b", inlineIf, a},
        {"a++", expression_t::createUnary(POST_INCREMENT, id("a")), ident_t()},
        {"++a", expression_t::createUnary(PRE_INCREMENT, id("a")), a},
        {"--a", expression_t::createUnary(PRE_DECREMENT, id("a")), a},
        {"a.0", expression_t::createDot(id("a"), 0), a},
        {"a!", expression_t::createSync(id("a"), 1), a},
        {"a(x)", call, a},
        {"x, a", expression_t::createBinary(COMMA, id("x"), id("a")), a},
        {"a + b", expression_t::createBinary(ADD, id("a"), id("b")), ident_t()},
        {"empty", expression_t(), ident_t()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.expression.getSymbol() == c.expected) << c.text;
}

// Only an integer type returns the stored number; otherwise the result is 0 or 1. A stored 7 reads
// as 7 under INT but as 1 under BOOL, and also as 1 on the sync node, which has no type.
TEST_F(ExpressionTest, GetValueReadsIntegersAndTestsEverythingElse) {
    const struct {
        const char* text;
        expression_t expression;
        int32_t expected;
    } cases[] = {
        {"bool 7", constant(7, BOOL), 1},
        {"bool 0", constant(0, BOOL), 0},
        {"int 7", constant(7, INT), 7},
        {"int -5", constant(-5, INT), -5},
        {"const int 7",
         [] {
             auto e = expression_t::createConstant(7);
             // The prefix wraps INT, so the integer check has to look through it; otherwise this
             // case would give 1 instead of 7.
             e.setType(type_t::createPrefix(type_t::createPrimitive(INT), CONSTANT));
             return e;
         }(),
         7},
        {"untyped 7", expression_t::createSync(expression_t(), 7), 1},
        // A double is tested by its value, never by a part of its bits (0.5 has a zero low word).
        {"double 2.0", expression_t::createDouble(2.0), 1},
        {"double 0.5", expression_t::createDouble(0.5), 1},
        {"double 0.0", expression_t::createDouble(0.0), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.expression.getValue()) << c.text;
    // The fraction is available only here: getValue would reduce 2.5 to 1.
    EXPECT_DOUBLE_EQ(2.5, expression_t::createDouble(2.5).getDoubleValue());
}

TEST_F(ExpressionTest, SizeCountsChildren) {
    EXPECT_EQ(0u, expression_t().getSize());
    EXPECT_EQ(0u, id("a").getSize());
    // The called function is itself a child, so a call without arguments has size 1.
    EXPECT_EQ(1u, expression_t::createNary(CALL, {id("f")}).getSize());
    const auto list = expression_t::createNary(LIST, {id("a"), id("b"), id("c")});
    EXPECT_EQ(3u, list.getSize());
    // An n-ary node keeps its child count in the index field, so both accessors agree on 3.
    EXPECT_EQ(3, list.getIndex());
    EXPECT_EQ(0u, expression_t::createNary(LIST, {}).getSize());
}

TEST_F(ExpressionTest, IdentityDiffersFromStructuralEquality) {
    const auto a = id("a");
    const auto b = id("b");
    const auto sum = expression_t::createBinary(ADD, a, b, position_t(3, 4));
    // Same kind and children as sum, but another position and an explicit type. Neither difference
    // counts for equal, while == still tells the two nodes apart.
    const auto sameShape = expression_t::createBinary(ADD, a, b, position_t(9, 9), intType);
    EXPECT_TRUE(sum.equal(sameShape));
    EXPECT_FALSE(sum == sameShape);

    const auto copy = sum;
    EXPECT_TRUE(copy == sum);

    // Structure covers the kind, the symbol, the double value, the number and order of children,
    // and the index. The two dot cases share the child a and differ only in index 0 against 1.
    const struct {
        const char* text;
        expression_t left;
        expression_t right;
        bool equal;
    } cases[] = {
        {"empty, empty", expression_t(), expression_t(), true},
        {"empty, a", expression_t(), a, false},
        {"a, empty", a, expression_t(), false},
        {"a, separate a", a, expression_t::createIdentifier(a.getSymbol()), true},
        {"a, b", a, b, false},
        {"1.5, 2.5", expression_t::createDouble(1.5), expression_t::createDouble(2.5), false},
        {"1.5, 1.5", expression_t::createDouble(1.5), expression_t::createDouble(1.5), true},
        {"a + b, a - b", sum, expression_t::createBinary(SUBTRACT, a, b), false},
        {"a + b, a + a", sum, expression_t::createBinary(ADD, a, a), false},
        {"f(a), f(a, b)", expression_t::createNary(CALL, {id("f"), a}),
         expression_t::createNary(CALL, {id("f"), a, b}), false},
        {"dot 0, dot 1", expression_t::createDot(a, 0), expression_t::createDot(a, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, c.left.equal(c.right)) << c.text;
}

TEST_F(ExpressionTest, SharedNodesLiveAsLongAsAnyHandle) {
    expression_t child = id("a");
    expression_t parent = expression_t::createUnary(NOT, child);
    // Drops the test's own handle, so the parent holds the only reference to the child.
    child = expression_t();
    // The parent's reference keeps the child alive.
    EXPECT_EQ(IDENTIFIER, parent[0].getKind());
    EXPECT_EQ("a", parent[0].getSymbol().getName());

    // Taken before the parent is released: the parent node goes, but its child must survive
    // through this handle.
    expression_t kept = parent[0];
    parent = expression_t();
    EXPECT_EQ("a", kept.getSymbol().getName());

    expression_t self = expression_t::createConstant(4);
    const expression_t& alias = self;
    // Self-assignment through a reference. If the old node were released before the new one was
    // retained, the only reference would be lost and the node freed.
    self = alias;
    EXPECT_EQ(4, self.getValue());

    // Assigning through the child reference replaces that child only.
    expression_t pair = expression_t::createBinary(ADD, id("a"), id("b"));
    // The index operator gives a reference to the slot inside the node, so this writes into the
    // tree. Both slots then hold one node, which is why the check below can use identity.
    pair[1] = pair[0];
    EXPECT_TRUE(pair[0] == pair[1]);
}

// A chain of a million nodes, far higher than any recursion could free, goes in one frame; the part
// that another handle still holds stays whole.
TEST_F(ExpressionTest, FreeingATreeOfAnyHeightKeepsWhatOtherHandlesHold) {
    const uint32_t height = 1000000;
    const expression_t leaf = id("a");
    // The leaf alone has height 1 and the loop adds one level per pass, 999999 in all, which gives
    // the height of 1000000 asserted below.
    expression_t chain = leaf;
    expression_t middle;
    for (uint32_t level = 1; level < height; ++level) {
        // The old chain becomes child 0, so the tree grows along its first children only.
        chain = expression_t::createBinary(ARRAY_INDEX, chain, expression_t::createConstant(0));
        // At level 500000 the chain has 500001 levels, the leaf included.
        if (level == height / 2) middle = chain;
    }
    ASSERT_EQ(height, chain.getHeight());
    // Frees the nodes above middle, which no other handle holds; middle keeps everything below it.
    chain = expression_t();
    ASSERT_EQ(height / 2 + 1, middle.getHeight());
    uint32_t below = 1;
    // Steps down child 0 until the next child is the leaf. The leaf itself is not counted, so the
    // result is 500000, one less than the height of middle.
    for (expression_t node = middle; node[0] != leaf; node = node[0])
        ++below;
    EXPECT_EQ(height / 2, below);
    EXPECT_EQ("a", leaf.getSymbol().getName());
    middle = expression_t();
    EXPECT_EQ("a", leaf.getSymbol().getName());
}

// An identifier takes its type from its symbol, and an n-ary node stores its child count as its
// value. A factory that is given no type and sets none itself leaves the kind UNKNOWN.
TEST_F(ExpressionTest, FactoriesFillTheNodeFields) {
    const auto a = id("a");
    const position_t span(5, 8);
    const struct {
        const char* text;
        expression_t expression;
        nodekind_t kind;
        int32_t value;
        nodekind_t typeKind;
        uint32_t size;
    } cases[] = {
        {"constant", expression_t::createConstant(-3, span), CONSTANT, -3, INT, 0},
        {"identifier", expression_t::createIdentifier(a.getSymbol(), span), IDENTIFIER, 0, INT, 0},
        {"nary", expression_t::createNary(LIST, {a, a}, span, intType), LIST, 2, INT, 2},
        {"unary", expression_t::createUnary(NEGATE, a, span, intType), NEGATE, 0, INT, 1},
        {"binary", expression_t::createBinary(ADD, a, a, span), ADD, 0, UNKNOWN, 2},
        {"ternary", expression_t::createTernary(INLINE_IF, a, a, a, span), INLINE_IF, 0, UNKNOWN, 3},
        {"dot", expression_t::createDot(a, 4, span), DOT, 4, UNKNOWN, 1},
        {"sync", expression_t::createSync(a, 2, span), SYNC, 2, UNKNOWN, 1},
        {"deadlock", expression_t::createDeadlock(span), DEADLOCK, 0, CONSTRAINT, 0},
        {"exit", expression_t::createExit(span), EXIT, 0, VOID_TYPE, 0},
        {"constructor", expression_t(NUMOF, span), NUMOF, 0, UNKNOWN, 0},
    };
    for (const auto& c : cases) {
        // Five checks run per case, so the trace names the case in whichever of them fails.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.kind, c.expression.getKind());
        EXPECT_EQ(span, c.expression.getPosition());
        EXPECT_EQ(c.value, c.expression.getIndex());
        EXPECT_EQ(c.typeKind, c.expression.getType().getKind());
        EXPECT_EQ(c.size, c.expression.getSize());
    }
    // The types the factories make carry the default span.
    EXPECT_EQ(defaultSpan, expression_t::createConstant(1, span).getType().getPosition());
    EXPECT_EQ(defaultSpan, expression_t::createDouble(1.0, span).getType().getPosition());
    EXPECT_EQ(DOUBLE, expression_t::createDouble(1.0).getType().getKind());
    EXPECT_EQ(defaultSpan, expression_t::createConstant(1).getPosition());
    // Children are stored in the order given.
    const auto call = expression_t::createNary(CALL, {id("f"), id("x"), id("y")});
    EXPECT_EQ("x", call[1].getSymbol().getName());
    EXPECT_EQ("y", call.get(2).getSymbol().getName());
}

// The type normally comes from the symbol; with an empty ident_t it stays the empty type.
TEST_F(ExpressionTest, IdentifierWithoutSymbolHasNoType) {
    const auto identifier = expression_t::createIdentifier(ident_t());
    EXPECT_EQ(IDENTIFIER, identifier.getKind());
    EXPECT_TRUE(identifier.getType() == type_t());
}

TEST_F(ExpressionTest, OrderedContainersFollowCreationOrder) {
    std::vector<expression_t> created;
    for (int i = 0; i < 20; ++i)
        created.push_back(expression_t::createConstant(i));
    // Filled from the newest to the oldest, so creation order in the result can only come from the
    // comparison, not from insertion.
    std::set<expression_t> keyed(created.rbegin(), created.rend());
    keyed.insert(expression_t());
    ASSERT_EQ(21u, keyed.size());
    auto it = keyed.begin();
    EXPECT_TRUE(it->empty());
    // The iterator starts on the empty expression, which sorts first, so it advances before each
    // comparison. The size of 21 asserted above keeps these 20 steps inside the set.
    for (const expression_t& expected : created)
        EXPECT_TRUE(*++it == expected);
}

}  // namespace
}  // namespace Ardun
