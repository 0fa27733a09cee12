/*
 * Runs queries on small timed automata and compares verdicts, trace indices and bound tables with
 * answers worked out by hand, then checks which list classes the factories pick. Query text
 * becomes a job through QueryModel::job, and QueryModel::check turns the job into a CheckResult.
 * What a search leaves behind, such as traces, bounds or the compiled system, is read from
 * model.checker afterwards. The factory tests build a model first, then change the global
 * compiledOptions, and have to restore its defaults at the end because it outlives them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "explorer/bit_state_passed_waiting_list.h"
#include "explorer/css_passed_waiting_list.h"
#include "explorer/passed_list.h"
#include "explorer/sweep_line_passed_waiting_list.h"
#include "foundation/base/exceptions.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "server/list_factories.h"
#include "support/loaded_model.h"
#include "support/query_job.h"

namespace {

// a (x <= 5) --[x > 2, v = 1]--> b; b has no edge.
std::string boundedModel() {
    // P can take the edge while x is in (2, 5]. Since v is 0 in a and 1 in b, a condition on v
    // tells the two locations apart as well as P.a and P.b do. The supremum in a and the infimum
    // in b further down come from these two constants.
    return modelDocument("int v; clock x;", "P = T(); system P;",
                         "<label kind=\"guard\">x &gt; 2</label><label kind=\"assignment\">v = 1</label>",
                         "x <= 5");
}

// The same without the invariant: P may stay in a for ever.
std::string lazyModel() {
    return modelDocument("int v; clock x;", "P = T(); system P;",
                         "<label kind=\"guard\">x &gt; 2</label><label kind=\"assignment\">v = 1</label>");
}

// The latest job is kept as a member, so it still exists after check() returns and lives until the
// next query replaces it or the fixture ends.
struct CheckerRoutinesTest : testing::Test {
    CheckResult check(QueryModel& model, const std::string& text) {
        job = model.job(text);
        // -2 differs from the -1 that stands for no trace. Text that yields no job therefore fails
        // a comparison with -1 instead of passing as an ordinary negative result.
        if (!job) return {false, -2, -2};
        return model.check(*job);
    }

    std::unique_ptr<RecordingJob> job;
};

TEST_F(CheckerRoutinesTest, EachSymbolicKindFindsWhatItsCheckerLooksFor) {
    struct Case {
        const char* name;
        std::string model;
        const char* query;
        // A witness of an existential property, a counterexample of a universal one.
        bool found;
    };
    // The flag is not the truth of the property: A[] v == 0 is false and expects true, because the
    // state with v = 1 is its counterexample, while A[] v <= 1 holds and expects false. E[] P.a
    // gets opposite answers from the two models, since only x <= 5 forces P out of a.
    const Case cases[] = {
        {"reachable", boundedModel(), "E<> P.b", true},
        {"unreachable", boundedModel(), "E<> v == 2", false},
        {"invariant broken", boundedModel(), "A[] v == 0", true},
        {"invariant holds", boundedModel(), "A[] v <= 1", false},
        {"deadlock reachable", boundedModel(), "E<> deadlock", true},
        {"deadlock avoided", boundedModel(), "A[] not deadlock", true},
        {"cannot stay", boundedModel(), "E[] P.a", false},
        {"may stay", lazyModel(), "E[] P.a", true},
        {"must leave", boundedModel(), "A<> P.b", false},
        {"may never leave", lazyModel(), "A<> P.b", true},
        {"leads to", boundedModel(), "P.a --> P.b", false},
        {"does not lead to", lazyModel(), "P.a --> P.b", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QueryModel model(test.model);
        CheckResult result = check(model, test.query);
        EXPECT_EQ(result.found, test.found);
        // Without a trace store there are no trace indices.
        EXPECT_EQ(result.traceStart, -1);
        EXPECT_EQ(result.traceEnd, -1);
    }
}

TEST_F(CheckerRoutinesTest, WithTracesTheOutcomeCarriesTheTraceStoreIndices) {
    Options options;
    options.traceKind = 1;
    QueryModel model(lazyModel(), options);
    CheckResult reached = check(model, "E<> P.b");
    EXPECT_TRUE(reached.found);
    // Index 0 belongs to the start state, so a goal one edge further on must have a larger one.
    EXPECT_GT(reached.traceStart, 0);
    EXPECT_EQ(reached.traceEnd, -1);
    EXPECT_EQ(model.checker->getTraceStore()->getTrace(reached.traceStart)->length(), 1);

    CheckResult loop = check(model, "A<> P.b");
    EXPECT_TRUE(loop.found);
    // The counterexample is an endless stay in a. It sets both indices, whereas the reachability
    // result above leaves traceEnd at -1.
    EXPECT_NE(loop.traceStart, -1);
    EXPECT_NE(loop.traceEnd, -1);
}

TEST_F(CheckerRoutinesTest, ShortestTracesKeepTheCheapestGoal) {
    Options options;
    options.traceKind = 2;
    options.traceCriterion = 3;
    // Process 1 can loop between req and wait before it enters.
    QueryModel model(sharedModel("fischer_mutual_exclusion.xml"), options);
    CheckResult result = check(model, "E<> P(1).cs");
    // ASSERT, not EXPECT: without a goal there is no usable traceStart, and the lookup that
    // follows must not run.
    ASSERT_TRUE(result.found);
    // idle -> req -> wait -> cs: no shorter way exists.
    EXPECT_EQ(model.checker->getTraceStore()->getTrace(result.traceStart)->length(), 3);
}

// s --> c --> m --> h --> g, and from s the long way a --> b --> d to m. The last edge of a location
// is taken first under depth-first order, so that order expands m at depth 4, and h and g after it,
// before it meets m again at depth 2 through c.
std::string detourModel() {
    std::string transitions;
    // Each string holds the source and the target of one edge. The order matters: sa comes after
    // sc, so depth first leaves s by the long way. With the two swapped it would start on the
    // short way, and the case that expects 6 edges would no longer hold.
    for (const char* edge : {"sc", "sa", "ab", "bd", "dm", "cm", "mh", "hg"}) {
        transitions += "<transition><source ref=\"";
        transitions += edge[0];
        transitions += "\"/><target ref=\"";
        transitions += edge[1];
        transitions += "\"/></transition>";
    }
    std::string locations;
    for (const char* name : {"s", "a", "b", "c", "d", "m", "h", "g"})
        locations += std::string("<location id=\"") + name + "\"><name>" + name + "</name></location>";
    return "<nta><declaration>clock x;</declaration><template><name>T</name>" + locations +
           "<init ref=\"s\"/>" + transitions + "</template><system>P = T(); system P;</system></nta>";
}

TEST_F(CheckerRoutinesTest, ShortestTracesAreShortestUnderEverySearchOrder) {
    struct Case {
        int order;
        int representation;
        int traceKind;
        int length;
    };
    // Lengths count edges: s-a-b-d-m-h-g has 6 and s-c-m-h-g has 4. The first case shows that the
    // detour really is taken when any trace will do; a shortest trace search that ignored the
    // second, cheaper arrival at m would also report 6.
    const Case cases[] = {
        // Any trace: depth first takes the long way.
        {1, 0, 1, 6}, {0, 0, 2, 4}, {0, 1, 2, 4}, {1, 0, 2, 4}, {1, 1, 2, 4}, {2, 0, 2, 4}, {2, 1, 2, 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "order " << test.order << ", representation "
                                        << test.representation << ", trace " << test.traceKind);
        Options options;
        options.order = test.order;
        options.representation = test.representation;
        options.traceKind = test.traceKind;
        // The criterion is set only together with trace kind 2; the case with trace kind 1 leaves
        // it at 0.
        options.traceCriterion = test.traceKind == 2 ? 3 : 0;
        QueryModel model(detourModel(), options);
        CheckResult reached = check(model, "E<> P.g");
        ASSERT_TRUE(reached.found);
        EXPECT_EQ(model.checker->getTraceStore()->getTrace(reached.traceStart)->length(), test.length);
        // The goal is not reachable: no trace, whatever the order.
        EXPECT_FALSE(check(model, "E<> P.g && x < 0").found);
        // The same query again: a search leaves the model checker ready for the next one.
        reached = check(model, "E<> P.g");
        ASSERT_TRUE(reached.found);
        EXPECT_EQ(model.checker->getTraceStore()->getTrace(reached.traceStart)->length(), test.length);
    }
}

TEST_F(CheckerRoutinesTest, SupremumAndInfimumAreAlwaysFoundAndLeaveTheirAnswerInTheTable) {
    QueryModel model(boundedModel());
    CheckResult sup = check(model, "sup{P.a}: x, v");
    EXPECT_TRUE(sup.found);
    EXPECT_EQ(sup.traceStart, -1);
    const std::vector<SupInfBound>& table = model.checker->getBoundTable();
    // The entries follow the order of the query's list, x and then v. The size is asserted first
    // because the lines below index the table.
    ASSERT_EQ(table.size(), 2u);
    // x <= 5: raw bound 5 weak.
    EXPECT_TRUE(table[0].seen);
    // The lowest bit marks a weak bound and the rest holds the constant, so x <= 5 is stored as 5
    // * 2 + 1 = 11.
    EXPECT_EQ(table[0].low, (5 << 1) | 1);
    EXPECT_EQ(table[1].low, 0);

    CheckResult inf = check(model, "inf{P.b}: x, v");
    EXPECT_TRUE(inf.found);
    const std::vector<SupInfBound>& infTable = model.checker->getBoundTable();
    EXPECT_TRUE(infTable[0].seen);
    // x > 2: raw bound 2 strict.
    EXPECT_EQ(infTable[0].high >> 1, 2);
    // Constant 2 with a clear lowest bit is the raw value 4, a strict bound: b is entered with x
    // above 2, never at 2.
    EXPECT_EQ(infTable[0].high & 1, 0);
    // An integer variable is stored as it is, without the strictness bit: v = 1 gives 1, not 2 or
    // 3.
    EXPECT_EQ(infTable[1].high, 1);

    // No state satisfies the condition: still found, nothing known.
    CheckResult none = check(model, "sup{v == 2}: x");
    EXPECT_TRUE(none.found);
    // The query before this one left seen set for its first entry, so a false value here also
    // shows that old answers are not carried over.
    EXPECT_FALSE(model.checker->getBoundTable()[0].seen);
}

TEST_F(CheckerRoutinesTest, AJobWithAStartStateSearchesFromThatState) {
    QueryModel model(lazyModel());
    // Does not go through check(), because the start state has to be attached between making the
    // job and running it.
    auto fromB = [&](const std::string& text) {
        job = model.job(text);
        SystemHandle system = model.checker->getSystem();
        SymbolicState* start = system->createInitialSymbolicState(nullptr);
        // Puts P in its second location by hand, without taking the edge. The assignment on that
        // edge does not run either, so the next line sets v to 1 to get the state the edge would
        // have led to.
        start->setLocation(0, system->getProcess(0)->getLocations()[1]);
        start->getVariables()[0] = 1;
        job->setStartState(start);
        return model.check(*job);
    };
    // b has no edge back, so a is out of reach from here, although an ordinary search finds P.a in
    // its very first state.
    EXPECT_FALSE(fromB("E<> P.a").found);
    EXPECT_TRUE(fromB("E<> P.b && v == 1").found);
    // The state outlives the compilation it was made for.
    EXPECT_TRUE(fromB("A[] v == 0").found);
    // The member would otherwise outlive model, which is a local of this body. Resetting it
    // releases the job while the model still exists.
    job.reset();
}

TEST_F(CheckerRoutinesTest, AScenarioThatCannotBeComposedDropsTheCompilation) {
    // This model checker keeps no model text to read the scenario's copy from.
    QueryModel model(lazyModel());
    RecordingJob scenario(property_t{1, 0, kindScenario, Ardun::expression_t::createConstant(1)});
    // Which exception is thrown is left open; what matters is the empty system handle afterwards.
    EXPECT_ANY_THROW(model.check(scenario));
    // The failed preparation dropped the compilation.
    EXPECT_FALSE(model.checker->getSystem());
}

TEST_F(CheckerRoutinesTest, ReachabilityAfterReachabilityKeepsTheCompilationAndLivenessCompilesAfresh) {
    Options options;
    options.reuse = true;
    QueryModel model(lazyModel(), options);
    EXPECT_TRUE(check(model, "E<> P.b").found);
    SystemHandle first = model.checker->getSystem();
    // A[] v == 0 is decided by searching for a state that breaks it, so it can share the
    // compilation made for E<> P.b. E[] P.a below asks for an endless run and gets a new one.
    EXPECT_TRUE(check(model, "A[] v == 0").found);
    EXPECT_EQ(model.checker->getSystem(), first);
    EXPECT_TRUE(check(model, "E[] P.a").found);
    EXPECT_NE(model.checker->getSystem(), first);
}

TEST_F(CheckerRoutinesTest, TheListFactoriesFollowTheRepresentation) {
    QueryModel model(boundedModel());
    pipeline::StageRegistry registry;
    struct Case {
        int representation;
        bool (*isWaitingList)(pipeline::Connectable*);
        bool (*isPassedList)(pipeline::Connectable*);
    };
    const Case cases[] = {
        {0,
         [](pipeline::Connectable* list) {
             // The first cast alone would also accept any class derived from CSSPassedWaitingList,
             // so the second one rules out CHPassedWaitingList explicitly.
             return dynamic_cast<CSSPassedWaitingList*>(list) != nullptr &&
                    dynamic_cast<CHPassedWaitingList*>(list) == nullptr;
         },
         [](pipeline::Connectable* list) {
             return dynamic_cast<CSSPassedList*>(list) != nullptr &&
                    dynamic_cast<CHPassedList*>(list) == nullptr;
         }},
        {1,
         [](pipeline::Connectable* list) {
             return dynamic_cast<CSSPassedWaitingList*>(list) != nullptr &&
                    dynamic_cast<CHPassedWaitingList*>(list) == nullptr;
         },
         [](pipeline::Connectable* list) {
             return dynamic_cast<CSSPassedList*>(list) != nullptr &&
                    dynamic_cast<CHPassedList*>(list) == nullptr;
         }},
        {2,
         [](pipeline::Connectable* list) {
             return dynamic_cast<CSSBitStateHashingPassedWaitingList*>(list) != nullptr;
         },
         [](pipeline::Connectable* list) { return dynamic_cast<BitStatePassedList*>(list) != nullptr; }},
        {3, [](pipeline::Connectable* list) { return dynamic_cast<CHPassedWaitingList*>(list) != nullptr; },
         [](pipeline::Connectable* list) { return dynamic_cast<CHPassedList*>(list) != nullptr; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.representation);
        // The factories are handed only a registry and a name, so the representation reaches them
        // through this global.
        compiledOptions.representation = test.representation;
        // The search order must not change the class of the list, so the same predicate is applied
        // for all three values.
        for (int order : {0, 1, 2}) {
            compiledOptions.order = order;
            std::unique_ptr<pipeline::Connectable> list(
                createPassedWaitingList(registry, "passed-waiting-list"));
            EXPECT_TRUE(test.isWaitingList(list.get()));
        }
        std::unique_ptr<pipeline::Connectable> passed(createPassedList(registry, "passed-list"));
        EXPECT_TRUE(test.isPassedList(passed.get()));
    }
    // A representation the options stored unchecked fails the query, not the server.
    compiledOptions.representation = 7;
    // If the factory returned a list instead of throwing, delete would free it; when it throws,
    // delete is never reached.
    EXPECT_THROW(delete createPassedWaitingList(registry, "passed-waiting-list"), SystemException);
    EXPECT_THROW(delete createPassedList(registry, "passed-list"), SystemException);
    // Restores the defaults, or representation 7 would still be set for tests that run later in
    // the same process.
    compiledOptions = Options();
}

TEST_F(CheckerRoutinesTest, AModelWithProgressMeasuresIsSweptExceptUnderBitStateHashing) {
    QueryModel model(sharedModel("production_line_progress_gantt.xml"));
    // Without progress measures in the compiled system the sweep line check below would have no
    // basis, so the test stops here.
    ASSERT_FALSE(lastCompiledSystem->getProgressMeasures().empty());
    EXPECT_TRUE(check(model, "E<> true").found);
    pipeline::StageRegistry registry;
    std::unique_ptr<pipeline::Connectable> swept(createPassedWaitingList(registry, "passed-waiting-list"));
    EXPECT_NE(dynamic_cast<CSSSweepLinePassedWaitingList*>(swept.get()), nullptr);
    // Only the representation changes while the compiled system stays the same, so this shows that
    // bit state hashing takes precedence over the sweep.
    compiledOptions.representation = 2;
    std::unique_ptr<pipeline::Connectable> bits(createPassedWaitingList(registry, "passed-waiting-list"));
    EXPECT_NE(dynamic_cast<CSSBitStateHashingPassedWaitingList*>(bits.get()), nullptr);
    compiledOptions = Options();
}

}  // namespace
