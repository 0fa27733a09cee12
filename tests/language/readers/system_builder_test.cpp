/*
 * Feeds SystemBuilder with hand-written sequences of builder calls, without a parser in between,
 * and checks the resulting model together with the errors and warnings. The fixture holds one
 * TimedAutomataSystem and a ScriptedBuilder that applies the calls to it; successive scripts
 * continue from the state the last one left. PUSH adds an expression and TYPE a type, while the
 * two numbers of STEP give the change in the count of expressions and of types. Order matters
 * throughout: operands precede the call that takes them, parameters precede procBegin, and labels
 * follow the item they belong to.
 */
#include "language/readers/system_builder.h"

#include "language/model/system.h"
#include "support/model_declarations.h"
#include "support/scripted_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

class SystemBuilderTest : public ::testing::Test {
  protected:
    // P(const int a, const int b) with the locations L0 and L1; chan c; int x.
    void declareTemplateP() {
        // The channel c and the variable x are declared before procBegin, so they are global,
        // while a and b are collected as parameters and taken over by P. There is no procEnd here:
        // callers go on adding locations and edges to the open template, and those that need the
        // global scope again must close it themselves.
        run({TYPE(typeChannel(0)), STEP(0, -1, declVar("c", false)), TYPE(typeInt(0)),
             STEP(0, -1, declVar("x", false)), TYPE(typeInt(1)), STEP(0, -1, declParameter("a", false)),
             TYPE(typeInt(1)), STEP(0, -1, declParameter("b", false)),
             STEP(0, 0, procBegin("P", true, "", "")), STEP(0, 0, procState("L0", false, false)),
             STEP(0, 0, procState("L1", false, false))});
    }
    // A chart S with the instance lines A and B.
    void openChartS() {
        // An instance line is opened first and named by the next call, so the two calls must stay
        // paired. The chart is left open for further items, and its frame then holds the two
        // symbols A and B.
        run({STEP(0, 0, procBegin("S", false, "universal", "invariant")), STEP(0, 0, procInstanceLine()),
             STEP(0, 0, instanceName("A", false)), STEP(0, 0, procInstanceLine()),
             STEP(0, 0, instanceName("B", false))});
    }
    // Ordinary templates are searched before dynamic ones, as the two are kept in separate lists.
    // A missing name throws, which fails the test with that name instead of handing out an invalid
    // reference.
    template_t& templateNamed(const std::string& name) {
        for (template_t& candidate : system.getTemplates()) {
            if (candidate.uid.getName() == name) return candidate;
        }
        for (template_t& candidate : system.dynamicTemplates) {
            if (candidate.uid.getName() == name) return candidate;
        }
        throw std::logic_error("no template " + name);
    }
    // The result follows the ordering of the set, not the order in which a script listed the
    // symbols. Comparisons with two names, such as M and N, depend on that.
    static std::vector<std::string> names(const std::set<ident_t>& symbols) {
        std::vector<std::string> result;
        for (const ident_t& symbol : symbols)
            result.push_back(symbol.getName());
        return result;
    }

    TimedAutomataSystem system;
    // Declared after system because it is constructed from it; members are initialised in the
    // order of their declaration.
    ScriptedBuilder<SystemBuilder> run{system};
};

TEST_F(SystemBuilderTest, ALocationTakesItsRateFromTheTopAndItsInvariantFromBelow) {
    declareTemplateP();
    // The invariant is pushed first and the rate second, which puts the 4 on top. Both flags are
    // true, so two expressions are taken. Swapping the reads would make x the rate without any
    // error.
    run({PUSH(exprId("x")), PUSH(exprNar(4)), STEP(-2, 0, procState("L2", true, true))});
    const location_t& location = templateNamed("P").locations.back();
    EXPECT_EQ("x", treeText(location.invariant));
    EXPECT_EQ("4", treeText(location.exponentialRate));
    // Numbering starts at 0, so after L0 and L1 the new location gets 2.
    EXPECT_EQ(2, location.nr);
}

