// E[], A<> and leads-to on models loaded from XML and compiled, with the checkers built from the
// stages registered as the model checker will register them and a pair sink that records the answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "explorer/css.h"
#include "explorer/leads_to_checker.h"
#include "explorer/liveness_checker.h"
#include "explorer/passed_list.h"
#include "explorer/special_liveness_transition_filter.h"
#include "explorer/stop_sinks.h"
#include "explorer/successor_filter.h"
#include "explorer/trace_store.h"
#include "explorer/transition_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "support/compiled_system.h"
#include "support/search_harness.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::Labels;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;

namespace {

// The parameters go unused because the list needs neither the registry nor the name; they are
// there to fit the factory signature. release() gives up the handle's ownership, so whoever asks
// the registry for the stage must own the raw pointer.
pipeline::Connectable* createTestPassedList(pipeline::StageRegistry&, const char*) {
    return createCSSPassedList().release();
}

// What a run leaves in its pair sink.
struct Answer {
    // True when the checker delivered a pair, that is, a path that satisfies the path condition
    // throughout. For A<> and leads-to such a path is a counterexample, so true means that the
    // property fails.
    bool found = false;
    // Trace index at which the endless part of the path begins. It equals `end` when a single
    // state ends the path by deadlock or unbounded waiting, and differs from it when a loop was
    // closed.
    int32_t start = -1;
    int32_t end = -1;
    // Trace index given to the first initial state. Tests compare against it to tell a pair at the
    // start from one found after some steps.
    int32_t initialIndex = -1;
};

// Runs the liveness or leads-to checker the way the job driver does.
class LivenessHarness {
  public:
    // `special` replaces the liveness chain's transition stage and makes its successor stage the
    // blocking one, as the model checker does for priorities and guarded broadcast receivers.
    explicit LivenessHarness(CompiledSystem& model, bool silent = true,
                             pipeline::StageRegistry::Factory special = nullptr)
        : model(model),
          store(new CSS(*model.system, false)),
          traceStore(new MemoryTraceStore()),
          silent(silent) {
        // The general registration comes first, so the three names set below end up with the
        // factories chosen here. `options` still has its default values at this point.
        registerExplorerStages(registry, options, *model.system);
        registry.set("passed-list", createTestPassedList);
        registry.set("transition-filter-liveness", special != nullptr ? special : createTransitionFilter);
        registry.set("successor-filter-liveness",
                     special != nullptr ? createBlockingSuccessorFilter : createSuccessorFilter);
    }

    // A state formula compiled as a checker expression, its clock bounds entered for extrapolation.
    ExpressionHandle formula(const std::string& text) {
        // The text is wrapped in E<> so that it parses as a whole query; property[0] is then the
        // bare state formula below the quantifier.
        const Ardun::expression_t property = model.query("E<> " + text);
        ExpressionHandle compiled = model.compiler->buildFormula(property[0], nullptr);
        // Collects the clock constants of the formula in queryInfo, which configure() later hands
        // to the checker. A formula must therefore be built before the run that uses it. Constants
        // add up over several calls on one harness.
        compiled->accept(queryInfo);
        return compiled;
    }

    // E[] with this path condition (A<> φ is E[] ¬φ, inverted).
    Answer existsAlways(ExpressionHandle pathCondition, CountingJob& job, int32_t starts = 1) {
        // The factory returns a raw base pointer. `owner` takes the ownership, and the cast only
        // gives typed access to the same object.
        std::unique_ptr<pipeline::Connectable> owner(createLivenessChecker(registry, "liveness"));
        auto* checker = dynamic_cast<LivenessChecker*>(owner.get());
        configure(*checker, job);
        // The checker gets a plain pointer; the by-value handle parameter keeps the expression
        // alive until run() has returned.
        checker->setProperty(pipeline::property::EXPRESSION, pathCondition.get());
        return run(*checker, starts);
    }

    // left --> right.
    Answer leadsTo(const std::string& left, const std::string& right, CountingJob& job) {
        // The order matters: the job's first expression is the left side, the second the negated
        // right side. The checker looks for a state with `left` from which a path avoids `right`
        // forever, so a found pair refutes the property. Both calls to formula() also have to come
        // before configure().
        job.addExpression(Ardun::expression_t(), formula(left));
        job.addExpression(Ardun::expression_t(), formula(right)->negate());
        // The checker receives this stage by reference. Its owner is declared before the checker,
        // so it is destroyed after it.
        std::unique_ptr<pipeline::Connectable> reachabilityOwner(registry.create("reachability-filter"));
        auto* reachability = dynamic_cast<pipeline::Filter<Successor, Successor>*>(reachabilityOwner.get());
        std::unique_ptr<LeadsToChecker> checker(createLeadsToChecker(*reachability, registry));
        configure(*checker, job);
        return run(*checker, 1);
    }

