// Sweep-line lists: layers by progress value, deletion of swept layers, persistent states behind the
// sweep line, and whole searches that keep their verdicts while holding fewer states.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "explorer/progress_expression.h"
#include "explorer/property_values.h"
#include "explorer/sweep_line_passed_waiting_list.h"
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/pipeline/property_keys.h"
#include "support/compiled_system.h"
#include "support/search_harness.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
namespace property = pipeline::property;

namespace {

using Layers = std::vector<std::vector<int32_t>>;
constexpr int32_t guardFalse = ProgressExpression::guardFalse;

// Variables k (the measure), j and g, one clock x, and no edges: states are made by hand.
std::string handModel(const std::string& progress) {
    return nta("int[0,9] k; int[0,3] j; int[0,1] g; clock x;", templ("P", "", "", location("a") + init("a")),
               "system P; progress { " + progress + " }");
}

// lower <= x <= upper (upper -1: unbounded).
dbm::fed_t xBetween(int32_t lower, int32_t upper) {
    dbm::fed_t zone(2);
    zone.setInit();
    dbm::constrain(zone, 0, 1, dbm::lessEqual(-lower));
    if (upper >= 0) dbm::constrain(zone, 1, 0, dbm::lessEqual(upper));
    return zone;
}

// A list over a hand model, with the queue order, started; what it hands on is kept by `goal`.
struct SweepList {
    explicit SweepList(const std::string& progress, bool hull = false, int32_t order = 0)
        : model(handModel(progress)), store(new CSS(*model.system, false)) {
        list = hull ? createCHSweepLinePassedWaitingList() : createCSSSweepLinePassedWaitingList();
        list->setProperty(property::STATE_ORDER, &order);
        list->setProperty(property::SYSTEM, model.system.get());
        list->setProperty(property::COLOR_STATE_SET, store.get());
        list->setSink(&goal);
        list->start();
    }
    ~SweepList() {
        goal.clear();
        list.reset();
    }

    SymbolicState* state(int32_t k, int32_t j, int32_t g = 0, dbm::fed_t zone = xBetween(0, 0)) {
        SymbolicState* made = model.system->createInitialSymbolicState(nullptr);
        model.system->findVariable("k")->setValue(*made, k);
        model.system->findVariable("j")->setValue(*made, j);
        model.system->findVariable("g")->setValue(*made, g);
        made->getZone() = zone;
        return made;
    }
    bool put(SymbolicState* made) {
        Successor successor{made, Trace::emptyTransition(), {}};
        return list->put(&successor);
    }
    // The next state as "k,j" (its zone in `zone`), passed; "" when none is left.
    std::string take(dbm::fed_t* zone = nullptr) {
        SymbolicStateReference* reference = nullptr;
        if (!list->get(reference)) return "";
        SymbolicState* taken = model.system->newSymbolicState();
        reference->getState(*taken);
        reference->release(false);
        const std::string text = std::to_string(model.system->findVariable("k")->getValue(*taken)) + "," +
                                 std::to_string(model.system->findVariable("j")->getValue(*taken));
        if (zone != nullptr) *zone = taken->getZone();
        taken->release();
        return text;
    }
    Layers layers() const { return dynamic_cast<CSSSweepLinePassedWaitingList&>(*list).getLayerValues(); }
    int32_t stored() const { return list->storedCount(); }

    CompiledSystem model;
    CSSHandle store;
    KeepingSink goal;
    std::unique_ptr<PassedWaitingList> list;
};

}  // namespace

TEST(SweepLine, AGuardedMeasureIsTheLowestProgressWhereItsGuardIsFalse) {
    SweepList sweep("g == 1 : k; k;");
    const std::vector<System::ProgressMeasure>& measures = sweep.model.system->getProgressMeasures();
    ASSERT_EQ(measures.size(), 2u);
    ProgressExpression guarded(measures[0].guard, measures[0].measure);
    SymbolicState* off = sweep.state(5, 0, 0);
    SymbolicState* on = sweep.state(5, 0, 1);
    EXPECT_EQ(guarded.evaluate(*off), -1073741823);
    EXPECT_EQ(guarded.evaluate(*on), 5);
    EXPECT_TRUE(guarded.isTrivial());
    off->release();
    on->release();
}

