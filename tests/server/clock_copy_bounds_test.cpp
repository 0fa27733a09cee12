// Clocks copied into other clocks (`y = x`) through the real command loop: the copied clock is kept
// as exactly as the clocks it is copied into, by the query's bounds, the locations' and the whole
// model's, so every extrapolating option answers as the exact search does. Each source clock here
// has no constant of its own; each answer follows from the model by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/query_job.h"
#include "support/server_session.h"

namespace {

struct CopyCase {
    const char* query;
    // What the reply holds after its verdict line: "." for a plain verdict, else the result lines.
    const char* verdict;
    const char* result;
};

// Every query under each extrapolating option and under breadth-first order; a supremum or infimum
// is T, or M (maybe) under the lower and upper bounds asked for by option 4.
void expectUnderEveryExtrapolation(const std::string& model, const std::vector<CopyCase>& cases) {
    for (const char* options :
         {"extrapolation 0\n", "extrapolation 2\n", "extrapolation 3\n", "extrapolation 4\n", "order 1\n"}) {
        std::string request = "setOptions\n" + std::string(options) + ".\n" + newModelRequest(model);
        for (const CopyCase& test : cases)
            request += modelCheckRequest(test.query);
        const SessionOutcome outcome = runServerSession(request + "version\n");
        EXPECT_EQ(0, outcome.status);
        size_t position = outcome.reply.find("\n0\n.\n");
        ASSERT_NE(std::string::npos, position) << options << outcome.reply.substr(0, 400);
        for (const CopyCase& test : cases) {
            SCOPED_TRACE(std::string(options) + test.query);
            const size_t found = outcome.reply.find("\nok\n", position);
            ASSERT_NE(std::string::npos, found) << outcome.reply.substr(position);
            const size_t end = outcome.reply.find("\n-1 0", found);
            const std::string reply = outcome.reply.substr(found + 4, end - found - 4);
            const bool maybe = std::string(options) == "extrapolation 4\n" && std::string(test.result) != ".";
            EXPECT_EQ(std::string(maybe ? "M" : test.verdict) + "\n" + test.result, reply);
            position = found + 1;
        }
    }
}

TEST(ClockCopyBounds, ACopyIntoAnUrgentLocationTakesTheQuerysBound) {
    // z <= 5 stops time in l0; x, never reset, is z: the copy y is at most 5.
    expectUnderEveryExtrapolation(sharedModel("clock_copied_into_an_urgent_location.xml"),
                                  {
                                      {"E<> P.l1 && P.y > 5", "F", "."},
                                      {"E<> P.l1 && P.y >= 5", "T", "."},
                                      {"sup{P.l1}: P.y", "T", "M sup{P..l1}:\nP..y <= 5\n\\\n."},
                                  });
}

TEST(ClockCopyBounds, ACopyAfterACountKeepsTheTimeOfTheCount) {
    // 100 rounds of 1 to 2 units, then y = x: y lies in [100, 202].
    expectUnderEveryExtrapolation(sharedModel("clock_copied_after_a_count.xml"),
                                  {
                                      {"inf{P.l1}: P.y", "T", "M inf{P..l1}:\nP..y >= 100\n\\\n."},
                                      {"E<> P.l1 && P.y < 100", "F", "."},
                                      {"E<> P.l1 && P.y > 202", "F", "."},
                                      {"sup{P.l1}: P.y", "T", "M sup{P..l1}:\nP..y <= 202\n\\\n."},
                                  });
}

TEST(ClockCopyBounds, CopiesOnALoopChainsAndFunctionsReachTheirSources) {
    // y <= 2 with x and y never reset: every copy z = x is at most 2.
    expectUnderEveryExtrapolation(sharedModel("clock_copied_on_a_self_loop.xml"),
                                  {
                                      {"E<> z > 2", "F", "."},
                                      {"sup: z", "T", "M sup{true}:\nz <= 2\n\\\n."},
                                  });
    // x goes on growing; l0 -> l1 at y >= 1 with y = x, back with y = 0: y >= 1 in l1.
    expectUnderEveryExtrapolation(sharedModel("clock_copied_from_a_growing_clock.xml"),
                                  {
                                      {"inf{P.l1}: P.y", "T", "M inf{P..l1}:\nP..y >= 1\n\\\n."},
                                      {"E<> P.l1 && P.y < 1", "F", "."},
                                  });
    // z <= 5 stops time; x is copied through two functions' reference parameters, into an element
    // of a global clock array by a variable index, and by a function beside a reset.
    expectUnderEveryExtrapolation(sharedModel("clocks_copied_through_functions_and_arrays.xml"),
                                  {
                                      {"E<> P.l1 && P.y > 5", "F", "."},
                                      {"E<> P.l2 && g[0] > 5", "F", "."},
                                      {"E<> P.l3 && g[1] > 5", "F", "."},
                                      {"sup{P.l3}: g[1]", "T", "M sup{P..l3}:\ng[1] <= 5\n\\\n."},
                                  });
}

}  // namespace
