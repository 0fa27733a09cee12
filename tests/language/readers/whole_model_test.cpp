// One small model driven through the system builder as a reader would report it, then walked and
// printed back.
#include "language/readers/system_builder.h"

#include "language/model/system.h"
#include "language/model/system_visitor.h"
#include "support/scripted_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// The scripts below list one source statement per line.
//
// const int N = 2;
// typedef int[0,N-1] id_t;
// typedef struct { int a; bool b; } pair_t;
// chan go, a;
// int v[N];
// pair_t p = { 1, true };
// int g;
// int sum(int &r, const int k) {
//     int s = 0;
//     { int t = 1; s = t; }
//     for (i : id_t) { s += i; }
//     while (s > 10) s--;
//     if (s == k) { r = s; } else r = 0;
//     return s;
// }
// clang-format off
std::vector<ScriptedCall> globals() {
    // Operands come before the call that takes them. For int[0,N-1] the stack holds 0, N and 1;
    // REDUCE(2, ...) joins N and 1 into one expression, and typeBoundedInt takes the two bounds
    // left. declVar consumes its type, so typeDuplicate is needed before go, or a would have none.
    // The conditions of while and if stay on the stack until whileEnd and ifEnd take them, so the
    // bodies must leave the stack as they found it.
    return {
        TYPE(typeInt(1)), PUSH(exprNar(2)), STEP(-1, -1, declVar("N", true)),
        PUSH(exprNar(0)), PUSH(exprId("N")), PUSH(exprNar(1)), REDUCE(2, exprBinary(SUBTRACT)), STEP(-2, 1, typeBoundedInt(0)), STEP(0, -1, declTypeDef("id_t")),
        TYPE(typeInt(0)), STEP(0, -1, structField("a")), TYPE(typeBool(0)), STEP(0, -1, structField("b")), TYPE(typeStruct(0, 2)), STEP(0, -1, declTypeDef("pair_t")),
        TYPE(typeChannel(0)), STEP(0, 1, typeDuplicate()), STEP(0, -1, declVar("go", false)), STEP(0, -1, declVar("a", false)),
        TYPE(typeInt(0)), PUSH(exprId("N")), STEP(-1, 0, typeArrayOfSize(0)), STEP(0, -1, declVar("v", false)),
        TYPE(typeName(0, "pair_t")), PUSH(exprNar(1)), STEP(0, 0, declFieldInit("")), PUSH(exprTrue()), STEP(0, 0, declFieldInit("")), REDUCE(2, declInitialieserList(2)), STEP(-1, -1, declVar("p", true)),
        TYPE(typeInt(0)), STEP(0, -1, declVar("g", false)),
        TYPE(typeInt(0)), STEP(0, -1, declParameter("r", true)), TYPE(typeInt(1)), STEP(0, -1, declParameter("k", false)), TYPE(typeInt(0)), STEP(0, -1, declFuncBegin("sum")),
            TYPE(typeInt(0)), PUSH(exprNar(0)), STEP(-1, -1, declVar("s", true)),
            STEP(0, 0, openBlock()), TYPE(typeInt(0)), PUSH(exprNar(1)), STEP(-1, -1, declVar("t", true)),
                PUSH(exprId("s")), PUSH(exprId("t")), REDUCE(2, exprAssignment(ASSIGN)), STEP(-1, 0, exprStatement()),
            STEP(0, 0, closeBlock()),
            TYPE(typeName(0, "id_t")), STEP(0, -1, iterationBegin("i")), STEP(0, 0, openBlock()),
                PUSH(exprId("s")), PUSH(exprId("i")), REDUCE(2, exprAssignment(ASSIGN_ADD)), STEP(-1, 0, exprStatement()),
            STEP(0, 0, closeBlock()), STEP(0, 0, iterationEnd("i")),
            STEP(0, 0, whileBegin()), PUSH(exprId("s")), PUSH(exprNar(10)), REDUCE(2, exprBinary(GREATER)),
                PUSH(exprId("s")), REDUCE(1, exprPostDecrement()), STEP(-1, 0, exprStatement()),
            STEP(-1, 0, whileEnd()),
            STEP(0, 0, ifBegin()), PUSH(exprId("s")), PUSH(exprId("k")), REDUCE(2, exprBinary(EQUAL)),
                STEP(0, 0, openBlock()), PUSH(exprId("r")), PUSH(exprId("s")), REDUCE(2, exprAssignment(ASSIGN)), STEP(-1, 0, exprStatement()), STEP(0, 0, closeBlock()),
            STEP(0, 0, ifElse()),
                PUSH(exprId("r")), PUSH(exprNar(0)), REDUCE(2, exprAssignment(ASSIGN)), STEP(-1, 0, exprStatement()),
            STEP(-1, 0, ifEnd(true)),
            PUSH(exprId("s")), STEP(-1, 0, returnStatement(true)),
        STEP(0, 0, declFuncEnd())
    };
}

