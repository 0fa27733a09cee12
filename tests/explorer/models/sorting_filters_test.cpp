// The sorting stages between the successor stage and a waiting stack: they hold the successors of
// one state back until its expansion ends, then let them go shuffled (random depth-first order) or
// from the most to the least expensive; and Fischer's protocol keeps its verdicts in random order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "explorer/property_values.h"
#include "explorer/sorting_filters.h"
#include "foundation/pipeline/observable_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/process.h"
#include "runtime/variables.h"
#include "support/compiled_system.h"
#include "support/search_harness.h"
#include "support/stage_doubles.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;

namespace {

constexpr long seed = 4711;

// The variable whose value is a state's cost.
Variable* costVariable = nullptr;

int32_t costOf(const SymbolicState& state) {
    return costVariable->getValue(const_cast<SymbolicState&>(state));
}

class SortingStages : public testing::Test {
  protected:
    SortingStages()
        : model(
              nta("int[0,99] cost;",
                  templ("P", "", "", location("a") + init("a") + transition("a", "a") + transition("a", "a")),
                  "system P;")) {
        costVariable = model.system->findVariable("cost");
    }

    void TearDown() override {
        sink.clear();
        EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
    }

    // Puts one successor per cost, each with its own transition in a buffer that the sender
    // rewrites after every put, as the stages before a sorting stage do.
    std::vector<SymbolicState*> putCosts(SortingFilter& filter, const std::vector<int32_t>& costs) {
        const std::vector<EdgeHandle>& edges = model.system->getProcess(0)->getEdges();
        std::vector<SymbolicState*> states;
        const Edge* buffer[] = {nullptr, nullptr};
        for (size_t i = 0; i < costs.size(); ++i) {
            SymbolicState* state = model.system->createInitialSymbolicState(nullptr);
            costVariable->setValue(*state, costs[i]);
            buffer[0] = edges[i % edges.size()].get();
            Successor successor{state, buffer, {}};
            EXPECT_TRUE(filter.put(&successor));
            buffer[0] = nullptr;
            states.push_back(state);
        }
        return states;
    }

    // The position in the input of every state the sink got, in the order it got them; the sink's
    // transitions must be the ones that came with the states.
    std::vector<size_t> receivedOrder(const std::vector<SymbolicState*>& input) {
        const std::vector<EdgeHandle>& edges = model.system->getProcess(0)->getEdges();
        std::vector<size_t> order;
        for (size_t i = 0; i < sink.states.size(); ++i) {
            size_t position = 0;
            while (input[position] != sink.states[i])
                ++position;
            order.push_back(position);
            EXPECT_EQ(sink.transitions[i][0], edges[position % edges.size()].get());
            EXPECT_EQ(sink.transitions[i][1], nullptr);
        }
        return order;
    }

