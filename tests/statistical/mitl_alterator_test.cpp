#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/concrete_state.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "statistical/mitl_alterator.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

constexpr double forever = std::numeric_limits<double>::infinity();

std::string text(const MitlExpr& formula) {
    std::ostringstream out;
    out << formula;
    return out.str();
}

// The whole tree, with what the text leaves out: quantifier bodies and whether a quantifier is
// instantiated.
std::string structure(const MitlExpr& formula) {
    if (const auto* quantifier = dynamic_cast<const MitlQuantifier*>(&formula)) {
        std::string described = dynamic_cast<const MitlExists*>(quantifier) != nullptr ? "E" : "A";
        described += quantifier->isInstantiated() ? "!" : "?";
        described +=
            std::to_string(quantifier->getTemplateNumber()) + "{" + structure(*quantifier->getBody()) + "}";
        for (const MitlHandle& instance : quantifier->getInstances())
            described += "[" + structure(*instance) + "]";
        return described;
    }
    if (const auto* bounded = dynamic_cast<const MitlBounded*>(&formula)) {
        std::ostringstream out;
        out << (dynamic_cast<const MitlUntil*>(bounded) != nullptr ? "U" : "R") << bounded->getLower() << ';'
            << bounded->getUpper() << '(' << structure(*bounded->getLeft()) << ','
            << structure(*bounded->getRight()) << ')';
        return out.str();
    }
    if (const auto* binary = dynamic_cast<const MitlBinary*>(&formula)) {
        return (dynamic_cast<const MitlConj*>(binary) != nullptr ? "and(" : "or(") +
               structure(*binary->getLeft()) + "," + structure(*binary->getRight()) + ")";
    }
    if (const auto* next = dynamic_cast<const MitlNext*>(&formula))
        return "X(" + structure(*next->getOperand()) + ")";
    return text(formula);
}

// Two boolean atoms p and q, a variable v for hand-made quantifiers and a dynamic template D.
class MitlRewritingTest : public ::testing::Test {
  protected:
    MitlRewritingTest()
        : model(nta("dynamic D(int k); bool p; bool q; int[-1,100] v;",
                    templ("D", "int k", "", location("s") + init("s")) +
                        templ("P", "", "", location("a") + init("a")),
                    "system P;")) {}

    // A formula of the query language, as the compiler builds it.
    MitlHandle formula(const std::string& query) {
        return model.compiler->buildMitlFormula(model.query("Pr " + query)[0]);
    }

    Variable& variable(const std::string& name) {
        for (const VariableHandle& candidate : model.system->getStaticVariables())
            if (candidate->getName() == name) return *candidate;
        throw std::invalid_argument("no variable " + name);
    }

    // A fresh state with the atoms' values and the live instances of D; made after the formulas,
    // whose quantifiers add variables to the system.
    std::unique_ptr<ConcreteState> state(bool pValue, bool qValue,
                                         const std::vector<int32_t>& liveInstances = {}) {
        std::unique_ptr<ConcreteState> made(model.system->createInitialConcreteState());
        variable("p").setValue(*made, pValue ? 1 : 0);
        variable("q").setValue(*made, qValue ? 1 : 0);
        auto* records = new std::vector<SpawnRecord>(1);
        (*records)[0].liveCount = static_cast<int32_t>(liveInstances.size());
        (*records)[0].activeIndices = liveInstances;
        made->setSpawnRecords(records, true);
        return made;
    }

    // A quantifier over D bound to v, built as the compiler builds one.
    MitlHandle exists(const std::string& body) { return new MitlExists(&variable("v"), formula(body), 0); }
    MitlHandle forall(const std::string& body) { return new MitlForall(&variable("v"), formula(body), 0); }

    CompiledSystem model;
    Alterator alterator;
};

