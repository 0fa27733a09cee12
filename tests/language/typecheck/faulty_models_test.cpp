// Faulty models of many kinds are reported, never thrown or crashed on (the sanitizer build reads
// every tree the checker walks).
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

TEST(FaultyModels, AreReportedWithoutThrowing) {
    const std::string edge = location("l") + init("l");
    const std::vector<std::string> documents = {
        // Labels that do not type, beside others that do.
        nta("clock x; int i; chan c;",
            templ("P", "", "",
                  edge + transition("l", "l",
                                    {{"select", "k : int[0,x]"},
                                     {"guard", "x % 2"},
                                     {"synchronisation", "c[1]!"},
                                     {"assignment", "i = c"},
                                     {"probability", "x"}})),
            "system P;"),
        // Initialisers of every wrong shape.
        nta("typedef struct { int a; int b[2]; } S; S s = { 1, { 2, 3, 4 }, 5 }; S t = { b: 1 }; int u[2] = "
            "{ { 1 } }; bool v = { }; S w = 3;",
            templ("P", "", "", edge), "system P;"),
        // Functions with odd bodies.
        nta("int f(int &r) { for (i : int[0,r]) { } return; } void g() { return 1; } int h() { f(1); }",
            templ("P", "", "", edge), "system P;"),
        // Arguments and parameters that do not fit.
        nta("int g;", templ("P", "const int k, int &r, chan &c", "", edge),
            "P1 = P(g, 1); P2 = P(1, g, g, 4); system P1, P2, P;"),
        // I/O declarations with parameters, which the grammar declares rather than gives.
        nta("chan c;", templ("P", "", "", edge), "system P; IO P(int a) { c? } IO Q { c }"),
        // Priorities, progress and gantt entries over the wrong kinds.
        nta("clock x; int i; chan c;", templ("P", "", "", edge),
            "chan priority i < x; system P; progress { x : x; } gantt { G(k : bool) : x -> x; }"),
        // Queries cannot come in documents, but dynamic templates can.
        nta("dynamic D(int a); int i;",
            templ("P", "", "", edge + transition("l", "l", {{"assignment", "spawn D(1, 2), exit()"}})),
            "system P;"),
    };
    for (const std::string& document : documents) {
        std::unique_ptr<CheckedDocument> checked;
        EXPECT_NO_THROW(checked = std::make_unique<CheckedDocument>(document)) << document;
        if (checked) {
            EXPECT_TRUE(checked->system.hasErrors()) << document;
        }
    }
}

}  // namespace
}  // namespace Ardun::testing