TEST_F(SystemBuilderTest, ALocationMarkedCommittedStaysCommitted) {
    declareTemplateP();
    // The second mark on L0 is refused and the first stays. The initial location behaves
    // differently: it may be set again without an error, and the later call, naming L0, replaces
    // L1.
    run({STEP(0, 0, procStateCommit("L0")), STEP(0, 0, procStateUrgent("L0")),
         STEP(0, 0, procStateInit("L1")), STEP(0, 0, procStateInit("L0"))});
    EXPECT_EQ((std::vector<std::string>{"$States_cannot_be_committed_and_urgent_at_the_same_time"}),
              run.errors());
    const template_t& p = templateNamed("P");
    EXPECT_EQ("COMMITTED(LOCATION)", treeText(p.locations[0].uid.getType()));
    EXPECT_EQ(p.locations[0].uid, p.init);
}

TEST_F(SystemBuilderTest, LabelsOfAFailedEdgeLandNowhere) {
    declareTemplateP();
    // Counted while P is still open. The failed edge must close whatever scope it opened, or later
    // names would be looked up in a leftover frame.
    const size_t scopes = run.builder.frames.size();
    // The labels of the failed edge still take their operands off the stack. The literal 7 marks
    // its guard, update and probability, so a 7 found in the first edge would show that a label
    // landed on the wrong one.
    run({STEP(0, 0, procEdgeBegin("L0", "L1", false, "")), PUSH(exprId("x")), STEP(-1, 0, procGuard()),
         STEP(0, 0, procEdgeEnd("L0", "L1")),
         // The source is no location: everything labelled up to the end is dropped.
         STEP(0, 0, procEdgeBegin("nowhere", "L1", false, "")), PUSH(exprNar(0)), PUSH(exprNar(1)),
         STEP(-2, 1, typeBoundedInt(0)), STEP(0, -1, procSelect("s")), PUSH(exprId("c")),
         STEP(-1, 0, procSync(1)), PUSH(exprNar(7)), STEP(-1, 0, procGuard()), PUSH(exprNar(7)),
         STEP(-1, 0, procUpdate()), PUSH(exprNar(7)), STEP(-1, 0, procProb()),
         STEP(0, 0, procEdgeEnd("nowhere", "L1"))});
    EXPECT_EQ((std::vector<std::string>{"$No_such_location_or_branchpoint_(source)"}), run.errors());
    EXPECT_EQ(scopes, run.builder.frames.size());
    const template_t& p = templateNamed("P");
    ASSERT_EQ(1u, p.edges.size());
    const edge_t& edge = p.edges.front();
    // The guard is the edge's own x. The other fields keep what an unlabelled edge has: "1" for
    // update and probability, no synchronisation and no select variables.
    EXPECT_EQ("x", treeText(edge.guard));
    EXPECT_EQ("1", treeText(edge.assign));
    EXPECT_EQ("1", treeText(edge.prob));
    EXPECT_TRUE(edge.sync.empty());
    EXPECT_EQ(0u, edge.select.getSize());
}

TEST_F(SystemBuilderTest, SelectVariablesAreConstantsOfTheEdgeScope) {
    declareTemplateP();
    // The select variable has the same name as the global x, which gives a warning and not an
    // error. Its type was built with prefix 0, yet the edge stores it as a constant over 0 to 3.
    run({STEP(0, 0, procEdgeBegin("L0", "L1", false, "")), PUSH(exprNar(0)), PUSH(exprNar(3)),
         STEP(-2, 1, typeBoundedInt(0)), STEP(0, -1, procSelect("x")), PUSH(exprId("x")),
         STEP(-1, 0, procUpdate()), STEP(0, 0, procEdgeEnd("L0", "L1"))});
    EXPECT_EQ((std::vector<std::string>{"x $shadows_a_variable"}), run.warnings());
    const edge_t& edge = templateNamed("P").edges.front();
    ASSERT_EQ(1u, edge.select.getSize());
    EXPECT_EQ("CONSTANT(RANGE(INT, 0, 3))", treeText(edge.select[0].getType()));
    // Comparing symbols, not names, shows that the x in the update is the select variable; the
    // global x would print the same.
    EXPECT_EQ(edge.select[0], edge.assign.getSymbol());
}

