// The translator object: its initial state, opening a template like the chart, declaring instances,
// and the whole set of passes leaving a model that the front end and the compiler accept.
#include "support/scenario_model.h"

#include <gtest/gtest.h>

#include <string>

namespace scenario_testing {
namespace {

std::string idle(const std::string& name, const std::string& parameters = "") {
    return templ(name, parameters, "", location("i0") + init("i0"));
}

// f reads id, which is neither its parameter nor its local but the chart's parameter, and g calls
// f. Both bodies therefore depend on names being resolved in the template that declares them.
const char* const chartDeclarations =
    "int n = 1;\n"
    "int f(int &a, const int b[2]) { int s = 0; for (i : int[0,1]) { s += b[i]; } a = s; return a + id; }\n"
    "bool g() { int m[2] = {1, 2}; return f(n, m) > 0; }";

TEST(TranslatorObjectTest, ANewComposerHoldsTheStartingNamesAndNothingElse) {
    ScenarioModel model(nta("", idle("P") + chart("C", "", "", line("p", "P")), "system P;"), "C");
    const Ardun::Translator& translator = model.translator();
    const Ardun::ObserverNames& names = translator.names;
    EXPECT_EQ("obsTATemplate", names.templateName);
    EXPECT_EQ("src", names.srcName);
    EXPECT_EQ("dst", names.dstName);
    EXPECT_EQ("nxtCmt", names.nxtCmtName);
    EXPECT_EQ("mayFire", names.mayFireName);
    EXPECT_EQ("_o", names.suffix);
    // The location numbers start at -1, which cannot be mistaken for a location counted from 0.
    EXPECT_EQ(-1, translator.lminLocation);
    EXPECT_EQ(-1, translator.lmaxLocation);
    EXPECT_EQ(-1, translator.errLocation);
    EXPECT_TRUE(translator.cutLocations.empty());
    EXPECT_TRUE(translator.processIds.empty());
    EXPECT_TRUE(translator.regions.empty());
    EXPECT_TRUE(translator.clauses.empty());
    EXPECT_EQ(nullptr, translator.observer);
    EXPECT_EQ(model.compiled.get(), translator.compiledSystem.get());
    // Addresses are compared: chart() must refer to the document's own template, here the last one
    // because the chart follows P in the XML, and not to a copy.
    EXPECT_EQ(&model.document->templates.back(), &translator.chart());
}

TEST(TranslatorObjectTest, ATemplateOpenedLikeTheChartDeclaresItsParametersVariablesAndFunctionsAnew) {
    ScenarioModel model(
        nta("", idle("P", "int id") + chart("C", "const int id", chartDeclarations, line("p", "P(id)")),
            "P1 = P(1); system P1;"),
        "C");
    Ardun::Translator& translator = model.translator();
    const Ardun::template_t& chart = translator.chart();
    // Opened and closed with nothing in between, so whatever the template holds afterwards comes
    // from the chart.
    Ardun::template_t* observer = translator.beginTemplate(chart, "Obs");
    translator.procEnd();

    EXPECT_TRUE(observer->isTA);
    EXPECT_EQ("const int id", observer->printParameters());
    EXPECT_EQ(chart.unbound, observer->unbound);
    ASSERT_EQ(1u, observer->variables.size());
    // The variable keeps the chart's symbol, unlike the functions below, which get new symbols
    // with the same text.
    EXPECT_EQ(chart.variables.front().uid, observer->variables.front().uid);
    ASSERT_EQ(2u, observer->functions.size());
    // The two lists are walked in step; the size assertion above keeps this iterator from passing
    // the end of the chart's list.
    auto chartFunction = chart.functions.begin();
    for (const Ardun::function_t& function : observer->functions) {
        EXPECT_NE(chartFunction->uid, function.uid);
        EXPECT_EQ(chartFunction->toString(), function.toString());
        ++chartFunction;
    }
    // The bodies resolve in the new template: g calls the f declared anew.
    Ardun::ident_t f;
    // Looking up f by name in the new frame must find the new function; finding the chart's would
    // mean that g still calls the old one.
    ASSERT_TRUE(observer->frame.resolve("f", f));
    EXPECT_EQ(observer->functions.front().uid, f);
    EXPECT_TRUE(model.errors().empty());
}

TEST(TranslatorObjectTest, AnInstanceTakesTheArgumentsOfTheMapInParameterOrder) {
    ScenarioModel model(
        nta("", idle("R", "int id, int k") + chart("C", "", "", line("r", "R1")), "R1 = R(0, 0); system R1;"),
        "C");
    Ardun::Translator& translator = model.translator();
    const Ardun::template_t& r = model.document->templates.front();
    // Listed with k = 3 before id = 2 on purpose: the printed "2, 3" shows that the parameters
    // decide the order.
    const Ardun::ArgumentMap arguments{{r.parameters[1], translator.makeConstant(3)},
                                       {r.parameters[0], translator.makeConstant(2)}};
    Ardun::instance_t* instance = translator.instantiate("R2", "R", 2, arguments, 0);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ("2, 3", instance->printArguments());
    EXPECT_EQ(2u, instance->arguments);
    EXPECT_EQ(0u, instance->unbound);
    EXPECT_EQ(&r, instance->templ);
    // Declaring an instance does not put it on the system line: R1 is still the only process.
    EXPECT_EQ(1u, model.document->processes.size());

    // A map that binds too few arguments is reported like a model's, and makes no instance.
    EXPECT_EQ(nullptr,
              translator.instantiate("R3", "R", 2, {{r.parameters[0], translator.makeConstant(2)}}, 0));
    // The document collects errors over the whole test, so a single message also shows that R2 was
    // declared without one.
    EXPECT_EQ(std::vector<std::string>{"$Too_few_arguments"}, model.errors());
}

TEST(TranslatorObjectTest, TheChangedSystemIsAModelTheFrontEndAndTheCompilerAccept) {
    // P covers two cases for the passes: a plain channel sent from a committed location, and an
    // array element sent from an ordinary one.
    const std::string p =
        templ("P", "", "",
              location("l0", {}, "committed") + location("l1", {{"invariant", "x <= 5"}}) + init("l0") +
                  transition("l0", "l1", {{"guard", "x > 1"}, {"synchronisation", "a!"}}) +
                  transition("l1", "l0", {{"synchronisation", "c[1]!"}, {"assignment", "x = 0"}}));
    // Q receives on a and, through the select, on each element of c, so its edges are receivers
    // for both messages of the chart.
    const std::string q =
        templ("Q", "", "",
              location("m0") + init("m0") + transition("m0", "m0", {{"synchronisation", "a?"}}) +
                  transition("m0", "m0", {{"select", "i : int[0,2]"}, {"synchronisation", "c[i]?"}}));
    const std::string c =
        chart("C", "", "",
              line("p", "P") + line("q", "Q") + message("p", "q", 0, "a") + message("p", "q", 1, "c[0]"));
    ScenarioModel model(nta("clock x; chan a, c[3];", p + q + c, "system P, Q;"), "C");
    Ardun::Translator& translator = model.translator();
    translator.prepareSystem();
    // The observer is built by hand, with one edge per message, so that the later passes are
    // tested without the cut automaton. Its name and its channels are those a real observer starts
    // with.
    translator.beginTemplate(translator.chart(), translator.names.templateName);
    translator.procState("s0", false, false);
    translator.procState("s1", false, false);
    // The committed s1 is what gives the passes a reason to set nxtCmt: true on the edge into s1,
    // false on the edge out of it.
    translator.procStateCommit("s1");
    translator.procStateInit("s0");
    translator.procEdgeBegin("s0", "s1", false, "");
    translator.exprId("a");
    // The argument 0 makes a receiving synchronisation, printed as "?" in the expected text.
    translator.procSync(0);
    translator.procEdgeEnd("s0", "s1");
    translator.procEdgeBegin("s1", "s0", false, "");
    // Expressions are built operands first: the array c, then the index 0, then exprArray, which
    // joins them into c[0] for procSync to take.
    translator.exprId("c");
    translator.exprNar(0);
    translator.exprArray();
    translator.procSync(0);
    translator.procEdgeEnd("s1", "s0");
    translator.procEnd();
    // The instance is needed before the passes run, but obs joins the system line only through
    // process("obs") at the end.
    translator.observer = translator.instantiate("obs", translator.names.templateName, 0, {}, 0);
    ASSERT_NE(nullptr, translator.observer);
    // The suffix has to be settled first, as the copied channels a_o and c_o and the observer's
    // renamed synchronisations must agree on it.
    translator.chooseChannelSuffix();
    translator.instrumentMessageSends();
    translator.renameObserverChannels();
    translator.instrumentCommitted();
    translator.recordSenderAndReceiver();
    translator.process("obs");

    // Each send of P is split in two. From l0, a! sets mayFire to false and leads to the committed
    // o_id0, which then sends a_o! to the observer and sets mayFire back to true. The new location
    // takes over the invariant of the target l1. As l0 is committed, its edge is also guarded by
    // !nxtCmt, while the edge from l1 is not. The values src = 1 and dst = 2 are the positions of
    // P and Q in the system, and an edge given no guard prints as guard 1.
    EXPECT_EQ(
        "clock x;\n"
        "chan a;\n"
        "chan c[3];\n"
        "int src;\n"
        "int dst;\n"
        "bool mayFire = true;\n"
        "chan a_o;\n"
        "chan c_o[3];\n"
        "bool nxtCmt = false;\n"
        "process P() {\n"
        "    state l0, l1 { 1 && x <= 5 }, o_id0 { 1 && x <= 5 }, o_id1;\n"
        "    commit l0, o_id0, o_id1;\n"
        "    init l0;\n"
        "    trans\n"
        "    l0 -> o_id0 { guard x > 1 && mayFire && !nxtCmt; sync a!; assign mayFire = false, src = 1; },\n"
        "    o_id0 -> l1 { guard 1; sync a_o!; assign mayFire = true; },\n"
        "    l1 -> o_id1 { guard mayFire; sync c[1]!; assign x = 0, mayFire = false, src = 1; },\n"
        "    o_id1 -> l0 { guard 1; sync c_o[1]!; assign mayFire = true; };\n"
        "}\n"
        "process Q() {\n"
        "    state m0;\n"
        "    init m0;\n"
        "    trans\n"
        "    m0 -> m0 { guard 1; sync a?; assign dst = 2; },\n"
        "    m0 -> m0 { select i : const int[0,2]; guard 1; sync c[i]?; assign dst = 2; };\n"
        "}\n"
        "process obsTATemplate() {\n"
        "    state s0, s1;\n"
        "    commit s1;\n"
        "    init s0;\n"
        "    trans\n"
        "    s0 -> s1 { guard 1; sync a_o?; assign nxtCmt = true; },\n"
        "    s1 -> s0 { guard 1; sync c_o[0]?; assign nxtCmt = false; };\n"
        "}\n"
        "obs = obsTATemplate();\n"
        "system P, Q, obs;\n",
        systemText(*model.document));
    // P, Q and obs. Equal text alone would not show that the symbols behind it are sound, so the
    // changed model is type-checked and compiled once more.
    EXPECT_EQ(3u, model.recompiledProcessCount());
}

}  // namespace
}  // namespace scenario_testing
