// The observer's cut automaton: one location per reachable cut of the chart, one progress edge per
// region enabled at a cut, printed back as model text.
#include "support/observer_charts.h"

#include <gtest/gtest.h>

#include <string>

namespace scenario_testing {
namespace {

// A process that sends on each of the channels, and one that receives on each.
std::string sends(const std::string& name, const std::vector<std::string>& channels) {
    // Each channel gets its own self-loop on s0, so the process can send on them in any order and
    // any number of times. An empty list leaves a process without edges.
    std::string edges;
    for (const std::string& channel : channels)
        edges += transition("s0", "s0", {{"synchronisation", channel + "!"}});
    return templ(name, "", "", location("s0") + init("s0") + edges);
}

std::string receives(const std::string& name, const std::vector<std::string>& channels) {
    std::string edges;
    for (const std::string& channel : channels)
        edges += transition("r0", "r0", {{"synchronisation", channel + "?"}});
    return templ(name, "", "", location("r0") + init("r0") + edges);
}

// The name b is taken by a bool, so the second channel is called b2.
const char* const declarations = "int x, y; bool b; chan a, b2, c;";

TEST(ChartCutsTest, OneMessageGivesLminAndACommittedLmaxThatReturnsAtOnce) {
    ScenarioModel model(
        nta(declarations,
            sends("A", {"a"}) + receives("B", {"a"}) +
                chart("C", "", "", line("a", "A") + line("b", "B") + message("a", "b", 0, "a")),
            "system A, B;"),
        "C");
    // One message gives two cuts, the empty one and the full one. The guard compares src and dst
    // with the numbers of A and B, 1 and 2, and the edge sets both back to 0. Because lmax is
    // committed, no time passes before the observer returns to lmin.
    EXPECT_EQ(
        "process obsTATemplate() {\n"
        "    state lmin, lmax;\n"
        "    commit lmax;\n"
        "    init lmin;\n"
        "    trans\n"
        "    lmin -> lmax { guard src == 1 && dst == 2; sync a?; assign src = 0, dst = 0; },\n"
        "    lmax -> lmin { guard 1; assign 1; };\n"
        "}\n",
        observerText(model));
    // The location numbers are read after observerText has built the automaton. They follow the
    // order of the state list, so lmin is 0 and lmax is 1.
    const Ardun::Translator& translator = model.translator();
    EXPECT_EQ(0, translator.lminLocation);
    EXPECT_EQ(1, translator.lmaxLocation);
    EXPECT_EQ(2u, translator.cutLocations.size());
    EXPECT_TRUE(model.errors().empty());
}

// The prechart ends before location 1, so the message at 0 belongs to it and the one at 2 to the
// main chart. The cut between them is lmin, and the return edge leads to lpmin, where the prechart
// starts over.
TEST(ChartCutsTest, APrechartMessageThenAMainChartMessageGiveLpminLminAndLmax) {
    ScenarioModel model(nta(declarations,
                            sends("A", {"a", "b2"}) + receives("B", {"a", "b2"}) +
                                lsc("C", "permissive", "",
                                    line("a", "A") + line("b", "B") + prechart(1) +
                                        message("a", "b", 0, "a") + message("a", "b", 2, "b2")),
                            "system A, B;"),
                        "C");
    EXPECT_EQ(
        "process obsTATemplate() {\n"
        "    state lpmin, lmin, lmax;\n"
        "    commit lmax;\n"
        "    init lpmin;\n"
        "    trans\n"
        "    lmin -> lmax { guard src == 1 && dst == 2; sync b2?; assign src = 0, dst = 0; },\n"
        "    lpmin -> lmin { guard src == 1 && dst == 2; sync a?; assign src = 0, dst = 0; },\n"
        "    lmax -> lpmin { guard 1; assign 1; };\n"
        "}\n",
        observerText(model));
    // The initial cut lpmin takes number 0, which moves lmin and lmax up by one.
    EXPECT_EQ(1, model.translator().lminLocation);
    EXPECT_EQ(2, model.translator().lmaxLocation);
}

// The search goes depth first. From lmin it takes a to cut 1, and from there c to the full cut,
// number 2, which is named lmax. Back at lmin it takes c to cut 3. An inner cut is named after its
// number, so there is an id1 and an id3 but no id2.
TEST(ChartCutsTest, IndependentMessagesGiveOneLocationPerCutNumberedInTheOrderFound) {
    ScenarioModel model(
        nta(declarations,
            sends("A", {"a"}) + receives("B", {"a"}) + sends("P", {"c"}) + receives("Q", {"c"}) +
                chart("C", "", "",
                      line("a", "A") + line("b", "B") + line("p", "P") + line("q", "Q") +
                          message("a", "b", 0, "a") + message("p", "q", 1, "c")),
            "system A, B, P, Q;"),
        "C");
    // The edges leaving a new cut come before the edge into it; the full cut is reached twice.
    EXPECT_EQ(
        "process obsTATemplate() {\n"
        "    state lmin, id1, lmax, id3;\n"
        "    commit lmax;\n"
        "    init lmin;\n"
        "    trans\n"
        "    id1 -> lmax { guard src == 3 && dst == 4; sync c?; assign src = 0, dst = 0; },\n"
        "    lmin -> id1 { guard src == 1 && dst == 2; sync a?; assign src = 0, dst = 0; },\n"
        "    id3 -> lmax { guard src == 1 && dst == 2; sync a?; assign src = 0, dst = 0; },\n"
        "    lmin -> id3 { guard src == 3 && dst == 4; sync c?; assign src = 0, dst = 0; },\n"
        "    lmax -> lmin { guard 1; assign 1; };\n"
        "}\n",
        observerText(model));
    // Two independent messages give 2 * 2 = 4 cuts: none, a alone, c alone, and both.
    EXPECT_EQ(4u, model.translator().cutLocations.size());
}

// The condition sits on P's line and the message on the other two, so both are enabled at the
// start. Only the condition's edge leaves lmin, so the cut with the message alone is not reached
// and there are three locations instead of four. The condition's edge has no synchronisation, and
// committing lmin makes it go without delay.
TEST(ChartCutsTest, AConditionEnabledWithAMessageGoesFirstFromACommittedLocation) {
    ScenarioModel model(nta(declarations,
                            sends("A", {"a"}) + receives("B", {"a"}) + receives("P", {}) +
                                chart("C", "", "",
                                      line("a", "A") + line("b", "B") + line("p", "P") +
                                          message("a", "b", 1, "a") + condition({"p"}, 0, "cold", "x > 5")),
                            "system A, B, P;"),
                        "C");
    EXPECT_EQ(
        "process obsTATemplate() {\n"
        "    state lmin, id1, lmax;\n"
        "    commit lmin, lmax;\n"
        "    init lmin;\n"
        "    trans\n"
        "    id1 -> lmax { guard src == 1 && dst == 2; sync a?; assign src = 0, dst = 0; },\n"
        "    lmin -> id1 { guard x > 5; assign 1; },\n"
        "    lmax -> lmin { guard 1; assign 1; };\n"
        "}\n",
        observerText(model));
}

// Message, condition and update share location 0 and line b, so they form one region and one edge.
// The condition is joined in front of the message's guard, and the update comes before the reset
// of src and dst.
TEST(ChartCutsTest, ARegionJoinsItsConditionAndUpdateToTheMessage) {
    ScenarioModel model(nta(declarations,
                            sends("A", {"a"}) + receives("B", {"a"}) +
                                chart("C", "", "int k;",
                                      line("a", "A") + line("b", "B") + message("a", "b", 0, "a") +
                                          condition({"b"}, 0, "cold", "x > k") + update("b", 0, "k = 1")),
                            "system A, B;"),
                        "C");
    const std::string text = observerText(model);
    EXPECT_NE(
        std::string::npos,
        text.find("lmin -> lmax { guard x > k && (src == 1 && dst == 2); sync a?; assign k = 1, src = 0, "
                  "dst = 0; }"))
        << text;
    // The labels name the observer's own copies of the chart's names.
    EXPECT_EQ(2u, model.recompiledProcessCount());
}

// Names the observer cannot declare are builder errors in the parsed system's list, the first being
// the one the query reports.
TEST(ChartCutsTest, LocationsThatCannotBeDeclaredOrFoundLeaveTheBuildersErrorsInTheSystem) {
    const struct {
        const char* chartDeclarations;
        std::string chartBody;
        const char* firstError;
    } cases[] = {
        // Without regions the empty cut is full and no "lmax" is declared: the edge from it and its
        // commitment fail.
        {"", "", "$No_such_location_or_branchpoint_(source)"},
        // The observer declares the chart's variables too.
        {"int lmax;", message("a", "a", 0, "a"), "$Duplicate_definition_of lmax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chartDeclarations);
        ScenarioModel model(
            nta(declarations,
                sends("A", {"a"}) + chart("C", "", c.chartDeclarations, line("a", "A") + c.chartBody),
                "system A;"),
            "C");
        // Called for its effect only: building the observer is what fills the error list, and the
        // text itself is not needed.
        observerText(model);
        const std::vector<std::string> errors = model.errors();
        // Stops the test here when there are no errors, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(c.firstError, errors.front());
    }
}

}  // namespace
}  // namespace scenario_testing