TEST_F(MitlRewritingTest, OneStepRewritesAtomsNextAndTimeWindows) {
    struct Case {
        const char* formula;
        bool p;
        bool q;
        double delay;
        const char* rewritten;
    };
    // Every step starts at time 10: a window read for the first time is anchored there, and its bounds
    // are then times of the run.
    const Case cases[] = {
        // An instantaneous step anchors every window and still consumes one next operator.
        {"(X (p U[2;5] q))", false, false, 0, "(pU[2;5]q)"},
        {"(X (X p))", false, false, 0, "(X p)"},
        {"(p U[2;5] q)", true, false, 0, "(pU[12;15]q)"},
        // A step ending exactly at the upper bound leaves the window open.
        {"(p U[0;5] q)", true, false, 5, "(pU[10;15]q)"},
        {"(p U[0;5] q)", false, false, 5, "(false)"},
        {"(p U[0;5] q)", false, true, 5, "(true)"},
        // Just beyond it only q counts.
        {"(p U[0;5] q)", true, false, 5.000001, "(false)"},
        {"(p U[0;5] q)", false, true, 5.000001, "(true)"},
        // A window not open yet needs p.
        {"(p U[2;5] q)", true, true, 1, "(pU[12;15]q)"},
        {"(p U[2;5] q)", true, false, 3, "(pU[12;15]q)"},
        {"(p U[2;5] q)", false, true, 1, "(false)"},
        // A window that passes wholly within the step sees no state: until is false whatever the
        // state, release asks for q.
        {"(p U[2;3] q)", true, true, 4, "(false)"},
        {"(p R[2;3] q)", false, true, 4, "(true)"},
        {"(p R[2;3] q)", true, false, 4, "(false)"},
        // A window opening within the step: the state held into it is not seen.
        {"(p U[2;5] q)", true, true, 3, "(pU[12;15]q)"},
        {"(p R[2;5] q)", false, true, 3, "(pR[12;15]q)"},
        {"(p R[2;5] q)", true, false, 3, "(pR[12;15]q)"},
        // A formula inside a window is read on the state with the step's whole delay.
        {"(p U[0;5] ([][1;2] q))", true, false, 4, "(pU[10;15](0R[1;2]q))"},
        {"(p U[2;6] (<>[0;1] q))", true, true, 8, "(false)"},
        {"(p U[2;6] (<>[0;1] q))", true, true, 6.5, "(false)"},
        // A release whose window has not opened is anchored without looking at the state.
        {"(p R[1;4] q)", false, false, 0.5, "(pR[11;14]q)"},
        {"(p R[0;5] q)", false, true, 1, "(pR[10;15]q)"},
        {"(p R[0;5] q)", true, true, 1, "(true)"},
        {"(p R[0;5] q)", true, false, 1, "(false)"},
        // An infinite step closes every window.
        {"(p U[0;5] q)", true, false, forever, "(false)"},
        {"(p U[0;5] q)", false, true, forever, "(true)"},
        {"(p U[2;3] q)", true, true, forever, "(false)"},
        {"(p R[2;3] q)", false, true, forever, "(true)"},
        {"(p R[0;5] q)", false, false, forever, "(false)"},
        {"(X p)", false, false, forever, "p"},
        // Constants fold away; a false atom drops the next formula beside it.
        {"(p /\\ (X q))", false, true, 0, "(false)"},
        {"(p /\\ (X q))", true, false, 0, "q"},
        {"((X p) /\\ (X q))", false, false, 0, "(p/\\q)"},
        {"(p \\/ (X q))", true, false, 0, "(true)"},
        {"(p \\/ (X q))", false, false, 0, "q"},
        {"((X p) \\/ (X q))", false, false, 0, "(p\\/q)"},
        {"((<>[0;2] q) /\\ ([][0;2] p))", true, false, 1, "((1U[10;12]q)/\\(0R[10;12]p))"},
    };
    const double start = 10;
    for (const Case& step : cases) {
        const MitlHandle compiled = formula(step.formula);
        const std::unique_ptr<ConcreteState> during = state(step.p, step.q);
        const MitlHandle rewritten = alterator.alter(compiled, *during, start, start + step.delay);
        EXPECT_EQ(step.rewritten, text(*rewritten))
            << step.formula << " with p=" << step.p << " q=" << step.q << " over " << step.delay;
    }
}

