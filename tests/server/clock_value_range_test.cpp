// Clock values that the zones of a search form from sums of constants, through the real command loop.
// In l0 (x <= 600) and then l1 (x <= 600 again, x reset on the way) the never reset y takes every
// value of [0, 2 * 600]: a zone must hold that sum, not only the constants. Where the constants or the
// unit a fraction needs leave no room for it, the query gets one error reply naming the bound, and
// the model stays loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/server_session.h"

namespace {

struct Case {
    const char* query;
    // The start of the reply after its first line.
    const char* answer;
};

std::string twoPhases(const std::string& bound) {
    return "<nta><declaration>clock x, y;</declaration><template><name>P</name>"
           "<location id=\"a\"><name>l0</name><label kind=\"invariant\">x &lt;= " +
           bound +
           "</label></location>"
           "<location id=\"b\"><name>l1</name><label kind=\"invariant\">x &lt;= " +
           bound +
           "</label></location>"
           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"assignment\">x = 0</label></transition></template><system>system P;</system></nta>";
}

// Each query in a session of its own, followed by one the model answers (by default `E<> P.l1`): a
// refusal leaves it loaded.
void expectAnswers(const std::string& document, const std::vector<Case>& cases,
                   const std::string& followUp = "E<> P.l1",
                   const std::string& followUpReply = "\nok\nT\n.\n-1 0 \nok\n(Development)") {
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(document) + modelCheckRequest(test.query) +
                             modelCheckRequest(followUp) + "version\n");
        EXPECT_EQ(0, outcome.status);
        const size_t loaded = outcome.reply.find("\n0\n.\n");
        ASSERT_NE(std::string::npos, loaded) << outcome.reply.substr(0, 400);
        const std::string reply = outcome.reply.substr(loaded + 4);
        EXPECT_EQ(0u, reply.find(std::string("\n") + test.answer)) << reply.substr(0, 400);
        EXPECT_NE(std::string::npos, reply.find(followUpReply)) << reply.substr(0, 600);
    }
}

TEST(ClockValueRange, AFractionWhoseUnitCannotHoldTheSumsOfConstantsIsRefusedByName) {
    const char* const twentyBits =
        "error\nThe clock bound 1000..0000009536743 needs a time unit of 1/1048576, in which zones hold the "
        "values a search forms from the clocks' largest constants only while these sum to at most 170 "
        "(here 1601).\n";
    expectAnswers(
        twoPhases("600"),
        {
            {"E<> y > 1000.00000095367431640625", twentyBits},
            {"A[] y <= 1000.00000095367431640625", twentyBits},
            {"E<>* y > 1000.00000095367431640625", twentyBits},
            {"sup{y > 0.00000095367431640625}: y", "error\nThe clock bound 9..5367431640625e-07 needs"},
            {"inf{y > 600.00000095367431640625}: y", "error\nThe clock bound 600..0000009536743 needs"},
            {"E<> y > 1000.0000019073486328125", "error\nThe clock bound 1000..0000019073486 needs"},
        });
}

TEST(ClockValueRange, AFractionWhoseUnitHoldsTheSumsOfConstantsIsDecided) {
    expectAnswers(
        twoPhases("600"),
        {
            {"E<> y > 1000.00006103515625", "ok\nT\n."},
            {"A[] y <= 1000.00006103515625", "ok\nF\n."},
            {"E<>* y > 1000.00006103515625", "ok\nT\n."},
            {"E<> y > 1199.99993896484375", "ok\nT\n."},
            {"E<> y > 1200.00006103515625", "ok\nF\n."},
            {"sup{y > 0.00006103515625}: y", "ok\nT\nM sup{y > 0..000061}:\ny <= 1200\n"},
            {"inf{y > 600.00006103515625}: y", "ok\nT\nM inf{y > 600..000061}:\ny > 600..00006103515625\n"},
            {"sup{y > 0.5}: y, x", "ok\nT\nM sup{y > 0..500000}:\ny <= 1200\nx <= 600\n"},
        });
}

TEST(ClockValueRange, IntegerConstantsWhoseSumsZonesCannotHoldAreRefusedByName) {
    const std::string document = twoPhases("644245094");
    const std::vector<Case> cases = {
        {"E<> y > 966367641",
         "error\nThe clock bound 966367641 of y cannot be held: zones hold the values a "
         "search forms from the clocks' largest constants only while these sum to at most "
         "178956970 (here 1610612735).\n"},
        {"E<> y > 5", "error\nThe clock bound 644245094 of x cannot be held"},
        {"A[] y <= 1000000000", "error\nThe clock bound 1000000000 of y cannot be held"},
        {"sup: y", "error\nThe clock bound 644245094 of x cannot be held"},
    };
    // A statistical query has no zones: the model stays loaded and answers it.
    expectAnswers(document, cases, "Pr[<=10](<> P.l1) >= 0.5", "\nok\nF\nM (");
}

TEST(ClockValueRange, LargeIntegerConstantsWhoseSumsFitAreDecided) {
    expectAnswers(twoPhases("40000000"), {
                                             {"E<> y > 79999999", "ok\nT\n."},
                                             {"E<> y > 80000000", "ok\nF\n."},
                                             {"A[] y <= 80000000", "ok\nT\n."},
                                             {"sup: y", "ok\nT\nM sup{true}:\ny <= 80000000\n"},
                                             {"inf{P.l1 && y > 40000000}: y",
                                              "ok\nT\nM inf{P..l1 && y > 40000000}:\ny > 40000000\n"},
                                         });
}

// A clock set to a value so large that the zones could no longer hold the sums the search forms.
TEST(ClockValueRange, AClockSetBeyondTheRoomTheConstantsLeaveIsRefusedByName) {
    const std::string document =
        "<nta><declaration>clock x, y; const int v = 100000000;</declaration><template><name>P</name>"
        "<location id=\"a\"><name>l0</name></location><location id=\"b\"><name>l1</name></location>"
        "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
        "<label kind=\"assignment\">x = v</label></transition></template><system>system P;</system></nta>";
    const SessionOutcome outcome =
        runServerSession(newModelRequest(document) + modelCheckRequest("E<> P.l1") +
                         modelCheckRequest("E<> P.l0") + "version\n");
    EXPECT_EQ(0, outcome.status);
    EXPECT_NE(
        std::string::npos,
        outcome.reply.find("\nerror\nThe clock value 100000000 leaves no room in the zones of this check"))
        << outcome.reply;
    EXPECT_NE(std::string::npos, outcome.reply.find("\nok\nT\n.\n-1 0 \nok\n(Development)")) << outcome.reply;
}

}  // namespace