// P(const id_t pid, int &x) {
//     clock z;
//     locations idle { z <= 5 }, busy (committed, rate 3), done (urgent); branch point choice; init idle
//     idle -> busy  select e : id_t  guard z >= 1 && e == pid  sync go!  update x = sum(x, e)
//     busy -> choice  controllable, action act
//     choice -> done  probability 2
//     done -> idle  sync a?
// }
std::vector<ScriptedCall> templateP() {
    // The flags of procState tell whether an invariant and a rate lie on the stack: idle has the
    // first, busy the second. Marks such as procStateCommit look up a location by name and so
    // follow its procState. In sum(x, e) the function name lies below its two arguments, which is
    // why exprCallEnd(2) reduces three expressions. Labels must stay between procEdgeBegin and
    // procEdgeEnd of their edge.
    return {
        TYPE(typeName(1, "id_t")), STEP(0, -1, declParameter("pid", false)), TYPE(typeInt(0)), STEP(0, -1, declParameter("x", true)), STEP(0, 0, procBegin("P", true, "", "")),
        TYPE(typeClock()), STEP(0, -1, declVar("z", false)),
        PUSH(exprId("z")), PUSH(exprNar(5)), REDUCE(2, exprBinary(LESS_EQUAL)), STEP(-1, 0, procState("idle", true, false)),
        PUSH(exprNar(3)), STEP(-1, 0, procState("busy", false, true)),
        STEP(0, 0, procState("done", false, false)),
        STEP(0, 0, procStateCommit("busy")), STEP(0, 0, procStateUrgent("done")), STEP(0, 0, procBranchpoint("choice")), STEP(0, 0, procStateInit("idle")),
        STEP(0, 0, procEdgeBegin("idle", "busy", false, "")),
            TYPE(typeName(0, "id_t")), STEP(0, -1, procSelect("e")),
            PUSH(exprId("z")), PUSH(exprNar(1)), REDUCE(2, exprBinary(GREATER_EQUAL)), PUSH(exprId("e")), PUSH(exprId("pid")), REDUCE(2, exprBinary(EQUAL)), REDUCE(2, exprBinary(AND)), STEP(-1, 0, procGuard()),
            PUSH(exprId("go")), STEP(-1, 0, procSync(1)),
            PUSH(exprId("x")), PUSH(exprId("sum")), STEP(0, 0, exprCallBegin()), PUSH(exprId("x")), PUSH(exprId("e")), REDUCE(3, exprCallEnd(2)), REDUCE(2, exprAssignment(ASSIGN)), STEP(-1, 0, procUpdate()),
        STEP(0, 0, procEdgeEnd("idle", "busy")),
        STEP(0, 0, procEdgeBegin("busy", "choice", true, "act")), STEP(0, 0, procEdgeEnd("busy", "choice")),
        STEP(0, 0, procEdgeBegin("choice", "done", false, "")), PUSH(exprNar(2)), STEP(-1, 0, procProb()), STEP(0, 0, procEdgeEnd("choice", "done")),
        STEP(0, 0, procEdgeBegin("done", "idle", false, "")), PUSH(exprId("a")), STEP(-1, 0, procSync(0)), STEP(0, 0, procEdgeEnd("done", "idle")),
        STEP(0, 0, procEnd())
    };
}

