// The distance heuristic: the static analysis of how far each edge is from the goal, the estimates
// the stage writes into "#dist", the Graphviz file, the settings from the environment, and searches
// ordered by the estimate, which reach every goal the plain search reaches.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "explorer/distance_filter.h"
#include "explorer/property_values.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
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

// Distance of an edge or location from which the analysis knows no way to the goal. The stage
// writes the same value into "#dist" for a successor it defers.
constexpr int32_t infinite = DistanceAnalysis::infinite;

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name(name) {
        // The old value is copied into a string before the change, because setenv may invalidate
        // the pointer from getenv. If the variable was unset, previous stays empty, which keeps
        // unset apart from an empty value.
        if (const char* old = std::getenv(name)) previous = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // Nested objects unwind in reverse order, so a test's own setting gives way to the default
        // before the value from outside the test comes back.
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

  private:
    // Kept as a pointer, not copied, so the text must outlive the object; the callers pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

// The settings the tests assume unless they say otherwise.
struct DefaultDistanceSettings {
    // Unsets the variables so that settings of the machine can't shift the expected numbers. A
    // test must create this before its own ScopedEnvironment objects, or it would wipe their
    // values.
    ScopedEnvironment edge{"KALVEX_DIST_EDGE", std::nullopt};
    ScopedEnvironment process{"KALVEX_DIST_PROC", std::nullopt};
    ScopedEnvironment processL{"KALVEX_DIST_PROCL", std::nullopt};
    ScopedEnvironment processE{"KALVEX_DIST_PROCE", std::nullopt};
    ScopedEnvironment clocks{"KALVEX_DIST_CLOCKS", std::nullopt};
    ScopedEnvironment cost{"KALVEX_DIST_COST", std::nullopt};
    ScopedEnvironment weight{"KALVEX_DIST_XCOST", std::nullopt};
    ScopedEnvironment map{"KALVEX_DIST_MAP", std::nullopt};
};

// P walks l0 -> l1 -> l2 -> l3; Z has one step that nothing needs.
std::string chainModel() {
    return nta("",
               templ("P", "", "",
                     location("l0") + location("l1") + location("l2") + location("l3") + init("l0") +
                         transition("l0", "l1") + transition("l1", "l2") + transition("l2", "l3")) +
                   templ("Z", "", "", location("z0") + location("z1") + init("z0") + transition("z0", "z1")),
               "system P, Z;");
}

// P's edge writes v and sends on c, guarded by w; Q receives on c; R writes w; S reads v and writes w.
// A, B, C and D are copies of I, which writes nothing anyone reads.
std::string variableModel() {
    return nta(
        "int v; int w; int u; chan c;",
        templ("P", "", "",
              location("p0") + location("p1") + init("p0") +
                  transition("p0", "p1",
                             {{"guard", "w == 1"}, {"synchronisation", "c!"}, {"assignment", "v = 1"}})) +
            templ("Q", "", "",
                  location("q0") + location("q1") + init("q0") +
                      transition("q0", "q1", {{"synchronisation", "c?"}})) +
            templ("R", "", "",
                  location("r0") + location("r1") + init("r0") +
                      transition("r0", "r1", {{"assignment", "w = 1"}})) +
            templ("S", "", "",
                  location("s0") + location("s1") + init("s0") +
                      transition("s0", "s1", {{"guard", "v == 1"}, {"assignment", "w = 0"}})) +
            templ("I", "", "",
                  location("i0") + init("i0") + transition("i0", "i0", {{"assignment", "u = 0"}})),
        "A = I(); B = I(); C = I(); D = I(); system P, Q, R, S, A, B, C, D;");
}

ExpressionHandle goalOf(CompiledSystem& model, const std::string& formula) {
    // The caller owns the result. Where a test passes goalOf(...).get() straight to setGoal, the
    // goal dies at the end of that statement, so the pointer is good only during the call.
    return model.compiler->buildFormula(model.query("E<> " + formula)[0], nullptr);
}

const Process& processNamed(CompiledSystem& model, const std::string& name) {
    for (const ProcessHandle& process : model.system->getStaticProcesses())
        if (process->name == name) return *process;
    throw std::runtime_error("no process " + name);
}

// "source->target" of every edge of the process, with its distance.
std::map<std::string, int32_t> edgeDistances(CompiledSystem& model, const std::string& process) {
    // Keyed by location names, so two edges between the same locations would share one entry and
    // the later one would win.
    std::map<std::string, int32_t> distances;
    for (const EdgeHandle& edge : processNamed(model, process).getEdges())
        distances[edge->source->getName() + "->" + edge->target->getName()] = edge->distance;
    return distances;
}

const Edge* edgeOf(CompiledSystem& model, const std::string& process, const std::string& source) {
    // Returns the first edge that leaves the named location, which is enough while the sources
    // asked for have a single outgoing edge.
    for (const EdgeHandle& edge : processNamed(model, process).getEdges())
        if (edge->source->getName() == source) return edge.get();
    throw std::runtime_error("no edge from " + source);
}

std::string fileText(const std::string& path) {
    // A file that can't be opened gives an empty string, so a missing graph shows up as a failed
    // comparison.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A distance stage over a compiled model, started for the goal; what it passes on is kept.
struct DistanceStage {
    DistanceStage(CompiledSystem& model, const std::string& formula, bool targetOrder = true) : model(model) {
        // The variable must be added before it can be looked up, and the properties and the sink
        // must be set before start. TARGET_ORDER carries a null value: its presence is what
        // switches the stage on.
        model.system->addDistVariable();
        distance = model.system->findVariable("#dist");
        goal = goalOf(model, formula);
        filter.setProperty(property::SYSTEM, model.system.get());
        filter.setProperty(property::EXPRESSION, goal.get());
        if (targetOrder) filter.setProperty(property::TARGET_ORDER, nullptr);
        filter.setSink(&kept);
        filter.start();
    }
    // Puts a clone of `source` as the successor over the edge; the "#dist" it was given, or nullopt
    // when it did not pass.
    std::optional<int32_t> step(SymbolicState& source, const Edge* edge) {
        const Edge* const edges[] = {edge, nullptr};
        // The clone leaves the source usable for further steps, and lets last() serve as a source
        // although the sink holds it. Whether the successor passed is read from the growth of the
        // sink's list, not from the result of put.
        Successor successor{source.clone(), edges, {}};
        const size_t before = kept.states.size();
        filter.put(&successor);
        if (kept.states.size() == before) return std::nullopt;
        return distance->getValue(*kept.states.back());
    }
    // Stepping on from this state carries its "#dist" along, which is how tests see estimates add
    // up. It needs a step that passed before it, since the list must not be empty.
    SymbolicState* last() { return kept.states.back(); }

    CompiledSystem& model;
    Variable* distance;
    // Declared before the filter so that it is destroyed after it: the filter is given only a raw
    // pointer.
    ExpressionHandle goal;
    DistanceFilter filter;
    KeepingSink kept;
};

}  // namespace

TEST(DistanceAnalysis, ALocationGoalGivesItsEnteringEdgesOneAndEachEdgeBeforeThemThreeMore) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(chainModel());
    DistanceAnalysis analysis(*model.system);
    EXPECT_TRUE(analysis.setGoal(goalOf(model, "P.l3").get()));
    // The edge into l3 gets 1, and each edge before it adds the default edge distance of 3: 1,
    // then 1 + 3 = 4, then 4 + 3 = 7.
    EXPECT_EQ(edgeDistances(model, "P"),
              (std::map<std::string, int32_t>{{"l0->l1", 7}, {"l1->l2", 4}, {"l2->l3", 1}}));
    EXPECT_EQ(edgeDistances(model, "Z"), (std::map<std::string, int32_t>{{"z0->z1", infinite}}));
    const std::vector<Location*>& locations = processNamed(model, "P").getLocations();
    EXPECT_EQ(locations[0]->distance, 7);
    EXPECT_EQ(locations[2]->distance, 1);
    // A location takes the distance of its outgoing edge, so l3 is infinite although it is the
    // goal: no edge leaves it.
    EXPECT_EQ(locations[3]->distance, infinite);

    // Text without digits reads as 0.
    ScopedEnvironment garbage("KALVEX_DIST_EDGE", "abc");
    DistanceAnalysis flat(*model.system);
    flat.setGoal(goalOf(model, "P.l3").get());
    EXPECT_EQ(edgeDistances(model, "P"),
              (std::map<std::string, int32_t>{{"l0->l1", 1}, {"l1->l2", 1}, {"l2->l3", 1}}));
}

