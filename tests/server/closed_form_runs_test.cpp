// Statistical queries on models whose answers are closed forms, through the real command loop: a
// location with invariant x <= U left by an edge guarded x >= L delays uniformly on [L, U]. Delays that
// end exactly at an invariant bound, guards that compare clocks with fractions or doubles, and
// locations that time-lock a run. Alpha and beta are 1e-6, so a probability
// outside its interval or a wrong test verdict is a one-in-a-million event.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/server_session.h"

namespace {

constexpr double none = -1;

struct Case {
    const char* query;
    const char* verdict;
    // The probability the reported interval must hold; `none` for no interval.
    double probability;
    // Text the reply holds, as written (full stops doubled); empty for none.
    const char* text;
};

const char* const options = "setOptions\nstatistical 0.01 0.01 1e-6 1e-6 0.05 0.9 1.1 0 0 4000 0.01\n.\n";

// The reply text with every doubled full stop single.
std::string unescaped(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        plain += text[i];
        if (text[i] == '.' && i + 1 < text.size() && text[i + 1] == '.') ++i;
    }
    return plain;
}

void expectAnswers(const std::string& document, const std::vector<Case>& cases) {
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const SessionOutcome outcome = runServerSession(newModelRequest(document) + options +
                                                        modelCheckRequest(test.query) + "version\n");
        EXPECT_EQ(0, outcome.status);
        const size_t reply = outcome.reply.find(std::string("\nok\n") + test.verdict + "\n");
        ASSERT_NE(std::string::npos, reply) << outcome.reply.substr(0, 800);
        const std::string answer = outcome.reply.substr(reply);
        EXPECT_NE(std::string::npos, answer.find("version"));
        if (*test.text != '\0') {
            EXPECT_NE(std::string::npos, answer.find(test.text)) << answer.substr(0, 400);
        }
        if (test.probability == none) continue;
        const std::string plain = unescaped(answer);
        const size_t interval = plain.find(" in [");
        ASSERT_NE(std::string::npos, interval) << answer.substr(0, 400);
        size_t read = 0;
        const double lower = std::stod(plain.substr(interval + 5), &read);
        const double upper = std::stod(plain.substr(interval + 5 + read + 1));
        EXPECT_LE(lower, test.probability) << plain.substr(interval, 40);
        EXPECT_GE(upper, test.probability) << plain.substr(interval, 40);
    }
}

std::string model(const std::string& declarations, const std::string& locations, const std::string& edges) {
    return "<nta><declaration>" + declarations + "</declaration><template><name>P</name>" + locations +
           "<init ref=\"a\"/>" + edges + "</template><system>system P;</system></nta>";
}

std::string location(const char* id, const char* name, const std::string& invariant) {
    std::string text = std::string("<location id=\"") + id + "\"><name>" + name + "</name>";
    if (!invariant.empty()) text += "<label kind=\"invariant\">" + invariant + "</label>";
    return text + "</location>";
}

std::string edge(const char* source, const char* target, const std::string& guard,
                 const std::string& update) {
    std::string text =
        std::string("<transition><source ref=\"") + source + "\"/><target ref=\"" + target + "\"/>";
    if (!guard.empty()) text += "<label kind=\"guard\">" + guard + "</label>";
    if (!update.empty()) text += "<label kind=\"assignment\">" + update + "</label>";
    return text + "</transition>";
}

// A waits exactly 2 (its invariant and the guard meet), then B lets time pass for ever; y equals x.
std::string delayToBound(const std::string& invariant) {
    return model("clock x, y;", location("a", "A", invariant) + location("b", "B", ""),
                 edge("a", "b", "x &gt;= 2", ""));
}

TEST(ClosedFormRuns, ADelayEndingAtAnInvariantBoundIsAnOrdinaryDelay) {
    const std::vector<Case> cases = {
        {"Pr[<=10](<> x > 2)", "T", 1, ""},
        {"Pr[<=1]([] x <= 2)", "T", 1, ""},
        {"Pr[<=10]([] x <= 2)", "T", 0, ""},
        {"Pr[<=10](<> !(x <= 2))", "T", 1, ""},
        {"Pr[<=10](<> x + 1 > 3)", "T", 1, ""},
        {"Pr[<=10](<> y > 2)", "T", 1, ""},
        {"Pr[<=10](<> P.B && x > 2 && y > 2)", "T", 1, ""},
        {"Pr[<=10](<> x >= 2)", "T", 1, ""},
        {"Pr[<=10](<> x == 2)", "T", 1, ""},
        {"Pr[<=10](<> x > 2) >= 0.5", "T", none, ""},
        {"Pr[#<=5](<> x > 2)", "T", 1, ""},
        {"Pr[<=10](<> x > 2) >= Pr[<=10]([] x <= 2)", "T", none, ""},
        {"simulate 5 [<=10] {x} : x > 2", "T", none, "found 5 accepting runs.."},
    };
    expectAnswers(delayToBound("x &lt;= 2"), cases);
    expectAnswers(delayToBound("x + 1 &lt;= 3"), cases);
}