TEST(SweepLine, EverySweptLayerOfAGrowingMeasureButTheFirstIsDissolved) {
    SweepList sweep("k;");
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}}));
    EXPECT_TRUE(sweep.put(sweep.state(0, 0)));
    EXPECT_EQ(sweep.goal.states.size(), 1u);
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}, {0}}));
    EXPECT_EQ(sweep.take(), "0,0");
    sweep.put(sweep.state(1, 0));
    sweep.put(sweep.state(1, 1));
    sweep.put(sweep.state(2, 0));
    EXPECT_EQ(sweep.stored(), 4);
    EXPECT_EQ(sweep.take(), "1,0");
    // Layer 0 is swept: its state is gone and the layer with it.
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}, {1}, {2}}));
    EXPECT_EQ(sweep.stored(), 3);
    EXPECT_EQ(sweep.take(), "1,1");
    EXPECT_EQ(sweep.take(), "2,0");
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}, {2}}));
    EXPECT_EQ(sweep.stored(), 1);
    EXPECT_EQ(sweep.take(), "");
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}}));
    EXPECT_EQ(sweep.stored(), 0);
    EXPECT_EQ(sweep.store->getNodeCount(), 0u);
}

TEST(SweepLine, ARegressIsStoredAsPersistentAndExploredByTheNextSweep) {
    SweepList sweep("k;");
    sweep.put(sweep.state(0, 0));
    EXPECT_EQ(sweep.take(), "0,0");
    sweep.put(sweep.state(1, 0));
    EXPECT_EQ(sweep.take(), "1,0");
    // Back to progress 0, behind the sweep line.
    EXPECT_TRUE(sweep.put(sweep.state(0, 1)));
    sweep.put(sweep.state(2, 0));
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}, {0}, {1}, {2}}));
    EXPECT_EQ(sweep.take(), "2,0");
    // The sweep ran off the end and starts again from the lowest layer.
    EXPECT_EQ(sweep.take(), "0,1");
    EXPECT_EQ(sweep.take(), "");
    // The persistent state stays, and a second visit finds it stored.
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}, {0}}));
    EXPECT_EQ(sweep.stored(), 1);
    EXPECT_FALSE(sweep.put(sweep.state(0, 1)));
    EXPECT_EQ(sweep.take(), "");
}

TEST(SweepLine, StatesWhoseGuardsAreFalseShareTheInitialLayerWhichIsNeverDissolved) {
    SweepList sweep("g == 1 : k;");
    sweep.put(sweep.state(3, 0, 0));
    sweep.put(sweep.state(4, 1, 0));
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}}));
    EXPECT_EQ(sweep.take(), "3,0");
    EXPECT_EQ(sweep.take(), "4,1");
    EXPECT_EQ(sweep.take(), "");
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}}));
    EXPECT_EQ(sweep.stored(), 0);
}

TEST(SweepLine, CoverageIsDecidedWithinALayerAndKeepsPersistence) {
    SweepList sweep("k;");
    sweep.put(sweep.state(0, 0));
    EXPECT_EQ(sweep.take(), "0,0");
    sweep.put(sweep.state(1, 0));
    EXPECT_EQ(sweep.take(), "1,0");
    // Persistent behind the line, point zone x = 0.
    sweep.put(sweep.state(0, 1));
    EXPECT_EQ(sweep.take(), "0,1");
    // The sweep stands at layer 0 again: a larger zone there is not behind the line, but it covers the
    // persistent state and so becomes persistent itself.
    EXPECT_TRUE(sweep.put(sweep.state(0, 1, 0, xBetween(0, 5))));
    EXPECT_EQ(sweep.stored(), 1);
    // A smaller zone of the same state is covered.
    EXPECT_FALSE(sweep.put(sweep.state(0, 1, 0, xBetween(1, 2))));
    dbm::fed_t zone;
    EXPECT_EQ(sweep.take(&zone), "0,1");
    EXPECT_EQ(zone.relation(xBetween(0, 5)), dbm::Equal);
    EXPECT_EQ(sweep.take(), "");
    EXPECT_EQ(sweep.stored(), 1);
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse}, {0}}));
}

