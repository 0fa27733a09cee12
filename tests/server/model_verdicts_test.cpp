#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "explorer/property_kind.h"
#include "explorer/trace.h"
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

// Whether the job's trace replays from the initial state to a state where its goal holds.
bool traceReplays(QueryModel& model, const AbstractJob& job) {
    if (!job.trace) return false;
    SymbolicState* start = model.checker->createStartState();
    const bool hasGoal = job.getKind() == kindReachable || job.getKind() == kindAlways;
    ExpressionHandle goal = hasGoal ? job.getExpression(0) : ExpressionHandle();
    const bool replayed = static_cast<bool>(model.checker->rebuildTrace(*start, *job.trace, goal.get()));
    start->release();
    return replayed;
}

// On these models the convex hulls reach the goal through states no run reaches, before or instead
// of a real goal state. Without a trace the over-approximation may only say "maybe" where the exact
// search says otherwise; with one, refinement gives the exact verdict, a goal comes with a trace that
// replays, and every search ends.
TEST(ModelVerdicts, TheOverApproximationWithATraceNeverFlipsAVerdictAndEveryRunEnds) {
    struct Case {
        const char* model;
        const char* query;
    };
    const Case cases[] = {
        {"over_approximation_spurious_goals_hide_a_reachable_one.xml", "E<> P2.l3"},
        {"over_approximation_spurious_goals_hide_a_reachable_one.xml", "A[] !P2.l3"},
        {"over_approximation_refinement_that_never_ended.xml", "E<> P0.l3"},
        {"over_approximation_refinement_that_never_ended.xml", "A[] !P0.l3"},
    };
    for (const Case& test : cases) {
        for (int order : {0, 1, 2}) {
            for (int reduction : {0, 1, 2}) {
                // Without extrapolation (1) the exact search itself does not end on these models.
                for (int extrapolation : {0, 2, 3, 4}) {
                    Options options;
                    // Progress reaches the job, which bounds the search.
                    options.progress = true;
                    options.order = order;
                    options.reduction = reduction;
                    options.extrapolation = extrapolation;
                    QueryModel exact(sharedModel(test.model), options);
                    std::unique_ptr<BoundedJob> reference = boundedJob(exact, test.query);
                    ASSERT_NE(reference, nullptr);
                    ASSERT_NO_THROW(exact.checker->run(*reference));
                    const int32_t expected = reference->getStatus();
                    ASSERT_TRUE(expected == statusSatisfied || expected == statusNotSatisfied);
                    // The trace option as the client sets it: none, some, shortest, fastest.
                    for (int traceOption : {0, 1, 2, 3}) {
                        const int traceKind = traceOption == 3 ? 2 : traceOption;
                        SCOPED_TRACE(std::string(test.model) + ": " + test.query + " order " +
                                     std::to_string(order) + " reduction " + std::to_string(reduction) +
                                     " extrapolation " + std::to_string(extrapolation) + " trace " +
                                     std::to_string(traceOption));
                        options.representation = 3;
                        options.traceKind = traceKind;
                        options.traceCriterion = traceOption == 3 ? 1 : traceOption == 2 ? 3 : 0;
                        QueryModel hull(sharedModel(test.model), options);
                        std::unique_ptr<BoundedJob> job = boundedJob(hull, test.query);
                        ASSERT_NE(job, nullptr);
                        ASSERT_NO_THROW(hull.checker->run(*job));
                        const int32_t status = job->getStatus();
                        if (traceKind == 0) {
                            // Without a trace a goal of the hull is only a "maybe".
                            EXPECT_TRUE(status == expected || status == statusMaybeSatisfied ||
                                        status == statusMaybeNotSatisfied);
                            continue;
                        }
                        // Refinement reaches the exact verdict here, and a goal reached comes with
                        // a trace that replays.
                        EXPECT_EQ(status, expected);
                        const bool goalReached =
                            status == (test.query[0] == 'E' ? statusSatisfied : statusNotSatisfied);
                        EXPECT_EQ(static_cast<bool>(job->trace), goalReached);
                        if (job->trace) {
                            EXPECT_TRUE(traceReplays(hull, *job));
                        }
                    }
                }
            }
        }
    }
}

