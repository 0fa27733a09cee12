// The observer's idle self-loops: on every chart channel the system uses, at every location where the
// observer can wait, enabled unless the sender and receiver are those of a chart message there.
#include "support/observer_charts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace scenario_testing {
namespace {

std::string process(const std::string& name, const std::string& parameters, const Labels& edge) {
    return templ(name, parameters, "", location("l0") + init("l0") + transition("l0", "l0", edge));
}

std::string receives(const std::string& name, const std::string& channel) {
    return process(name, "", {{"synchronisation", channel + "?"}});
}

// The self-loops of the location, each as "{ ... }".
std::vector<std::string> loopsOf(const std::string& text, const std::string& location) {
    std::vector<std::string> loops;
    std::istringstream lines(text);
    const std::string start = "    " + location + " -> " + location + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) != 0) continue;
        const std::string labels = line.substr(start.size());
        loops.push_back(labels.substr(0, labels.rfind('}') + 1));
    }
    return loops;
}

void idleLoopsAndErr(Ardun::Translator& translator) {
    translator.addIdleLoops();
    translator.addErrorEdges();
}

TEST(IdleLoopsTest, OnlyLocationsWhereTheObserverCanWaitLoopOnTheChartsChannels) {
    // lmin is committed for the condition, lmax is; Err comes later. The system's channel c is no
    // chart channel.
    ScenarioModel model(nta("int x; chan a, c;",
                            process("A", "", {{"synchronisation", "a!"}}) + receives("B", "a") +
                                process("P", "", {{"synchronisation", "c!"}}) + receives("Q", "c") +
                                chart("C", "", "",
                                      line("a", "A") + line("b", "B") + line("p", "P") +
                                          message("a", "b", 1, "a") + condition({"p"}, 0, "cold", "x > 5")),
                            "system A, B, P, Q;"),
                        "C");
    const std::string text = observerText(model, idleLoopsAndErr);
    EXPECT_EQ(
        std::vector<std::string>{"{ guard !(src == 1 && dst == 2); sync a?; assign src = 0, dst = 0; }"},
        loopsOf(text, "id1"))
        << text;
    for (const char* location : {"lmin", "lmax", "Err"})
        EXPECT_TRUE(loopsOf(text, location).empty()) << location << "\n" << text;
    EXPECT_EQ(4u, model.recompiledProcessCount());
}

TEST(IdleLoopsTest, EachSenderAndReceiverPairOfTheChannelIsExcludedOnce) {
    const struct {
        const char* secondSender;
        const char* loop;
    } cases[] = {
        {"a", "{ guard !(src == 1 && dst == 2); sync a?; assign src = 0, dst = 0; }"},
        {"p",
         "{ guard !(src == 1 && dst == 2) && !(src == 3 && dst == 2); sync a?; assign src = 0, dst = 0; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondSender);
        ScenarioModel model(
            nta("chan a;",
                process("A", "", {{"synchronisation", "a!"}}) + receives("B", "a") +
                    process("P", "", {{"synchronisation", "a!"}}) +
                    chart("C", "", "",
                          line("a", "A") + line("b", "B") + line("p", "P") + message("a", "b", 0, "a") +
                              message(c.secondSender, "b", 1, "a")),
                "system A, B, P;"),
            "C");
        EXPECT_EQ(std::vector<std::string>{c.loop}, loopsOf(observerText(model, idleLoopsAndErr), "lmin"));
    }
}

// The loops name channels the observer can see: an element of a channel array once per index the
// array has and the index can take, whatever the index's own range.
TEST(IdleLoopsTest, AnElementOfAChannelArrayLoopsOncePerIndexWithinTheArraysRange) {
    const std::string c0 = "{ guard 1; sync c[0]?; assign 1; }";
    const std::string c1 = "{ guard !(src == 1 && dst == 2); sync c[1]?; assign src = 0, dst = 0; }";
    const std::string c2 = "{ guard 1; sync c[2]?; assign 1; }";
    const struct {
        const char* declarations;
        const char* parameters;
        const char* arguments;
        Labels send;
        std::vector<std::string> loops;
    } cases[] = {
        {"", "", "", {{"select", "i : int[0,2]"}, {"synchronisation", "c[i]!"}}, {c0, c1, c2}},
        // A plain int, and an index whose range is the whole 32-bit range, are cut to the array's.
        {"int i;", "", "", {{"synchronisation", "c[i]!"}}, {c0, c1, c2}},
        {"int i;", "", "", {{"synchronisation", "c[i * i * i]!"}}, {c0, c1, c2}},
        {"int[1,9] i;", "", "", {{"synchronisation", "c[i]!"}}, {c1, c2}},
        // A parameter is its argument.
        {"", "int k", "(2)", {{"synchronisation", "c[k]!"}}, {c2, c1}},
        {"", "", "", {{"synchronisation", "c[1]!"}}, {c1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.send.back().second);
        ScenarioModel model(
            nta(std::string("chan c[3]; ") + c.declarations,
                process("A", c.parameters, c.send) + receives("B", "c[1]") +
                    chart("C", "", "", line("a", "A1") + line("b", "B") + message("a", "b", 0, "c[1]")),
                std::string("A1 = A") + (*c.arguments != '\0' ? c.arguments : "()") + "; system A1, B;"),
            "C");
        const std::string text =
            observerText(model, [](Ardun::Translator& translator) { translator.addIdleLoops(); });
        EXPECT_EQ(c.loops, loopsOf(text, "lmin")) << text;
    }
}

}  // namespace
}  // namespace scenario_testing