TEST(DistanceAnalysis, AVariableGoalReachesWritersPartnersAndTheWritersOfWhatTheyRead) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(variableModel());
    DistanceAnalysis analysis(*model.system);
    EXPECT_TRUE(analysis.setGoal(goalOf(model, "v == 1").get()));
    // P writes v itself and gets 1, and Q, its partner on c, gets 2. R and S write w, which P's
    // guard reads, and get 3. S counts although it sets w to 0 and the guard wants 1: the analysis
    // goes by who writes a variable, not by the value. A writes only u, which none of the others
    // reads.
    EXPECT_EQ(edgeOf(model, "P", "p0")->distance, 1);
    EXPECT_EQ(edgeOf(model, "Q", "q0")->distance, 2);
    EXPECT_EQ(edgeOf(model, "R", "r0")->distance, 3);
    EXPECT_EQ(edgeOf(model, "S", "s0")->distance, 3);
    EXPECT_EQ(edgeOf(model, "A", "i0")->distance, infinite);
}

TEST(DistanceAnalysis, AnEdgeWithoutAReachablePartnerIsNeverEnabled) {
    DefaultDistanceSettings defaults;
    // P's step needs a receiver on c that Q only offers from a location it never reaches.
    CompiledSystem model(
        nta("chan c; int v;",
            templ("P", "", "",
                  location("p0") + location("p1") + init("p0") +
                      transition("p0", "p1", {{"synchronisation", "c!"}, {"assignment", "v = 1"}})) +
                templ("Q", "", "",
                      location("q0") + location("q1") + init("q0") +
                          transition("q1", "q0", {{"synchronisation", "c?"}})),
            "system P, Q;"));
    DistanceAnalysis analysis(*model.system);
    // Asked before setGoal, so enabledness is settled when the analysis is built. Q starts in q0
    // and nothing enters q1, so the receiving edge is out of reach, P's edge is disabled and p1
    // stays unmarked.
    EXPECT_FALSE(analysis.isEnabled(*edgeOf(model, "P", "p0")));
    EXPECT_FALSE(processNamed(model, "P").getLocations()[1]->distanceMark);
    analysis.setGoal(goalOf(model, "v == 1").get());
    // The edge writes v and would get 1 as a writer of the goal variable, but a disabled edge gets
    // no distance.
    EXPECT_EQ(edgeOf(model, "P", "p0")->distance, infinite);
}

