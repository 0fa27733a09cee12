// With KALVEX_DUMP_STATE set, a search that stops at a goal writes a "Reached:" block for each goal it
// found among the successors of the state it was expanding; the last one is the state its trace ends in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/query_job.h"
#include "support/server_session.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DumpState, EveryGoalAmongTheSuccessorsOfTheLastExpandedStateIsWrittenTheTracedOneLast) {
    // W leaves idle with a choice of n = 1 or n = 2 and can go on to busy with either: two goals of
    // E<> W.busy are successors of the initial state.
    const std::string request = newModelRequest(sharedModel("worker_and_counter.xml")) +
                                "setOptions\ntrace 1\n.\n" + modelCheckRequest("E<> W.busy");
    setenv("KALVEX_DUMP_STATE", "", 1);
    testing::internal::CaptureStderr();
    const SessionOutcome outcome = runServerSession(request);
    const std::string dumped = testing::internal::GetCapturedStderr();
    unsetenv("KALVEX_DUMP_STATE");

    EXPECT_EQ(occurrences(dumped, "Reached:\n"), 2u) << dumped;
    const size_t first = dumped.find("W.busy Counter.got ) v=0 seen=1 W.n=1 ");
    const size_t second = dumped.find("W.busy Counter.got ) v=0 seen=1 W.n=2 ");
    ASSERT_NE(first, std::string::npos) << dumped;
    ASSERT_NE(second, std::string::npos) << dumped;
    EXPECT_LT(first, second);
    // The trace's last state: W in busy, Counter in got; v, seen and W.n are 0, 1 and 2.
    EXPECT_TRUE(outcome.reply.ends_with("1 1 \n.\n0 1 -3\n.\n1 0 8\n.\n.\n0 1 2 \n.\n\n.\n"))
        << outcome.reply;
}

}  // namespace
