// The instrumentation of the system's templates, shown on the changed system printed back as text.
#include "support/scenario_model.h"

#include "runtime/runtime_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace scenario_testing {
namespace {

// P sends the chart message a from l0 to l1; Q receives it.
std::string sender() {
    // The invariant of l1, the guard and the assignment are there to be traced through the split:
    // the invariant must reappear on the new location, and the added guard and assignments must
    // come after those already written.
    return templ(
        "P", "", "",
        location("l0") + location("l1", {{"invariant", "x <= 5"}}) + init("l0") +
            transition("l0", "l1", {{"guard", "x > 1"}, {"synchronisation", "a!"}, {"assignment", "x = 0"}}));
}

// Takes the bare channel, such as "c[0]", and adds the "?" itself. The edge is a loop without a
// guard, so Q can receive in any state the test brings it to.
std::string receiver(const std::string& channel = "a") {
    return templ("Q", "", "",
                 location("m0") + init("m0") + transition("m0", "m0", {{"synchronisation", channel + "?"}}));
}

// The lines name the processes P and Q, so a model using this chart needs both in its system line.
// The channel may be an array element or any other channel expression.
std::string chartOn(const std::string& channel) {
    return chart("C", "", "", line("p", "P") + line("q", "Q") + message("p", "q", 0, channel));
}

// Preparation, then the passes that need no observer.
void instrumentWithoutObserver(ScenarioModel& model) {
    // The order matters: the suffix names the channel copies, so it is chosen before the sends are
    // split, and the identifiers are recorded last, which is why "src = 1" follows "mayFire =
    // false" in the expected texts.
    Ardun::Translator& translator = model.translator();
    translator.prepareSystem();
    translator.chooseChannelSuffix();
    translator.instrumentMessageSends();
    translator.recordSenderAndReceiver();
}

// Matches anywhere in the text, so a part must be spelled exactly as the printer writes it,
// including "guard 1" for an edge without a guard.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The edge l0 -> l1 becomes l0 -> o_id0 -> l1. The first half keeps the guard, the send and the
// assignment and lowers mayFire; the second sends on the copy a_o and raises it again. Between the
// two, mayFire is false and holds back every other split send. The new location repeats the
// invariant of l1, the target of the original edge.
TEST(InstrumentationTest, AChartSendIsSplitThroughACommittedLocationAndTheReceiveRecordsItsReceiver) {
    ScenarioModel model(nta("clock x; chan a;", sender() + receiver() + chartOn("a"), "system P, Q;"), "C");
    instrumentWithoutObserver(model);
    EXPECT_EQ(
        "process P() {\n"
        "    state l0, l1 { 1 && x <= 5 }, o_id0 { 1 && x <= 5 };\n"
        "    commit o_id0;\n"
        "    init l0;\n"
        "    trans\n"
        "    l0 -> o_id0 { guard x > 1 && mayFire; sync a!; assign x = 0, mayFire = false, src = 1; },\n"
        "    o_id0 -> l1 { guard 1; sync a_o!; assign mayFire = true; };\n"
        "}\n",
        model.processTemplateText("P"));
    // A receive is not split, it just gains an assignment. The numbers follow the system line: in
    // "system P, Q;" P is 1 and Q is 2, hence src = 1 above and dst = 2 here.
    EXPECT_EQ(
        "process Q() {\n"
        "    state m0;\n"
        "    init m0;\n"
        "    trans\n"
        "    m0 -> m0 { guard 1; sync a?; assign dst = 2; };\n"
        "}\n",
        model.processTemplateText("Q"));
    // The flag has to start as true: the first halves wait for it and the second halves are what
    // sets it, so with false no chart send could ever begin.
    EXPECT_EQ("bool mayFire = true", model.globalDeclaration("mayFire"));
    EXPECT_EQ("chan a_o", model.globalDeclaration("a_o"));
    EXPECT_TRUE(model.errors().empty());
}

// The suffixes are tried as "_o", "_o0", "_o1" and so on. In the second row x_o rules out "_o" and
// y_o0 rules out "_o0", although neither x nor y is a channel of the chart, so "_o1" is left. A
// taken mayFire gets the suffix appended, while a taken location name gets a further "o_" in
// front.
TEST(InstrumentationTest, NamesTakenInTheModelAreAvoided) {
    const struct {
        const char* declarations;
        const char* extraLocation;
        const char* suffix;
        const char* mayFire;
        const char* splitEdge;  // part of P's text
    } cases[] = {
        {"chan a, a_o;", "", "_o0", "mayFire", "o_id0 -> l1 { guard 1; sync a_o0!; assign mayFire = true; }"},
        {"chan a, x_o, y_o0;", "", "_o1", "mayFire", "sync a_o1!"},
        // Not only channels clash: an integer a_o is never taken for the copy of a.
        {"chan a; int a_o;", "", "_o0", "mayFire", "sync a_o0!"},
        {"chan a; int mayFire;", "", "_o", "mayFire_o",
         "l0 -> o_id0 { guard x > 1 && mayFire_o; sync a!; assign x = 0, mayFire_o = false, src = 1; }"},
        {"chan a;", "o_id0", "_o", "mayFire", "l0 -> o_o_id0 { guard x > 1 && mayFire;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations);
        const std::string extra = *c.extraLocation != '\0' ? location(c.extraLocation) : "";
        const std::string p =
            templ("P", "", "",
                  location("l0") + location("l1") + extra + init("l0") +
                      transition("l0", "l1",
                                 {{"guard", "x > 1"}, {"synchronisation", "a!"}, {"assignment", "x = 0"}}));
        ScenarioModel model(
            nta(std::string("clock x; ") + c.declarations, p + receiver() + chartOn("a"), "system P, Q;"),
            "C");
        // The chosen names can be read from the translator only after this call, since the passes
        // in it pick them.
        instrumentWithoutObserver(model);
        EXPECT_EQ(c.suffix, model.translator().names.suffix);
        EXPECT_EQ(c.mayFire, model.translator().names.mayFireName);
        EXPECT_TRUE(contains(model.processTemplateText("P"), c.splitEdge)) << model.processTemplateText("P");
    }
}

// Without a guard or assignment of its own, the first half reads "guard mayFire" and "assign
// mayFire = false", not "1 && mayFire" or "1, mayFire = false". P uses up o_id0 and o_id1, and R
// begins again at o_id0, as location names are local to a template.
TEST(InstrumentationTest, ConstantLabelsDropAwayAndTheLocationCounterRestartsPerProcess) {
    const std::string twoSends =
        templ("P", "", "",
              location("l0") + init("l0") + transition("l0", "l0", {{"synchronisation", "a!"}}) +
                  transition("l0", "l0", {{"synchronisation", "b!"}}));
    // R has no line in the chart, yet its send on a is split too: the channel decides, not the
    // sender. The recorded src = 2 is what tells R's message from P's.
    const std::string oneSend =
        templ("R", "", "", location("r0") + init("r0") + transition("r0", "r0", {{"synchronisation", "a!"}}));
    const std::string bothChannels = chart(
        "C", "", "", line("p", "P") + line("q", "Q") + message("p", "q", 0, "a") + message("p", "q", 1, "b"));
    ScenarioModel model(nta("chan a, b;", twoSends + oneSend + receiver() + bothChannels, "system P, R, Q;"),
                        "C");
    instrumentWithoutObserver(model);
    EXPECT_EQ(
        "process P() {\n"
        "    state l0, o_id0, o_id1;\n"
        "    commit o_id0, o_id1;\n"
        "    init l0;\n"
        "    trans\n"
        "    l0 -> o_id0 { guard mayFire; sync a!; assign mayFire = false, src = 1; },\n"
        "    o_id0 -> l0 { guard 1; sync a_o!; assign mayFire = true; },\n"
        "    l0 -> o_id1 { guard mayFire; sync b!; assign mayFire = false, src = 1; },\n"
        "    o_id1 -> l0 { guard 1; sync b_o!; assign mayFire = true; };\n"
        "}\n",
        model.processTemplateText("P"));
    EXPECT_TRUE(contains(model.processTemplateText("R"), "r0 -> o_id0 { guard mayFire; sync a!;"));
    EXPECT_TRUE(contains(model.processTemplateText("R"), "src = 2;"));
    EXPECT_TRUE(contains(model.processTemplateText("Q"), "assign dst = 3;"));
}

// The edges of P start out as 0, 1 and 2. Splitting edge 0 adds 3 and 4, splitting edge 2 adds 5
// and 6, and both originals are removed, which leaves 1 3 4 5 6. The numbers therefore have gaps
// and are no index into the edge list.
TEST(InstrumentationTest, EdgesAreNumberedOnAfterTheLastAndTheSplitOneIsGone) {
    const std::string p =
        templ("P", "", "",
              location("l0") + init("l0") + transition("l0", "l0", {{"synchronisation", "a!"}}) +
                  transition("l0", "l0", {{"synchronisation", "b!"}}) +
                  transition("l0", "l0", {{"synchronisation", "a!"}}));
    ScenarioModel model(nta("chan a, b;", p + receiver() + chartOn("a"), "system P, Q;"), "C");
    instrumentWithoutObserver(model);
    std::string numbers;
    for (const Ardun::edge_t& edge : model.document->processes.front().templ->edges)
        numbers += std::to_string(edge.nr) + " ";
    EXPECT_EQ("1 3 4 5 6 ", numbers);
}

// The chart names c[0] while P sends on c[2], and the edge is split all the same. The suffix goes
// on the array's name and the indices stay behind it, so d[1][2] becomes d_o[1][2], which needs
// d_o declared with both dimensions of d.
TEST(InstrumentationTest, ASendOnAnArrayElementDeclaresACopyWithAllTheArraysDimensions) {
    const struct {
        const char* declarations;
        const char* send;
        const char* chartChannel;
        const char* copyName;
        const char* copy;
        const char* secondSync;
    } cases[] = {
        {"chan c[4];", "c[2]!", "c[0]", "c_o", "chan c_o[4]", "sync c_o[2]!"},
        {"chan c[int[0,3]];", "c[2]!", "c[0]", "c_o", "chan c_o[int[0,3]]", "sync c_o[2]!"},
        {"chan d[2][3];", "d[1][2]!", "d[0][0]", "d_o", "chan d_o[2][3]", "sync d_o[1][2]!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations);
        const std::string p = templ(
            "P", "", "", location("l0") + init("l0") + transition("l0", "l0", {{"synchronisation", c.send}}));
        ScenarioModel model(
            nta(c.declarations, p + receiver(c.chartChannel) + chartOn(c.chartChannel), "system P, Q;"), "C");
        instrumentWithoutObserver(model);
        EXPECT_EQ(c.copy, model.globalDeclaration(c.copyName));
        EXPECT_TRUE(contains(model.processTemplateText("P"), c.secondSync)) << model.processTemplateText("P");
    }
}

// The chart has c[1] and a. The send on c[2] matches because it uses the same array, b matches
// nothing, and a matches literally. The edges are asked in the order written above, with no pass
// run before.
TEST(InstrumentationTest, TheChartMessageTestMatchesArrayElementsByArrayAndOtherChannelsByText) {
    const std::string p =
        templ("P", "", "",
              location("l0") + init("l0") + transition("l0", "l0", {{"synchronisation", "c[2]!"}}) +
                  transition("l0", "l0", {{"synchronisation", "b!"}}) +
                  transition("l0", "l0", {{"synchronisation", "a!"}}));
    const std::string onBoth =
        chart("C", "", "",
              line("p", "P") + line("q", "Q") + message("p", "q", 0, "c[1]") + message("p", "q", 1, "a"));
    ScenarioModel model(nta("chan a, b, c[3];", p + receiver() + onBoth, "system P, Q;"), "C");
    const Ardun::instance_t& process = model.document->processes.front();
    const auto& edges = process.templ->edges;
    Ardun::Translator& translator = model.translator();
    EXPECT_TRUE(translator.carriesChartMessage(edges[0], process));
    EXPECT_FALSE(translator.carriesChartMessage(edges[1], process));
    EXPECT_TRUE(translator.carriesChartMessage(edges[2], process));
}

TEST(InstrumentationTest, ArgumentsAreSubstitutedForTheTestWhileTheEdgeKeepsItsParameter) {
    const std::string p =
        templ("P", "int id", "",
              location("l0") + init("l0") + transition("l0", "l0", {{"synchronisation", "c[id]!"}}) +
                  transition("l0", "l0", {{"synchronisation", "c[0]!"}}));
    // Q receives nothing; it is in the model because the chart's line q refers to it.
    const std::string q = templ("Q", "", "", location("m0") + init("m0"));
    ScenarioModel model(
        nta("chan c[3];",
            p + q + chart("C", "", "", line("p", "P2") + line("q", "Q") + message("p", "q", 0, "c[2]")),
            "P2 = P(2); system P2, Q;"),
        "C");
    // The process is P2 = P(2), so the parameter id stands for 2 and c[id] becomes c[2]. The
    // substitution works on a copy: writing the argument into the edge would change the template,
    // which is shared by whatever else is instantiated from it.
    Ardun::Translator& translator = model.translator();
    const Ardun::instance_t& process = model.document->processes.front();
    EXPECT_EQ("c[2]", translator.substitutedCopy(process.templ->edges[0].sync[0], process).toString());
    // A constant leaf stays.
    EXPECT_EQ("c[0]", translator.substitutedCopy(process.templ->edges[1].sync[0], process).toString());

    instrumentWithoutObserver(model);
    const std::string text = model.processTemplateText("P2");
    EXPECT_TRUE(contains(text, "l0 -> o_id0 { guard mayFire; sync c[id]!;")) << text;
    EXPECT_TRUE(contains(text, "o_id0 -> l0 { guard 1; sync c_o[id]!;")) << text;
}

// A select variable is known only on its own edge, so a second half sending on c_o[i] could not
// refer to the value of i chosen by the first. The harmless send on c[1] comes first on purpose:
// were edges split before all of them are checked, it would already show in P's text.
TEST(InstrumentationTest, AChartSendOnAChannelChosenBySelectIsRefusedBeforeAnyEdgeIsSplit) {
    const std::string p =
        templ("P", "", "",
              location("l0") + init("l0") + transition("l0", "l0", {{"synchronisation", "c[1]!"}}) +
                  transition("l0", "l0", {{"select", "i : int[0,2]"}, {"synchronisation", "c[i]!"}}));
    ScenarioModel model(nta("chan c[3];", p + receiver("c[0]") + chartOn("c[0]"), "system P, Q;"), "C");
    Ardun::Translator& translator = model.translator();
    translator.prepareSystem();
    translator.chooseChannelSuffix();
    // Taken after the preparation and the choice of the suffix, so that any difference found later
    // can come only from the refused pass.
    const std::string before = model.processTemplateText("P");
    try {
        translator.instrumentMessageSends();
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ("$Chart_message_on_a_channel_chosen_by_a_select_variable: c[i]!", error.what());
    }
    EXPECT_EQ(before, model.processTemplateText("P"));
}

// The target b is a branch point and has no invariant to hand on, so o_id0 gets none. The
// different bounds of l0 and l1 would reveal one borrowed from the source or from a branch.
TEST(InstrumentationTest, ASendIntoABranchPointEndsItsSecondEdgeThereWithoutInvariant) {
    const std::string p = templ(
        "P", "", "",
        location("l0", {{"invariant", "x <= 3"}}) + location("l1", {{"invariant", "x <= 5"}}) +
            branchpoint("b") + init("l0") + transition("l0", "b", {{"synchronisation", "a!"}}) +
            transition("b", "l1", {{"probability", "2"}}) + transition("b", "l0", {{"probability", "1"}}));
    ScenarioModel model(nta("clock x; chan a;", p + receiver() + chartOn("a"), "system P, Q;"), "C");
    instrumentWithoutObserver(model);
    const std::string text = model.processTemplateText("P");
    EXPECT_TRUE(contains(text, "state l0 { 1 && x <= 3 }, l1 { 1 && x <= 5 }, o_id0;")) << text;
    EXPECT_TRUE(contains(text, "l0 -> o_id0 { guard mayFire; sync a!; assign mayFire = false, src = 1; }"))
        << text;
    EXPECT_TRUE(contains(text, "o_id0 -> _b { guard 1; sync a_o!; assign mayFire = true; }")) << text;
}

// The send on a exists in the model but not in the chart, so it must stay whole and record
// nothing. The text is taken before the preparation, which therefore may not alter the two
// processes either. A one-location observer is built by hand so that the observer's passes can run
// too.
TEST(InstrumentationTest, AChartWithoutMessagesChangesNoEdgeAndStillDeclaresBothFlags) {
    const std::string noMessages = chart("C", "", "", line("p", "P") + line("q", "Q"));
    ScenarioModel model(nta("clock x; chan a;", sender() + receiver() + noMessages, "system P, Q;"), "C");
    const std::string before = model.processTemplateText("P") + model.processTemplateText("Q");
    Ardun::Translator& translator = model.translator();
    translator.prepareSystem();
    translator.beginTemplate(translator.chart(), translator.names.templateName);
    translator.procState("s0", false, false);
    translator.procStateInit("s0");
    translator.procEnd();
    translator.observer = translator.instantiate("obs", translator.names.templateName, 0, {}, 0);
    // A fatal check, since the observer's passes below need an instance to work on.
    ASSERT_NE(nullptr, translator.observer);
    translator.chooseChannelSuffix();
    translator.instrumentMessageSends();
    translator.renameObserverChannels();
    translator.instrumentCommitted();
    translator.recordSenderAndReceiver();
    EXPECT_EQ(before, model.processTemplateText("P") + model.processTemplateText("Q"));
    EXPECT_EQ("bool mayFire = true", model.globalDeclaration("mayFire"));
    EXPECT_EQ("bool nxtCmt = false", model.globalDeclaration("nxtCmt"));
}

// A hand-built observer: s0 -a?-> s1 (committed) -b?-> s2 (committed) -a?-> s0.
TEST(InstrumentationTest, TheObserverSyncsOnTheCopiesAndKeepsNxtCmtAroundItsCommittedLocations) {
    // One send leaves a committed location and the other an ordinary one, so that the treatment of
    // both shows in a single text.
    const std::string p = templ("P", "", "",
                                location("l0", {}, "committed") + location("l1") + init("l0") +
                                    transition("l0", "l1", {{"guard", "x > 1"}, {"synchronisation", "a!"}}) +
                                    transition("l1", "l0", {{"synchronisation", "b!"}}));
    const std::string bothChannels = chart(
        "C", "", "", line("p", "P") + line("q", "Q") + message("p", "q", 0, "a") + message("p", "q", 1, "b"));
    ScenarioModel model(nta("clock x; chan a, b;", p + receiver() + bothChannels, "system P, Q;"), "C");
    Ardun::Translator& translator = model.translator();
    translator.prepareSystem();
    translator.beginTemplate(translator.chart(), translator.names.templateName);
    for (const char* name : {"s0", "s1", "s2"})
        translator.procState(name, false, false);
    translator.procStateCommit("s1");
    translator.procStateCommit("s2");
    translator.procStateInit("s0");
    const struct {
        const char* from;
        const char* to;
        const char* channel;
    } edges[] = {{"s0", "s1", "a"}, {"s1", "s2", "b"}, {"s2", "s0", "a"}};
    // The channel expression is put in place by exprId before procSync turns it into the label,
    // and both must fall between the begin and end of the edge. The argument 0 makes it a receive:
    // channel a appears as "a_o?" in the expected text, once renamed.
    for (const auto& edge : edges) {
        translator.procEdgeBegin(edge.from, edge.to, false, "");
        translator.exprId(edge.channel);
        translator.procSync(0);
        translator.procEdgeEnd(edge.from, edge.to);
    }
    translator.procEnd();
    translator.observer = translator.instantiate("obs", translator.names.templateName, 0, {}, 0);
    ASSERT_NE(nullptr, translator.observer);

    // The guard "x > 1 && mayFire && !nxtCmt" shows the order: the split adds mayFire first, then
    // instrumentCommitted adds its own term.
    translator.chooseChannelSuffix();
    translator.instrumentMessageSends();
    translator.renameObserverChannels();
    translator.instrumentCommitted();
    translator.recordSenderAndReceiver();

    // Listening on a_o rather than a, the observer moves together with the second half of a send.
    // The value of nxtCmt follows the target of an edge: true on the way into s1 and s2, false on
    // the return to s0.
    EXPECT_EQ(
        "process obsTATemplate() {\n"
        "    state s0, s1, s2;\n"
        "    commit s1, s2;\n"
        "    init s0;\n"
        "    trans\n"
        "    s0 -> s1 { guard 1; sync a_o?; assign nxtCmt = true; },\n"
        "    s1 -> s2 { guard 1; sync b_o?; assign nxtCmt = true; },\n"
        "    s2 -> s0 { guard 1; sync a_o?; assign nxtCmt = false; };\n"
        "}\n",
        templateText(*translator.observer->templ));
    const std::string text = model.processTemplateText("P");
    // The send from the committed l0 is held back while the observer is committed; the one from l1
    // is not, and neither are the second edges on the copies.
    EXPECT_TRUE(contains(text, "l0 -> o_id0 { guard x > 1 && mayFire && !nxtCmt; sync a!;")) << text;
    // No "!nxtCmt" is needed here: while some location is committed, the next step must leave a
    // committed one, which already rules out a lone send from l1. Leaving the committed l0 would
    // be allowed, hence its extra guard.
    EXPECT_TRUE(contains(text, "l1 -> o_id1 { guard mayFire; sync b!;")) << text;
    // This edge is the only way out of o_id0, so a guard that could be false would leave P stuck
    // in a committed location.
    EXPECT_TRUE(contains(text, "o_id0 -> l1 { guard 1; sync a_o!;")) << text;
    EXPECT_TRUE(model.errors().empty());
}

}  // namespace
}  // namespace scenario_testing