TEST_F(SystemBuilderTest, ATemplateNamedAsAChartIsAChart) {
    // The name must be listed before procBegin, which decides there between chart and automaton. C
    // and T are begun with the same arguments, so the list alone makes the difference; for the
    // automaton the type "existential" is dropped.
    run.builder.chartNames.push_back("C");
    run({STEP(0, 0, procBegin("C", true, "existential", "")), STEP(0, 0, hasPrechart(true)),
         STEP(0, 0, procEnd()), STEP(0, 0, procBegin("T", true, "existential", "")), STEP(0, 0, procEnd())});
    const template_t& chart = templateNamed("C");
    EXPECT_FALSE(chart.isTA);
    EXPECT_EQ("existential", chart.type);
    EXPECT_TRUE(chart.hasPrechart);
    EXPECT_EQ("LSC_INSTANCE", kindName(chart.uid.getType().getKind()));
    const template_t& automaton = templateNamed("T");
    EXPECT_TRUE(automaton.isTA);
    EXPECT_EQ("", automaton.type);
}

TEST_F(SystemBuilderTest, AnInstanceLineNamedWithArgumentsStandsForThatInstance) {
    // P's first parameter bounds an array, so what its argument reads is restricted.
    run({TYPE(typeInt(1)), STEP(0, -1, declParameter("a", false)), TYPE(typeInt(1)),
         STEP(0, -1, declParameter("b", false)), STEP(0, 0, procBegin("P", true, "", "")), TYPE(typeInt(0)),
         PUSH(exprId("a")), STEP(-1, 0, typeArrayOfSize(0)), STEP(0, -1, declVar("v", false)),
         STEP(0, 0, procEnd()), TYPE(typeInt(1)), PUSH(exprNar(1)), STEP(-1, -1, declVar("K", true))});
    openChartS();
    // The arguments lie between instanceNameBegin and instancNameEnd, which takes both and forms
    // the name "P(K,2)". The second line names P without arguments although P has two parameters;
    // that gives the error, but the line is still added.
    run({STEP(0, 0, procInstanceLine()), STEP(0, 0, instanceNameBegin("P")), PUSH(exprId("K")),
         PUSH(exprNar(2)), STEP(-2, 0, instancNameEnd("P", 2)), STEP(0, 0, procInstanceLine()),
         STEP(0, 0, instanceName("P", false))});
    EXPECT_EQ((std::vector<std::string>{"$Wrong_number_of_arguments_in_instance_line_name"}), run.errors());

    template_t& chart = templateNamed("S");
    ASSERT_EQ(4u, chart.instanceLines.size());
    const instanceLine_t& bound = chart.instanceLines[2];
    EXPECT_EQ("P(K,2)", bound.uid.getName());
    // The symbol in the chart's frame points at the stored line itself, not at a copy. A container
    // that moved its elements as it grew would leave this pointer dangling.
    EXPECT_EQ(&bound, chart.frame[chart.frame.getIndexOf("P(K,2)")].getData());
    EXPECT_EQ("INSTANCE_LINE", kindName(bound.uid.getType().getKind()));
    EXPECT_EQ("a = K\nb = 2\n", bound.printMapping());
    EXPECT_EQ(2u, bound.arguments);
    EXPECT_EQ(&templateNamed("P"), bound.templ);
    // K is bound to the restricted parameter a and so becomes restricted too. The 2 for b
    // contributes nothing, being a literal bound to an unrestricted parameter.
    EXPECT_EQ((std::vector<std::string>{"K"}), names(bound.restricted));

    const instanceLine_t& unbound = chart.instanceLines[3];
    EXPECT_EQ("P", unbound.uid.getName());
    EXPECT_EQ(3, unbound.nr);
    EXPECT_EQ(nullptr, unbound.templ);
}

