// A concrete step names its transition by the template transitions of each process taking part. A
// step along a transition that does not leave the location its process is at is refused with one
// error reply, like a step whose guard is false: the model stays and the next command is answered.
#include <gtest/gtest.h>

#include <string>

#include "support/query_job.h"
#include "support/server_session.h"

namespace {

// The reply to concreteGetInitial, which follows every step to show the server goes on with the model.
const std::string initialReply = "ok\n2 0 0 5 0 0 0 0 0 0 0 0 0.000000 1 4.000000 0 \n.\n";

TEST(ConcreteStepRefusals, AStepAlongATransitionItsProcessIsNotAtIsRefusedAndTheModelStays) {
    // A worker W that, with x between 2 and 4, broadcasts go with a choice i of 1 or 2 into a branch
    // point (transition 0), then goes to busy (1) or done (2); busy goes to done (3) and done back to
    // idle (4). A counter goes from wait to got on go (0) and back (1). Locations: idle 0, busy 1,
    // done 2; wait 0, got 1.
    const std::string workerAndCounter = sharedModel("worker_and_counter.xml");
    const std::string loadReply = runServerSession(newModelRequest(workerAndCounter)).reply;
    ASSERT_TRUE(loadReply.starts_with("ok\n.\n1\n")) << loadReply;
    struct Case {
        const char* name;
        // The state (unused number, processes and locations, values), the template transitions chosen.
        const char* step;
        std::string reply;
    };
    const std::string notAtW = "error\nProcess W is not in the source location of the chosen transition.\n";
    const Case cases[] = {
        {"busy to done taken from idle", "0 2 0 0 5 0 0 0 0 0 1 0 3 0", notAtW},
        {"through the branch point from busy", "0 2 1 0 5 0 0 0 0 3 3 0 0 1 2 0 1 0 1 0 0", notAtW},
        {"the branch named first", "0 2 1 0 5 0 0 0 0 3 3 0 1 0 0 0 1 2 1 0 0", notAtW},
        {"the receiver not at its source", "0 2 0 1 5 0 0 0 0 3 3 0 0 1 2 0 1 0 1 0 0",
         "error\nProcess Counter is not in the source location of the chosen transition.\n"},
        {"the source checked before the guard", "0 2 1 0 5 0 0 0 0 1 3 0 0 1 2 0 1 0 1 0 0", notAtW},
        // The same transitions from their sources are taken.
        {"through the branch point from idle", "0 2 0 0 5 0 0 0 0 3 3 0 0 1 2 0 1 0 1 0 0",
         "ok\n2 1 1 5 0 0 1 0 2 0 0 0 3.000000 1 0.000000 0 ok\n"
         "0 0.000000 0 inf 1 0.000000 0 0.000000 0 0 1 0 3 ; \n.\n"
         " 0 0.000000 0 inf 1 0.000000 0 0.000000 0 0 1 1 1 ; \n.\n \n.\n0 \n.\n"},
        {"busy to done from busy", "0 2 1 0 5 0 0 0 0 3 1 0 3 0",
         "ok\n2 2 0 5 0 0 0 0 0 0 0 0 3.000000 1 0.000000 0 ok\n"
         "0 0.000000 0 inf 1 0.000000 0 0.000000 0 0 1 0 4 ; \n.\n \n.\n0 \n.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const SessionOutcome outcome =
            runServerSession(newModelRequest(workerAndCounter) + "concreteGetSuccessor\n" + test.step +
                             "\n.\nconcreteGetInitial\n");
        EXPECT_EQ(outcome.status, 0);
        ASSERT_TRUE(outcome.reply.starts_with(loadReply));
        EXPECT_EQ(outcome.reply.substr(loadReply.size()), test.reply + initialReply);
    }
}

}  // namespace