TEST(DistanceAnalysis, SettingsOutsideTheIntRangeOrNegativeAreErrorsNotExits) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(chainModel());
    for (const char* name :
         {"KALVEX_DIST_EDGE", "KALVEX_DIST_PROC", "KALVEX_DIST_PROCL", "KALVEX_DIST_PROCE"}) {
        for (const char* value : {"99999999999", "-1"}) {
            ScopedEnvironment setting(name, value);
            try {
                DistanceAnalysis analysis(*model.system);
                // ADD_FAILURE records the fault and lets the loops go on, so one run reports each
                // setting that was wrongly accepted.
                ADD_FAILURE() << name << "=" << value << " was accepted";
            } catch (const SystemException& error) {
                EXPECT_EQ(std::string(error.what()), std::string("Error reading \"") + name + "\" variable");
            }
        }
    }
    // Leading blanks and a plus sign are skipped and reading stops at the first character that is
    // not a digit, so the result is 7.
    ScopedEnvironment sloppy("KALVEX_DIST_PROC", "  +7 apples");
    EXPECT_EQ(readDistanceSetting("KALVEX_DIST_PROC", 1, false), 7);
    ScopedEnvironment tooLarge("KALVEX_DIST_XCOST", "99999999999");
    // When the constructor throws, the pointer stays null and the delete does nothing. If it
    // doesn't throw, the expectation fails and the delete frees the stage.
    DistanceStage* stage = nullptr;
    EXPECT_THROW(stage = new DistanceStage(model, "P.l3"), SystemException);
    delete stage;
}

