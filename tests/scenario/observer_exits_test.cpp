// The observer's exits: failing cold conditions back to the initial location, failing hot conditions
// and messages out of order to "Err", prechart resets and the loops of invariant charts.
#include "support/observer_charts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace scenario_testing {
namespace {

std::string sends(const std::string& name, const std::vector<std::string>& channels) {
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

const char* const declarations = "int x, y; bool b; chan a, b2, c;";

// The edges of the text from one location to another, each as "{ ... }".
std::vector<std::string> edgesBetween(const std::string& text, const std::string& from,
                                      const std::string& to) {
    std::vector<std::string> edges;
    std::istringstream lines(text);
    const std::string start = "    " + from + " -> " + to + " { ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) != 0) continue;
        const std::string labels = line.substr(start.size() - 2);
        edges.push_back(labels.substr(0, labels.rfind('}') + 1));
    }
    return edges;
}

void exits(Ardun::Translator& translator) {
    translator.addColdExits();
    translator.addErrorEdges();
}

TEST(ObserverExitsTest, AFailingConditionLeavesByOneEdgePerClauseOfItsNegation) {
    const struct {
        const char* condition;
        std::vector<std::string> exits;
    } cases[] = {
        {"x > 5", {"{ guard x <= 5; assign 1; }"}},
        {"x > 5 || y == 1", {"{ guard x <= 5 && y != 1; assign 1; }"}},
        {"x > 5 && y == 1", {"{ guard x <= 5; assign 1; }", "{ guard y != 1; assign 1; }"}},
        {"x < 5 && (y >= 1 && x != y)",
         {"{ guard x >= 5; assign 1; }", "{ guard y < 1; assign 1; }", "{ guard x == y; assign 1; }"}},
        // Forms that are no comparison are negated whole, a negation is dropped; a conjunction inside
        // a disjunction fails on either of its parts.
        {"b", {"{ guard !b; assign 1; }"}},
        {"!b", {"{ guard b; assign 1; }"}},
        {"b || x > 3", {"{ guard !b && x <= 3; assign 1; }"}},
        {"(x > 5 && y == 1) || b", {"{ guard (x <= 5 || y != 1) && !b; assign 1; }"}},
        {"!(x > 5 || b) && y == 1", {"{ guard x > 5 || b; assign 1; }", "{ guard y != 1; assign 1; }"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        for (const char* temperature : {"cold", "hot"}) {
            SCOPED_TRACE(temperature);
            ScenarioModel model(
                nta(declarations,
                    sends("A", {}) +
                        chart("C", "", "", line("a", "A") + condition({"a"}, 0, temperature, c.condition)),
                    "system A;"),
                "C");
            const std::string text = observerText(model, exits);
            // A cold condition abandons the chart, a hot one is an error.
            const bool hot = std::string(temperature) == "hot";
            EXPECT_EQ(c.exits, edgesBetween(text, "lmin", hot ? "Err" : "lmin")) << text;
            EXPECT_TRUE(edgesBetween(text, "lmin", hot ? "lmin" : "Err").empty()) << text;
            EXPECT_EQ(1u, model.recompiledProcessCount());
        }
    }
}

TEST(ObserverExitsTest, AConditionOnAMessageLeavesOnTheMessageAndOnlyAnAbandonedChartClearsTheIdentifiers) {
    const struct {
        const char* temperature;
        const char* target;
        const char* exit;
    } cases[] = {
        {"cold", "lmin", "{ guard x <= 5 && (src == 1 && dst == 2); sync a?; assign src = 0, dst = 0; }"},
        {"hot", "Err", "{ guard x <= 5 && (src == 1 && dst == 2); sync a?; assign 1; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        ScenarioModel model(nta(declarations,
                                sends("A", {"a"}) + receives("B", {"a"}) +
                                    chart("C", "", "",
                                          line("a", "A") + line("b", "B") + message("a", "b", 0, "a") +
                                              condition({"b"}, 0, c.temperature, "x > 5")),
                                "system A, B;"),
                            "C");
        const std::string text = observerText(model, exits);
        EXPECT_EQ(std::vector<std::string>{c.exit}, edgesBetween(text, "lmin", c.target)) << text;
    }
}

// A prechart of m1 (a) then m2 (b2), and a main chart of m3 (c): lpmin, id1 after m1, lmin and lmax.
std::string prechartOfTwoMessages(const std::string& mode) {
    return nta(declarations,
               sends("A", {"a", "b2", "c"}) + receives("B", {"a", "b2", "c"}) +
                   lsc("C", mode, "",
                       line("a", "A") + line("b", "B") + prechart(2) + message("a", "b", 0, "a") +
                           message("a", "b", 1, "b2") + message("a", "b", 3, "c")),
               "system A, B;");
}

TEST(ObserverExitsTest, AnUnexpectedChartMessageInThePrechartRestartsIt) {
    ScenarioModel model(prechartOfTwoMessages("permissive"), "C");
    const std::string text = observerText(model, [](Ardun::Translator& translator) {
        translator.addPrechartResets();
        translator.addErrorEdges();
    });
    EXPECT_EQ((std::vector<std::string>{
                  "{ guard src == 1 && dst == 2; sync a?; assign src = 0, dst = 0; }",
                  "{ guard src == 1 && dst == 2; sync c?; assign src = 0, dst = 0; }",
              }),
              edgesBetween(text, "id1", "lpmin"))
        << text;
    // The empty cut has nothing to restart, and the main chart errs instead.
    EXPECT_TRUE(edgesBetween(text, "lpmin", "lpmin").empty()) << text;
    EXPECT_TRUE(edgesBetween(text, "lmin", "lpmin").empty()) << text;
    EXPECT_TRUE(edgesBetween(text, "lpmin", "Err").empty()) << text;
    EXPECT_TRUE(edgesBetween(text, "id1", "Err").empty()) << text;
    EXPECT_EQ((std::vector<std::string>{
                  "{ guard src == 1 && dst == 2; sync a?; assign 1; }",
                  "{ guard src == 1 && dst == 2; sync b2?; assign 1; }",
              }),
              edgesBetween(text, "lmin", "Err"))
        << text;
    EXPECT_TRUE(edgesBetween(text, "lmax", "Err").empty()) << text;
    EXPECT_NE(std::string::npos, text.find("    commit lmax, Err;\n")) << text;
    EXPECT_EQ(4, model.translator().errLocation);
}

TEST(ObserverExitsTest, InTheMainChartEveryMessageNotEnabledLeadsToErr) {
    ScenarioModel model(nta(declarations,
                            sends("A", {"a", "b2"}) + receives("B", {"a", "b2"}) +
                                chart("C", "", "",
                                      line("a", "A") + line("b", "B") + message("a", "b", 0, "a") +
                                          message("a", "b", 1, "b2")),
                            "system A, B;"),
                        "C");
    const std::string text = observerText(model, exits);
    EXPECT_EQ(std::vector<std::string>{"{ guard src == 1 && dst == 2; sync b2?; assign 1; }"},
              edgesBetween(text, "lmin", "Err"))
        << text;
    // Also a message that has already occurred.
    EXPECT_EQ(std::vector<std::string>{"{ guard src == 1 && dst == 2; sync a?; assign 1; }"},
              edgesBetween(text, "id1", "Err"))
        << text;
    EXPECT_EQ(2u, model.recompiledProcessCount());
}

TEST(ObserverExitsTest, AMessageExpectedNextIsNeverOutOfOrderWhereverElseTheChartHasIt) {
    // A to B is src == 1 && dst == 2, B to A the reverse.
    const std::string ab = "{ guard src == 1 && dst == 2; sync a?; assign 1; }";
    const std::string ba = "{ guard src == 2 && dst == 1; sync a?; assign 1; }";
    const std::string back = "{ guard src == 2 && dst == 1; sync b2?; assign 1; }";
    const struct {
        const char* name;
        const char* parameters;
        const char* system;
        const char* scenario;
        std::string messages;
        // The edges to "Err" from lmin, id1 (after the first message) and id2 (after the second).
        std::vector<std::string> lmin, id1, id2;
    } cases[] = {
        // a, b2, a: the first a is no error where the second is expected, nor the second where the
        // first is.
        {"repeated",
         "",
         "system A, B;",
         "C",
         message("a", "b", 0, "a") + message("b", "a", 1, "b2") + message("a", "b", 2, "a"),
         {back},
         {ab, ab},
         {back}},
        // The same through a parameter of the chart: c[k] with k = 1 is c[1].
        {"repeated through an argument",
         "const int k",
         "Ch = C(1); system A, B;",
         "Ch",
         message("a", "b", 0, "c[k]") + message("b", "a", 1, "b2") + message("a", "b", 2, "c[1]"),
         {back},
         {"{ guard src == 1 && dst == 2; sync c[k]?; assign 1; }",
          "{ guard src == 1 && dst == 2; sync c[1]?; assign 1; }"},
         {back}},
        // a from A to B and a from B to A are different messages: each errs where the other is due.
        {"reversed",
         "",
         "system A, B;",
         "C",
         message("a", "b", 0, "a") + message("b", "a", 1, "a") + message("a", "b", 2, "b2"),
         {ba, "{ guard src == 1 && dst == 2; sync b2?; assign 1; }"},
         {ab, "{ guard src == 1 && dst == 2; sync b2?; assign 1; }"},
         {ab, ba}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioModel model(
            nta("chan a, b2, c[2];",
                sends("A", {"a", "b2", "c[1]"}) + receives("B", {"a", "b2", "c[1]"}) +
                    chart("C", c.parameters, "", line("a", "A") + line("b", "B") + c.messages),
                c.system),
            c.scenario);
        const std::string text = observerText(model, exits);
        EXPECT_EQ(c.lmin, edgesBetween(text, "lmin", "Err")) << text;
        EXPECT_EQ(c.id1, edgesBetween(text, "id1", "Err")) << text;
        EXPECT_EQ(c.id2, edgesBetween(text, "id2", "Err")) << text;
    }
}

TEST(ObserverExitsTest, AnInvariantChartLetsEveryChartMessagePassBeforeItsPrechartBegins) {
    ScenarioModel model(prechartOfTwoMessages("invariant"), "C");
    const std::string text = observerText(model, [](Ardun::Translator& translator) {
        translator.addIdleLoops();
        translator.addColdExits();
        translator.addPrechartResets();
        translator.addInvariantLoops();
        translator.addErrorEdges();
    });
    // The guarded idle loops on the same channels give way to the plain ones.
    EXPECT_EQ((std::vector<std::string>{
                  "{ guard 1; sync a?; assign 1; }",
                  "{ guard 1; sync b2?; assign 1; }",
                  "{ guard 1; sync c?; assign 1; }",
              }),
              edgesBetween(text, "lpmin", "lpmin"))
        << text;
    EXPECT_EQ(3u, edgesBetween(text, "id1", "id1").size()) << text;
    EXPECT_EQ(2u, model.recompiledProcessCount());
}

TEST(ObserverExitsTest, MessagesOfOneLabelGetOneInvariantLoop) {
    ScenarioModel model(nta(declarations,
                            sends("A", {"a"}) + receives("B", {"a"}) +
                                lsc("C", "invariant", "",
                                    line("a", "A") + line("b", "B") + prechart(1) +
                                        message("a", "b", 0, "a") + message("a", "b", 2, "a")),
                            "system A, B;"),
                        "C");
    const std::string text =
        observerText(model, [](Ardun::Translator& translator) { translator.addInvariantLoops(); });
    EXPECT_EQ(std::vector<std::string>{"{ guard 1; sync a?; assign 1; }"},
              edgesBetween(text, "lpmin", "lpmin"))
        << text;
}

}  // namespace
}  // namespace scenario_testing