TEST_F(SystemBuilderTest, ArgumentsOfAnUnknownTemplateAreDropped) {
    const size_t scopes = run.builder.frames.size();
    // The argument has to leave the stack even though there is no template to bind it to;
    // otherwise the next call would find a stray 1 among its operands.
    run({STEP(0, 0, instantiationBegin("I", 0, "Nope")), PUSH(exprNar(1)),
         STEP(-1, 0, instantiationEnd("I", 0, "Nope", 1))});
    openChartS();
    run({STEP(0, 0, procInstanceLine()), STEP(0, 0, instanceNameBegin("Nope")), PUSH(exprNar(1)),
         STEP(-1, 0, instancNameEnd("Nope", 1)), STEP(0, 0, procEnd())});
    EXPECT_EQ((std::vector<std::string>{"$Not_a_template"}), run.errors());
    EXPECT_EQ(scopes, run.builder.frames.size());
    EXPECT_TRUE(system.instances.empty());
    // The two symbols are A and B: the line with the unknown template has added none to the frame.
    EXPECT_EQ(2u, templateNamed("S").frame.getSize());
}

TEST_F(SystemBuilderTest, ChartItemsGetTheirLabels) {
    declareTemplateP();
    run({STEP(0, 0, procEnd())});
    openChartS();
    // The call with names creates an item, and the later call of the same name without them
    // attaches the label. The condition is asked to be hot inside the prechart, which is answered
    // with a warning and a cold condition. The update gets no label at all.
    run({STEP(0, 0, procMessage("A", "B", 10, true)), PUSH(exprId("c")), STEP(-1, 0, procMessage(1)),
         STEP(0, 0, procCondition({"A", "B"}, 20, true, true)), PUSH(exprId("x")),
         STEP(-1, 0, procCondition()), STEP(0, 0, procLscUpdate("B", 30, false)), STEP(0, 0, procEnd())});
    EXPECT_EQ((std::vector<std::string>{"$In_the_prechart_all_conditions_are_cold"}), run.warnings());
    template_t& chart = templateNamed("S");
    ASSERT_EQ(1u, chart.messages.size());
    EXPECT_EQ("SYNC(c)", treeText(chart.messages[0].label));
    // The 1 passed with the label is the direction of the synchronisation and is kept in the
    // expression, next to the channel.
    EXPECT_EQ(1, chart.messages[0].label.getSync());
    EXPECT_TRUE(chart.messages[0].isInPrechart);
    ASSERT_EQ(1u, chart.conditions.size());
    EXPECT_FALSE(chart.conditions[0].isHot);
    EXPECT_EQ("x", treeText(chart.conditions[0].label));
    EXPECT_EQ(2u, chart.conditions[0].anchors.size());
    ASSERT_EQ(1u, chart.updates.size());
    // An update that was never labelled holds the constant 1, so readers of the chart need not
    // handle an empty expression here.
    EXPECT_EQ("1", treeText(chart.updates[0].label));
    EXPECT_TRUE(chart.isInvariantChart());
}

TEST_F(SystemBuilderTest, LabelsOfFailedChartItemsLandNowhere) {
    declareTemplateP();
    run({STEP(0, 0, procEnd())});
    openChartS();
    // The first three items succeed and get recognisable labels; the failing ones carry the
    // literal 9. A 9 in one of the checks below would mean that a failed item left its predecessor
    // open for labels.
    run({STEP(0, 0, procMessage("A", "B", 10, false)), PUSH(exprId("c")), STEP(-1, 0, procMessage(1)),
         STEP(0, 0, procCondition({"A"}, 10, false, false)), PUSH(exprId("x")), STEP(-1, 0, procCondition()),
         STEP(0, 0, procLscUpdate("A", 10, false)), PUSH(exprId("x")), STEP(-1, 0, procLscUpdate()),
         // Each of these fails; its label must not replace the one above.
         STEP(0, 0, procMessage("Z", "B", 20, false)), PUSH(exprNar(9)), STEP(-1, 0, procMessage(0)),
         STEP(0, 0, procCondition({"Z", "A", "Y"}, 20, false, false)), PUSH(exprNar(9)),
         STEP(-1, 0, procCondition()), STEP(0, 0, procLscUpdate("Z", 20, false)), PUSH(exprNar(9)),
         STEP(-1, 0, procLscUpdate())});
    // The message gives one error and the update one. The condition gives two, because its anchors
    // Z and Y are looked up separately and the valid A between them does not stop the check.
    EXPECT_EQ(
        (std::vector<std::string>{"$No_such_instance_line_(source)", "$No_such_instance_line_(anchor)",
                                  "$No_such_instance_line_(anchor)", "$No_such_instance_line_(anchor)"}),
        run.errors());
    const template_t& chart = templateNamed("S");
    ASSERT_EQ(1u, chart.messages.size());
    ASSERT_EQ(1u, chart.conditions.size());
    ASSERT_EQ(1u, chart.updates.size());
    EXPECT_EQ("SYNC(c)", treeText(chart.messages[0].label));
    EXPECT_EQ("x", treeText(chart.conditions[0].label));
    EXPECT_EQ("x", treeText(chart.updates[0].label));
}

