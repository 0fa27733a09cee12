// Checking a metric interval temporal logic formula on a run, one step at a time.
//
// Each step hands the rewriting the current formula, the state the run stood in during the step and
// the times at which the run entered it and enters the next one; the result is the formula the rest of
// the run, from the next state on, has to satisfy. Atoms are evaluated on the state, time windows open
// and close as the run's time passes, and true and false fold away at once, so a formula settled by what the
// run has shown collapses to a constant (or to an instantiated quantifier without instances) and the run can
// stop.
//
// A window is anchored where it is first read: its bounds become times of the run, and each step
// compares them with the instant the run entered the step's state and the instant it enters the next,
// so a state entered exactly at a bound is within the window whatever delays led there. A time within
// the rounding of the run's sums of delays (relative 1e-10) of a bound counts as on it, so steps of 0.1
// reach 1.3 as steps of 0.5 reach 1.5.
//
// New nodes are built around shared, unchanged sub-formulas, through a table that makes each
// structure once, so a formula holds each distinct obligation once; the nodes the compiler made are
// never modified. The one node changed in place is an instantiated quantifier, which the rewriting
// itself made and which sits in exactly one place of the current formula.
#ifndef KALVEX_STATISTICAL_MITL_ALTERATOR_H
#define KALVEX_STATISTICAL_MITL_ALTERATOR_H

#include <vector>

#include "compiler/mitl_formula.h"
#include "runtime/concrete_state.h"
#include "statistical/mitl_formula_table.h"

class Alterator : public MitlVisitor {
  public:
    Alterator();

    // The rewriting of `formula` over one step of the run: `state` held during the step (atoms are
    // read there, quantifier variables are written there); the run entered it at time `enteredAt` and
    // enters its next state at `nextAt` (the same time for an instantaneous step, +infinity when the
    // run stays in `state` for ever). Exceptions of atom evaluation pass through; `formula` itself is
    // then as before unless it is an instantiated quantifier.
    MitlHandle alter(const MitlHandle& formula, ConcreteState& state, double enteredAt, double nextAt);
    // `formula` with equal sub-formulas made one node through the rewriting's table (see
    // MitlFormulaTable::share), so that the rewriting of each step takes each of them once.
    MitlHandle share(const MitlHandle& formula) { return table.share(formula); }

    // Each visit leaves its node's rewriting in `result`.
    void visitConj(base::Handle<MitlConj> node) override;
    void visitDisj(base::Handle<MitlDisj> node) override;
    void visitUntil(base::Handle<MitlUntil> node) override;
    void visitRelease(base::Handle<MitlRelease> node) override;
    void visitAtom(base::Handle<MitlAtom> node) override;
    void visitNext(base::Handle<MitlNext> node) override;
    void visitTrue(base::Handle<MitlTrue> node) override;
    void visitFalse(base::Handle<MitlFalse> node) override;
    void visitExists(base::Handle<MitlExists> node) override;
    void visitForall(base::Handle<MitlForall> node) override;

  private:
    MitlHandle rewrite(MitlExpr& formula);
    // The rewriting of a conjunction (`conjunction`) or disjunction, without recursion along its
    // chain of conjunctions and disjunctions.
    MitlHandle rewriteJunction(MitlBinary& root, bool conjunction);
    // The folding of true and false into a conjunction or disjunction of two rewritten formulas.
    MitlHandle conjoin(MitlHandle left, MitlHandle right);
    MitlHandle disjoin(MitlHandle left, MitlHandle right);
    // A window in times of the run.
    struct Window {
        double lower;
        double upper;
    };
    Window windowOf(const MitlBounded& node) const;
    // The node with its window anchored: the node itself once it is.
    template <class Bounded>
    MitlHandle anchored(Bounded& node, const Window& window);
    // Exists when `exists`, otherwise forall: a rewritten instance of the deciding truth value ends
    // the visit, one of the other truth value is dropped.
    void visitQuantifier(MitlQuantifier& node, bool exists);
    void instantiate(MitlQuantifier& node, bool exists);
    void updateInstances(MitlQuantifier& node, bool exists);

    // A node held by one parent alone is reached along one path, and its rewriting is neither looked
    // up nor remembered: most nodes of most formulas. `ownHolds` counts the handles to it that the
    // rewriting itself holds (that of a visit).
    static bool mayRecur(const MitlExpr& node, int32_t ownHolds) {
        return node.getReferenceCount() > 1 + ownHolds;
    }
    // The rewriting of `node` earlier in this step, or null.
    const MitlHandle* rewrittenBefore(const MitlExpr& node, int32_t ownHolds) const;
    void remember(MitlExpr& node, const MitlHandle& rewritten, int32_t ownHolds);
    // Drops the rewritings remembered since `filledSlots` had `mark` entries.
    void forgetSince(size_t mark);
    void growRewritten();

    // Listed before every node the rewriting holds, so it goes last.
    MitlFormulaTable table;
    // The rewritings of this step by node, so that a node reached along several paths of the shared
    // formula is rewritten once and a step costs in proportion to the distinct sub-formulas: open
    // addressing on the node's address, the key held so that no other node takes its address. The
    // entries made within an instance of a quantifier read its variable, so they go when the
    // instance is done; `filledSlots` lists the slots in the order they were filled, and emptying the
    // latest first leaves every probe sequence as it was.
    struct Rewritten {
        MitlHandle node;
        MitlHandle formula;
    };
    std::vector<Rewritten> rewrittenSlots;
    std::vector<size_t> filledSlots;
    ConcreteState* state = nullptr;
    double enteredAt = 0;
    double nextAt = 0;
    MitlHandle result;
    // A conjunction or disjunction whose rewriting waits for its sides: the left one is in `left` once
    // `leftDone`.
    struct PendingJunction {
        MitlBinary* node;
        bool conjunction;
        bool leftDone;
        MitlHandle left;
    };
    // Shared by nested walks, each above the frames of the walks that called it.
    std::vector<PendingJunction> pendingJunctions;
    // Constants are immutable, so every rewriting shares one node of each.
    const MitlHandle trueFormula;
    const MitlHandle falseFormula;
};

#endif
