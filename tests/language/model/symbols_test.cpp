/*
 * Exercises the interval type behind value ranges and the scopes that hold a model's symbols.
 * Scopes and symbols behave as handles: a rename or move made through one copy is read back
 * through another. A scope keeps its symbols in the order they were added, and that order decides
 * indices, the winner among equal names and the printed text. Name lookup starts in the scope
 * itself and then goes to the parent, while index lookup stays within the scope.
 */
#include "language/model/symbols.h"

#include "language/model/front_end_exceptions.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>

namespace Ardun {
namespace {

constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();

TEST(Bounds, JoinIntersectAndSize) {
    // Default bounds are inverted, which makes them neutral in a join: min(int32Max, 3) = 3 and
    // max(int32Min, 5) = 5 give (3, 5) in the first case.
    const bounds_t empty;
    EXPECT_EQ(int32Max, empty.lower);
    EXPECT_EQ(int32Min, empty.upper);
    // A join also covers the gap between its operands, here 2 to 4. An intersection takes the
    // larger lower and the smaller upper end, so (0, 4) & (6, 9) yields max(0, 6) = 6 and min(4,
    // 9) = 4 and stays inverted as (6, 4).
    const struct {
        const char* text;
        bounds_t result;
        bounds_t expected;
    } cases[] = {
        {"empty | (3, 5)", empty | bounds_t(3, 5), bounds_t(3, 5)},
        {"(0, 1) | (5, 6)", bounds_t(0, 1).join(bounds_t(5, 6)), bounds_t(0, 6)},
        {"(0, 4) & (6, 9)", bounds_t(0, 4) & bounds_t(6, 9), bounds_t(6, 4)},
        {"(0, 9) & (3, 5)", bounds_t(0, 9).intersect(bounds_t(3, 5)), bounds_t(3, 5)},
        {"empty & (3, 5)", empty & bounds_t(3, 5), empty},
        {"(7)", bounds_t(7), bounds_t(7, 7)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected.lower, c.result.lower) << c.text;
        EXPECT_EQ(c.expected.upper, c.result.upper) << c.text;
    }

    EXPECT_TRUE(bounds_t(6, 4).isEmpty());
    EXPECT_EQ(0, bounds_t(6, 4).size());
    EXPECT_EQ(0, empty.size());
    EXPECT_EQ(1, bounds_t(5).size());
    EXPECT_EQ(11, bounds_t(-5, 5).size());
    // A count beyond the result's range saturates instead of wrapping.
    EXPECT_EQ(int32Max, bounds_t(int32Min, int32Max).size());
    // The smallest count that does not fit: (int32Max - 1) - (-1) + 1 is int32Max + 1.
    EXPECT_EQ(int32Max, bounds_t(-1, int32Max - 1).size());

    EXPECT_TRUE(bounds_t(1, 2) == bounds_t(1, 2));
    // Two empty intervals still differ when their ends do, so test emptiness with isEmpty() and
    // not by comparing with bounds_t().
    EXPECT_TRUE(bounds_t(2, 1) != bounds_t(3, 1));
}

TEST(Bounds, ContainsAndLowerAtMost) {
    for (int32_t value : {int32Min, -1, 0, 1, int32Max})
        EXPECT_FALSE(bounds_t().contains(value)) << value;
    EXPECT_TRUE(bounds_t(0, 3).contains(0));
    EXPECT_TRUE(bounds_t(0, 3).contains(3));
    EXPECT_FALSE(bounds_t(0, 3).contains(4));
    EXPECT_TRUE(bounds_t(0, 1).lowerAtMost(bounds_t(0, -10)));
    EXPECT_FALSE(bounds_t(1, 9).lowerAtMost(bounds_t(0, 20)));
}

class ScopeTest : public ::testing::Test {
  protected:
    type_t intType = type_t::createPrimitive(INT);
    scope_t global = scope_t::create();
};

TEST_F(ScopeTest, LatestSymbolOfANameWinsAndRemoveRestoresTheEarlier) {
    const ident_t first = global.addSymbol("x", intType);
    // The second x hides the first without replacing it; both keep their slots, 0 and 1.
    const ident_t second = global.addSymbol("x", type_t::createPrimitive(BOOL));
    const ident_t y = global.addSymbol("y", intType);
    ident_t found;
    ASSERT_TRUE(global.resolve("x", found));
    EXPECT_TRUE(found == second);
    EXPECT_EQ(3u, global.getSize());
    EXPECT_TRUE(global.getSymbol(0) == first);
    EXPECT_EQ(1, global.getIndexOf("x"));
    EXPECT_EQ(1, global.getIndexOf(second));

    // Removal has to do two things to the index: point x back at slot 0 and shift y from slot 2 to
    // 1.
    global.remove(second);
    ASSERT_TRUE(global.resolve("x", found));
    EXPECT_TRUE(found == first);
    EXPECT_EQ(2u, global.getSize());
    EXPECT_TRUE(global[1] == y);
    EXPECT_EQ(1, global.getIndexOf("y"));
    EXPECT_EQ(-1, global.getIndexOf(second));
    // The removed symbol keeps its owner; the kept ones belong here.
    EXPECT_TRUE(second.getFrame() == global);
    EXPECT_TRUE(y.getFrame() == global);
}

TEST_F(ScopeTest, ResolveWalksOutwardsAndLeavesTheSymbolAloneOnFailure) {
    const ident_t outer = global.addSymbol("g", intType);
    scope_t inner = scope_t::createChild(global);
    const ident_t shadow = inner.addSymbol("x", intType);
    // Added after the inner x, so nesting and not age decides which one the inner scope finds.
    global.addSymbol("x", intType);

    ident_t found;
    ASSERT_TRUE(inner.resolve("g", found));
    EXPECT_TRUE(found == outer);
    ASSERT_TRUE(inner.resolve("x", found));
    EXPECT_TRUE(found == shadow);

    // Starts as a known symbol, so that a failed lookup which overwrote it would be noticed.
    ident_t untouched = shadow;
    EXPECT_FALSE(inner.resolve("nowhere", untouched));
    EXPECT_TRUE(untouched == shadow);
    EXPECT_EQ(-1, inner.getIndexOf("g"));
}

TEST_F(ScopeTest, NamelessSymbolsAreNeverFoundByName) {
    const ident_t nameless = global.addSymbol("", intType);
    EXPECT_EQ(1u, global.getSize());
    EXPECT_EQ(0, global.getIndexOf(nameless));
    EXPECT_EQ(-1, global.getIndexOf(""));
    ident_t found;
    EXPECT_FALSE(global.resolve("", found));
}

TEST_F(ScopeTest, MoveToHandsSymbolsAndOwnershipOver) {
    const ident_t a = global.addSymbol("a", intType);
    const ident_t b = global.addSymbol("b", intType);
    scope_t target = scope_t::create();
    target.addSymbol("z", intType);
    // The moved symbols go behind z in their old order, and the source ends up empty.
    global.moveTo(target);

    EXPECT_EQ(0u, global.getSize());
    ident_t found;
    EXPECT_FALSE(global.resolve("a", found));
    EXPECT_EQ(3u, target.getSize());
    EXPECT_TRUE(target[1] == a);
    EXPECT_TRUE(target[2] == b);
    EXPECT_TRUE(a.getFrame() == target);
    EXPECT_TRUE(target.resolve("b", found));
}

TEST_F(ScopeTest, AddSharesSymbolsWithoutChangingTheirOwner) {
    const ident_t a = global.addSymbol("a", intType);
    scope_t other = scope_t::create();
    // Takes the symbols held at this moment: a alone. The symbol b joins global afterwards and
    // arrives through the single-symbol add.
    other.add(global);
    other.add(global.addSymbol("b", intType));
    EXPECT_EQ(2u, other.getSize());
    EXPECT_EQ(0, other.getIndexOf("a"));
    EXPECT_TRUE(a.getFrame() == global);
    // Adding a scope to itself doubles it once.
    global.add(global);
    // Appending while walking the same growing list would not end after the two original symbols.
    EXPECT_EQ(4u, global.getSize());
}

TEST_F(ScopeTest, OnlyNestedScopesHaveAParent) {
    EXPECT_FALSE(global.hasParent());
    EXPECT_THROW(global.getParent(), NoParentException);
    const scope_t child = scope_t::createChild(global);
    EXPECT_TRUE(child.hasParent());
    EXPECT_TRUE(child.getParent() == global);
}

TEST_F(ScopeTest, SymbolsCarryTheirFields) {
    int record = 0;
    ident_t symbol = global.addSymbol("v", intType, &record);
    EXPECT_EQ("v", symbol.getName());
    EXPECT_TRUE(symbol.getType() == intType);
    // The symbol keeps the pointer and not a copy of the record, so whoever passes data must keep
    // it alive.
    EXPECT_EQ(&record, symbol.getData());
    symbol.setName("w");
    symbol.setData(nullptr);
    symbol.setType(type_t());
    EXPECT_EQ("w", global[0].getName());
    EXPECT_EQ(nullptr, global[0].getData());
    EXPECT_TRUE(global[0].getType() == type_t());
    // Names are indexed when added, not when renamed.
    EXPECT_EQ(0, global.getIndexOf("v"));
}

TEST_F(ScopeTest, SymbolsOrderByCreationAndPrint) {
    std::vector<ident_t> created;
    for (const char* name : {"m", "a", "z", "b"})
        created.push_back(global.addSymbol(name, intType));
    // Filled in reverse, and with names out of alphabetical order, so the match with created
    // depends on the ordering of the symbols themselves.
    const std::set<ident_t> keyed(created.rbegin(), created.rend());
    EXPECT_TRUE(std::equal(keyed.begin(), keyed.end(), created.begin()));
    EXPECT_TRUE(ident_t() < created[0]);

    scope_t printed = scope_t::create();
    printed.addSymbol("x", intType);
    printed.addSymbol("c", type_t::createPrimitive(CLOCK));
    std::ostringstream text;
    text << printed << ' ' << scope_t::create();
    EXPECT_EQ("{(int) x, (clock) c} {}", text.str());
}

}  // namespace
}  // namespace Ardun