TEST_F(SystemBuilderTest, ALabelOfOneKindOfItemNeverLandsOnAnotherItem) {
    // An edge of P, then a chart whose message, condition and update carry edge labels, and whose
    // message label follows an update: each label belongs to the item reported last or to none.
    declareTemplateP();
    // The update 5 arrives after procEdgeEnd has closed the edge, so it is dropped and the edge
    // keeps its default of 1.
    run({STEP(0, 0, procEdgeBegin("L0", "L1", false, "")), PUSH(exprId("x")), STEP(-1, 0, procGuard()),
         STEP(0, 0, procEdgeEnd("L0", "L1")), PUSH(exprNar(5)), STEP(-1, 0, procUpdate()),
         STEP(0, 0, procEnd())});
    openChartS();
    // The guard 7 is ignored without closing the message, so the label c after it still arrives.
    // The second message label comes while an update is current and would change the direction
    // from 1 to 0 if it landed. The condition label 3 comes before any condition exists.
    run({STEP(0, 0, procMessage("A", "B", 10, false)), PUSH(exprNar(7)), STEP(-1, 0, procGuard()),
         PUSH(exprId("c")), STEP(-1, 0, procMessage(1)), STEP(0, 0, procLscUpdate("A", 20, false)),
         PUSH(exprId("c")), STEP(-1, 0, procMessage(0)), PUSH(exprNar(3)), STEP(-1, 0, procCondition()),
         STEP(0, 0, procCondition({"A"}, 30, false, true)), PUSH(exprNar(4)), STEP(-1, 0, procLscUpdate()),
         STEP(0, 0, procEnd())});
    // Stray labels are dropped silently: neither an edge label inside a chart nor one after the
    // edge counts as an error.
    EXPECT_TRUE(run.errors().empty());
    const edge_t& edge = templateNamed("P").edges.front();
    EXPECT_EQ("x", treeText(edge.guard));
    EXPECT_EQ("1", treeText(edge.assign));
    const template_t& chart = templateNamed("S");
    EXPECT_EQ("SYNC(c)", treeText(chart.messages[0].label));
    EXPECT_EQ(1, chart.messages[0].label.getSync());
    EXPECT_EQ("1", treeText(chart.updates[0].label));
    EXPECT_EQ("1", treeText(chart.conditions[0].label));
}

TEST_F(SystemBuilderTest, ProcessesListedBeforeALessThanKeepTheLowerPriority) {
    for (const char* name : {"A", "B", "C"}) {
        run({STEP(0, 0, procBegin(name, true, "", "")), STEP(0, 0, procEnd())});
    }
    // The priority is a running level that starts at 0, and a process takes the level in force
    // when it is listed. incProcPriority therefore affects C, but not A and B before it.
    run({STEP(0, 0, process("A")), STEP(0, 0, process("B")), STEP(0, 0, incProcPriority()),
         STEP(0, 0, process("C"))});
    EXPECT_EQ(0, system.getProcPriority("A"));
    EXPECT_EQ(0, system.getProcPriority("B"));
    EXPECT_EQ(1, system.getProcPriority("C"));
    EXPECT_TRUE(system.hasPriorities());
    EXPECT_EQ(3u, system.getProcesses().size());
}

