// Conjunction and negation of constraint expressions: what `conjoin` merges and what it leaves as a
// conjunction, `conjoinAll` against conjoining one by one, and the negation of each class down to its
// atomic constraints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "support/recording_state.h"

namespace {

using Constraints = std::vector<dbm::ClockConstraint>;

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

ExpressionHandle simple(uint32_t i, uint32_t j, dbm::RawBound bound) {
    return ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{i, j, bound}));
}

// The one-term ClockExpr x_clock - x_0 <= bound (strict: <).
ExpressionHandle upperBound(int32_t clock, int32_t bound, bool strict = false, int32_t read = -1) {
    // A negative read stands for a bound that reads no variable and leaves the set empty. The two
    // limits are set 2 apart so that a test can tell them from each other after a negation has
    // swapped them.
    Expression::IndexSet reads;
    if (read >= 0) reads.insert(read);
    return ExpressionHandle(new ClockExpr(ClockExpr::Term(constant(clock), constant(0), constant(bound),
                                                          strict, {clock}, {0}, bound, bound + 2, reads)));
}

const ClockExpr& asClockExpr(const ExpressionHandle& expression) {
    const ClockExpr* clockExpr = dynamic_cast<const ClockExpr*>(expression.get());
    // Throwing ends the test with a message, where returning would mean dereferencing a null
    // pointer.
    if (clockExpr == nullptr) throw std::logic_error("not a ClockExpr");
    return *clockExpr;
}

// The batch one evaluation hands to a fresh recording state.
Constraints appliedBy(const ExpressionHandle& expression) {
    // A fresh state for each call keeps batches of earlier evaluations out of the result. An
    // expression that hands over nothing gives an empty list, as back() must not be called on an
    // empty vector.
    RecordingState state;
    expression->evaluate(state);
    return state.batches.empty() ? Constraints() : state.batches.back();
}

// An empty handle acts as the neutral element: the other operand comes back as the same object,
// not as a copy or wrapped in an AndExpr, and two empty handles give an empty one.
TEST(Conjoin, EmptySideGivesTheOtherItself) {
    ExpressionHandle e = upperBound(1, 5);
    EXPECT_EQ(conjoin(ExpressionHandle(), e).get(), e.get());
    EXPECT_EQ(conjoin(e, ExpressionHandle()).get(), e.get());
    EXPECT_FALSE(conjoin(ExpressionHandle(), ExpressionHandle()));
}

TEST(Conjoin, TwoClockExprsMergeIntoANewOneInTermOrderLeavingTheInputs) {
    // This is itself the result of a merge, so the test also covers appending to a ClockExpr that
    // already has two terms.
    ExpressionHandle a = conjoin(upperBound(1, 1, false, 3), upperBound(2, 2));
    ExpressionHandle b = upperBound(3, 3, true, 8);
    // Evaluate the inputs once, so the merged expression cannot borrow a cache.
    const Constraints aBefore = appliedBy(a);
    ExpressionHandle merged = conjoin(a, b);
    EXPECT_NE(merged.get(), a.get());
    // One reference means that the new expression is held by this handle alone. The inputs are
    // checked below to be unchanged, since other guards may share them.
    EXPECT_EQ(merged->getReferenceCount(), 1);
    EXPECT_EQ(asClockExpr(merged).getTerms().size(), 3u);
    // The bounds <= 1, <= 2 and < 3 are raw 3, 5 and 6: the strict term keeps its strictness in
    // the merge. The read sets of both inputs are united.
    EXPECT_EQ(appliedBy(merged), (Constraints{{1, 0, 3}, {2, 0, 5}, {3, 0, 6}}));
    EXPECT_EQ(merged->getReads(), (Expression::IndexSet{3, 8}));
    EXPECT_EQ(asClockExpr(a).getTerms().size(), 2u);
    EXPECT_EQ(appliedBy(a), aBefore);
    EXPECT_EQ(appliedBy(b), (Constraints{{3, 0, 6}}));
}

// A simple constraint is not folded into the ClockExpr, although both describe clock bounds. The
// operands keep their order, so the ClockExpr is found on the left.
TEST(Conjoin, AnythingButTwoClockExprsGivesAnAndExpr) {
    ExpressionHandle joined = conjoin(upperBound(1, 5), simple(2, 0, 3));
    const AndExpr* conjunction = dynamic_cast<const AndExpr*>(joined.get());
    ASSERT_NE(conjunction, nullptr);
    EXPECT_NE(dynamic_cast<const ClockExpr*>(conjunction->getLeft().get()), nullptr);
}

