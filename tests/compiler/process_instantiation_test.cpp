/*
 * Checks how templates become processes: which processes a template yields, in what order, and
 * what variables, edges, locations and priorities they carry. Most tests compile a whole model and
 * inspect the static processes of its System. The last two go on to call instantiateProcess on a
 * dynamic template of the compiled model, and check that the spawned processes bring their own
 * extended variables and leave the static ones untouched. Process and edge order matters
 * throughout, because the tests address both by position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/runtime_errors.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// Keeps the System's own order, so comparing the result also checks the order in which processes
// were made.
std::vector<std::string> processNames(const System& system) {
    std::vector<std::string> names;
    for (const ProcessHandle& process : system.getStaticProcesses())
        names.push_back(process->name);
    return names;
}

TEST(ProcessInstantiationTest, AProcessSetBecomesOneProcessPerValueEachWithItsOwnLocals) {
    // id has no argument on the system line, so its range int[0,2] is expanded into three
    // processes.
    CompiledSystem model(
        nta("", templ("P", "const int[0,2] id", "int[0,5] x = id;", location("a") + init("a")), "system P;"));
    EXPECT_EQ((std::vector<std::string>{"P(0)", "P(1)", "P(2)"}), processNames(*model.system));
    for (const char* name : {"P(0).x", "P(1).x", "P(2).x"})
        EXPECT_NE(nullptr, model.system->findVariable(name)) << name;
    // The initialiser x = id is evaluated per process: with id bound to 1, P(1).x starts at 1.
    EXPECT_EQ(1, model.system->findVariable("P(1).x")->getInitialValue());
    // The bound parameter is recorded as a name and its value in text form.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"id", "1"}}),
              model.system->getStaticProcesses()[1]->localDeclarations);
    EXPECT_EQ("P", model.system->getStaticProcesses()[1]->templateName);
}

TEST(ProcessInstantiationTest, TheFirstUnboundParameterIsTheOuterLoop) {
    // With a as the outer loop, b changes fastest: Q(0,1) comes before Q(1,0).
    CompiledSystem model(nta(
        "", templ("Q", "const int[0,1] a, const int[0,1] b", "", location("l") + init("l")), "system Q;"));
    EXPECT_EQ((std::vector<std::string>{"Q(0,0)", "Q(0,1)", "Q(1,0)", "Q(1,1)"}),
              processNames(*model.system));
}

TEST(ProcessInstantiationTest, ProcessesKeepTheDeclaredPriorityOfTheirName) {
    CompiledSystem model(nta("chan c;",
                             templ("P", "const int[0,1] k", "", location("a") + init("a")) +
                                 templ("R", "", "", location("a") + init("a")),
                             "system R < P;"));
    const std::vector<ProcessHandle>& processes = model.system->getStaticProcesses();
    ASSERT_EQ(3u, processes.size());
    // R forms the leftmost group of "system R < P" and gets 0. P gets 1, and both processes
    // expanded from it share that number.
    EXPECT_EQ(0, processes[0]->priority);
    EXPECT_EQ(1, processes[1]->priority);
    EXPECT_EQ(1, processes[2]->priority);
}

// Edge 1 enters the branch point with a select of two values; edges 2 and 3 leave it, each with a
// select of two values; edge 4 leaves a branch point no edge enters.
TEST(ProcessInstantiationTest, AnEdgeThroughABranchPointIsJoinedWithEveryOutgoingEdgeAndSelectValue) {
    // Transitions are numbered from 0 in the order written here, and the checks below rely on
    // those numbers. Reordering them changes the expected entries.
    const std::string body = location("a") + location("b") + branchpoint("bp") + branchpoint("unused") +
                             init("a") + transition("a", "b") +
                             transition("a", "bp", {{"select", "i : int[0,1]"}, {"assignment", "n = i"}}) +
                             transition("bp", "a", {{"select", "j : int[0,1]"}, {"assignment", "m = j"}}) +
                             transition("bp", "b", {{"select", "k : int[0,1]"}}) + transition("unused", "b");
    CompiledSystem model(nta("int[0,1] n, m;", templ("P", "", "", body), "system P;"));
    const std::vector<EdgeHandle>& edges = model.system->getStaticProcesses()[0]->getEdges();
    // One direct edge, plus two incoming select values times two outgoing values for each of edges
    // 2 and 3: 1 + 4 + 4 = 9. Edge 4 adds nothing, since no edge leads into its branch point.
    ASSERT_EQ(9u, edges.size());
    EXPECT_EQ(0, edges[0]->branch);
    ASSERT_EQ(1u, edges[0]->getReferences().size());

    std::vector<std::vector<int32_t>> entries;
    // Position 0 holds the direct edge from a to b, which has a single reference and is checked
    // above.
    for (size_t e = 1; e < edges.size(); ++e) {
        const Edge& edge = *edges[e];
        EXPECT_EQ(2, edge.branch);
        ASSERT_EQ(2u, edge.getReferences().size());
        // A joined edge lists the outgoing half first and the incoming half second, although the
        // incoming update is the one that runs first.
        const Edge::Reference& outgoing = edge.getReferences()[0];
        const Edge::Reference& incoming = edge.getReferences()[1];
        EXPECT_EQ(1, incoming.number);
        entries.push_back({outgoing.number, outgoing.values.at(0), incoming.values.at(0)});
        // The target comes from the outgoing half (edge 2 leads to a, edge 3 to b), while the
        // source comes from the incoming half.
        EXPECT_EQ(outgoing.number == 2 ? "a" : "b", edge.target->getName());
        EXPECT_EQ("a", edge.source->getName());
    }
    // Per outgoing edge, each incoming select value with each of the outgoing edge's values.
    EXPECT_EQ((std::vector<std::vector<int32_t>>{
                  {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}, {3, 0, 0}, {3, 1, 0}, {3, 0, 1}, {3, 1, 1}}),
              entries);
    // The incoming update runs before the outgoing one (an absent one is the constant 1).
    EXPECT_EQ("n := 0, m := 1", edges[2]->getAssignmentText());
    // edges[8] is the last entry, {3, 1, 1}: the incoming half sets n to i = 1, and edge 3 has no
    // update of its own.
    EXPECT_EQ("n := 1, 1", edges[8]->getAssignmentText());
}

TEST(ProcessInstantiationTest, LocationsGetTheirFlagsInvariantsAndTheProcessItsInitialLocation) {
    CompiledSystem model(nta("clock x;",
                             templ("P", "", "",
                                   location("idle") + location("busy", {{"invariant", "x <= 3"}}, "urgent") +
                                       location("hot", {}, "committed") + init("busy")),
                             "system P;"));
    const Process& process = *model.system->getStaticProcesses()[0];
    ASSERT_EQ(3u, process.getLocations().size());
    const Location& idle = *process.getLocations()[0];
    const Location& busy = *process.getLocations()[1];
    const Location& hot = *process.getLocations()[2];
    // busy is the second location declared, so taking the first one as the initial location would
    // fail here.
    EXPECT_EQ(&busy, process.initialLocation);
    EXPECT_FALSE(idle.isUrgent() || idle.isCommitted());
    EXPECT_TRUE(busy.isUrgent());
    EXPECT_TRUE(hot.isCommitted());
    EXPECT_EQ("", idle.getInvariantText());
    // A location without an invariant label still has an invariant expression, a constant one, so
    // it can be used without a null check.
    ASSERT_TRUE(idle.getInvariant()->isConstant());
    EXPECT_NE(std::string::npos, busy.getInvariantText().find("x <= 3")) << busy.getInvariantText();
    EXPECT_FALSE(busy.getInvariant()->isTrivial());
    EXPECT_TRUE(idle.getCostRate()->isConstant());
}

TEST(ProcessInstantiationTest, AReversedProcessSetRangeIsACompileError) {
    // The range is int[1,N] with N = 0, so the bounds turn out reversed once the constant N is
    // evaluated.
    LoadedModel model(
        nta("const int N = 0;", templ("P", "const int[1,N] id", "", location("a") + init("a")), "system P;"));
    try {
        model.compile();
        FAIL() << "compiled";
    } catch (const CompileError& error) {
        EXPECT_STREQ("$Upper_bound_must_be_larger_than_lower_bound", error.what());
    }
}

// A dynamic template: each spawned process has its own extended cells, after every static one.
TEST(ProcessInstantiationTest, ASpawnedProcessHasPriorityMinusOneAndCellsAfterAllStaticOnes) {
    CompiledSystem model(nta("dynamic D(int v); int[0,3] g;",
                             templ("D", "int v", "int[0,9] w = 2; clock c;", location("s") + init("s")) +
                                 templ("P", "", "", location("a") + init("a")),
                             "system P;"));
    // Taken before the spawn, so it serves both as the lower limit for the new indices and as the
    // count that must not change.
    const auto staticCells = static_cast<int32_t>(model.system->getStaticVariables().size());
    Ardun::template_t& dynamicTemplate = *model.document->findDynamicTemplate("D");
    // Calls the compiler directly instead of going through System::spawn, so no concrete state is
    // involved.
    ProcessHandle spawned = model.compiler->instantiateProcess(dynamicTemplate, {7});
    EXPECT_EQ("D(7)", spawned->name);
    EXPECT_EQ("D", spawned->templateName);
    EXPECT_EQ(-1, spawned->priority);
    EXPECT_EQ(0, spawned->dynamicTemplate);
    ASSERT_EQ(1u, spawned->parameters.size());
    ASSERT_EQ(1u, spawned->intVariables.size());
    ASSERT_EQ(1u, spawned->clocks.size());
    // Indices below staticCells belong to static variables; a spawned cell placed there would
    // share a slot with one of them.
    EXPECT_GE(static_cast<int32_t>(spawned->parameters[0]->getIndex()), staticCells);
    EXPECT_GE(static_cast<int32_t>(spawned->intVariables[0]->getIndex()), staticCells);
    EXPECT_TRUE(spawned->intVariables[0]->isExtended());
    EXPECT_EQ(staticCells, static_cast<int32_t>(model.system->getStaticVariables().size()));
    // The System holds the same object as the returned handle, not a copy, and has put it at the
    // end of its list.
    EXPECT_EQ(spawned.get(), model.system->getExtendedProcesses().back().get());
}

// A loop over live processes compiled while a process is spawned keeps its two variables in that
// process: a static variable added now would drop every spawned process.
TEST(ProcessInstantiationTest, LoopVariablesOfASpawnedProcessAreItsOwnExtendedVariables) {
    // The quantifier sits in a guard of D itself, so its code is compiled when a D is spawned, not
    // with the static process P.
    CompiledSystem model(nta(
        "dynamic D(int v);",
        templ("D", "int v", "int[0,9] w;",
              location("s") + init("s") + transition("s", "s", {{"guard", "forall (q : D) (q.w >= 0)"}})) +
            templ("P", "", "", location("a") + init("a")),
        "system P;"));
    const size_t staticCells = model.system->getStaticVariables().size();
    ProcessHandle first = model.compiler->instantiateProcess(*model.document->findDynamicTemplate("D"), {1});
    ProcessHandle second = model.compiler->instantiateProcess(*model.document->findDynamicTemplate("D"), {2});
    EXPECT_EQ(staticCells, model.system->getStaticVariables().size());
    // The declared w comes first, followed by the two variables that the loop needs.
    ASSERT_EQ(3u, first->intVariables.size());
    EXPECT_EQ("FORALL", first->intVariables[1]->getName());
    EXPECT_EQ("FORALLCOUNTER", first->intVariables[2]->getName());
    EXPECT_TRUE(first->intVariables[1]->isExtended());
    EXPECT_EQ(2u, model.system->getExtendedProcesses().size());
    // The second process gets its own w and loop variables rather than sharing those of the first.
    EXPECT_EQ(3u, second->intVariables.size());
}

}  // namespace
