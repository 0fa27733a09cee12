/*
 * Checks how a ModelChecker turns options, model and query into pipeline stages, an extrapolation
 * kind and a compiled system. The fixture loads a document and builds a checker over it; tests set
 * options before that build, then look stages up by name and judge them by their dynamic type.
 * Choices that depend on the query need a job set and prepared first, which prepareFor does in
 * that order. No search is run, so only the configuration and the identity of compiled systems are
 * compared. Two globals, tauClock and lastCompiledSystem, are checked as well, because they follow
 * the life of the checker.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "explorer/abstract_job.h"
#include "explorer/csp_transition_filter.h"
#include "explorer/extrapolation_filter.h"
#include "explorer/job_progress_filter.h"
#include "explorer/lazy_copy_filter.h"
#include "explorer/local_extrapolation_filters.h"
#include "explorer/priority_filter.h"
#include "explorer/sorting_filters.h"
#include "explorer/special_liveness_transition_filter.h"
#include "explorer/successor_filter.h"
#include "explorer/symmetry_filter.h"
#include "foundation/base/exceptions.h"
#include "language/model/node_kinds.h"
#include "server/model_checker.h"
#include "server/standard_stages.h"
#include "support/loaded_model.h"

namespace {

// Carries nothing but a property of the given kind, which is enough for setJob and prepare. Errors
// sent to it are dropped, so a test sees a failure only through an exception or the checker's
// state.
class TestJob : public AbstractJob {
  public:
    explicit TestJob(PropertyKind kind) : AbstractJob(property_t{0, 0, kind, {}}) {}
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// False covers two outcomes, no stage at all and a stage of another type, so a negative result
// does not tell them apart; createsNothing does. The cast also accepts classes derived from Stage.
template <class Stage>
bool creates(pipeline::StageRegistry& registry, const char* name) {
    std::unique_ptr<pipeline::Connectable> stage(registry.create(name));
    return dynamic_cast<Stage*>(stage.get()) != nullptr;
}

bool createsNothing(pipeline::StageRegistry& registry, const char* name) {
    // Owning the result destroys a stage that was not expected, so a failing check does not leak
    // it.
    std::unique_ptr<pipeline::Connectable> stage(registry.create(name));
    return stage == nullptr;
}

struct ModelCheckerTest : testing::Test {
    static void SetUpTestSuite() {
        // The standard table is shared and outlives the suite. One name stands for the whole set,
        // so the stages are not registered again when something else has already filled the table.
        if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
            registerStandardStages(pipeline::standardStages());
    }

    Options options;
    std::unique_ptr<Ardun::TimedAutomataSystem> document;
    // Declared after the document so that it is destroyed first: the checker is built on a raw
    // pointer to that document.
    ModelCheckerHandle checker;

    void build(const std::string& xml) {
        // The old checker has to go before the assignment below destroys the document it was built
        // on.
        checker.release();
        document = readModel(xml);
        ASSERT_FALSE(document->hasErrors());
        checker = new ModelChecker(document.get(), options);
        // Building the checker can add errors of its own to the document, so a text that parsed
        // without errors is checked a second time.
        ASSERT_FALSE(document->hasErrors()) << document->getErrors().front().message;
    }

    // Prepares for a job of the kind over the property; the system it then holds (kept alive by the
    // handle, so a new compilation never shares its address).
    SystemHandle prepareFor(TestJob& job, Ardun::expression_t property = {}) {
        checker->setJob(&job, std::move(property), false);
        checker->prepare(ExtrapolationInfo(), true);
        return checker->getSystem();
    }
};

TEST_F(ModelCheckerTest, AFreshRegistryHoldsTheStandardStagesAndNoConfiguredOnes) {
    pipeline::StageRegistry registry;
    registerStandardStages(registry);
    for (const char* name :
         {"extrapolation-filter", "difference-extrapolation-filter", "pelto-extrapolation-filter"})
        EXPECT_TRUE(creates<ExtrapolationFilter>(registry, name)) << name;
    EXPECT_TRUE(creates<LocalExtrapolationFilter>(registry, "local-extrapolation-filter"));
    EXPECT_TRUE(creates<LULocalExtrapolationFilter>(registry, "lu-local-extrapolation-filter"));
    EXPECT_TRUE(creates<LazyCopyFilter>(registry, "copy-filter"));
    EXPECT_TRUE(creates<PriorityFilter>(registry, "priority-filter"));
    // These names have no stage in the standard table; a checker's configuration supplies some of
    // them, as the tests below show for the progress, sorting and symmetry filters.
    for (const char* name :
         {"passed-waiting-list", "passed-list", "sorting-filter", "symmetry-filter", "progress-filter"})
        EXPECT_TRUE(createsNothing(registry, name)) << name;
    // Names are compared by their text, not their address.
    std::string copy = "copy-filter";
    EXPECT_TRUE(creates<LazyCopyFilter>(registry, copy.c_str()));
}

TEST_F(ModelCheckerTest, ConfigurationsStartFromTheStandardTableAndFollowTheModel) {
    build(modelDocument("chan a, b; chan priority a < b; clock x;"));
    FilterConfiguration& registry = checker->getFilterConfiguration();
    // Channel priorities put another stage under the same name: copy-filter gives a PriorityFilter
    // here and a LazyCopyFilter for the model without priorities below.
    EXPECT_TRUE(creates<PriorityFilter>(registry, "copy-filter"));
    EXPECT_TRUE(creates<JobProgressFilter<SymbolicState>>(registry, "progress-filter"));

    options.extrapolation = 1;
    build(modelDocument("clock x;"));
    // Fetched again because build replaced the checker that the first reference came from.
    FilterConfiguration& plain = checker->getFilterConfiguration();
    EXPECT_TRUE(creates<LazyCopyFilter>(plain, "copy-filter"));
    EXPECT_TRUE(createsNothing(plain, "extrapolation-filter"));
    EXPECT_TRUE(createsNothing(plain, "pelto-extrapolation-filter"));
    // The entry itself is absent, which is more than a factory that returns nothing.
    EXPECT_TRUE(plain.getFactory("pelto-extrapolation-filter") == nullptr);
    EXPECT_THROW(checker->configureFilters(0), Bug);
}

TEST_F(ModelCheckerTest, RandomOrderSortsAndScalarsetsWithoutTraceGetSymmetryReduction) {
    const std::string symmetric = modelDocument("typedef scalar[2] id_t; id_t owner; clock x;");
    build(symmetric);
    EXPECT_TRUE(creates<SymmetryFilter>(checker->getFilterConfiguration(), "symmetry-filter"));
    EXPECT_TRUE(createsNothing(checker->getFilterConfiguration(), "sorting-filter"));

    // Options belong to the fixture, so order 2 also stays in force for the last build of this
    // test.
    options.order = 2;
    build(modelDocument("clock x;"));
    EXPECT_TRUE(creates<RandomSortingFilter>(checker->getFilterConfiguration(), "sorting-filter"));
    EXPECT_TRUE(createsNothing(checker->getFilterConfiguration(), "symmetry-filter"));

    // A trace is replayed on the model's own states, which the reduction would have renamed.
    options.traceKind = 1;
    // The same text got a symmetry filter in the first build, when no trace was asked for.
    build(symmetric);
    EXPECT_TRUE(createsNothing(checker->getFilterConfiguration(), "symmetry-filter"));
}

TEST_F(ModelCheckerTest, LivenessWithPrioritiesAndCspModelsGetTheirOwnTransitionStages) {
    build(modelDocument("chan a, b; chan priority a < b; clock x;"));
    TestJob liveness(kindEventually);
    // The liveness stages depend on the kind of the job, so the configuration is read only after
    // preparation.
    prepareFor(liveness);
    FilterConfiguration& prioritised = checker->getFilterConfiguration();
    EXPECT_TRUE(creates<SpecialLivenessTransitionFilter>(prioritised, "transition-filter-liveness"));
    EXPECT_TRUE(creates<BlockingSuccessorFilter>(prioritised, "successor-filter-liveness"));
    EXPECT_FALSE(creates<CSPTransitionFilter>(prioritised, "transition-filter"));

    build(modelDocument("broadcast chan a; clock x;", "P = T(); system P; IO P { a }"));
    TestJob reachability(kindReachable);
    prepareFor(reachability);
    FilterConfiguration& csp = checker->getFilterConfiguration();
    EXPECT_TRUE(creates<CSPTransitionFilter>(csp, "transition-filter"));
    // The CSP stage takes both names, even though the job is a reachability query.
    EXPECT_TRUE(creates<CSPTransitionFilter>(csp, "transition-filter-liveness"));
}

TEST_F(ModelCheckerTest, AutomaticExtrapolationIsLowerUpperUnlessTheQueryOrModelNeedsLocal) {
    struct Case {
        const char* name;
        std::string model;
        PropertyKind kind;
        // Whether the property is the deadlock expression instead of an empty one; the kind alone
        // does not decide the result.
        bool deadlock;
        // 4 is the lower/upper extrapolation and 3 the local one.
        int32_t expected;
    };
    const std::string plain =
        modelDocument("clock x;", "P = T(); system P;", "<label kind=\"guard\">x &gt; 2</label>");
    // The first eight rows keep the model and vary the query; the last three keep plain
    // reachability and vary the model. Robust reachability appears twice: with an empty property
    // it gives 4, with deadlock 3.
    const Case cases[] = {
        {"reachability", plain, kindReachable, false, 4},
        {"invariance", plain, kindAlways, false, 4},
        {"leads-to", plain, kindLeadsTo, false, 4},
        {"robust safety", plain, kindRobustAlways, false, 4},
        {"robust reachability", plain, kindRobustReachable, false, 4},
        {"robust deadlock", plain, kindRobustReachable, true, 3},
        {"statistical", plain, kindProbaDiamondEstimate, false, 3},
        {"deadlock", plain, kindReachable, true, 3},
        {"priorities", modelDocument("chan a, b; chan priority a < b; clock x;"), kindReachable, false, 3},
        {"guarded broadcast",
         modelDocument("broadcast chan c; int v; clock x;", "P = T(); system P;",
                       "<label kind=\"guard\">x &gt; 1</label><label kind=\"synchronisation\">c?</label>"),
         kindReachable, false, 3},
        {"clock copy",
         modelDocument("clock x, y;", "P = T(); system P;", "<label kind=\"assignment\">x = y</label>"),
         kindReachable, false, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new checker for each row keeps the choice made for one query from reaching the next.
        build(test.model);
        TestJob job(test.kind);
        prepareFor(job, test.deadlock ? Ardun::expression_t::createDeadlock() : Ardun::expression_t());
        EXPECT_EQ(checker->getExtrapolationKind(), test.expected);
    }
    options.extrapolation = 2;
    build(plain);
    // A kind set by option is reported right after the build, without any job.
    EXPECT_EQ(checker->getExtrapolationKind(), 2);
}

TEST_F(ModelCheckerTest, APlainQueryReusesTheCompilationOnlyAfterAnotherPlainQuery) {
    options.reuse = true;
    build(modelDocument("clock x;"));
    EXPECT_EQ(checker->getLastKind(), -1);
    TestJob reachable(kindReachable);
    TestJob always(kindAlways);
    TestJob existsAlways(kindExistsAlways);
    // Handles are compared by the system they hold, so the first one stays alive until the last
    // comparison with it.
    SystemHandle first = prepareFor(reachable);
    EXPECT_EQ(checker->getLastKind(), kindReachable);
    EXPECT_EQ(prepareFor(always), first);
    SystemHandle second = prepareFor(existsAlways);
    // A query of another kind breaks the chain on both sides: it does not take over the earlier
    // compilation, and the reachability query after it does not take over this one.
    EXPECT_NE(second, first);
    EXPECT_NE(prepareFor(reachable), second);

    options.reuse = false;
    build(modelDocument("clock x;"));
    SystemHandle unreused = prepareFor(reachable);
    EXPECT_NE(prepareFor(reachable), unreused);
}

TEST_F(ModelCheckerTest, TheFastestTraceAddsTauAsTheLastClockAndNeverReuses) {
    options.traceKind = 2;
    // Trace kind 2 with criterion 1 asks for the fastest trace.
    options.traceCriterion = 1;
    options.reuse = true;
    build(modelDocument("clock x;"));
    SystemHandle system = checker->getSystem();
    int32_t clockCount = static_cast<int32_t>(system->getClockIndices().size());
    // Clock indices start at zero, so with three clocks the last one has index 2.
    EXPECT_EQ(tauClock, clockCount - 1);
    EXPECT_EQ(system->getClockVariable(tauClock)->getName(), "#tau");
    EXPECT_TRUE(checker->getInfCost() == timeCost);
    EXPECT_EQ(lastCompiledSystem.get(), system.get());

    TestJob reachable(kindReachable);
    SystemHandle first = prepareFor(reachable);
    // Two reachability queries in a row would share a compilation with reuse on; the fastest trace
    // prevents it.
    EXPECT_NE(prepareFor(reachable), first);
    first.release();

    checker.release();
    // Releasing the checker clears both globals, even though this test still holds the system from
    // the first build.
    EXPECT_FALSE(lastCompiledSystem);
    EXPECT_EQ(tauClock, -1);
}

TEST_F(ModelCheckerTest, TheFastestTraceRefusesQueriesOnModelsWithDifferenceConstraints) {
    options.traceKind = 2;
    options.traceCriterion = 1;
    // Loading has no job: the model loads.
    build(modelDocument("clock x, y;", "P = T(); system P;", "<label kind=\"guard\">x - y &lt; 3</label>"));
    EXPECT_TRUE(checker->getSystem());
    TestJob reachable(kindReachable);
    // Caught by hand because the text of the exception is checked, not only its type.
    try {
        prepareFor(reachable);
        FAIL() << "no exception";
    } catch (const SystemException& error) {
        EXPECT_STREQ(error.what(),
                     "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints");
    }
    // The refusal leaves no system behind and puts the clock index back to -1, although loading
    // had produced a system.
    EXPECT_FALSE(checker->getSystem());
    EXPECT_EQ(tauClock, -1);
}

}  // namespace