TEST(SweepLine, AnExploredStateCoveredBeforeItsLayerIsFinishedLeavesTheStoreOnce) {
    for (const bool hull : {false, true}) {
        SCOPED_TRACE(hull ? "hull" : "exact");
        SweepList sweep("k;", hull);
        sweep.put(sweep.state(1, 0, 0, xBetween(0, 0)));
        sweep.put(sweep.state(1, 1));
        EXPECT_EQ(sweep.take(), "1,0");
        // The explored state of the current layer is covered by a larger zone, while its layer goes on.
        EXPECT_TRUE(sweep.put(sweep.state(1, 0, 0, xBetween(0, 5))));
        EXPECT_EQ(sweep.stored(), 2);
        EXPECT_EQ(sweep.take(), "1,1");
        EXPECT_EQ(sweep.take(), "1,0");
        EXPECT_EQ(sweep.take(), "");
        EXPECT_EQ(sweep.stored(), 0);
        EXPECT_EQ(sweep.store->getNodeCount(), 0u);
    }
}

TEST(SweepLine, TheHullVariantAbsorbsAnOverlappingZoneOfItsLayer) {
    SweepList sweep("k;", true);
    sweep.put(sweep.state(2, 0, 0, xBetween(0, 2)));
    EXPECT_TRUE(sweep.put(sweep.state(2, 0, 0, xBetween(1, 4))));
    EXPECT_EQ(sweep.stored(), 1);
    dbm::fed_t zone;
    EXPECT_EQ(sweep.take(&zone), "2,0");
    EXPECT_EQ(zone.relation(xBetween(0, 4)), dbm::Equal);
    EXPECT_EQ(sweep.take(), "");
}

TEST(SweepLine, AFinishedLayerBesideTheLineIsSweptAgainOnceAStateIsPutIntoIt) {
    // k and -k move against each other: every new value lies beside the line.
    SweepList sweep("k; -k;");
    sweep.put(sweep.state(0, 0));
    EXPECT_EQ(sweep.take(), "0,0");
    sweep.put(sweep.state(1, 0));
    EXPECT_EQ(sweep.take(), "1,0");
    sweep.put(sweep.state(2, 0));
    EXPECT_EQ(sweep.take(), "2,0");
    EXPECT_EQ(sweep.take(), "");
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse, guardFalse}, {2, -2}, {1, -1}}));
    // Layer 1 holds only its explored persistent state, so sweeps pass it by until it gets another.
    // The sweep that ran off the end stands before the first layer: the new state is ahead of it,
    // explored, and deleted with its layer's transient states.
    EXPECT_FALSE(sweep.put(sweep.state(1, 0)));
    EXPECT_TRUE(sweep.put(sweep.state(1, 1)));
    EXPECT_EQ(sweep.take(), "1,1");
    EXPECT_EQ(sweep.take(), "");
    EXPECT_EQ(sweep.layers(), (Layers{{guardFalse, guardFalse}, {2, -2}, {1, -1}}));
    EXPECT_EQ(sweep.stored(), 2);
}

TEST(SweepLine, TheFirstLayerIsDissolvedOnceSweptWhenALowerLayerComesBeforeIt) {
    // With g set the measure is k - 1073741830: below the value of a false guard for k < 7.
    SweepList sweep("g == 1 : k - 1073741830;");
    sweep.put(sweep.state(3, 0));
    EXPECT_EQ(sweep.take(), "3,0");
    sweep.put(sweep.state(8, 0, 1));
    EXPECT_EQ(sweep.take(), "8,0");
    // The first layer is swept and kept; a lower one now comes before it.
    sweep.put(sweep.state(0, 1, 1));
    EXPECT_EQ(sweep.layers(), (Layers{{-1073741830}, {guardFalse}, {-1073741822}}));
    EXPECT_EQ(sweep.take(), "0,1");
    EXPECT_EQ(sweep.take(), "");
    EXPECT_EQ(sweep.layers(), (Layers{{-1073741830}}));
    EXPECT_EQ(sweep.stored(), 1);
}

TEST(SweepLine, StatisticsAreTheStoredAndTheWaitingStatesAndNoOther) {
    SweepList sweep("k;");
    sweep.put(sweep.state(1, 0));
    sweep.put(sweep.state(2, 0));
    auto& list = dynamic_cast<CSSSweepLinePassedWaitingList&>(*sweep.list);
    EXPECT_EQ(list.getStatistic(1), 2);
    EXPECT_EQ(list.getStatistic(2), 2);
    EXPECT_THROW(list.getStatistic(3), Bug);
}