TEST_F(MitlRewritingTest, NextOperatorsAreDecidedOnTheStateReachedAfterThem) {
    MitlHandle current = formula("(X (X p))");
    const bool pAtEachStep[] = {false, false, true};
    double time = 0;
    for (const bool p : pAtEachStep) {
        EXPECT_FALSE(current->isTrue() || current->isFalse());
        current = alterator.alter(current, *state(p, false), time, time + 1);
        ++time;
    }
    EXPECT_TRUE(current->isTrue());
}

TEST_F(MitlRewritingTest, AWindowKeepsTheTimesItWasAnchoredAtUntilItCloses) {
    MitlHandle current = formula("(p U[1;3] q)");
    const double entries[] = {0, 0.5, 1.75, 3};
    for (size_t step = 0; step + 1 < std::size(entries); ++step) {
        current = alterator.alter(current, *state(true, false), entries[step], entries[step + 1]);
        EXPECT_EQ("(pU[1;3]q)", text(*current));
    }
    // The state entered at the upper bound is within the window, and the window closes after it.
    EXPECT_TRUE(alterator.alter(current, *state(false, true), 3, 4)->isTrue());
    EXPECT_TRUE(alterator.alter(current, *state(true, false), 3, 4)->isFalse());
}

// A run whose time is a sum of delays that are no binary fractions, stopped exactly at an instant by
// the delay stage: the bounds are compared with the run's times, never moved by the delays, so a
// state entered exactly at a bound is within the window on every run.
TEST_F(MitlRewritingTest, AStateEnteredExactlyAtABoundIsWithinTheWindowWhateverDelaysLedThere) {
    struct Case {
        const char* formula;
        // p and q in the state entered at 10.
        bool p;
        bool q;
        bool holds;
    };
    const Case cases[] = {
        {"(p U[0;10] q)", false, true, true},    {"(<>[10;10] q)", false, true, true},
        {"([][0;10] p)", false, true, false},    {"([][0;10] p)", true, false, true},
        {"(p R[10;10] q)", false, false, false},
    };
    for (const Case& test : cases) {
        MitlHandle current = formula(test.formula);
        double time = 0;
        for (int step = 0; step < 99; ++step) {
            const double next = time + 0.1;
            current = alterator.alter(current, *state(true, false), time, next);
            time = next;
        }
        ASSERT_NE(10.0, time);
        current = alterator.alter(current, *state(true, false), time, 10);
        current = alterator.alter(current, *state(test.p, test.q), 10, forever);
        EXPECT_EQ(test.holds ? "(true)" : "(false)", text(*current)) << test.formula;
    }
}

// On a run where no time passes, an open window adds the same obligation at every step. Equal
// sub-formulas are one node, so the repeated obligation folds away at any depth: the formula reaches
// one node and stays there.
TEST_F(MitlRewritingTest, NestedWindowsOverInstantaneousStepsReachOneFormula) {
    const char* const nested[] = {
        "(<>[0;1] (<>[0;1] (<>[0;1] p)))",
        "(<>[0;1] (<>[0;1] (<>[0;1] false)))",
        "([][0;1] ([][0;1] ([][0;1] q)))",
        "([][0;1] (([][5;5] true) \\/ ([][1;1] p)))",
    };
    const std::unique_ptr<ConcreteState> during = state(false, true);
    for (const char* query : nested) {
        MitlHandle current = formula(query);
        MitlHandle before;
        for (int step = 0; step < 10; ++step) {
            before = current;
            current = alterator.alter(current, *during, 0, 0);
        }
        EXPECT_FALSE(current->isTrue() || current->isFalse()) << query;
        EXPECT_EQ(before.get(), current.get()) << query;
    }
}