// The structure of a conjunction: "C" with the batch and reads of a ClockExpr, "s" for a simple
// constraint, "(left & right)" for an AndExpr.
std::string shape(const ExpressionHandle& expression) {
    // Shows nesting as well as content, so two conjunctions with equal constraints but different
    // structure give different texts. The bounds are printed raw: a term with clock 2, bound <= 1
    // and read 11 gives "C[2<=3 reads 11]".
    if (!expression) return "null";
    if (const auto* conjunction = dynamic_cast<const AndExpr*>(expression.get()))
        return "(" + shape(conjunction->getLeft()) + " & " + shape(conjunction->getRight()) + ")";
    if (dynamic_cast<const SimpleConstraintExpr*>(expression.get()) != nullptr) return "s";
    std::string text = "C[";
    for (const dbm::ClockConstraint& constraint : appliedBy(expression))
        text += std::to_string(constraint.i) + "<=" + std::to_string(constraint.value) + " ";
    text += "reads";
    for (int32_t read : expression->getReads())
        text += " " + std::to_string(read);
    return text + "]";
}

// Only ClockExprs that meet directly are merged, with empty handles skipped, so "c-c" becomes one.
// In "ccsc" the first two merge, but the last one meets an AndExpr and stays apart, as ((C & s) &
// C). In "scc" the two never merge, because the first is already inside a conjunction with s.
TEST(ConjoinAll, GivesWhatConjoiningOneByOneGives) {
    // One operand per letter: c a one-term ClockExpr, s a simple constraint, - an empty handle.
    const char* const sequences[] = {"",    "-",   "c",    "s",  "cc",  "ccc",  "c-c",
                                     "-cc", "ccs", "ccsc", "sc", "scc", "cscc", "--s-c"};
    for (const char* sequence : sequences) {
        std::vector<ExpressionHandle> operands;
        int32_t position = 0;
        for (const char* letter = sequence; *letter != '\0'; ++letter) {
            ++position;
            // Position decides the clock, the bound and the read of a ClockExpr, so a term that is
            // lost, repeated or out of order changes the text.
            const int32_t clock = 1 + position % 3;
            if (*letter == 'c') operands.push_back(upperBound(clock, position, false, 10 + position));
            if (*letter == 's') operands.push_back(simple(static_cast<uint32_t>(clock), 0, 3));
            if (*letter == '-') operands.emplace_back();
        }
        // Starts empty like the result of conjoinAll for no operands, so the sequences "" and "-"
        // must both give "null".
        ExpressionHandle folded;
        for (const ExpressionHandle& operand : operands)
            folded = conjoin(folded, operand);
        EXPECT_EQ(shape(conjoinAll(operands)), shape(folded)) << sequence;
    }
}

TEST(ConjoinAll, ALongRunOfClockExprsBecomesOneWithEveryTermInOrder) {
    // Conjoining one by one would build a new and ever longer ClockExpr at each step; a run of
    // this length has to come out as a single expression all the same.
    constexpr int32_t count = 20000;
    std::vector<ExpressionHandle> operands;
    for (int32_t bound = 0; bound < count; ++bound)
        operands.push_back(upperBound(1 + bound % 3, bound));
    const ExpressionHandle joined = conjoinAll(operands);
    const std::vector<ClockExpr::Term>& terms = asClockExpr(joined).getTerms();
    ASSERT_EQ(terms.size(), static_cast<size_t>(count));
    const Constraints applied = appliedBy(joined);
    ASSERT_EQ(applied.size(), static_cast<size_t>(count));
    // Both sizes are checked in full, but only the first two, the middle and the last constraint
    // are compared. Each bound equals its position, so a shift in the order would show at these
    // points.
    for (int32_t bound : {0, 1, count / 2, count - 1}) {
        const auto index = static_cast<size_t>(bound);
        EXPECT_EQ(applied[index],
                  (dbm::ClockConstraint{static_cast<uint32_t>(1 + bound % 3), 0, dbm::lessEqual(bound)}));
    }
}

// Raw 11 stands for x1 - x0 <= 5. Its opposite is x1 - x0 > 5, which is written x0 - x1 < -5: the
// clocks change places and the strict bound -5 is raw -10.
TEST(Negation, SimpleConstraintFlipsClocksAndBound) {
    ExpressionHandle negated = simple(1, 0, 11)->negate();
    const SimpleConstraintExpr* constraint = dynamic_cast<const SimpleConstraintExpr*>(negated.get());
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->getConstraint(), (dbm::ClockConstraint{0, 1, -10}));
}