    // Held by reference, so the model must outlive the harness. The tests declare the model
    // outside the block that holds the harness.
    CompiledSystem& model;
    SearchOptions options;
    pipeline::StageRegistry registry;
    CSSHandle store;
    base::Handle<MemoryTraceStore> traceStore;
    // Clock bounds of the formulas compiled through this harness, filled by formula() and passed
    // on by configure().
    ExtrapolationInfo queryInfo;
    bool silent;

  private:
    // Sets the properties that both checkers share. The path condition is not among them:
    // existsAlways() sets it itself, while leadsTo() passes its two formulas through the job.
    void configure(pipeline::Connectable& checker, CountingJob& job) {
        using namespace pipeline::property;
        checker.setProperty(SYSTEM, model.system.get());
        checker.setProperty(COLOR_STATE_SET, store.get());
        checker.setProperty(TRACESTORE, traceStore.get());
        checker.setProperty(SILENT, &silent);
        int32_t reduction = 0;
        checker.setProperty(SPACEOPT, &reduction);
        bool lowerUpper = true;
        checker.setProperty(EXTRAPOLATE_LU, &lowerUpper);
        checker.setProperty(EXPRESSION_INFO, &queryInfo);
        checker.setProperty(STATISTICS, &job.getStatistics());
        checker.setProperty(JOB, &job);
    }

    // A template because the two checkers are used through their own types; each must offer
    // setSink, start, put and finish. The sink is attached before start(), and its answer is read
    // after finish().
    template <class Checker>
    Answer run(Checker& checker, int32_t starts) {
        TraceStopSink sink(checker);
        checker.setSink(&sink);
        checker.start();
        Answer answer;
        // With `starts` above one, the same initial state is fed in again as a separate object
        // with its own trace entry. This lets a test see whether the repeated start is explored a
        // second time.
        for (int32_t i = 0; i < starts; ++i) {
            SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
            // An initial state has no step before it, hence the null path and the index -1. The
            // index must be set before put(), because the answer is compared with it.
            initial->traceIndex = traceStore->store(nullptr, -1);
            if (i == 0) answer.initialIndex = initial->traceIndex;
            // No edge led to the initial state, so it enters the pipeline as a successor with the
            // empty transition.
            Successor start{initial, Trace::emptyTransition(), {}};
            checker.put(&start);
        }
        checker.finish();
        answer.found = sink.isFound();
        answer.start = sink.getTraceStart();
        answer.end = sink.getTraceEnd();
        return answer;
    }
};

// Equal counts mean that each symbolic state the system ever created is back in its pool. Call
// this after the harness and the job are gone, because their stores may still hold states; this is
// why the tests put them in an inner block.
void expectPoolBalanced(const System& system) {
    EXPECT_EQ(system.getFreeStateCount(), system.getStateCount());
}

// One process of one template, with a clock x (and y), on its own.
std::string single(const std::string& body, const std::string& declarations = "clock x, y;") {
    // The process carries the template's name, so formulas refer to its locations as P.a, P.b and
    // so on.
    return nta(declarations, templ("P", "", "", body), "system P;");
}

}  // namespace

TEST(LivenessModels, PathConditionFalseAtTheStartGivesNoPair) {
    // The loop offers an endless path, but x starts at 0 and so x > 5 already fails in the first
    // state. The answer must be no pair even though a cycle is there to be found.
    CompiledSystem model(single(location("a") + init("a") + transition("a", "a", {{"assignment", "x = 0"}})));
    {
        LivenessHarness harness(model);
        CountingJob job(kindExistsAlways);
        EXPECT_FALSE(harness.existsAlways(harness.formula("x > 5"), job).found);
    }
    expectPoolBalanced(*model.system);
}