// The bounds of a supremum or infimum over convex hulls come from every state the hulls hold, which no
// trace confirms: they stay maybes with a trace asked for too, and come without one. Here only the
// hulls reach l2 and let x pass 5.
TEST(ModelVerdicts, SupremaOverConvexHullsStayMaybesWhateverTheTrace) {
    struct Case {
        const char* query;
        const char* hullAnswer;
        const char* exactAnswer;
    };
    const Case cases[] = {
        {"sup: x", "sup{true}:\nx <= 100\n", "sup{true}:\nx <= 5\n"},
        {"sup{P.l2}: x", "sup{P.l2}:\nx <= 100\n", "sup{P.l2}:\nx ???\n"},
        {"inf{P.l2}: x", "inf{P.l2}:\nx >= 1\n", "inf{P.l2}:\nx ???\n"},
    };
    for (const Case& test : cases) {
        for (int traceKind : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(test.query) + " trace " + std::to_string(traceKind));
            Options options;
            options.traceKind = traceKind == 0 ? 0 : traceKind == 1 ? 1 : 2;
            options.traceCriterion = traceKind == 2 ? 3 : traceKind == 3 ? 1 : 0;
            options.representation = overApproximation;
            QueryModel hull(sharedModel("over_approximation_spurious_supremum.xml"), options);
            std::unique_ptr<RecordingJob> job = hull.job(test.query);
            hull.checker->run(*job);
            EXPECT_EQ(job->getStatus(), statusMaybeSatisfied);
            EXPECT_FALSE(job->trace);
            EXPECT_EQ(hull.checker->getResultText(), test.hullAnswer);

            options.representation = exactZones;
            QueryModel exact(sharedModel("over_approximation_spurious_supremum.xml"), options);
            std::unique_ptr<RecordingJob> reference = exact.job(test.query);
            exact.checker->run(*reference);
            EXPECT_EQ(reference->getStatus(), statusSatisfied);
            EXPECT_EQ(exact.checker->getResultText(), test.exactAnswer);
        }
    }
}

