/*
 * Pins down the small functions that turn the flags of a search into a job status and a letter.
 * outcomeOf folds three flags into an outcome, outcomeForKind adjusts it to the kind of query,
 * statusOf maps it to a status, and verdictLetter maps a status to a letter. assessApproximation
 * is checked apart from that chain, as is the split between kinds answered by runs and the rest.
 * The tests share no state and compare inputs with fixed expected values.
 */
#include <gtest/gtest.h>

#include "server/query_reply.h"
#include "server/verdict.h"

#include "foundation/base/exceptions.h"

namespace {

// In these rows maybe weakens a find and under weakens a miss. For kindAlways, a find with maybe
// set gives statusMaybeNotSatisfied: the swap changes the side of the answer but keeps its doubt.
TEST(Verdict, EveryOutcomeGivesItsStatusAndUniversalKindsSwapFoundAndNotFound) {
    struct Case {
        int32_t kind;
        bool found;
        bool maybe;
        bool under;
        JobStatus expected;
    };
    const Case cases[] = {
        // Existential kinds: a witness found is the answer.
        {kindReachable, true, false, false, statusSatisfied},
        {kindReachable, true, true, false, statusMaybeSatisfied},
        {kindReachable, false, false, true, statusMaybeNotSatisfied},
        {kindReachable, false, false, false, statusNotSatisfied},
        {kindExistsAlways, true, false, false, statusSatisfied},
        {kindRobustReachable, false, false, false, statusNotSatisfied},
        {kindSupremum, true, false, false, statusSatisfied},
        {kindInfimum, true, false, false, statusSatisfied},
        // Universal kinds: a counterexample found refutes the property.
        {kindAlways, true, false, false, statusNotSatisfied},
        {kindAlways, true, true, false, statusMaybeNotSatisfied},
        {kindAlways, false, false, true, statusMaybeSatisfied},
        {kindAlways, false, false, false, statusSatisfied},
        {kindEventually, true, false, false, statusNotSatisfied},
        {kindLeadsTo, false, false, false, statusSatisfied},
        {kindRobustAlways, true, false, false, statusNotSatisfied},
        {kindScenario, false, false, false, statusSatisfied},
    };
    for (const Case& c : cases) {
        // Only outcomeForKind receives the kind, so without it kindReachable and kindAlways would
        // get the same status for the same flags.
        EXPECT_EQ(c.expected, statusOf(outcomeForKind(c.kind, outcomeOf(c.found, c.maybe, c.under))))
            << "kind " << c.kind << " found " << c.found << " maybe " << c.maybe << " under " << c.under;
    }
}

// Each approximate row is also a maybe row, but not the reverse: representation 3 without a
// confirming trace is maybe alone. Difference constraints by themselves change nothing with
// extrapolation 0 or 2, yet make the answer approximate with 3 or 4. A confirming trace does not
// lift the maybe of an approximate row.
TEST(Verdict, ApproximationFollowsRepresentationExtrapolationAndModel) {
    struct Case {
        ApproximationInputs inputs;
        bool approximate;
        bool maybe;
    };
    // representation, difference constraints, non-zero clock assignment, extrapolation, lu allowed,
    // a trace that confirms each goal
    const Case cases[] = {
        {{1, false, false, 0, true, false}, false, false},
        {{1, true, true, 0, true, false}, true, true},
        {{1, true, false, 0, true, false}, false, false},
        {{1, true, false, 3, true, false}, true, true},
        {{1, false, false, 3, true, false}, false, false},
        {{1, true, false, 4, true, false}, true, true},
        {{1, false, false, 4, false, false}, true, true},
        {{1, false, false, 4, true, false}, false, false},
        {{1, true, false, 2, true, false}, false, false},
        // Over-approximation answers only "maybe" unless a trace can confirm the goal.
        {{3, false, false, 0, true, false}, false, true},
        {{3, false, false, 0, true, true}, false, false},
        {{3, true, true, 0, true, true}, true, true},
        {{2, false, false, 0, true, false}, false, false},
        {{2, true, true, 0, true, false}, true, true},
    };
    for (const Case& c : cases) {
        const Approximation approximation = assessApproximation(c.inputs);
        EXPECT_EQ(c.approximate, approximation.approximate)
            << "representation " << c.inputs.representation << " extrapolation " << c.inputs.extrapolation;
        EXPECT_EQ(c.maybe, approximation.maybe)
            << "representation " << c.inputs.representation << " extrapolation " << c.inputs.extrapolation;
    }
}

TEST(Verdict, StatusesHaveLettersAndAJobWithoutVerdictIsAnInternalError) {
    EXPECT_EQ('T', verdictLetter(statusSatisfied));
    EXPECT_EQ('F', verdictLetter(statusNotSatisfied));
    EXPECT_EQ('M', verdictLetter(statusMaybeSatisfied));
    EXPECT_EQ('N', verdictLetter(statusMaybeNotSatisfied));
    EXPECT_EQ('E', verdictLetter(statusError));
    // A status without a verdict has to throw, so that no letter can be taken for an answer.
    for (int32_t status : {0, 1, 7})
        EXPECT_THROW(verdictLetter(status), Bug) << status;
}

TEST(Verdict, OnlyStatisticalKindsAreAnsweredByRuns) {
    // 41, 42 and 44 are not statistical although 45 is, so a plain test such as kind >= 7 would
    // fail here.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 41, 42, 44})
        EXPECT_FALSE(isStatisticalKind(kind)) << kind;
    for (int32_t kind : {7, 8, 9, 10, 11, 12, 13, 14, 45})
        EXPECT_TRUE(isStatisticalKind(kind)) << kind;
}

}  // namespace