TEST(DistanceFilter, EstimatesAreTwiceTheTargetDistanceFirstAndThenAddIt) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(chainModel());
    DistanceStage stage(model, "P.l3");
    EXPECT_TRUE(stage.filter.isActive());
    SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
    // l1 is 4 from the goal.
    EXPECT_EQ(stage.step(*initial, edgeOf(model, "P", "l0")), 8);
    // With a step cost of 0 and a weight of 1, the first estimate is 4 + 1 * 4 = 8. The next
    // starts from that 8 instead of the distance and adds the weighted distance of l2, 8 + 1 * 1 =
    // 9.
    EXPECT_EQ(stage.step(*stage.last(), edgeOf(model, "P", "l1")), 9);
    initial->release();
}

TEST(DistanceFilter, StepCostAndWeightEnterTheEstimate) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(chainModel());
    ScopedEnvironment cost("KALVEX_DIST_COST", "10");
    ScopedEnvironment weight("KALVEX_DIST_XCOST", "2");
    // Both variables must be set by now, because building the stage also starts the filter.
    DistanceStage stage(model, "P.l3");
    SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
    // 10 + 4, plus 2 * 4; then 10 + 22, plus 2 * 1.
    EXPECT_EQ(stage.step(*initial, edgeOf(model, "P", "l0")), 22);
    EXPECT_EQ(stage.step(*stage.last(), edgeOf(model, "P", "l1")), 34);
    initial->release();
}

TEST(DistanceFilter, ASuccessorWithNoKnownWayToTheGoalIsDeferredNotDropped) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(chainModel());
    DistanceStage stage(model, "P.l3");
    SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
    // Z's target z1 has no outgoing edge and so no distance. The value infinite, not nullopt,
    // shows that the successor still passed through.
    EXPECT_EQ(stage.step(*initial, edgeOf(model, "Z", "z0")), infinite);
    // Its successors stay deferred, even toward the goal.
    EXPECT_EQ(stage.step(*stage.last(), edgeOf(model, "P", "l0")), infinite);
    initial->release();
}

TEST(DistanceFilter, WithoutATargetOrderNothingChangesAndNoMapIsWritten) {
    DefaultDistanceSettings defaults;
    const std::string path = testing::TempDir() + "distance_map_unrequested.dot";
    // A file left by an earlier run would make the check at the end fail, so it is removed first.
    std::remove(path.c_str());
    ScopedEnvironment map("KALVEX_DIST_MAP", path);
    CompiledSystem model(chainModel());
    DistanceStage stage(model, "P.l3", false);
    EXPECT_FALSE(stage.filter.isActive());
    SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
    // The same step gives infinite when the stage is active; here "#dist" keeps its initial 0.
    EXPECT_EQ(stage.step(*initial, edgeOf(model, "Z", "z0")), 0);
    initial->release();
    struct stat status {};
    // A nonzero result from stat means that no file exists at the path, although KALVEX_DIST_MAP
    // names it.
    EXPECT_NE(stat(path.c_str(), &status), 0);
}

TEST(DistanceFilter, AGoalWithoutSeedsLeavesTheStageInactive) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(
        nta("clock x;", templ("P", "", "", location("a") + init("a") + transition("a", "a")), "system P;"));
    // The goal names only a clock, so the analysis has no edge to start from. The stage stays
    // inactive although the target order was requested, and successors keep 0 instead of being
    // marked infinite.
    DistanceStage stage(model, "x > 3");
    EXPECT_FALSE(stage.filter.isActive());
    SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
    EXPECT_EQ(stage.step(*initial, edgeOf(model, "P", "a")), 0);
    initial->release();
}