// The text of a formula may repeat a sub-formula; sharing makes the copies one node, so that a step
// that rewrites each node once reads each copy once. Atoms are equal only with the same symbols:
// quantifiers bind variables of their own, even under the same name.
TEST_F(MitlRewritingTest, SharingMakesEqualSubFormulasOneNodeAndLeavesTheCompiledOnesAsTheyWere) {
    const MitlHandle copies = formula("((<>[0;1] (p /\\ q)) /\\ ([][0;1] (p /\\ q)))");
    const MitlHandle quantified = formula("(exists {i : D} (i.k == 1) /\\ exists {i : D} (i.k == 1))");
    const std::string before = structure(*copies);
    const auto sides = [](const MitlHandle& node) {
        const auto& binary = static_cast<const MitlBinary&>(*node);
        return std::pair{binary.getLeft(), binary.getRight()};
    };

    const MitlHandle shared = alterator.share(copies);
    EXPECT_EQ(before, structure(*shared));
    EXPECT_EQ(before, structure(*copies));
    const auto [eventually, always] = sides(shared);
    EXPECT_EQ(sides(eventually).second.get(), sides(always).second.get());
    EXPECT_NE(sides(sides(copies).first).second.get(), sides(sides(copies).second).second.get());

    const auto [first, second] = sides(alterator.share(quantified));
    EXPECT_NE(static_cast<const MitlQuantifier&>(*first).getBody().get(),
              static_cast<const MitlQuantifier&>(*second).getBody().get());
}

TEST_F(MitlRewritingTest, AnAtomThatCannotBeEvaluatedEndsTheRewriting) {
    const MitlHandle compiled = formula("(p U[0;5] 10 / v == 1)");
    const std::string before = structure(*compiled);
    EXPECT_THROW(alterator.alter(compiled, *state(true, false), 0, 1), CannotEvaluateExpression);
    EXPECT_EQ(before, structure(*compiled));
    // The next rewriting starts afresh.
    EXPECT_EQ("(true)", text(*alterator.alter(formula("q"), *state(false, true), 0, 0)));
}

TEST_F(MitlRewritingTest, QuantifiersOverNoLiveInstanceAreDecidedAtOnce) {
    EXPECT_EQ("(false)", text(*alterator.alter(exists("(X p)"), *state(true, true, {}), 0, 0)));
    EXPECT_EQ("(true)", text(*alterator.alter(forall("(X p)"), *state(true, true, {}), 0, 0)));
    // A state without any spawn bookkeeping has no instance either.
    std::unique_ptr<ConcreteState> bare(model.system->createInitialConcreteState());
    EXPECT_EQ("(false)", text(*alterator.alter(exists("(X p)"), *bare, 0, 0)));
    EXPECT_EQ("(true)", text(*alterator.alter(forall("(X p)"), *bare, 0, 0)));
}

TEST_F(MitlRewritingTest, AnExistsIsTrueAsSoonAsOneInstanceIs) {
    // Instance 3 leaves p open; instance 5 is true at once.
    const MitlHandle quantified = exists("(v == 5 \\/ (X p))");
    const std::unique_ptr<ConcreteState> during = state(false, false, {3, 5});
    EXPECT_EQ("(true)", text(*alterator.alter(quantified, *during, 0, 0)));
    // Not instantiated: the true instance replaced the quantifier.
    EXPECT_FALSE(static_cast<MitlQuantifier&>(*quantified).isInstantiated());
}

TEST_F(MitlRewritingTest, AnInstantiatedExistsIsUpdatedInPlaceUntilNoInstanceIsLeft) {
    const MitlHandle quantified = exists("(v == 3 /\\ (X p))");
    const std::unique_ptr<ConcreteState> first = state(false, false, {3, 5, 7});
    MitlHandle current = alterator.alter(quantified, *first, 0, 0);
    // Instances 5 and 7 were false and are not kept; the variable keeps the last value written.
    EXPECT_EQ("(p||)", text(*current));
    EXPECT_EQ(std::vector<int32_t>{3}, static_cast<MitlQuantifier&>(*current).getInstanceValues());
    EXPECT_EQ(7, variable("v").getValue(*first));
    EXPECT_FALSE(current->isFalse());

    // A process spawned later is not added; the node itself is the result.
    const std::unique_ptr<ConcreteState> second = state(false, false, {3, 5, 7, 9});
    const MitlHandle updated = alterator.alter(current, *second, 0, 1);
    EXPECT_EQ(current.get(), updated.get());
    EXPECT_EQ("()", text(*updated));
    EXPECT_TRUE(updated->isFalse());
    EXPECT_EQ(3, variable("v").getValue(*second));
}

