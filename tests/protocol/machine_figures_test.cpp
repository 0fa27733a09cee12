// Expected replies that hold a figure of the machine are refused, with the line and the figure named;
// the placeholder, a literal load and replies of other commands shaped alike pass.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/machine_figures.h"

namespace {

const std::string progressRequest = "getSystemInfo\nmodelCheck\nE<> P.b\n.\n";
const std::string placeholders =
    "<number> <number> <number> <number> <number> <number> <number> <number> <number>";

TEST(MachineFigures, LiteralFiguresOfTheMachineAreRefusedWherePlaceholdersPass) {
    struct Case {
        const char* name;
        std::string request;
        std::string reply;
        // The start of the refusal, or empty when the reply passes.
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"memory totals", "getSystemInfo\n", "ok\n.\nok\n24682120 24682120 0\n.\n",
         "line 4 holds the literal figure 24682120 in a getSystemInfo reply: its figures are the memory"},
        {"swap total alone", "getSystemInfo\n", "ok\n.\nok\n<number> <number> 0\n.\n",
         "line 4 holds the literal figure 0 in a getSystemInfo reply"},
        {"placeholders", "getSystemInfo\n", "ok\n.\nok\n<number> <number> <number>\n.\n", ""},
        {"memory in a progress line", progressRequest,
         "progress\n0 77740 <number> <number> <number> <number> <number> <number> <number> <number> .\n",
         "line 2 holds the literal figure 77740 in a progress line: its fields after the first are the "
         "memory"},
        {"wall-clock time in a progress line", progressRequest,
         "progress\n0 <number> <number> <number> <number> <number> <number> <number> <number> 1797338968062 "
         ".\n",
         "line 2 holds the literal figure 1797338968062 in a progress line"},
        {"a literal load", progressRequest,
         "progress\n0 " + placeholders + " .\nprogress\n3 " + placeholders + " .\n", ""},
        {"a progress line left open", progressRequest, "progress\n<line>\nok\n", ""},
        // Three figures after "ok" are no getSystemInfo reply where the request never asks for one.
        {"no getSystemInfo sent", "getTransitions\n", "ok\n1 2 3\n.\n", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<std::string> refusal = findMachineFigure(test.request, test.reply);
        if (test.refusal.empty()) {
            EXPECT_FALSE(refusal.has_value()) << *refusal;
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_TRUE(refusal->starts_with(test.refusal)) << *refusal;
            EXPECT_TRUE(refusal->ends_with("write <number> there")) << *refusal;
        }
    }
}

}  // namespace
