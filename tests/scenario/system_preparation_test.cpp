// The preparation of the parsed system for the observer.
#include "support/scenario_model.h"

#include "runtime/runtime_errors.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace scenario_testing {
namespace {

// One location and no edges: enough for a process to exist in tests that look only at names,
// parameters and declarations.
std::string idle(const std::string& name, const std::string& parameters = "") {
    return templ(name, parameters, "", location("i0") + init("i0"));
}

// Pairs each process with its template as "name:template" in system order, so one comparison shows
// both the order and which processes received a copy.
std::vector<std::string> processNames(const ScenarioModel& model) {
    std::vector<std::string> names;
    for (const Ardun::instance_t& process : model.document->processes)
        names.push_back(process.uid.getName() + ":" + process.templ->uid.getName());
    return names;
}

// The suffix "_o" is added until the name is free. With src and src_o both declared the result is
// src_o_o, and a bool dst blocks the name dst just as an int would.
TEST(SystemPreparationTest, SenderAndReceiverAreFreshPlainIntegersWithoutInitialiser) {
    const struct {
        const char* declarations;
        const char* src;
        const char* dst;
    } cases[] = {
        {"", "src", "dst"},
        {"int src;", "src_o", "dst"},
        {"int src, src_o; bool dst;", "src_o_o", "dst_o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations);
        ScenarioModel model(nta(c.declarations, idle("P") + chart("C", "", "", line("p", "P")), "system P;"),
                            "C");
        model.translator().prepareSystem();
        EXPECT_EQ(c.src, model.translator().names.srcName);
        EXPECT_EQ(c.dst, model.translator().names.dstName);
        EXPECT_EQ(std::string("int ") + c.src, model.globalDeclaration(c.src));
        EXPECT_EQ(std::string("int ") + c.dst, model.globalDeclaration(c.dst));
        // The declaration added last. It prints as plain int, but its type carries the range from
        // -32767 to 32767.
        const Ardun::type_t type = model.document->global.variables.back().uid.getType();
        EXPECT_EQ("(range (int) \"-32767\" \"32767\")", type.toString());
        EXPECT_TRUE(model.document->isScenarioTranslated());
    }
}

TEST(SystemPreparationTest, AMemberOfAProcessSetBecomesAProcessOfItsOwnNamedLikeItsChartLine) {
    ScenarioModel model(nta("",
                            idle("Q") + idle("P", "int[1,2] i, int[1,2] j") +
                                chart("C", "", "", line("q", "Q") + line("p", "P(1,2)")),
                            "system Q, P;"),
                        "C");
    Ardun::Translator& translator = model.translator();
    // Held by reference across prepareSystem, so that the renaming of the line can be seen through
    // it. Index 1 is the line p, the second in the chart.
    const Ardun::instanceLine_t& setLine = translator.chart().instanceLines[1];
    // Checking the lines alone must not rename them; the name changes only in the preparation
    // below.
    translator.checkInstanceLines();
    EXPECT_EQ("P(1,2)", setLine.uid.getName());

    // With i and j each in 1..2, P stands for four processes. The line P(1,2) is bound to the
    // member with i = 1 and j = 2, whose name P1_2 joins the values with an underscore.
    translator.prepareSystem();
    EXPECT_EQ("P1_2", setLine.uid.getName());
    // Every process got a template of its own but the last of its group.
    EXPECT_EQ((std::vector<std::string>{"Q:Q", "P1_1:P1_1Template", "P1_2:P1_2Template", "P2_1:P2_1Template",
                                        "P2_2:P"}),
              processNames(model));
    // Identifiers count from 1 in system order, across templates: Q takes 1 and the four members
    // of P follow.
    const std::map<std::string, int32_t> identifiers{
        {"Q", 1}, {"P1_1", 2}, {"P1_2", 3}, {"P2_1", 4}, {"P2_2", 5}};
    EXPECT_EQ(identifiers, translator.processIds);
    EXPECT_EQ(5u, model.recompiledProcessCount());
    // The instance list still refers to the original template P, although the process P1_2 itself
    // now runs on P1_2Template.
    EXPECT_TRUE(systemText(*model.document).find("P1_2 = P(1, 2);\n") != std::string::npos)
        << systemText(*model.document);
    EXPECT_TRUE(model.errors().empty());
}

TEST(SystemPreparationTest, ProcessesSharingATemplateGetCopiesThatKeepEverything) {
    // The template holds one of each thing a copy could lose: a local variable, a function with a
    // reference and an array parameter, an invariant, committed and urgent locations, a
    // branchpoint, and edges with select, guard, synchronisation and assignment.
    const std::string t =
        templ("T", "", "int n; void step(int &a, int b[2]) { for (i : int[0,1]) { a += b[i]; } }",
              location("a", {{"invariant", "x <= 4"}}) + location("b", {}, "committed") +
                  location("c", {}, "urgent") + branchpoint("d") + init("b") +
                  transition("b", "a",
                             {{"select", "i : int[0,2], j : int[0,1]"},
                              {"guard", "x > i && n != j"},
                              {"synchronisation", "go[i]!"},
                              {"assignment", "n = i + j, x = 0"}}) +
                  transition("a", "d", {{"assignment", "step(n, arr)"}}) +
                  transition("d", "c", {{"probability", "3"}}) +
                  transition("d", "b", {{"probability", "1"}}) + transition("c", "b"));
    ScenarioModel model(nta("clock x; chan go[3]; int arr[2];",
                            t + idle("U") + chart("C", "", "", line("a", "A") + line("c", "C1")),
                            "A = T(); B = T(); C1 = T(); system A, B, C1, U;"),
                        "C");
    // Taken as a string before the preparation, since the document is changed in place afterwards.
    const std::string original = templateText(*model.document->processes.front().templ);
    model.translator().prepareSystem();
    // A, B and C1 share T, so the first two get copies and the last keeps T. B is copied although
    // no chart line names it, and U, alone on its template, is left as it was.
    EXPECT_EQ((std::vector<std::string>{"A:ATemplate", "B:BTemplate", "C1:T", "U:U"}), processNames(model));

    // The copy of process p's template, printed under the original's name.
    auto copyOf = [&](size_t p) {
        const Ardun::template_t& copy =
            *std::next(model.document->processes.begin(), static_cast<long>(p))->templ;
        // Only the name in the heading may differ, so "process ATemplate" is cut off and "process
        // T" put in its place before the comparison.
        const std::string text = templateText(copy);
        const std::string heading = "process " + copy.uid.getName();
        return "process T" + text.substr(heading.size());
    };
    EXPECT_EQ(original, copyOf(0));
    EXPECT_EQ(original, copyOf(1));
    // The copy's labels name its own select variables and functions.
    const Ardun::template_t& copy = *model.document->processes.front().templ;
    // The text comparison cannot tell a symbol of the copy from one of the same name in the
    // original, so identity is compared. In "x > i && n != j", guard[0][1] is i and guard[1][1] is
    // j.
    EXPECT_EQ(copy.edges[0].select[0], copy.edges[0].guard[0][1].getSymbol());
    EXPECT_EQ(copy.edges[0].select[1], copy.edges[0].guard[1][1].getSymbol());
    EXPECT_EQ(copy.functions.front().uid, copy.edges[1].assign.getSymbol());
    EXPECT_EQ(4u, model.recompiledProcessCount());
}

TEST(SystemPreparationTest, ALineNamingNoProcessIsAnErrorThatNamesIt) {
    // The front end accepts a chart line naming an unknown process, so the model is built and the
    // error comes only from prepareSystem.
    ScenarioModel model(nta("", idle("P") + chart("C", "", "", line("p", "P") + line("q", "Q")), "system P;"),
                        "C");
    try {
        model.translator().prepareSystem();
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ("$No_such_TA_process: Q", error.what());
    }
}

TEST(SystemPreparationTest, BindingsThatAreNoDecimalValuesOfTheTemplatesParametersAreErrors) {
    ScenarioModel model(
        nta("", idle("P", "int i") + chart("C", "", "", line("p", "P1")), "P1 = P(1); system P1;"), "C");
    const Ardun::template_t& p = model.document->templates.front();
    Ardun::Translator& translator = model.translator();
    const Ardun::ArgumentMap arguments = translator.getMapping({{"i", "7"}}, p);
    ASSERT_EQ(1u, arguments.size());
    EXPECT_EQ("7", arguments.begin()->second.toString());
    // The first binding has a known parameter but no decimal value, the second a decimal value but
    // an unknown parameter. Both must end in the same error.
    for (const Ardun::ParameterBindings& bindings :
         {Ardun::ParameterBindings{{"i", "x"}}, Ardun::ParameterBindings{{"k", "1"}}}) {
        try {
            translator.getMapping(bindings, p);
            // ADD_FAILURE rather than FAIL, so that the second binding is still tried when the
            // first was wrongly taken.
            ADD_FAILURE() << bindings.front().first << " = " << bindings.front().second << " was taken";
        } catch (const RuntimeError& error) {
            EXPECT_STREQ("Error in Translator::getMapping().", error.what());
        }
    }
}

// A would get a copy named ATemplate, which the model already uses. The clash is recorded in the
// document's errors and not thrown. B is last of its group and keeps T, so there is just one
// message.
TEST(SystemPreparationTest, ACopyWhoseNameIsTakenIsReportedAsADuplicate) {
    ScenarioModel model(nta("", idle("T") + idle("ATemplate") + chart("C", "", "", line("a", "A")),
                            "A = T(); B = T(); system A, B, ATemplate;"),
                        "C");
    model.translator().prepareSystem();
    EXPECT_EQ(std::vector<std::string>{"$Duplicate_definition_of ATemplate"}, model.errors());
}

}  // namespace
}  // namespace scenario_testing