TEST_F(SystemBuilderTest, AnInstantiationRestrictsWhatItsBoundArgumentsRead) {
    // const int M = 2; const int N = M; P(const int n) { int v[n]; } I = P(N);
    run({TYPE(typeInt(1)), PUSH(exprNar(2)), STEP(-1, -1, declVar("M", true)), TYPE(typeInt(1)),
         PUSH(exprId("M")), STEP(-1, -1, declVar("N", true)), TYPE(typeInt(1)),
         STEP(0, -1, declParameter("n", false)), STEP(0, 0, procBegin("P", true, "", "")), TYPE(typeInt(0)),
         PUSH(exprId("n")), STEP(-1, 0, typeArrayOfSize(0)), STEP(0, -1, declVar("v", false)),
         STEP(0, 0, procEnd()), STEP(0, 0, instantiationBegin("I", 0, "P")), PUSH(exprId("N")),
         STEP(-1, 0, instantiationEnd("I", 0, "P", 1))});
    EXPECT_TRUE(run.errors().empty());
    // n is restricted because it gives the size of v. This is settled inside P, before the
    // instantiation looks at its arguments.
    EXPECT_EQ((std::vector<std::string>{"n"}), names(templateNamed("P").restricted));
    const instance_t& instance = system.instances.front();
    // The argument N is bound to the restricted n, and following its initialiser adds M. Stopping
    // at the direct argument would lose M.
    EXPECT_EQ((std::vector<std::string>{"M", "N"}), names(instance.restricted));
    EXPECT_EQ("n = N\n", instance.printMapping());
}

TEST_F(SystemBuilderTest, DynamicTemplatesAreDeclaredThenDefined) {
    // The declaration has two parameters, one of them a clock by value, which is refused. The
    // definition repeats only a, so the counts differ, 2 against 1, and the second error follows.
    run({TYPE(typeInt(0)), STEP(0, -1, declParameter("a", false)), TYPE(typeClock()),
         STEP(0, -1, declParameter("t", false)), STEP(0, 0, declDynamicTemplate("D")), TYPE(typeInt(0)),
         STEP(0, -1, declParameter("a", false)), STEP(0, 0, procBegin("D", true, "", "")),
         STEP(0, 0, procState("L", false, false)), STEP(0, 0, procEnd())});
    EXPECT_EQ(
        (std::vector<std::string>{
            "Parameters to a dynamic template must be either booleans or integers and cannot be references",
            "Inconsistent parameters"}),
        run.errors());
    EXPECT_TRUE(system.getTemplates().empty());
    // Despite both errors the template is declared and then defined, with its location in place.
    // It keeps the two parameters of the declaration, and it is listed among the dynamic templates
    // instead of the ordinary ones.
    const template_t& dynamic = templateNamed("D");
    EXPECT_TRUE(dynamic.isDefined);
    EXPECT_EQ(1u, dynamic.locations.size());
    EXPECT_EQ(2u, dynamic.parameters.getSize());
}