// P1 = P(0, g); Q(const id_t k) = P(k, g); system P1 < Q;
// chan priority default < a, go; IO P1 { go!, a? }
// gantt G(k : id_t) { k == 0 -> 1 }; progress { g; g > 0 : v[0]; }
std::vector<ScriptedCall> systemLine() {
    // The parameter k of Q is declared before instantiationBegin, so that the argument k can be
    // resolved. P1 declares no parameters of its own and binds both of P's. For the IO line,
    // exprSync puts go and a aside, and declIO then counts 2 of them while taking nothing from the
    // stack. In the guarded progress measure the guard is pushed first and v[0] lies on top.
    return {
        STEP(0, 0, instantiationBegin("P1", 0, "P")), PUSH(exprNar(0)), PUSH(exprId("g")), STEP(-2, 0, instantiationEnd("P1", 0, "P", 2)),
        TYPE(typeName(1, "id_t")), STEP(0, -1, declParameter("k", false)), STEP(0, 0, instantiationBegin("Q", 1, "P")), PUSH(exprId("k")), PUSH(exprId("g")), STEP(-2, 0, instantiationEnd("Q", 1, "P", 2)),
        STEP(0, 0, process("P1")), STEP(0, 0, incProcPriority()), STEP(0, 0, process("Q")),
        PUSH(defaultChanPriority()), STEP(-1, 0, beginChanPriority()), PUSH(exprId("a")), STEP(-1, 0, addChanPriority('<')), PUSH(exprId("go")), STEP(-1, 0, addChanPriority(',')),
        PUSH(exprId("go")), STEP(-1, 0, exprSync(1)), PUSH(exprId("a")), STEP(-1, 0, exprSync(0)), STEP(0, 0, declIO("P1", 0, 2)),
        STEP(0, 0, ganttDeclStart("G")), TYPE(typeName(0, "id_t")), STEP(0, -1, ganttDeclSelect("k")),
            STEP(0, 0, ganttStart()), PUSH(exprId("k")), PUSH(exprNar(0)), REDUCE(2, exprBinary(EQUAL)), PUSH(exprNar(1)), STEP(-2, 0, ganttEntryEnd()),
        STEP(0, 0, ganttDeclEnd()),
        PUSH(exprId("g")), STEP(-1, 0, declProgress(false)),
        PUSH(exprId("g")), PUSH(exprNar(0)), REDUCE(2, exprBinary(GREATER)), PUSH(exprId("v")), PUSH(exprNar(0)), REDUCE(2, exprArray()), STEP(-2, 0, declProgress(true)),
        STEP(0, 0, modelDone())
    };
}
// clang-format on

// Records every visit as one line.
class RecordingVisitor : public SystemVisitor {
  public:
    // The flag is what visitTemplateBefore answers, so false gives a walk that stays outside the
    // templates.
    explicit RecordingVisitor(bool enterTemplates = true) : enterTemplates(enterTemplates) {}

    // Lines are appended and never cleared; a second walk needs a new visitor if its visits are to
    // be compared alone.
    std::vector<std::string> visits;

    void visitSystemBefore(TimedAutomataSystem&) override { visits.push_back("system"); }
    void visitSystemAfter(TimedAutomataSystem&) override { visits.push_back("end system"); }
    void visitVariable(variable_t& variable) override {
        visits.push_back("variable " + variable.uid.getName());
    }
    bool visitTemplateBefore(template_t& templ) override {
        visits.push_back("template " + templ.uid.getName());
        // On false the walk leaves out the variables, locations and edges of the template, and
        // visitTemplateAfter as well. The visit before it is still recorded.
        return enterTemplates;
    }
    void visitTemplateAfter(template_t& templ) override {
        visits.push_back("end template " + templ.uid.getName());
    }
    void visitLocation(location_t& location) override {
        visits.push_back("location " + location.uid.getName());
    }
    // Edges have no name, so they are recorded by number, counted from 0 within P.
    void visitEdge(edge_t& edge) override { visits.push_back("edge " + std::to_string(edge.nr)); }
    void visitInstance(instance_t& instance) override {
        visits.push_back("instance " + instance.uid.getName());
    }
    void visitProcess(instance_t& process) override { visits.push_back("process " + process.uid.getName()); }
    void visitFunction(function_t& function) override {
        visits.push_back("function " + function.uid.getName());
    }
    void visitTypedef(ident_t symbol) override { visits.push_back("typedef " + symbol.getName()); }
    void visitIODecl(ioDecl_t& declaration) override { visits.push_back("io " + declaration.instanceName); }
    void visitProgress(progress_t& progress) override {
        // A measure without a guard has an empty guard expression, which treeText writes as "-".
        visits.push_back("progress " + treeText(progress.guard) + " " + treeText(progress.measure));
    }
    void visitGantt(gantt_t& gantt) override { visits.push_back("gantt " + gantt.name); }