TEST_F(MitlRewritingTest, AForallIsFalseAsSoonAsOneInstanceIsAndTrueWhenAllAreSettled) {
    const MitlHandle quantified = forall("(v == 3 \\/ (X p))");
    MitlHandle current = alterator.alter(quantified, *state(false, false, {3, 5}), 0, 0);
    EXPECT_EQ("(p&&)", text(*current));
    EXPECT_EQ("(true)\n", text(*alterator.alter(current, *state(true, false, {3, 5}), 0, 0)));
    EXPECT_TRUE(current->isTrue());

    EXPECT_EQ("(false)", text(*alterator.alter(forall("v == 3"), *state(false, false, {3, 5}), 0, 0)));
}

TEST_F(MitlRewritingTest, AnInstanceKeepsItsRecordedProcessNumber) {
    // Both instances stay open on the first step; on the second the instance of 5 is dropped and
    // that of 3 is true, though no process is live any more.
    const MitlHandle quantified = exists("(X v == 3)");
    MitlHandle current = alterator.alter(quantified, *state(false, false, {5, 3}), 0, 0);
    EXPECT_EQ("(v == 3||v == 3||)", text(*current));
    EXPECT_EQ((std::vector<int32_t>{5, 3}), static_cast<MitlQuantifier&>(*current).getInstanceValues());
    EXPECT_TRUE(alterator.alter(current, *state(false, false, {}), 0, 0)->isTrue());
}

// After the first step both instances hold the same window node; each must read it with its own
// process number, though a step rewrites a node reached along several paths once.
TEST_F(MitlRewritingTest, InstancesHoldingOneNodeReadItWithTheirOwnProcess) {
    const MitlHandle quantified = exists("(X (<>[0;5] v == 3))");
    MitlHandle current = alterator.alter(quantified, *state(false, false, {5, 3}), 0, 0);
    const auto& instances = static_cast<MitlQuantifier&>(*current).getInstances();
    ASSERT_EQ(2u, instances.size());
    EXPECT_EQ(instances[0].get(), instances[1].get());
    // The instance of 3 holds at once, which the instance of 5 would not.
    EXPECT_TRUE(alterator.alter(current, *state(false, false, {}), 0, 1)->isTrue());
}

TEST_F(MitlRewritingTest, CompilerBuiltNodesAreUnchangedAfterAnyRewriting) {
    const std::vector<MitlHandle> compiled = {
        formula("exists {i : D} ((p U[0;3] q) /\\ (X (q R[1;4] p)))"),
        formula("forall {i : D} exists {j : D} ((X p) \\/ (p U[1;2] q))"),
        formula("((X (X p)) \\/ ((p U[2;3] q) /\\ (<>[0;5] q)))"),
        formula("(([][0;4] p) /\\ forall {i : D} (X (q R[0;2] p)))"),
    };
    std::vector<std::string> before;
    for (const MitlHandle& built : compiled)
        before.push_back(structure(*built));

    const double entries[] = {0, 0, 0.5, 2.5, 7.5, forever};
    for (const MitlHandle& built : compiled) {
        for (int values = 0; values < 4; ++values) {
            MitlHandle current = built;
            for (size_t step = 0; step + 1 < std::size(entries); ++step) {
                if (current->isTrue() || current->isFalse()) break;
                current = alterator.alter(current, *state((values & 1) != 0, (values & 2) != 0, {2, 4}),
                                          entries[step], entries[step + 1]);
            }
        }
    }
    for (size_t i = 0; i < compiled.size(); ++i)
        EXPECT_EQ(before[i], structure(*compiled[i]));
    EXPECT_EQ("E?0{and(U0;3(p,q),X(R1;4(q,p)))}", before[0]);
}

}  // namespace