    CompiledSystem model;
    KeepingSink sink;
};

TEST_F(SortingStages, CostsLeaveFromTheMostExpensiveTheEqualOnesByDescendingTieBreak) {
    CostSortingFilter filter;
    filter.setProperty(pipeline::property::PRUNING, propertyValueOf(costOf));
    filter.setSink(&sink);
    filter.start();
    srand48(seed);
    const std::vector<SymbolicState*> input = putCosts(filter, {5, 2, 2, 9});
    EXPECT_TRUE(sink.states.empty());
    EXPECT_FALSE(filter.after(false));

    srand48(seed);
    std::vector<long> tieBreaks;
    for (int i = 0; i < 4; ++i)
        tieBreaks.push_back(lrand48());
    const std::vector<size_t> twos =
        tieBreaks[1] > tieBreaks[2] ? std::vector<size_t>{1, 2} : std::vector<size_t>{2, 1};
    EXPECT_EQ(receivedOrder(input), (std::vector<size_t>{3, 0, twos[0], twos[1]}));

    // The buffer is empty again: the next state's successors go alone.
    sink.clear();
    EXPECT_TRUE(filter.after(true));
    EXPECT_TRUE(sink.states.empty());
}

TEST_F(SortingStages, TheShuffleDrawsOncePerSuccessorButTheFirstAndIsReproducible) {
    RandomSortingFilter filter;
    filter.setSink(&sink);
    filter.start();
    for (size_t count : {0u, 1u, 2u, 6u}) {
        SCOPED_TRACE(count);
        sink.clear();
        srand48(seed);
        const std::vector<SymbolicState*> input = putCosts(filter, std::vector<int32_t>(count, 1));
        EXPECT_TRUE(filter.after(false));
        const long drawAfter = lrand48();

        // The same seed replays the shuffle and leaves the generator where the stage left it.
        srand48(seed);
        std::vector<size_t> expected(count);
        for (size_t i = 0; i < count; ++i)
            expected[i] = i;
        for (size_t i = 1; i < count; ++i)
            std::swap(expected[i], expected[static_cast<size_t>(lrand48()) % (i + 1)]);
        EXPECT_EQ(receivedOrder(input), expected);
        EXPECT_EQ(lrand48(), drawAfter);
    }
}

TEST_F(SortingStages, HeldSuccessorsOfAnAbandonedExpansionGoBackToThePoolAtStart) {
    RandomSortingFilter random;
    random.setSink(&sink);
    putCosts(random, {1, 2});
    random.start();
    CostSortingFilter cost;
    cost.setProperty(pipeline::property::PRUNING, propertyValueOf(costOf));
    cost.setSink(&sink);
    putCosts(cost, {1, 2});
    cost.start();
    EXPECT_TRUE(sink.states.empty());
}

// Fischer's protocol as in the search tests, two processes in cs counted by `inside`.
std::string fischer(int32_t n, bool weakened) {
    return nta(
        "const int N = " + std::to_string(n) +
            "; const int K = 2; typedef int[1,N] id_t; int id; int[0,10] inside;",
        templ("P", "const id_t pid", "clock x;",
              location("A") + location("req", {{"invariant", "x <= K"}}) + location("wait") + location("cs") +
                  init("A") + transition("A", "req", {{"guard", "id == 0"}, {"assignment", "x = 0"}}) +
                  transition("req", "wait", {{"assignment", "x = 0, id = pid"}}) +
                  transition("wait", "req", {{"guard", "id == 0"}, {"assignment", "x = 0"}}) +
                  transition("wait", "cs",
                             {{"guard", std::string(weakened ? "x >= K" : "x > K") + " && id == pid"},
                              {"assignment", "inside++"}}) +
                  transition("cs", "A", {{"assignment", "id = 0, inside--"}})),
        "system P;");
}

void registerRandomSorting(pipeline::StageRegistry& registry) {
    registry.set("sorting-filter", createRandomSortingFilter);
}

}  // namespace

TEST(RandomOrderSearch, FischerKeepsItsVerdictsUnderTheRandomDepthFirstOrder) {
    for (int32_t n = 2; n <= 4; ++n) {
        for (bool weakened : {false, true}) {
            for (bool silent : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "N=" << n << " weakened=" << weakened << " silent=" << silent);
                CompiledSystem model(fischer(n, weakened));
                SearchOptions options;
                options.order = 1;
                options.silent = silent;
                SearchHarness harness(*model.system, options, registerRandomSorting);
                const Ardun::expression_t property = model.query("E<> inside >= 2");
                ExpressionHandle goal = model.compiler->buildFormula(property[0], nullptr);
                goal->accept(harness.queryInfo);
                base::Handle<CountingJob> job(new CountingJob(kindReachable));
                job->addExpression(Ardun::expression_t(), goal);
                srand48(seed + n);
                EXPECT_EQ(harness.search(*job), weakened);
                // Every expanded state passed the progress stage behind the observable one.
                EXPECT_EQ(job->progressCalls > 0, !silent);
                if (weakened) {
                    const std::vector<Path*> steps = harness.rebuildTrace(goal.get());
                    ASSERT_FALSE(steps.empty());
                    SymbolicState* last = steps.back()->getState().clone();
                    EXPECT_NE(goal->evaluate(*last), 0);
                    last->release();
                }
            }
        }
    }
}