  private:
    bool enterTemplates;
};

// The test framework constructs a new fixture for each test, so the model is built afresh and no
// test sees what another did to it.
class WholeModel : public ::testing::Test {
  protected:
    // The order is needed: the template uses id_t, go and sum from the globals, and the system
    // line instantiates P. modelDone closes the last script, so the tests look at a finished
    // model.
    WholeModel() {
        run(globals());
        run(templateP());
        run(systemLine());
    }

    // The scripts define a single template, so the first one is P.
    template_t& templ() { return system.getTemplates().front(); }
    // Throws for an unknown name, so a missing instance fails the test by name and does not yield
    // a dangling reference.
    instance_t& instance(const std::string& name) {
        for (instance_t& candidate : system.instances) {
            if (candidate.uid.getName() == name) return candidate;
        }
        throw std::logic_error("no instance " + name);
    }

    TimedAutomataSystem system;
    // Has to follow system, from which it is built; both exist before the constructor body runs
    // the scripts.
    ScriptedBuilder<SystemBuilder> run{system};
};

TEST_F(WholeModel, IsBuiltWithoutDiagnosticsAndLeavesOnlyTheGlobalScope) {
    // The streamed part is evaluated when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.errors().empty()) << run.errors().front();
    EXPECT_TRUE(run.warnings().empty());
    // The function, its blocks, the template, its edges and the gantt chart have all closed their
    // scopes. One frame too many would mean that a begin call lacks its end.
    EXPECT_EQ(1u, run.builder.frames.size());
    EXPECT_EQ(system.getGlobals().frame, run.builder.frames.back());
    // No expression and no type is left over, so the scripts gave the calls exactly the operands
    // they took.
    EXPECT_EQ(0u, run.depth());
    EXPECT_TRUE(run.builder.types.empty());
}