// A queried clock that grows through the resets of another clock, or only through a loop that a
// counter ends, or beside a clock tested once: each answer is exact (a finite supremum far above the
// constants included), and every search ends whatever the order, reduction and extrapolation.
TEST(ModelVerdicts, SupremaAndInfimaOfClocksThatGrowThroughResetsEndWithTheExactAnswer) {
    struct Case {
        const char* model;
        const char* query;
        const char* answer;
    };
    const Case cases[] = {
        {"clock_growing_through_resets_of_another.xml", "sup: y", "sup{true}:\ny < inf\n"},
        {"clock_growing_through_resets_of_another.xml", "sup{y < 7}: y", "sup{y < 7}:\ny < 7\n"},
        {"clock_growing_through_resets_of_another.xml", "inf{y > 7}: y", "inf{y > 7}:\ny > 7\n"},
        {"clock_growing_through_resets_of_another.xml", "sup: x, y", "sup{true}:\nx <= 2\ny < inf\n"},
        {"clock_growing_beside_another_never_reset.xml", "sup: x", "sup{true}:\nx < inf\n"},
        {"clock_growing_beside_another_never_reset.xml", "sup: z", "sup{true}:\nz < inf\n"},
        {"clock_growing_beside_another_never_reset.xml", "sup: x, y, z",
         "sup{true}:\nx < inf\ny <= 2\nz < inf\n"},
        // Clocks that run beside processes of many zones, reset nowhere on the way.
        {"over_approximation_spurious_goals_hide_a_reachable_one.xml", "sup: P3.x0",
         "sup{true}:\nP3.x0 < inf\n"},
        {"over_approximation_spurious_goals_hide_a_reachable_one.xml", "sup: P1.x0",
         "sup{true}:\nP1.x0 <= 2\n"},
        {"over_approximation_refinement_that_never_ended.xml", "sup: P1.x0", "sup{true}:\nP1.x0 < inf\n"},
        {"over_approximation_refinement_that_never_ended.xml", "sup: P2.x0", "sup{true}:\nP2.x0 <= 4\n"},
        {"clock_growing_in_another_process.xml", "sup: y", "sup{true}:\ny < inf\n"},
        {"clock_growing_in_another_process.xml", "sup{v == 2}: y", "sup{v == 2}:\ny < inf\n"},
        {"clock_growing_in_another_process.xml", "inf{W.done}: y", "inf{W.done}:\ny > 7\n"},
        {"clock_growing_in_another_process.xml", "inf: v, R.x", "inf{true}:\nv >= 0\nR.x >= 0\n"},
        {"clock_growing_in_another_process.xml", "sup: v, R.x, y", "sup{true}:\nv <= 3\nR.x <= 2\ny < inf\n"},
        // Time passes for ever while P(1) is idle, also where the extrapolation drops an invariant's bound.
        {"fischer_mutual_exclusion.xml", "sup: P(1).x", "sup{true}:\nP[1].x < inf\n"},
        // Resets at least a time unit apart keep y growing; a loop that lets no time pass does not.
        {"clock_growing_through_guarded_resets.xml", "sup: y", "sup{true}:\ny < inf\n"},
        {"clock_growing_through_guarded_resets.xml", "inf{y > 7}: y", "inf{y > 7}:\ny > 7\n"},
        // A cycle of A's resets, with B's resets between them, proves g unbounded where b == 5 holds.
        {"clock_growing_beside_quick_resets.xml", "sup{b == 5}: g", "sup{b == 5}:\ng < inf\n"},
        {"clock_growing_beside_quick_resets.xml", "inf{b == 5 && a == 3}: g",
         "inf{b == 5 && a == 3}:\ng >= 7\n"},
        {"clock_growing_beside_quick_resets.xml", "sup{b == 5}: a", "sup{b == 5}:\na < inf\n"},
        // Resets under a time unit within a wait that x < 1 bounds: y stays finite.
        {"clock_bounded_beside_quick_resets_in_a_bounded_wait.xml", "sup: y", "sup{true}:\ny < 203\n"},
        {"clock_bounded_beside_a_zeno_loop.xml", "sup: y", "sup{true}:\ny <= 202\n"},
        {"clock_bounded_beside_a_zeno_loop.xml", "sup{P.Z}: x, y", "sup{P.Z}:\nx <= 0\ny <= 202\n"},
        {"clock_bounded_on_many_paths.xml", "sup{P.B}: y", "sup{P.B}:\ny <= 2002\n"},
        {"clock_bounded_by_a_counted_loop.xml", "sup: y", "sup{true}:\ny <= 2002\n"},
        {"clock_bounded_by_a_counted_loop.xml", "sup{i == 500}: y", "sup{i == 500}:\ny <= 1002\n"},
        {"clock_bounded_by_a_counted_loop.xml", "inf{i == 1000 && x > 1}: y",
         "inf{i == 1000 && x > 1}:\ny > 1\n"},
    };
    for (const Case& test : cases) {
        const bool grows = std::string(test.model).find("bounded") == std::string::npos;
        for (int order : {0, 1, 2}) {
            for (int reduction : {0, 1, 2}) {
                // Without extrapolation (1) the exact search over a clock that grows does not end.
                for (int extrapolation : {0, 1, 2, 3, 4}) {
                    if (grows && extrapolation == 1) continue;
                    SCOPED_TRACE(std::string(test.model) + ": " + test.query + " order " +
                                 std::to_string(order) + " reduction " + std::to_string(reduction) +
                                 " extrapolation " + std::to_string(extrapolation));
                    Options options;
                    // Progress reaches the job, which bounds the search.
                    options.progress = true;
                    options.order = order;
                    options.reduction = reduction;
                    options.extrapolation = extrapolation;
                    QueryModel model(sharedModel(test.model), options);
                    std::unique_ptr<BoundedJob> job = boundedJob(model, test.query);
                    ASSERT_NE(job, nullptr);
                    ASSERT_NO_THROW(model.checker->run(*job));
                    // The lower/upper extrapolation is an approximation for these kinds: "maybe".
                    EXPECT_EQ(job->getStatus(), extrapolation == 4 ? statusMaybeSatisfied : statusSatisfied);
                    EXPECT_EQ(model.checker->getResultText(), test.answer);
                }
            }
        }
    }
}

}  // namespace