// Integers and booleans, by value or by reference, and references to anything but a broadcast channel;
// no constant reference (its argument may be a value with no cell of its own), refused with a message
// of its own.
TEST(SystemBuilderDynamicTemplates, ParameterTypesTheyTake) {
    const char* const refused =
        "Parameters to a dynamic template must be either booleans or integers and cannot be references";
    const char* const constantReference = "Parameters to a dynamic template cannot be constant references";
    // The numbers in the type calls are prefix bits: 1 for const, 2 for urgent, 4 for broadcast.
    // Urgent broadcast is thus 2 + 4 = 6. An array type needs its size pushed before
    // typeArrayOfSize takes it.
    const struct {
        const char* name;
        std::vector<ScriptedCall> type;
        bool byReference;
        // The error, or null when the type is taken.
        const char* refusal;
    } cases[] = {
        {"int", {TYPE(typeInt(0))}, false, nullptr},
        {"bool", {TYPE(typeBool(0))}, false, nullptr},
        {"const int", {TYPE(typeInt(1))}, false, nullptr},
        {"int &", {TYPE(typeInt(0))}, true, nullptr},
        {"bool &", {TYPE(typeBool(0))}, true, nullptr},
        {"chan &", {TYPE(typeChannel(0))}, true, nullptr},
        {"urgent chan &", {TYPE(typeChannel(2))}, true, nullptr},
        {"clock &", {TYPE(typeClock())}, true, nullptr},
        {"double &", {TYPE(typeDouble(0))}, true, nullptr},
        {"int[2] &", {TYPE(typeInt(0)), PUSH(exprNar(2)), STEP(-1, 0, typeArrayOfSize(0))}, true, nullptr},
        {"const int &", {TYPE(typeInt(1))}, true, constantReference},
        {"const bool &", {TYPE(typeBool(1))}, true, constantReference},
        {"broadcast chan &", {TYPE(typeChannel(4))}, true, refused},
        {"urgent broadcast chan &", {TYPE(typeChannel(6))}, true, refused},
        {"clock", {TYPE(typeClock())}, false, refused},
        {"double", {TYPE(typeDouble(0))}, false, refused},
        {"chan", {TYPE(typeChannel(0))}, false, refused},
        {"int[2]", {TYPE(typeInt(0)), PUSH(exprNar(2)), STEP(-1, 0, typeArrayOfSize(0))}, false, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh system and builder for each row, since the template name D is reused and errors
        // would otherwise add up from row to row.
        TimedAutomataSystem system;
        ScriptedBuilder<SystemBuilder> run(system);
        run(c.type);
        run({STEP(0, -1, declParameter("p", c.byReference)), STEP(0, 0, declDynamicTemplate("D"))});
        // The whole list is compared, so a refused type must give exactly one message and an
        // accepted one none.
        EXPECT_EQ(c.refusal == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.refusal},
                  run.errors());
    }
}

TEST_F(SystemBuilderTest, GlobalDeclarationsOfTheSystemLine) {
    declareTemplateP();
    // y and the first progress measure come before procEnd and belong to P. exprSync sets its
    // channel aside, so declIO("Q", 2, 1) takes two expressions from the stack and finds the one
    // channel elsewhere. No instance named Q exists, and none is required.
    run({TYPE(typeInt(0)), PUSH(exprId("x")), STEP(-1, -1, declVar("y", true)), PUSH(exprId("x")),
         STEP(-1, 0, declProgress(false)), STEP(0, 0, procEnd()), STEP(0, 0, declIO("P", 0, 0)),
         PUSH(exprId("x")), STEP(-1, 0, beforeUpdate()), PUSH(exprId("c")), STEP(-1, 0, afterUpdate()),
         PUSH(exprId("c")), STEP(-1, 0, exprSync(2)), PUSH(exprNar(1)), PUSH(exprNar(2)),
         STEP(-2, 0, declIO("Q", 2, 1))});
    EXPECT_TRUE(run.errors().empty());
    // The progress measure and variable of a template stay with the template.
    const template_t& p = templateNamed("P");
    EXPECT_EQ(1u, p.progress.size());
    EXPECT_EQ(1u, p.variables.size());
    EXPECT_TRUE(system.getGlobals().progress.empty());

    ASSERT_EQ(2u, system.getGlobals().iodecls.size());
    const ioDecl_t& empty = system.getGlobals().iodecls.front();
    EXPECT_EQ("P", empty.instanceName);
    EXPECT_TRUE(empty.inputs.empty() && empty.outputs.empty() && empty.csp.empty());
    const ioDecl_t& withParameters = system.getGlobals().iodecls.back();
    EXPECT_EQ(1u, withParameters.csp.size());
    ASSERT_EQ(2u, withParameters.param.size());
    // Parameters keep the order in which they were pushed: 1, then 2, although 2 was on top of the
    // stack.
    EXPECT_EQ("1", treeText(withParameters.param[0]));
    EXPECT_EQ("x", treeText(system.getBeforeUpdate()));
    EXPECT_EQ("c", treeText(system.getAfterUpdate()));
}

}  // namespace
}  // namespace Ardun::testing