TEST(DistanceMap, TheGraphListsRelevantProcessesTheirLinksAndTheIrrelevantOnesThreeALine) {
    DefaultDistanceSettings defaults;
    const std::string path = testing::TempDir() + "distance_map_golden.dot";
    ScopedEnvironment map("KALVEX_DIST_MAP", path);
    {
        // The inner scope closes the stream, so the old text is on disk before the stage writes
        // its graph.
        std::ofstream stale(path);
        stale << "an older, longer text that must not survive the new graph\n";
    }
    CompiledSystem model(variableModel());
    // Building the stage is enough to write the graph; no step is needed. The numbers in brackets
    // match the distances of the variable goal test: 1 for P, 2 for Q, 3 for R and S. Blue links
    // run from a process to what it writes or sends on, green ones from what it reads or receives
    // on. The variable u is left out, since only irrelevant processes touch it.
    DistanceStage stage(model, "v == 1");
    // Two characters \n inside the labels are Graphviz line breaks.
    EXPECT_EQ(fileText(path), R"(digraph distances {
  params[shape=box,label="Edge distance       = 3\nProcess distance   = 1\nProcess L distance = 0\nProcess E distance = 0\nAnalysing clocks   : 0\nIrrelevant processes:\nA, B, C,\nD."];
  subgraph cluste_procs {
    node [shape=ellipse,style=filled];
    proc0[label="P\n(L=2,E=1)\n[1:1]"];
    proc1[label="Q\n(L=2,E=1)\n[2:2]"];
    proc2[label="R\n(L=2,E=1)\n[3:3]"];
    proc3[label="S\n(L=2,E=1)\n[3:3]"];
  }
  subgraph cluste_vars {
    node [shape=rectangle,color=blue];
    var1[label="v"];
    var2[label="w"];
  }
  subgraph cluste_chans {
    node [shape=diamond,color=red];
    chan1[label="c"];
  }
  edge[style=bold,color=blue,weight=100];
    proc0 -> var1;
    proc0 -> chan1;
  edge [style=solid,color=darkgreen,weight=1];
    var2 -> proc0;
  edge[style=bold,color=blue,weight=100];
  edge [style=solid,color=darkgreen,weight=1];
    chan1 -> proc1;
  edge[style=bold,color=blue,weight=100];
    proc2 -> var2;
  edge [style=solid,color=darkgreen,weight=1];
  edge[style=bold,color=blue,weight=100];
    proc3 -> var2;
  edge [style=solid,color=darkgreen,weight=1];
    var1 -> proc3;
}
)");
}

TEST(DistanceMap, APathThatCannotBeWrittenLeavesTheStageWorking) {
    DefaultDistanceSettings defaults;
    CompiledSystem model(chainModel());
    ScopedEnvironment map("KALVEX_DIST_MAP", testing::TempDir() + "no-such-folder/map.dot");
    DistanceStage stage(model, "P.l3");
    // The failed write neither throws out of the constructor nor turns the estimates off.
    EXPECT_TRUE(stage.filter.isActive());
}

namespace {

// Global because the cost function receives nothing but the state. It belongs to the model
// searched last, so search sets it anew before each run, and two searches must not overlap.
Variable* distanceVariable = nullptr;

// The order by target distance: the smallest "#dist" first.
int32_t distanceCost(const SymbolicState& state) {
    return distanceVariable->getValue(const_cast<SymbolicState&>(state));
}

void useDistanceStage(pipeline::StageRegistry& registry) {
    // Registered for plain searches too. Without TARGET_ORDER the stage stays inactive there, so
    // the two kinds of search differ only in their order.
    registry.set("distance-filter", createDistanceFilter);
}

struct GuidedResult {
    bool reached;
    int32_t expanded;
};

// Breadth first, or (guided) ordered by "#dist" with the distance stage in the chain.
GuidedResult search(CompiledSystem& model, const std::string& formula, bool guided) {
    // Tests search the same model twice, so this call has to tolerate a variable that is already
    // there. It comes before the harness is built over the system.
    model.system->addDistVariable();
    distanceVariable = model.system->findVariable("#dist");
    SearchOptions options;
    options.silent = false;
    options.order = guided ? 2 : 0;
    SearchHarness harness(*model.system, options, useDistanceStage);
    if (guided) {
        // Both properties go to the chain after the harness has built it and before the search
        // runs. The first makes the stage write "#dist", the second makes the search order read
        // it.
        harness.chain->setProperty(property::TARGET_ORDER, nullptr);
        harness.chain->setProperty(property::PRIORITYFUNCTION, propertyValueOf(distanceCost));
    }
    ExpressionHandle goal = goalOf(model, formula);
    goal->accept(harness.queryInfo);
    base::Handle<CountingJob> job(new CountingJob());
    job->addExpression(Ardun::expression_t(), goal);
    const bool reached = harness.search(*job);
    // The job's progress calls serve as the measure of how many states were expanded.
    return GuidedResult{reached, job->progressCalls};
}

}  // namespace