TEST_F(WholeModel, TemplateHoldsItsLocationsAndLabelledEdges) {
    template_t& p = templ();
    ASSERT_EQ(3u, p.locations.size());
    EXPECT_EQ("LOCATION (idle, z <= 5)", p.locations[0].toString());
    EXPECT_EQ("COMMITTED(LOCATION)", treeText(p.locations[1].uid.getType()));
    EXPECT_EQ("3", treeText(p.locations[1].exponentialRate));
    EXPECT_EQ("URGENT(LOCATION)", treeText(p.locations[2].uid.getType()));
    EXPECT_EQ(p.locations[0].uid, p.init);
    ASSERT_EQ(1u, p.branchpoints.size());

    ASSERT_EQ(4u, p.edges.size());
    const edge_t& chosen = p.edges[0];
    // The text shows both ends of the edge with their invariants; busy has none, hence the empty
    // place after its comma. The labels follow in the order guard, synchronisation, update.
    EXPECT_EQ("EDGE (LOCATION (idle, z <= 5) LOCATION (busy, ))\n\tz >= 1 && e == pid, go!, x = sum(x, e)",
              chosen.toString());
    ASSERT_EQ(1u, chosen.select.getSize());
    // The type keeps its name id_t and its bound as written: SUBTRACT(N, 1) is not folded to 1,
    // although N is the constant 2.
    EXPECT_EQ("CONSTANT(LABEL(id_t=RANGE(INT, 0, SUBTRACT(N, 1))))", treeText(chosen.select[0].getType()));
    // The guard is a conjunction: index 1 is e == pid and index 0 in it is e. Equal symbols show
    // that e was resolved in the edge's own scope.
    EXPECT_EQ(chosen.select[0], chosen.guard[1][0].getSymbol());
    EXPECT_EQ("1", treeText(chosen.prob));

    const edge_t& controllable = p.edges[1];
    EXPECT_TRUE(controllable.control);
    EXPECT_EQ("act", controllable.actname);
    // An end of an edge is either a location or a branch point, and the other pointer is null.
    // Code that follows dst must therefore test it first; here the target is the branch point in
    // dstb.
    EXPECT_EQ(&p.branchpoints[0], controllable.dstb);
    EXPECT_EQ(nullptr, controllable.dst);
    // This edge was given no labels, so guard and update are the constant 1, while the
    // synchronisation stays empty and has no default.
    EXPECT_EQ("1", treeText(controllable.guard));
    EXPECT_EQ("1", treeText(controllable.assign));
    EXPECT_TRUE(controllable.sync.empty());

    const edge_t& weighted = p.edges[2];
    // The same rule at the source: srcb is set and src is null. The weight 2 replaces the default
    // probability of 1.
    EXPECT_EQ(&p.branchpoints[0], weighted.srcb);
    EXPECT_EQ(nullptr, weighted.src);
    EXPECT_EQ("2", treeText(weighted.prob));
    EXPECT_EQ("SYNC(a)", treeText(p.edges[3].sync));
    EXPECT_EQ(0, p.edges[3].sync.getSync());
}

TEST_F(WholeModel, SystemLineBindsInstancesProcessesAndPriorities) {
    instance_t& partial = instance("Q");
    // Q has one parameter of its own, k, still open, and binds both parameters of P. The printed
    // parameters start with k and go on with pid and x of the template.
    EXPECT_EQ(1u, partial.unbound);
    EXPECT_EQ(2u, partial.arguments);
    EXPECT_EQ(&templ(), partial.templ);
    EXPECT_EQ("const id_t k, const id_t pid, int &x", partial.printParameters());
    EXPECT_EQ("k, g", partial.printArguments());
    // The mapping pairs P's parameters with the arguments: pid gets Q's own k, and x gets the
    // global g. k itself has no entry because nothing is bound to it.
    EXPECT_EQ("pid = k\nx = g\n", partial.printMapping());
    EXPECT_EQ("pid = 0\nx = g\n", instance("P1").printMapping());

    ASSERT_EQ(2u, system.getProcesses().size());
    EXPECT_EQ("PROCESS", kindName(system.getProcesses().front().uid.getType().getKind()));
    // Q is listed with k unbound, so it stands for a set of processes over the values of id_t,
    // whereas the fully bound P1 is a single process.
    EXPECT_EQ("PROCESS_SET", kindName(system.getProcesses().back().uid.getType().getKind()));
    // The "<" between them raises the level once: P1 is listed at 0 and Q at 1.
    EXPECT_EQ(0, system.getProcPriority("P1"));
    EXPECT_EQ(1, system.getProcPriority("Q"));
    EXPECT_TRUE(system.hasPriorities());

    ASSERT_EQ(1u, system.getChanPriorities().size());
    // "<" opens a higher level and "," stays on the same one, so a and go share a priority above
    // the default.
    EXPECT_EQ("chan priority default < a, go", system.getChanPriorities().front().toString());

    const ioDecl_t& io = system.getGlobals().iodecls.front();
    EXPECT_EQ("P1", io.instanceName);
    // The direction given to exprSync sorts the channels: go with 1 becomes an output and a with 0
    // an input. Neither goes to csp.
    EXPECT_EQ(1u, io.outputs.size());
    EXPECT_EQ(1u, io.inputs.size());
    EXPECT_TRUE(io.csp.empty());

    const gantt_t& gantt = system.getGlobals().ganttCharts.front();
    EXPECT_EQ(1u, gantt.parameters.getSize());
    ASSERT_EQ(1u, gantt.mapping.size());
    EXPECT_EQ("EQUAL(k, 0)", treeText(gantt.mapping.front().predicate));
    // Q also has a parameter named k. Comparing the symbols shows that the predicate refers to the
    // chart's own k.
    EXPECT_EQ(gantt.parameters[0], gantt.mapping.front().predicate[0].getSymbol());
}

