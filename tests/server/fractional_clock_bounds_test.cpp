// Symbolic queries that compare clocks with floating-point numbers, through the real command loop. Each
// answer follows from the model by hand, and doubling every clock constant of model and query leaves
// it unchanged: fractions are neither rounded one by one nor taken as always true.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/server_session.h"

namespace {

// x ranges over [0,5] in a, which may leave for b at any time; y equals x throughout.
const char* const twoLocations =
    "<nta><declaration>clock x, y;</declaration><template><name>T</name>"
    "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 5</label></location>"
    "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/></transition></template>"
    "<system>P = T(); system P;</system></nta>";

// x ranges over [0,5] and nothing else happens.
const char* const oneLocation =
    "<nta><declaration>clock x;</declaration><template><name>T</name><location id=\"a\"><name>l0</name>"
    "<label kind=\"invariant\">x &lt;= 5</label></location><init ref=\"a\"/></template>"
    "<system>P = T(); system P;</system></nta>";

TEST(FractionalClockBounds, EveryQueryKindDecidesAClockAgainstAFraction) {
    expectAnswers(oneLocation, "",
                  {
                      {"E<> 5.5 < x", "F\n."},
                      {"E<> 100.5 < x", "F\n."},
                      {"A[] x < 100.5", "T\n."},
                      {"A[] x <= 5.0", "T\n."},
                      {"E<> x < 0.0", "F\n."},
                      {"A<> 4.5 <= x", "T\n."},
                      {"A[] x - x <= 0.5", "T\n."},
                      {"E<> x > 0.5", "T\n."},
                      {"E<> x >= 5.0", "T\n."},
                      {"E<> x == 2.5", "T\n."},
                      {"E<> x != 2.5", "T\n."},
                      {"E<> 4.5 > x", "T\n."},
                      {"A<> x >= 4.5", "T\n."},
                      {"sup{x < 2.5}: x", "T\nM sup{x < 2..500000}:\nx < 2..5\n\\\n."},
                      {"inf{2.5 < x}: x", "T\nM inf{2..500000 < x}:\nx > 2..5\n\\\n."},
                      {"sup{x <= 1.25}: x", "T\nM sup{x <= 1..250000}:\nx <= 1..25\n\\\n."},
                      {"E[] x <= 5.5", "T\n."},
                      {"E[] x >= 0.5", "F\n."},
                      {"P.l0 --> x > 4.75", "T\n."},
                      {"E<>* x > 4.5", "T\n."},
                      {"E<>* x > 5.5", "F\n."},
                      {"A[]* x <= 5.5", "T\n."},
                      {"E<> deadlock && x > 4.5", "T\n."},
                      {"E<> deadlock && x < 4.5", "T\n."},
                      {"E<> deadlock && x > 5.5", "F\n."},
                      {"E<> deadlock && x >= 5.0", "T\n."},
                  });
}

TEST(FractionalClockBounds, ConjunctionsOfFractionsAreNotRoundedOneByOne) {
    expectAnswers(
        twoLocations, "",
        {
            {"A[] P.a imply x < 5.5", "T\n."},
            {"E<> P.a && x > 5.5", "F\n."},
            {"E<> P.b && x > 5.5", "T\n."},
            // Rounded outwards each would be x < 2, y > 1 and x == y, which some x = 1.5 meets.
            {"E<> x < 1.5 && y > 1.5 && x == y", "F\n."},
            {"E<> x < 1.5 && y > 1.5", "F\n."},
            {"E<> x <= 1.5 && y >= 1.5", "T\n."},
            {"E<> x - y > 0.5 || y - x > 0.5", "F\n."},
            {"E<> P.a && (x > 5.5 || x < 0.5)", "T\n."},
            {"E<> !(x <= 2.5 || y >= 2.75)", "T\n."},
            {"E<> x > 2.25 && x < 2.5 && y > 2.375", "T\n."},
            {"E<> x > 2.25 && x < 2.375 && y > 2.375", "F\n."},
            {"E<> x > 5.0 && P.a", "F\n."},
            // Numbers added to the clocks move into the bound (x >= 2.5, x > 4.75, x - y > -0.5).
            {"E<> P.a && x + 0.5 >= 3", "T\n."},
            {"A[] P.a imply x + 0.5 <= 5.5", "T\n."},
            {"E<> P.a && 1.5 + x > 6.75", "F\n."},
            {"E<> P.a && 1.5 + x > 6.25", "T\n."},
            {"E<> x - y + 0.5 > 0 && y - 0.5 > x", "F\n."},
            {"E[] P.a && x < 2.5", "F\n."},
            {"P.a --> P.b && x > 100.5", "T\n."},
            {"P.a --> P.b && x > 4.5", "T\n."},
            {"A<> x > 5.5", "T\n."},
            {"E<> deadlock && x > 2.5", "T\n."},
            {"sup{P.a && x > 2.25}: x, y", "T\nM sup{P..a && x > 2..250000}:\nx <= 5\ny <= 5\n\\\n."},
            {"inf{P.b && x - y <= 0.5 && x > 2.25}: x",
             "T\nM inf{P..b && x - y <= 0..500000 && x > 2..250000}:\nx > 2..25\n\\\n."},
        });
}

// From x = 3 in a, with y anything: x - y is the constant it starts as, at most 3.
TEST(FractionalClockBounds, QueriesFromASentStateTakeItsZoneInTheFinerUnit) {
    const std::string fromState = "modelCheckFromState\n0 \n.\n1 0 6\n.\n0 1 -6\n.\n.\n\n.\n";
    expectAnswers(twoLocations, fromState,
                  {
                      {"E<> x < 2.5", "F\n."},
                      {"E<> x - y > 2.5", "T\n."},
                      {"E<> x - y > 3.5", "F\n."},
                      {"E<> P.a && x > 4.5", "T\n."},
                      {"E<> P.a && x > 5.5", "F\n."},
                  });
}

// c[0] runs to 3 in a and restarts on the way to b, where c[1] runs to 7: there c[0] == c[1] - 3.
TEST(FractionalClockBounds, ClocksChosenByAnIndexAreBoundedByTheFractionToo) {
    const std::string document =
        "<nta><declaration>clock c[2]; int v = 1;</declaration><template><name>T</name>"
        "<location id=\"a\"><name>a</name><label kind=\"invariant\">c[0] &lt;= 3</label></location>"
        "<location id=\"b\"><name>b</name><label kind=\"invariant\">c[1] &lt;= 7</label></location>"
        "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
        "<label kind=\"guard\">c[0] &gt;= 3</label><label kind=\"assignment\">c[0] = 0</label></transition>"
        "</template><system>P = T(); system P;</system></nta>";
    expectAnswers(
        document, "",
        {
            {"E<> c[v] > 6.5", "T\n."},
            {"E<> c[v] > 7.5", "F\n."},
            {"E<> c[v] - c[0] > 2.5", "T\n."},
            {"E<> c[v] - c[0] > 3.5", "F\n."},
            {"E<> P.b && c[0] > 3.5", "T\n."},
            {"A[] P.b imply c[0] <= 4.5", "T\n."},
            {"sup{P.b && c[v] < 6.5}: c[0]", "T\nM sup{P..b && c[v] < 6..500000}:\nc[0] < 3..5\n\\\n."},
        });
}

// A trace ends at the state the model reaches, written in whole time units.
TEST(FractionalClockBounds, ATraceIsWrittenInWholeTimeUnits) {
    const SessionOutcome outcome = runServerSession(
        newModelRequest(twoLocations) + "setOptions\ntrace 1\n.\n" + modelCheckRequest("E<> P.b && x > 2.5"));
    EXPECT_EQ(0, outcome.status);
    EXPECT_NE(std::string::npos, outcome.reply.find("ok\nT\n.\n1 0\n0 \n.\n0 1 0\n.\n1 0 10\n.\n"))
        << outcome.reply;
}

// x <= 3.5 in A and x >= 2 on the way to B: a model that compares its clocks with a fraction computes
// with doubles, so it loads to be simulated only. The delay in A is uniform on [2, 3.5], so B is reached
// by time 3 with probability 2/3.
TEST(FractionalClockBounds, AModelWithAFractionalClockBoundLoadsAndIsSimulatedOnly) {
    const std::string document =
        "<nta><declaration>clock x;</declaration><template><name>P</name>"
        "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 3.5</label></location>"
        "<location id=\"b\"><name>B</name></location><init ref=\"a\"/><transition><source ref=\"a\"/>"
        "<target ref=\"b\"/><label kind=\"guard\">x &gt;= 2</label></transition></template>"
        "<system>system P;</system></nta>";
    const char* const refused = "\nerror\n$Property_cannot_be_checked_on_this_system.\n";
    std::string request = newModelRequest(document);
    const std::vector<std::string> symbolic = {modelCheckRequest("E<> P.B"),
                                               modelCheckRequest("A[] x <= 3.5"),
                                               modelCheckRequest("sup: x"),
                                               modelCheckRequest("E<>* P.B"),
                                               "modelCheckFromState\n0 \n.\n.\n.\n\nE<> P.B\n.\n",
                                               "getInitialState\n",
                                               "getTransitions\n0 \n.\n.\n.\n"};
    for (const std::string& step : symbolic)
        request += step;
    request += modelCheckRequest("Pr[<=3](<> P.B) >= 0.55") + modelCheckRequest("Pr[<=3](<> P.B) >= 0.75") +
               modelCheckRequest("Pr[<=3](<> P.B)") + "version\n";
    const SessionOutcome outcome = runServerSession(request);
    EXPECT_EQ(0, outcome.status);
    // Each refusal follows the reply before it: the description's last line, then each refusal's.
    size_t position = outcome.reply.find("\n0\n.\n");
    ASSERT_NE(std::string::npos, position) << outcome.reply.substr(0, 400);
    position += 4;
    for (const std::string& step : symbolic) {
        SCOPED_TRACE(step);
        const size_t found = outcome.reply.find(refused, position);
        ASSERT_EQ(position, found) << outcome.reply.substr(position, 400);
        position = found + std::string(refused).size() - 1;
    }
    const std::string statistical = outcome.reply.substr(position);
    EXPECT_EQ(0u, statistical.find("\nok\nT\nM (")) << statistical.substr(0, 400);
    const size_t second = statistical.find("\nok\n", 1);
    ASSERT_NE(std::string::npos, second);
    EXPECT_EQ(second, statistical.find("\nok\nF\nM (", 1)) << statistical.substr(second, 400);
    // The estimate's interval, of width at most 0.1, holds 2/3.
    const size_t interval = statistical.find("Pr(<> ......) in [", second + 1);
    ASSERT_NE(std::string::npos, interval) << statistical.substr(second, 400);
    const std::string bounds =
        statistical.substr(interval + 18, statistical.find(']', interval) - interval - 18);
    std::string dotted = bounds;
    for (size_t doubled = dotted.find(".."); doubled != std::string::npos; doubled = dotted.find(".."))
        dotted.erase(doubled, 1);
    const double low = std::stod(dotted);
    const double high = std::stod(dotted.substr(dotted.find(',') + 1));
    EXPECT_LT(low, 2.0 / 3);
    EXPECT_GT(high, 2.0 / 3);
    EXPECT_NE(std::string::npos, statistical.find("version"));
}

// Read on the concrete initial state, an invariant of a simulated model that fails at once leaves the
// initial state undefined.
TEST(FractionalClockBounds, ASimulatedModelWhoseInvariantFailsAtOnceHasNoInitialState) {
    const SessionOutcome outcome = runServerSession(newModelRequest(
        "<nta><declaration>clock x; double d = 0.5;</declaration><template><name>P</name>"
        "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &gt;= d</label></location>"
        "<init ref=\"a\"/></template><system>system P;</system></nta>"));
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("ok\nerror\n/nta.\n0 0 0 0\n$The_initial_state_is_undefined.\n.\n0\n", outcome.reply);
}

// Refused with one error naming the bound; the model stays and the next query is answered.
TEST(FractionalClockBounds, AFractionZonesCannotHoldIsRefusedByName) {
    std::string document = oneLocation;
    document.replace(document.find("clock x;"), 8, "clock x; int d;");
    const std::vector<QueryAnswer> cases = {
        {"E<> x > 0.1", "error\nThe clock bound 0..1 is not a binary fraction"},
        {"A[] x <= 1e-9", "error\nThe clock bound 1e-09 is not a binary fraction"},
        {"E<> x > 1e300", "error\nThe clock bound 1e+300 needs a time unit of 1/1"},
        {"E<> x < 536870911.5", "error\nThe clock bound 536870911..5 needs a time unit of 1/2"},
        {"E<> x < d + 0.5", "error\nThe clock bound d + 0..500000 is not a constant"},
    };
    for (const QueryAnswer& test : cases) {
        SCOPED_TRACE(test.query);
        const SessionOutcome outcome = runServerSession(
            newModelRequest(document) + modelCheckRequest(test.query) + modelCheckRequest("E<> x > 4.5"));
        EXPECT_EQ(0, outcome.status);
        EXPECT_NE(std::string::npos, outcome.reply.find(test.answer)) << outcome.reply;
        EXPECT_NE(std::string::npos, outcome.reply.find("\nok\nT\n.\n-1 0 \n")) << outcome.reply;
    }
}

}  // namespace
