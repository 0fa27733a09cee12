#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "explorer/property_kind.h"
#include "support/query_job.h"

namespace {

// Verdicts of whole jobs (compilation, preparation, checker and verdict) on the shared models.
TEST(ModelVerdicts, EachKindAnswersKnownQuestionsOnTheSharedModels) {
    struct Case {
        const char* model;
        const char* query;
        JobStatus expected;
    };
    const Case cases[] = {
        {"fischer_mutual_exclusion.xml", "A[] !(P(1).cs && P(2).cs)", statusSatisfied},
        {"fischer_mutual_exclusion.xml", "E<> P(1).cs", statusSatisfied},
        {"fischer_mutual_exclusion.xml", "E[] P(1).idle", statusSatisfied},
        // P(1) may wait for ever without entering.
        {"fischer_mutual_exclusion.xml", "A<> P(1).cs", statusNotSatisfied},
        {"fischer_mutual_exclusion.xml", "P(1).req --> P(1).cs", statusNotSatisfied},
        {"urgent_handshake.xml", "E<> served == 3", statusSatisfied},
        {"urgent_handshake.xml", "E<> Client.waiting && Server.ready", statusNotSatisfied},
        {"urgent_handshake.xml", "A[] Client.waiting imply Server.work", statusSatisfied},
        {"committed_handshake_and_broadcast.xml", "A[] Q.hold imply v == 1", statusSatisfied},
        {"committed_handshake_and_broadcast.xml", "E<> Q.hold && v == 0", statusNotSatisfied},
        {"committed_handshake_and_broadcast.xml", "E<> deadlock", statusNotSatisfied},
        {"committed_handshake_and_broadcast.xml", "A[] not deadlock", statusSatisfied},
        {"select_dice_game.xml", "E<> score[0] == 12", statusSatisfied},
    };
    std::map<std::string, std::unique_ptr<QueryModel>> models;
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.model) + ": " + test.query);
        std::unique_ptr<QueryModel>& model = models[test.model];
        if (!model) model = std::make_unique<QueryModel>(sharedModel(test.model));
        std::unique_ptr<RecordingJob> job = model->job(test.query);
        ASSERT_NE(job, nullptr);
        model->checker->run(*job);
        EXPECT_EQ(job->getStatus(), test.expected);
        EXPECT_TRUE(job->errors.empty());
    }
}

TEST(ModelVerdicts, ASupremumOverAnInvariantClockIsTheInvariantsBound) {
    QueryModel model(sharedModel("fischer_mutual_exclusion.xml"));
    std::unique_ptr<RecordingJob> job = model.job("sup{P(1).req}: P(1).x");
    model.checker->run(*job);
    EXPECT_EQ(job->getStatus(), statusSatisfied);
    // A member of a process set prints with the set's index.
    EXPECT_EQ(model.checker->getResultText(), "sup{P[1].req}:\nP[1].x <= 2\n");
}

}  // namespace