TEST(LivenessModels, DeadEndsAndDeadlockedPartsAreReportedWithTheStateIndex) {
    struct Case {
        const char* what;
        std::string body;
    };
    // With the path condition `true`, only the shape of the model decides. In each case the path
    // ends in the initial state, so both indices of the pair must be the initial one.
    const Case cases[] = {
        // No invariant, no urgency, no edge: deadlocked and unbounded alike.
        {"dead end", location("a") + init("a")},
        // Time stops at x = 3 and nothing leaves a.
        {"invariant", location("a", {{"invariant", "x <= 3"}}) + init("a")},
        // The edge is enabled only for x > 5, beyond the invariant.
        {"disabled edge", location("a", {{"invariant", "x <= 3"}}) + location("b") + init("a") +
                              transition("a", "b", {{"guard", "x > 5"}})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CompiledSystem model(single(test.body));
        {
            LivenessHarness harness(model);
            CountingJob job(kindExistsAlways);
            const Answer answer = harness.existsAlways(harness.formula("true"), job);
            EXPECT_TRUE(answer.found);
            EXPECT_EQ(answer.start, answer.initialIndex);
            EXPECT_EQ(answer.end, answer.initialIndex);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(LivenessModels, ASelfLoopThatKeepsItsZoneIsACycleAtOnce) {
    // Leaving with x between 1 and 2 and resetting x leads back to x = 0 in the same location, and
    // the delay then spans 0 to 2 again. Clock y occurs in no guard, invariant or formula here, so
    // it does not keep the zones apart.
    CompiledSystem model(single(location("a", {{"invariant", "x <= 2"}}) + init("a") +
                                transition("a", "a", {{"guard", "x >= 1"}, {"assignment", "x = 0"}})));
    {
        LivenessHarness harness(model);
        CountingJob job(kindExistsAlways);
        const Answer answer = harness.existsAlways(harness.formula("true"), job);
        EXPECT_TRUE(answer.found);
        EXPECT_EQ(answer.start, answer.initialIndex);
        // The state that closes the loop was reached by an edge and has its own trace entry,
        // although it repeats the initial one.
        EXPECT_NE(answer.end, answer.initialIndex);
    }
    expectPoolBalanced(*model.system);
}

TEST(LivenessModels, ALoopWhoseZonesShrinkIsNoCycleAndEndsInADeadlock) {
    // y is never reset and bounded by 3, each pass takes a time unit: after three passes x = 0, y = 3
    // and neither the loop nor time can go on.
    CompiledSystem model(single(location("a", {{"invariant", "y <= 3"}}) + init("a") +
                                transition("a", "a", {{"guard", "x >= 1"}, {"assignment", "x = 0"}})));
    {
        LivenessHarness harness(model);
        CountingJob job(kindExistsAlways);
        const Answer answer = harness.existsAlways(harness.formula("true"), job);
        EXPECT_TRUE(answer.found);
        // Equal indices show that a deadlock was reported and not a loop; the next check shows
        // that it lies some steps after the start.
        EXPECT_EQ(answer.start, answer.end);
        EXPECT_NE(answer.start, answer.initialIndex);
    }
    {
        // No deadlock and no cycle under the path condition y < 3: the property fails.
        LivenessHarness harness(model);
        CountingJob job(kindExistsAlways);
        // After two passes y is at least 2, and a third pass would need y >= 3, which breaks the
        // condition. Time can still run on to y = 3 there, so the state is not a deadlock either.
        EXPECT_FALSE(harness.existsAlways(harness.formula("y < 3"), job).found);
    }
    expectPoolBalanced(*model.system);
}

TEST(LivenessModels, EventuallyHoldsOnlyWhenEveryPathGetsThere) {
    struct Case {
        const char* what;
        std::string body;
        // Expected verdict of A<> P.b, not of the E[] search that is actually run.
        bool holds;
    };
    const Case cases[] = {
        {"forced by the invariant",
         location("a", {{"invariant", "x <= 2"}}) + location("b") + init("a") + transition("a", "b"), true},
        {"a may wait forever", location("a") + location("b") + init("a") + transition("a", "b"), false},
        {"a loop avoids b",
         location("a", {{"invariant", "x <= 2"}}) + location("b") + init("a") + transition("a", "b") +
             transition("a", "a", {{"assignment", "x = 0"}}),
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CompiledSystem model(single(test.body));
        {
            LivenessHarness harness(model);
            CountingJob job(kindEventually);
            // A<> P.b is checked as E[] not P.b, and the leading negation turns "counterexample
            // found" into "property fails". In the first case the invariant forces the edge by x =
            // 2; in the last one the loop resets x again and again and stays in a.
            EXPECT_EQ(!harness.existsAlways(harness.formula("P.b")->negate(), job).found, test.holds);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(LivenessModels, SilentRunsNeverReportProgressAndASecondStartIsPruned) {
    // The condition P.a cannot be kept: a must be left by x = 2, and its edge to b is enabled
    // then, so there is neither a deadlock nor a loop in a. The search ends without a pair, and
    // the progress counts can be compared.
    CompiledSystem model(single(location("a", {{"invariant", "x <= 2"}}) +
                                location("b", {{"invariant", "x <= 2"}}) + init("a") +
                                transition("a", "b", {{"assignment", "x = 0"}}) +
                                transition("b", "b", {{"guard", "x == 2"}, {"assignment", "x = 0"}})));
    {
        LivenessHarness harness(model, true);
        CountingJob job(kindExistsAlways);
        EXPECT_FALSE(harness.existsAlways(harness.formula("P.a"), job).found);
        EXPECT_EQ(job.progressCalls, 0);
    }
    {
        LivenessHarness loud(model, false);
        CountingJob once(kindExistsAlways);
        EXPECT_FALSE(loud.existsAlways(loud.formula("P.a"), once, 1).found);
        // A new harness brings an empty state set. With the first one, the states of the earlier
        // run would already be stored and the count would say nothing about the second start.
        LivenessHarness again(model, false);
        CountingJob twice(kindExistsAlways);
        EXPECT_FALSE(again.existsAlways(again.formula("P.a"), twice, 2).found);
        // Without this check the equality below would also hold if neither run had reported any
        // progress.
        EXPECT_GT(once.progressCalls, 0);
        EXPECT_EQ(twice.progressCalls, once.progressCalls);
    }
    expectPoolBalanced(*model.system);
}

TEST(LeadsToModels, RequestAndGrantHoldsAndAnUnreachableLeftSideHolds) {
    CompiledSystem model(nta(
        "chan req, grant; clock x;",
        templ("Client", "", "",
              location("idle") + location("waiting") + location("served", {{"invariant", "x <= 1"}}) +
                  init("idle") + transition("idle", "waiting", {{"synchronisation", "req!"}}) +
                  transition("waiting", "served", {{"synchronisation", "grant?"}, {"assignment", "x = 0"}}) +
                  transition("served", "idle")) +
            templ("Server", "", "clock y;",
                  location("free") + location("busy", {{"invariant", "y <= 2"}}) + init("free") +
                      transition("free", "busy", {{"synchronisation", "req?"}, {"assignment", "y = 0"}}) +
                      transition("busy", "free", {{"guard", "y >= 1"}, {"synchronisation", "grant!"}})),
        "system Client, Server;"));
    {
        LivenessHarness harness(model);
        CountingJob job(kindLeadsTo);
        // The req step puts the server in busy with y = 0, and the invariant y <= 2 forces it out
        // by grant!, which the waiting client can take. Hence each wait ends in served.
        EXPECT_FALSE(harness.leadsTo("Client.waiting", "Client.served", job).found);
    }
    {
        LivenessHarness harness(model);
        CountingJob job(kindLeadsTo);
        // req moves client and server together, and so does grant, so waiting and free never occur
        // at once. No state matches the left side, and the property holds although the client's
        // return to idle is not what is being tested.
        EXPECT_FALSE(harness.leadsTo("Client.waiting && Server.free", "Client.idle", job).found);
    }
    {
        // Idle clients may stay idle forever.
        LivenessHarness harness(model);
        CountingJob job(kindLeadsTo);
        const Answer answer = harness.leadsTo("Client.idle", "Client.waiting", job);
        EXPECT_TRUE(answer.found);
        // Waiting in one location without an invariant needs no loop, so the pair names a single
        // state.
        EXPECT_EQ(answer.start, answer.end);
    }
    expectPoolBalanced(*model.system);
}

TEST(LeadsToModels, APStateThatDeadlocksWithoutQGivesItsOwnIndexTwice) {
    CompiledSystem model(single(location("a", {{"invariant", "x <= 1"}}) +
                                location("b", {{"invariant", "x <= 1"}}) + init("a") +
                                transition("a", "b", {{"assignment", "x = 0"}})));
    {
        LivenessHarness harness(model);
        CountingJob job(kindLeadsTo);
        // Location b has no outgoing edge and time stops at x = 1, so P.a is never reached from
        // there. The pair starts at the state that satisfies the left side, one step after the
        // initial state, and not at the root of the trace.
        const Answer answer = harness.leadsTo("P.b", "P.a", job);
        EXPECT_TRUE(answer.found);
        EXPECT_EQ(answer.start, answer.end);
        EXPECT_NE(answer.start, answer.initialIndex);
    }
    {
        // q holds wherever p does: the delay stage drops the p-state.
        LivenessHarness harness(model);
        CountingJob job(kindLeadsTo);
        EXPECT_FALSE(harness.leadsTo("P.b", "x <= 1", job).found);
    }
    expectPoolBalanced(*model.system);
}

TEST(LeadsToModels, FischersProtocolLetsAProcessStarve) {
    // By hand for N = 2: P(1) enters req and resets x; P(2) writes id = 2 last, enters cs, leaves it
    // and comes round again, while P(1) keeps finding id != 0 and stays in wait or req's loop; the
    // pair is a loop in which P(1) never reaches cs.
    for (int32_t n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // The template parameter is left open in "system P;", so there is one process for each
        // value of id_t, and the formula can name them as P(1), P(2) and so on.
        CompiledSystem model(
            nta("const int N = " + std::to_string(n) + "; const int K = 2; typedef int[1,N] id_t; int id;",
                templ("P", "const id_t pid", "clock x;",
                      location("A") + location("req", {{"invariant", "x <= K"}}) + location("wait") +
                          location("cs") + init("A") +
                          transition("A", "req", {{"guard", "id == 0"}, {"assignment", "x = 0"}}) +
                          transition("req", "wait", {{"assignment", "x = 0, id = pid"}}) +
                          transition("wait", "req", {{"guard", "id == 0"}, {"assignment", "x = 0"}}) +
                          transition("wait", "cs", {{"guard", "x > K && id == pid"}}) +
                          transition("cs", "A", {{"assignment", "id = 0"}})),
                "system P;"));
        {
            LivenessHarness harness(model);
            CountingJob job(kindLeadsTo);
            const Answer answer = harness.leadsTo("P(1).req", "P(1).cs", job);
            EXPECT_TRUE(answer.found);
        }
        expectPoolBalanced(*model.system);
    }
}

namespace {

// P must leave p0 by 5; a is above b, and a is always enabled, so b never fires.
std::string prioritisedLoop() {
    // The loop on b resets x and would let P stay in p0 for good. Q offers both receivers at all
    // times, so a! is enabled whenever b! is, and the priority alone is what makes A<> P.p1 hold.
    return nta("clock x; chan a, b; chan priority b < a;",
               templ("P", "", "",
                     location("p0", {{"invariant", "x <= 5"}}) + location("p1") + init("p0") +
                         transition("p0", "p1", {{"synchronisation", "a!"}}) +
                         transition("p0", "p0", {{"synchronisation", "b!"}, {"assignment", "x = 0"}})) +
                   templ("Q", "", "",
                         location("q") + init("q") + transition("q", "q", {{"synchronisation", "a?"}}) +
                             transition("q", "q", {{"synchronisation", "b?"}})),
               "system P, Q;");
}

}  // namespace

TEST(SpecialLivenessModels, SuccessorsCarryTheSourceItselfAndTheCloneGoesBack) {
    CompiledSystem model(prioritisedLoop());
    {
        LivenessHarness harness(model);
        // The stage is driven by hand here, without a checker around it, so that its output can be
        // looked at directly. The harness serves only to supply the registry.
        std::unique_ptr<pipeline::Connectable> owner(
            createSpecialLivenessTransitionFilterPriorities(harness.registry, "special"));
        auto* filter = dynamic_cast<SpecialLivenessTransitionFilter*>(owner.get());
        // Keeps the pointers and not copies of the states, because the test asks which object was
        // passed on. Returning true accepts the successor.
        struct Recorder : pipeline::Sink<Successor> {
            bool put(Successor* successor) override {
                states.push_back(successor->state);
                return true;
            }
            std::vector<SymbolicState*> states;
        } recorder;
        filter->setSink(&recorder);
        filter->setProperty(pipeline::property::SYSTEM, model.system.get());
        filter->start();
        SymbolicState* source = model.system->createInitialSymbolicState(nullptr);
        filter->put(source);
        // Only a survives the priority.
        ASSERT_EQ(recorder.states.size(), 1u);
        // Compares addresses: the successor must carry the very object that was put in, not an
        // equal clone.
        EXPECT_EQ(recorder.states[0], source);
        filter->finish();
        // The test created the source and gives it back itself. If the pool is still short of a
        // state afterwards, the clone made inside the filter was not returned.
        source->release();
    }
    expectPoolBalanced(*model.system);
}

TEST(SpecialLivenessModels, EventuallyWithPrioritiesAndGuardedBroadcastReceivers) {
    // The receiver takes part only where y >= 3; y is never reset. With a time unit per broadcast the
    // sender's invariant forces a broadcast at y >= 3 sooner or later; without it the sender may
    // broadcast forever at y = 0.
    auto broadcastModel = [](bool timed) {
        return nta("clock x, y; broadcast chan c;",
                   templ("S", "", "",
                         location("s0", {{"invariant", "x <= 4"}}) + init("s0") +
                             transition("s0", "s0",
                                        timed ? Labels{{"guard", "x >= 1"},
                                                       {"synchronisation", "c!"},
                                                       {"assignment", "x = 0"}}
                                              : Labels{{"synchronisation", "c!"}, {"assignment", "x = 0"}})) +
                       templ("R", "", "",
                             location("r0") + location("r1") + init("r0") +
                                 transition("r0", "r1", {{"guard", "y >= 3"}, {"synchronisation", "c?"}})),
                   "system S, R;");
    };
    struct Case {
        const char* what;
        std::string xml;
        // Factory for the transition stage under test; since it is not null, the harness also
        // picks the blocking successor stage.
        pipeline::StageRegistry::Factory special;
        const char* goal;
        // Expected verdict of A<> goal; as above, the search result is negated before the
        // comparison.
        bool holds;
    };
    const Case cases[] = {
        {"priorities", prioritisedLoop(), createSpecialLivenessTransitionFilterPriorities, "P.p1", true},
        {"guarded receiver, timed sender", broadcastModel(true),
         createSpecialLivenessTransitionFilterBroadcast, "R.r1", true},
        {"guarded receiver, Zeno sender", broadcastModel(false),
         createSpecialLivenessTransitionFilterBroadcast, "R.r1", false},
        {"both members", prioritisedLoop(), createSpecialLivenessTransitionFilterBoth, "P.p1", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CompiledSystem model(test.xml);
        {
            LivenessHarness harness(model, true, test.special);
            CountingJob job(kindEventually);
            EXPECT_EQ(!harness.existsAlways(harness.formula(test.goal)->negate(), job).found, test.holds);
        }
        expectPoolBalanced(*model.system);
    }
    // Without the special stage the dominated loop on b is taken and A<> P.p1 fails.
    CompiledSystem plain(prioritisedLoop());
    {
        // No factory is passed, so the harness falls back to the ordinary transition and successor
        // stages.
        LivenessHarness harness(plain);
        CountingJob job(kindEventually);
        EXPECT_TRUE(harness.existsAlways(harness.formula("P.p1")->negate(), job).found);
    }
}

TEST(LivenessModels, ThePoolBalancesAfterAnEvaluationError) {
    // At i = 2 the index leaves the array, in the guard or in the path condition.
    CompiledSystem model(
        single(location("a", {{"invariant", "x <= 1"}}) + init("a") +
                   transition("a", "a", {{"guard", "arr[i] == 0"}, {"assignment", "i++, x = 0"}}),
               "clock x; int arr[2]; int[0,5] i;"));
    // i counts 0, 1, 2 over two passes, and arr has only the indices 0 and 1. With "true" the
    // guard is the expression that fails; with the second condition the path condition reads the
    // same element. The range of i goes up to 5, so the increment itself is no error.
    for (const char* pathCondition : {"true", "arr[i] == 0"}) {
        SCOPED_TRACE(pathCondition);
        {
            LivenessHarness harness(model);
            CountingJob job(kindExistsAlways);
            // The exception leaves run() before finish() is called, so the states in flight must
            // be returned by destructors, during unwinding or at the end of the block.
            EXPECT_ANY_THROW(harness.existsAlways(harness.formula(pathCondition), job));
        }
        // Checked after each round, since both rounds share one model and a state lost in the
        // first would otherwise be blamed on the second.
        expectPoolBalanced(*model.system);
    }
}
