// Comparisons of clocks in the formulas of probabilities, through the real command loop: bounds by
// floating-point numbers in either direction, strict or not, on clocks and on clock differences, and
// disequalities of clocks, are followed through the delays of each run until they change their truth.
// Time passes freely to the run bound, so every probability is 0 or 1 and each verdict is certain.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "support/server_session.h"

namespace {

struct Case {
    const char* query;
    const char* verdict;
};

void expectVerdicts(const std::string& document, const Case* first, const Case* last) {
    for (const Case* test = first; test != last; ++test) {
        SCOPED_TRACE(test->query);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(document) + modelCheckRequest(test->query) + "version\n");
        EXPECT_EQ(0, outcome.status);
        EXPECT_NE(std::string::npos, outcome.reply.find(std::string("\nok\n") + test->verdict + "\nM ("))
            << outcome.reply.substr(0, 600);
        EXPECT_NE(std::string::npos, outcome.reply.find("version")) << outcome.reply.substr(0, 600);
    }
}

TEST(ClockComparisonsInRuns, FloatingPointBoundsOnAClockBecomeTrueOrFalseWithinTheDelay) {
    const std::string document =
        "<nta><declaration>clock x;</declaration><template><name>P</name>"
        "<location id=\"a\"/><init ref=\"a\"/></template><system>system P;</system></nta>";
    const Case cases[] = {
        {"Pr[<=10](<> x >= 2.5) >= 0.5", "T"},
        {"Pr[<=10](<> x > 2.5) >= 0.5", "T"},
        {"Pr[<=10](<> 2.5 < x) >= 0.5", "T"},
        {"Pr[<=10](<> x >= 12.5) >= 0.5", "F"},
        {"Pr[<=10](<> x > 12.5) >= 0.5", "F"},
        {"Pr[<=10]([] x <= 2.5) >= 0.5", "F"},
        {"Pr[<=10]([] 2.5 >= x) >= 0.5", "F"},
        {"Pr[<=10]([] 2.5 > x) >= 0.5", "F"},
        {"Pr[<=10]([] 12.5 > x) >= 0.5", "T"},
        {"Pr[<=10]([] !(x >= 2.5)) >= 0.5", "F"},
        {"Pr[<=10](<> x == 2.5) >= 0.5", "T"},
        {"Pr[<=10]([] x != 2.5) >= 0.5", "F"},
        {"Pr[<=10](<> x >= 2.5 && x <= 3.5) >= 0.5", "T"},
        {"Pr[<=10](<> forall (q : int[0,1]) x >= 2.5 + q) >= 0.5", "T"},
        {"Pr[<=10](<> x > 2.5) >= Pr[<=10](<> x > 20.5)", "T"},
        {"Pr[<=10](<> x > 20.5) >= Pr[<=10](<> x >= 2.5)", "F"},
        {"Pr[<=10]([] 2.5 >= x) >= Pr[<=10]([] x < 12.5)", "F"},
    };
    expectVerdicts(document, std::begin(cases), std::end(cases));
}

// y stands still, so x - y grows with x.
TEST(ClockComparisonsInRuns, BoundsOnAClockDifferenceBecomeTrueOrFalseWithinTheDelay) {
    const std::string document =
        "<nta><declaration>clock x, y;</declaration><template><name>P</name>"
        "<location id=\"a\"><label kind=\"invariant\">y' == 0</label></location><init ref=\"a\"/>"
        "</template><system>system P;</system></nta>";
    const Case cases[] = {
        {"Pr[<=10](<> x - y >= 2.5) >= 0.5", "T"},
        {"Pr[<=10](<> x - y > 2.5) >= 0.5", "T"},
        {"Pr[<=10](<> x - y > 2) >= 0.5", "T"},
        {"Pr[<=10](<> x - y > 12.5) >= 0.5", "F"},
        {"Pr[<=10]([] x - y <= 2) >= 0.5", "F"},
        {"Pr[<=10]([] y - x > -2.5) >= 0.5", "F"},
        {"Pr[<=10](<> x != y) >= 0.5", "T"},
        {"Pr[<=10](<> y >= 0.5) >= 0.5", "F"},
        {"Pr[<=10](<> x - y > 2.5) >= Pr[<=10](<> y > 0.5)", "T"},
    };
    expectVerdicts(document, std::begin(cases), std::end(cases));
}

}  // namespace