TEST_F(WholeModel, WalkVisitsEverythingInDeclarationOrder) {
    RecordingVisitor visitor;
    system.accept(visitor);
    // The variable t(0) comes first although the script does not declare it. After the globals and
    // the template come the instances, where P itself is listed ahead of P1 and Q, and then the
    // processes. The locals and parameters of sum are not visited on their own.
    EXPECT_EQ((std::vector<std::string>{"system",
                                        "variable t(0)",
                                        "variable N",
                                        "typedef id_t",
                                        "typedef pair_t",
                                        "variable go",
                                        "variable a",
                                        "variable v",
                                        "variable p",
                                        "variable g",
                                        "function sum",
                                        "template P",
                                        "variable z",
                                        "location idle",
                                        "location busy",
                                        "location done",
                                        "edge 0",
                                        "edge 1",
                                        "edge 2",
                                        "edge 3",
                                        "end template P",
                                        "instance P",
                                        "instance P1",
                                        "instance Q",
                                        "process P1",
                                        "process Q",
                                        "io P1",
                                        "progress - g",
                                        "progress GREATER(g, 0) ARRAY_INDEX(v, 0)",
                                        "gantt G",
                                        "end system"}),
              visitor.visits);
}

TEST_F(WholeModel, WalkSkippingTemplatesStillVisitsTheGlobalRest) {
    RecordingVisitor visitor(false);
    system.accept(visitor);
    // Compared with the full walk, everything from z to "end template P" is gone. Instances,
    // processes and the remaining global declarations are reached all the same.
    EXPECT_EQ(
        (std::vector<std::string>{
            "system",         "variable t(0)", "variable N",   "typedef id_t",
            "typedef pair_t", "variable go",   "variable a",   "variable v",
            "variable p",     "variable g",    "function sum", "template P",
            "instance P",     "instance P1",   "instance Q",   "process P1",
            "process Q",      "io P1",         "progress - g", "progress GREATER(g, 0) ARRAY_INDEX(v, 0)",
            "gantt G",        "end system"}),
        visitor.visits);
}

TEST_F(WholeModel, PrintsBackAsModelText) {
    // The comparison is exact, so spaces and blank lines count. Expressions are printed as they
    // were built, N - 1 and v[N], not as values. The variable t(0), which the walk visits, is
    // absent from the text.
    EXPECT_EQ(
        "// constants\n"
        "const int N = 2;\n"
        "\n"
        "// type definitions\n"
        "typedef int[0,N - 1] id_t;\n"
        "typedef struct a:int b:bool pair_t;\n"
        "\n"
        "// variables\n"
        "chan go;\n"
        "chan a;\n"
        "int v[N];\n"
        "pair_t p = {1, true};\n"
        "int g;\n"
        "\n"
        "// functions\n"
        "int sum(int &r, const int k)\n"
        "{\n"
        "    int s = 0;\n"
        "    int t = 1;\n"
        "    s = t;\n"
        "\n"
        "    for (i : id_t)\n"
        "{\n"
        "        s += i;\n"
        "    }\n"
        "    while(s > 10)\n"
        "    {\n"
        "        s--;    }\n"
        "    if (s == k)\n"
        "    {\n"
        "        r = s;\n"
        "    }else {\n"
        "        r = 0;    }\n"
        "    return s;\n"
        "}\n"
        "\n",
        system.getGlobals().printDeclarations(true));
    // The template prints its clock but not its parameters, locations or edges. The heading for
    // constants appears with nothing below it, while type definitions and functions, of which P
    // has none, get no heading.
    EXPECT_EQ("// constants\n\n\n// variables\nclock z;\n\n", templ().printDeclarations(false));
}

}  // namespace
}  // namespace Ardun::testing