TEST(SweepLine, ACostBoundPrunesBeforeAnythingIsStored) {
    SweepList sweep("k;");
    auto costOfK = [](const SymbolicState& state) {
        return state.getSystem()->findVariable("k")->getValue(const_cast<SymbolicState&>(state));
    };
    sweep.list->setProperty(property::PRUNING, propertyValueOf(+costOfK));
    int32_t bound = 3;
    sweep.list->setProperty(property::MINCOST, &bound);
    EXPECT_TRUE(sweep.put(sweep.state(2, 0)));
    EXPECT_FALSE(sweep.put(sweep.state(3, 0)));
    EXPECT_EQ(sweep.stored(), 1);
}

namespace {

// Two processes: P counts k up to N under a clock, Q cycles j through 0..3 freely; the progress
// measure is k, so P's steps only move forward. With `regress`, P may also go back to k = 0 once,
// setting the flag r, which makes new states behind the sweep line.
std::string countingModel(int32_t n, bool regress) {
    std::string pEdges =
        transition("a", "a", {{"guard", "k < N && x >= 1"}, {"assignment", "k = k + 1, x = 0"}});
    if (regress)
        pEdges += transition("a", "a", {{"guard", "k == N && r == 0"}, {"assignment", "k = 0, r = 1"}});
    return nta(
        "const int N = " + std::to_string(n) + "; int[0,N] k; int[0,3] j; int[0,1] r; clock x;",
        templ("P", "", "", location("a", {{"invariant", "x <= 2"}}) + init("a") + pEdges) +
            templ("Q", "", "",
                  location("b") + init("b") + transition("b", "b", {{"assignment", "j = (j + 1) % 4"}})),
        "system P, Q; progress { k; }");
}

// Reads the "Size" statistic at every expanded state and keeps the largest.
class PeakSizeJob : public CountingJob {
  public:
    void progress() override {
        CountingJob::progress();
        if (std::optional<StatisticReference> size = getStatistics().findStatistic("Size"))
            peak = std::max(peak, size->getValue());
    }
    int32_t peak = 0;
};

struct SweepConfiguration {
    bool hull = false;
    int32_t order = 0;
};
SweepConfiguration sweepConfiguration;

pipeline::Connectable* createTestSweepLineList(pipeline::StageRegistry&, const char*) {
    std::unique_ptr<PassedWaitingList> list = sweepConfiguration.hull ? createCHSweepLinePassedWaitingList()
                                                                      : createCSSSweepLinePassedWaitingList();
    list->setProperty(property::STATE_ORDER, &sweepConfiguration.order);
    return list.release();
}

void useSweepLine(pipeline::StageRegistry& registry) {
    registry.set("passed-waiting-list", createTestSweepLineList);
}

struct SearchResult {
    bool reached;
    int32_t peak;
    int32_t expanded;
};

// Lowest j first: any function will do, the priority order only needs one.
int32_t jPriority(const SymbolicState& state) {
    return state.getSystem()->findVariable("j")->getValue(const_cast<SymbolicState&>(state));
}

SearchResult searchCounting(CompiledSystem& model, const std::string& formula, bool sweepLine,
                            SearchOptions options, bool withPriority = false) {
    options.silent = false;
    if (withPriority) options.order = 2;
    sweepConfiguration = SweepConfiguration{options.representation == 3, options.order};
    SearchHarness harness(*model.system, options, sweepLine ? useSweepLine : nullptr);
    if (withPriority) harness.chain->setProperty(property::PRIORITYFUNCTION, propertyValueOf(jPriority));
    ExpressionHandle goal = model.compiler->buildFormula(model.query("E<> " + formula)[0], nullptr);
    goal->accept(harness.queryInfo);
    base::Handle<PeakSizeJob> job(new PeakSizeJob());
    job->addExpression(Ardun::expression_t(), goal);
    const bool reached = harness.search(*job);
    return SearchResult{reached, job->peak, job->progressCalls};
}

}  // namespace