TEST(ClosedFormRuns, ALoopResetAtItsInvariantBoundKeepsTheBound) {
    const std::string loop =
        model("clock x;", location("a", "A", "x &lt;= 1"), edge("a", "a", "x &gt;= 1", "x = 0"));
    expectAnswers(loop, {
                            {"Pr[<=10]([] x <= 1)", "T", 1, ""},
                            {"Pr[<=10](<> x > 1)", "T", 0, ""},
                            {"E[<=10; 5](max: x)", "T", none, "E(max) = 1\n"},
                        });
}

// Invariant x <= U and guard x >= L: Pr[<=3](<> P.B) = (3 - L) / (U - L).
TEST(ClosedFormRuns, AClockComparedWithAFractionOrADoubleInAGuardIsAClockConstraint) {
    const auto uniform = [](const std::string& declarations, const std::string& upper,
                            const std::string& lower) {
        return model(declarations, location("a", "A", "x &lt;= " + upper) + location("b", "B", ""),
                     edge("a", "b", "x &gt;= " + lower, ""));
    };
    expectAnswers(uniform("clock x;", "4", "2.5"), {
                                                       {"Pr[<=3](<> P.B)", "T", 1.0 / 3, ""},
                                                       {"Pr[<=3](<> P.B) >= 0.5", "F", none, ""},
                                                       {"Pr[<=2](<> P.B)", "T", 0, ""},
                                                       {"Pr[<=10](<> P.B && x >= 2.5)", "T", 1, ""},
                                                   });
    const Case half[] = {{"Pr[<=3](<> P.B)", "T", 0.5, ""}, {"Pr[<=10](<> P.B)", "T", 1, ""}};
    expectAnswers(uniform("clock x; double g = 2.5;", "g + 1.0", "g"), {std::begin(half), std::end(half)});
    // The clock part and the rest of the guard apart: d holds throughout the delay.
    expectAnswers(uniform("clock x; double g = 2.5; double d = 0.5;", "g + 1.0", "g &amp;&amp; d &lt; 1.0"),
                  {std::begin(half), std::end(half)});
    const std::string shifted = model("clock x;", location("a", "A", "x &lt;= 4") + location("b", "B", ""),
                                      edge("a", "b", "x + 0.5 &gt;= 3", ""));
    expectAnswers(shifted, {{"Pr[<=3](<> P.B)", "T", 1.0 / 3, ""}});
}

// A guard that reads a clock through arithmetic stays whole: enabled without an urgent channel it is
// reported, with the double variable written as a double.
TEST(ClosedFormRuns, AGuardKeptWholeIsReportedWithItsDoublesAsDoubles) {
    const std::string document =
        model("clock x; double g = 2.5;", location("a", "A", "x &lt;= g + 1.0") + location("b", "B", ""),
              edge("a", "b", "sqrt(x) &gt;= g - 1.0", ""));
    expectAnswers(document, {{"Pr[<=3](<> P.B)", "F", none, "\ng=2..5 \nhas a general hybrid guard"}});
}

// A location that no edge will ever leave, under an invariant that bounds the delay, time-locks the run
// as soon as the run enters it, whatever the run's bound; every statistical kind reports it.
TEST(ClosedFormRuns, ALocationNoEdgeLeavesUnderAnInvariantTimeLocksTheRunAtOnce) {
    // After 2, B allows 98 more time units and has no edge.
    const std::string lockedInB =
        model("clock x, z; int v;", location("a", "A", "x &lt;= 2") + location("b", "B", "z &lt;= 100"),
              edge("a", "b", "x &gt;= 2", "x = 0, v = 1"));
    const char* const inB = "State\n( P..B )\n[ x=0 z=2 #time=2 ]\nv=1 \nis time-locked..\n";
    expectAnswers(lockedInB, {
                                 {"Pr[<=10](<> x >= 7)", "F", none, inB},
                                 {"Pr[<=10](<> x >= 7) >= 0.5", "F", none, inB},
                                 {"E[<=10; 20](max: x)", "F", none, inB},
                                 {"Pr[#<=5](<> x >= 7)", "F", none, inB},
                                 {"Pr(<>[0;5] P.B)", "F", none, inB},
                             });
    const std::string lockedInA = model("clock x;", location("a", "A", "x &lt;= 20"), "");
    const char* const inA = "State\n( P..A )\n[ x=0 #time=0 ]\n\nis time-locked..\n";
    expectAnswers(lockedInA, {
                                 {"Pr[<=10](<> x >= 9)", "F", none, inA},
                                 {"Pr[<=10]([] x <= 10)", "F", none, inA},
                                 {"E[<=10; 2](max: x)", "F", none, inA},
                                 // The symbolic semantics has no time-lock to report.
                                 {"sup: x", "T", none, "M sup{true}:\nx <= 20\n"},
                             });
}

}  // namespace
