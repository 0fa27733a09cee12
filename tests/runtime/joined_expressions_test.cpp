// joinInOrder: the terms in their order, nested to the left like a fold while they are few, and
// shallow however many they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "support/recording_state.h"

namespace {

// The constants in visiting order, and the join nodes met.
struct LeafCollector : ExpressionVisitor {
    std::vector<int32_t> leaves;
    size_t joins = 0;
    void visitConstant(Constant* constant) override { leaves.push_back(constant->getValue()); }
    void visitAndExpr(AndExpr*) override { ++joins; }
    void visitOrExpr(OrExpr*) override { ++joins; }
};

template <class Join>
std::pair<const Expression*, const Expression*> operandsOf(const Expression& expression) {
    const auto* join = dynamic_cast<const Join*>(&expression);
    if (join == nullptr) return {nullptr, nullptr};
    return {join->getLeft().get(), join->getRight().get()};
}

// Nodes on the longest path down, and on the path down the left operands.
std::pair<size_t, size_t> heights(const Expression& expression) {
    std::pair<const Expression*, const Expression*> operands = operandsOf<AndExpr>(expression);
    if (operands.first == nullptr) operands = operandsOf<OrExpr>(expression);
    if (operands.first == nullptr) return {1, 1};
    const auto [leftHeight, leftSpine] = heights(*operands.first);
    return {1 + std::max(leftHeight, heights(*operands.second).first), 1 + leftSpine};
}

TEST(JoinInOrder, KeepsTheTermsInOrderNestsFewToTheLeftAndManyShallow) {
    struct Case {
        size_t terms;
        size_t height;
    };
    // Up to a run's length the tree is the left fold; beyond, runs are joined pairwise.
    const Case cases[] = {{1, 1},     {2, 2},     {3, 3},     {256, 256},
                          {257, 257}, {512, 257}, {513, 258}, {400001, 267}};
    for (bool conjunction : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.terms << (conjunction ? " and" : " or"));
            std::vector<ExpressionHandle> terms;
            for (size_t term = 0; term < c.terms; ++term)
                terms.emplace_back(new Constant(static_cast<int32_t>(term)));
            const ExpressionHandle joined = joinInOrder(std::move(terms), conjunction);

            LeafCollector collector;
            joined->accept(collector);
            ASSERT_EQ(c.terms, collector.leaves.size());
            for (size_t term = 0; term < c.terms; ++term)
                ASSERT_EQ(static_cast<int32_t>(term), collector.leaves[term]);
            EXPECT_EQ(c.terms - 1, collector.joins);
            const auto [height, leftSpine] = heights(*joined);
            EXPECT_EQ(c.height, height);
            if (c.terms <= joinedRunLength) {
                EXPECT_EQ(c.terms, leftSpine);
            }
        }
    }
}

// A single false conjunct or true disjunct anywhere decides, as in the fold.
TEST(JoinInOrder, EvaluatesToTheValueOfTheFold) {
    RecordingState state;
    for (size_t zeroAt : {size_t{0}, size_t{300}, size_t{999}}) {
        std::vector<ExpressionHandle> all;
        std::vector<ExpressionHandle> any;
        for (size_t term = 0; term < 1000; ++term) {
            all.emplace_back(new Constant(term == zeroAt ? 0 : 1));
            any.emplace_back(new Constant(term == zeroAt ? 1 : 0));
        }
        EXPECT_EQ(0, joinInOrder(std::move(all), true)->evaluate(state));
        EXPECT_EQ(1, joinInOrder(std::move(any), false)->evaluate(state));
    }
    EXPECT_EQ(1, joinInOrder(std::vector<ExpressionHandle>(1000, ExpressionHandle(new Constant(1))), true)
                     ->evaluate(state));
    EXPECT_EQ(0, joinInOrder(std::vector<ExpressionHandle>(1000, ExpressionHandle(new Constant(0))), false)
                     ->evaluate(state));
}

}  // namespace