TEST(SweepLineSearch, AGrowingMeasureKeepsTheVerdictsWithFewerStatesHeldAtPeak) {
    CompiledSystem model(countingModel(8, false));
    for (int32_t representation : {0, 3}) {
        for (int32_t order : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "representation=" << representation << " order=" << order);
            SearchOptions options;
            options.representation = representation;
            options.order = order;
            for (const char* formula : {"k == N && j == 3", "k == N && x > 2", "k == 3 && j == 2"}) {
                SCOPED_TRACE(formula);
                const SearchResult plain = searchCounting(model, formula, false, options);
                const SearchResult swept = searchCounting(model, formula, true, options);
                EXPECT_EQ(swept.reached, plain.reached);
            }
            // The exhaustive search: every state of the model is explored by both.
            const SearchResult plain = searchCounting(model, "k == N && x > 2", false, options);
            const SearchResult swept = searchCounting(model, "k == N && x > 2", true, options);
            EXPECT_FALSE(swept.reached);
            EXPECT_EQ(swept.expanded, plain.expanded);
            EXPECT_LT(swept.peak * 3, plain.peak);
        }
    }
    EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
}

TEST(SweepLineSearch, ARegressBehindTheSweepLineIsExploredByALaterSweep) {
    CompiledSystem model(countingModel(4, true));
    for (int32_t representation : {0, 3}) {
        SearchOptions options;
        options.representation = representation;
        // Reached only after the regress: r is set, and k grows again.
        for (const char* formula : {"r == 1 && k == 2 && j == 1", "r == 1 && k == N"}) {
            SCOPED_TRACE(formula);
            EXPECT_TRUE(searchCounting(model, formula, false, options).reached);
            EXPECT_TRUE(searchCounting(model, formula, true, options).reached);
        }
        // Every state once: the persistent state is not explored again by later sweeps.
        const SearchResult plain = searchCounting(model, "r == 1 && x > 2", false, options);
        const SearchResult swept = searchCounting(model, "r == 1 && x > 2", true, options);
        EXPECT_FALSE(swept.reached);
        EXPECT_EQ(swept.expanded, plain.expanded);
        EXPECT_LT(swept.peak, plain.peak);
    }
    EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
}

TEST(SweepLineSearch, LayersMadeDuringTheSweepOrderByThePriorityFunctionToo) {
    CompiledSystem model(countingModel(5, true));
    SearchOptions options;
    for (const char* formula : {"r == 1 && k == N && j == 3", "r == 1 && x > 2"}) {
        SCOPED_TRACE(formula);
        const SearchResult plain = searchCounting(model, formula, false, options, true);
        const SearchResult swept = searchCounting(model, formula, true, options, true);
        EXPECT_EQ(swept.reached, plain.reached);
    }
}

namespace {

// P counts c up to N, setting b back to 0; Q raises b up to 3 (with `steps`). The measures c and -c
// move against each other, so no state's progress is above another's: with steps, each value of c
// holds states beside the line (b = 0) and ahead of it (b > 0).
std::string opposedModel(int32_t n, bool steps) {
    std::string templates =
        templ("P", "", "",
              location("a") + init("a") +
                  transition("a", "a", {{"guard", "c < N"}, {"assignment", steps ? "c++, b = 0" : "c++"}}));
    if (steps)
        templates += templ(
            "Q", "", "",
            location("q") + init("q") + transition("q", "q", {{"guard", "b < 3"}, {"assignment", "b++"}}));
    return nta(
        "const int N = " + std::to_string(n) + "; int[0,N] c; int[0,3] b; int[0,9] k; int[0,3] j; clock x;",
        templates, std::string("system ") + (steps ? "P, Q" : "P") + "; progress { c; -c; }");
}

}  // namespace

TEST(SweepLineSearch, OpposedMeasuresExploreEveryStateOnceWithTheRightVerdicts) {
    struct Case {
        bool steps;
        const char* formula;
        bool reached;
        int32_t expanded;
    };
    constexpr int32_t n = 300;
    const Case cases[] = {
        {false, "c == N", true, -1},          {false, "c > N", false, n + 1},
        {true, "c == N && b == 3", true, -1}, {true, "c == N - 1 && b == 2", true, -1},
        {true, "b > 3", false, 4 * (n + 1)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.formula);
        CompiledSystem model(opposedModel(n, test.steps));
        for (int32_t order : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "order=" << order);
            SearchOptions options;
            options.order = order;
            const SearchResult plain = searchCounting(model, test.formula, false, options);
            const SearchResult swept = searchCounting(model, test.formula, true, options);
            EXPECT_EQ(plain.reached, test.reached);
            EXPECT_EQ(swept.reached, test.reached);
            if (test.expanded >= 0) {
                EXPECT_EQ(plain.expanded, test.expanded);
                EXPECT_EQ(swept.expanded, test.expanded);
            }
        }
        EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
    }
}