TEST(GuidedSearch, TheEstimateLeadsStraightToADeepGoalPastIrrelevantSteps) {
    DefaultDistanceSettings defaults;
    // P walks six steps to its goal; Q counts j round 0..7 on its own.
    auto step = [](int32_t i) {
        // Appended: GCC takes "l" + std::to_string(i) for an overlapping copy.
        std::string name = "l";
        name += std::to_string(i);
        return name;
    };
    std::string steps;
    for (int32_t i = 0; i < 6; ++i)
        steps += transition(step(i), step(i + 1));
    std::string locations;
    for (int32_t i = 0; i <= 6; ++i)
        locations += location(step(i));
    CompiledSystem model(
        nta("int[0,7] j;",
            templ("P", "", "", locations + init("l0") + steps) +
                templ("Q", "", "",
                      location("q") + init("q") + transition("q", "q", {{"assignment", "j = (j + 1) % 8"}})),
            "system P, Q;"));
    const GuidedResult plain = search(model, "P.l6", false);
    const GuidedResult guided = search(model, "P.l6", true);
    EXPECT_TRUE(plain.reached);
    EXPECT_TRUE(guided.reached);
    // One expansion for each of l0 to l6 at most. Q's step leads nowhere near the goal, so its
    // successors get an infinite estimate and wait behind P's.
    EXPECT_LE(guided.expanded, 7);
    // Breadth first mixes P's steps with Q's. Levels 0 to 4 alone hold 1 + 2 + 3 + 4 + 5 = 15
    // states, and the goal lies on level 6, so the plain search passes 2 * 7 = 14.
    EXPECT_GT(plain.expanded, 2 * guided.expanded);
}

TEST(GuidedSearch, GoalsTheAnalysisCannotSeeTheWayToAreStillReached) {
    DefaultDistanceSettings defaults;
    struct Case {
        const char* why;
        std::string model;
        const char* goal;
    };
    // In each case the estimate is infinite or missing somewhere on the way to the goal, so a
    // stage that dropped such states, or a search that skipped them, would wrongly report the goal
    // as unreachable.
    const Case cases[] = {
        // After either write the writer stands where no edge leads on: the analysis gives that state
        // no way to the goal, yet the other process's write completes it.
        {"two writers that end in dead ends",
         nta("int v;",
             templ("P", "", "",
                   location("a") + location("b") + init("a") +
                       transition("a", "b", {{"assignment", "v = v + 1"}})) +
                 templ("Q", "", "",
                       location("c") + location("d") + init("c") +
                           transition("c", "d", {{"assignment", "v = v + 1"}})),
             "system P, Q;"),
         "v == 2"},
        // Q's invariant stops time until Q leaves: a step no distance leads to.
        {"an invariant of another process",
         nta("clock x;",
             templ("P", "", "",
                   location("a") + location("goal") + init("a") +
                       transition("a", "goal", {{"guard", "x >= 5"}})) +
                 templ("Q", "", "",
                       location("hold", {{"invariant", "x <= 2"}}) + location("free") + init("hold") +
                           transition("hold", "free")),
             "system P, Q;"),
         "P.goal"},
        // Only clocks in the goal: no seed at all.
        {"a goal over clocks only",
         nta("clock x;",
             templ("P", "", "",
                   location("a", {{"invariant", "x <= 9"}}) + init("a") +
                       transition("a", "a", {{"guard", "x >= 4"}})),
             "system P;"),
         "x >= 7"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.why);
        CompiledSystem model(test.model);
        // The plain search first confirms that the goal can be reached at all, so a failure of the
        // guided one alone points to the estimates or the order.
        EXPECT_TRUE(search(model, test.goal, false).reached);
        EXPECT_TRUE(search(model, test.goal, true).reached);
    }
}