TEST(Negation, OneTermClockExprNegatesItsTermAndEvaluatesItAnew) {
    // The term's limits are 5 and 7. Negation changes their signs and swaps them, giving -7 and
    // -5, so the lower one stays the smaller. The clock sets trade places along with the clocks,
    // and the strictness flips.
    ExpressionHandle negated = upperBound(1, 5)->negate();
    const ClockExpr& clockExpr = asClockExpr(negated);
    ASSERT_EQ(clockExpr.getTerms().size(), 1u);
    const ClockExpr::Term& term = clockExpr.getTerms()[0];
    EXPECT_TRUE(term.strict);
    EXPECT_EQ(term.clocksOfX, (Expression::IndexSet{0}));
    EXPECT_EQ(term.clocksOfY, (Expression::IndexSet{1}));
    EXPECT_EQ(term.lowerLimit, -7);
    EXPECT_EQ(term.upperLimit, -5);
    // The bound is now a Product and no longer a plain Constant, so the negated term is not served
    // from a cached batch.
    EXPECT_NE(dynamic_cast<const Product*>(term.bound.get()), nullptr);
    // x0 - x1 < -5: x1 > 5.
    EXPECT_EQ(appliedBy(negated), (Constraints{{0, 1, dbm::lessThan(-5)}}));
    // Negating again must lead back to the first constraint, with its clock order and non-strict
    // bound restored.
    ExpressionHandle twice = negated->negate();
    EXPECT_EQ(appliedBy(twice), (Constraints{{1, 0, dbm::lessEqual(5)}}));
}

// A conjunction fails when one of its terms fails, so each term is negated by itself and the parts
// are joined as ((not 1 or not 2) or not 3). The terms keep their order from left to right.
TEST(Negation, SeveralTermsGiveALeftNestedDisjunction) {
    ExpressionHandle guard = conjoin(conjoin(upperBound(1, 1), upperBound(2, 2)), upperBound(3, 3));
    ExpressionHandle negated = guard->negate();
    const OrExpr* outer = dynamic_cast<const OrExpr*>(negated.get());
    ASSERT_NE(outer, nullptr);
    const OrExpr* inner = dynamic_cast<const OrExpr*>(outer->getLeft().get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(appliedBy(inner->getLeft()), (Constraints{{0, 1, dbm::lessThan(-1)}}));
    EXPECT_EQ(appliedBy(inner->getRight()), (Constraints{{0, 2, dbm::lessThan(-2)}}));
    EXPECT_EQ(appliedBy(outer->getRight()), (Constraints{{0, 3, dbm::lessThan(-3)}}));
}

// Both sides must fail, so the negations are conjoined; as each is a ClockExpr they merge into one
// with two terms, and both constraints reach the state in a single batch.
TEST(Negation, DisjunctionOfClockExprsBecomesOneClockExpr) {
    ExpressionHandle disjunction(new OrExpr(upperBound(1, 1), upperBound(2, 2)));
    ExpressionHandle negated = disjunction->negate();
    EXPECT_EQ(asClockExpr(negated).getTerms().size(), 2u);
    EXPECT_EQ(appliedBy(negated), (Constraints{{0, 1, dbm::lessThan(-1)}, {0, 2, dbm::lessThan(-2)}}));
}

TEST(Negation, ConjunctionBecomesADisjunctionOfNegations) {
    ExpressionHandle conjunction(new AndExpr(simple(1, 0, 11), simple(2, 0, 7)));
    const OrExpr* negated = dynamic_cast<const OrExpr*>(conjunction->negate().get());
    ASSERT_NE(negated, nullptr);
}

// The opposite of x1 - x0 <= 1.5 is x0 - x1 < -1.5. With clock 1 at 2 the difference is -2, so the
// negation holds. The recorded test shows that the clocks, the strictness and the sign all
// changed, where changing just some of them would give a different condition.
TEST(Negation, DoubleClockExprSwapsClocksFlipsStrictnessAndTheSign) {
    RecordingState state;
    state.clocks[1] = 2;
    ExpressionHandle guard(new DoubleClockExpr(constant(1), constant(0),
                                               ExpressionHandle(new DoubleConstant(1.5)), false, false));
    EXPECT_EQ(guard->negate()->evaluate(state), 1);
    ASSERT_EQ(state.doubleTests.size(), 1u);
    EXPECT_EQ(state.doubleTests[0].i, 0);
    EXPECT_EQ(state.doubleTests[0].j, 1);
    EXPECT_EQ(state.doubleTests[0].d, -1.5);
    EXPECT_TRUE(state.doubleTests[0].strict);
}

// These expressions give numbers, not conditions, so negating one throws a Bug instead of
// returning an expression.
TEST(Negation, SumSupremumAndInfimumCannotBeNegated) {
    struct Case {
        ExpressionHandle expression;
        std::string message;
    };
    const Case cases[] = {
        {ExpressionHandle(new SumExpr()), "SumExpr cannot be negated."},
        {ExpressionHandle(new ClockSupExpr(constant(1), {1})), "ClockSupExpr cannot be negated."},
        {ExpressionHandle(new ClockInfExpr(constant(1), {1})), "ClockSupExpr cannot be negated."},
    };
    for (const Case& c : cases) {
        try {
            c.expression->negate();
            // Reached only if negate returns; the failure is recorded and the loop goes on to the
            // remaining cases.
            ADD_FAILURE() << "negated: " << c.message;
        } catch (const Bug& bug) {
            EXPECT_EQ(bug.what(), c.message);
        }
    }
}

}  // namespace
