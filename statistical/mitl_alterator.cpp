#include "statistical/mitl_alterator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The live instances of one dynamic template in a state: none when the state keeps no bookkeeping
// for it.
const SpawnRecord* liveInstances(const ConcreteState& state, int32_t templateNumber) {
    const std::vector<SpawnRecord>* records = state.getSpawnRecords();
    if (records == nullptr || templateNumber < 0 || static_cast<size_t>(templateNumber) >= records->size())
        return nullptr;
    return &(*records)[static_cast<size_t>(templateNumber)];
}

// The formula is `chain` or one of its two sides, where `chain` is a conjunction (`conjunction`) or a
// disjunction: an open window on a run where no time passes adds the same obligation at every step.
bool alreadyIn(const MitlExpr& formula, MitlExpr& chain, bool conjunction) {
    if (&formula == &chain) return true;
    bool chainIsConjunction = false;
    const MitlBinary* junction = chain.asJunction(chainIsConjunction);
    return junction != nullptr && chainIsConjunction == conjunction &&
           (junction->getLeft().get() == &formula || junction->getRight().get() == &formula);
}

// The run's times are sums of delays, so one instant reached along two paths may differ in its last
// bits: 0.1 added three times is 0.30000000000000004. A time this close to a bound, relative to its
// magnitude, is on the bound; the delay stage snaps clocks to whole numbers within the same distance.
constexpr double sameInstant = 1e-10;

double roundingOf(double bound) {
    return sameInstant * std::max(1.0, std::fabs(bound));
}

// The time is at the bound or after it.
bool reached(double time, double bound) {
    return time >= bound - roundingOf(bound);
}

// The time is after the bound, beyond its rounding.
bool passed(double time, double bound) {
    return time > bound + roundingOf(bound);
}

// A slot of a table of 2^k slots (`mask` is 2^k - 1) for a node: the multiplication mixes every bit
// of the address into the bits taken.
size_t slotOf(const MitlExpr* node, size_t mask) {
    constexpr uint64_t golden = 0x9e3779b97f4a7c15;
    return static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)) * golden) >> 32) &
           mask;
}

size_t liveCount(const SpawnRecord* record) {
    if (record == nullptr || record->liveCount <= 0) return 0;
    const auto count = static_cast<size_t>(record->liveCount);
    return count < record->activeIndices.size() ? count : record->activeIndices.size();
}

}  // namespace

Alterator::Alterator() : rewrittenSlots(16), trueFormula(new MitlTrue()), falseFormula(new MitlFalse()) {}

MitlHandle Alterator::alter(const MitlHandle& formula, ConcreteState& onState, double stateEntered,
                            double nextEntered) {
    state = &onState;
    enteredAt = stateEntered;
    nextAt = nextEntered;
    // Frames and rewritings left by a rewriting that an atom's evaluation error ended.
    pendingJunctions.clear();
    forgetSince(0);
    MitlHandle rewritten = rewrite(*formula);
    // The next step has other times: nothing is kept, and the nodes this step dropped can go.
    forgetSince(0);
    return rewritten;
}

// Atoms, constants and next operators are cheaper to rewrite again than to look up: the visits of
// the nodes with sub-formulas look for their earlier rewriting themselves.
MitlHandle Alterator::rewrite(MitlExpr& formula) {
    formula.accept(*this);
    return std::move(result);
}

const MitlHandle* Alterator::rewrittenBefore(const MitlExpr& node, int32_t ownHolds) const {
    if (!mayRecur(node, ownHolds)) return nullptr;
    const size_t mask = rewrittenSlots.size() - 1;
    for (size_t slot = slotOf(&node, mask);; slot = (slot + 1) & mask) {
        const Rewritten& entry = rewrittenSlots[slot];
        if (!entry.node) return nullptr;
        if (entry.node.get() == &node) return &entry.formula;
    }
}

void Alterator::remember(MitlExpr& node, const MitlHandle& rewritten, int32_t ownHolds) {
    if (!mayRecur(node, ownHolds)) return;
    // At most half full, so probes stay short and always find an empty slot.
    if (2 * (filledSlots.size() + 1) > rewrittenSlots.size()) growRewritten();
    const size_t mask = rewrittenSlots.size() - 1;
    size_t slot = slotOf(&node, mask);
    while (rewrittenSlots[slot].node)
        slot = (slot + 1) & mask;
    rewrittenSlots[slot] = {MitlHandle(&node), rewritten};
    filledSlots.push_back(slot);
}

void Alterator::forgetSince(size_t mark) {
    while (filledSlots.size() > mark) {
        rewrittenSlots[filledSlots.back()] = {};
        filledSlots.pop_back();
    }
}

// Refilled in the order the entries were made, so that forgetting the latest first still holds.
void Alterator::growRewritten() {
    std::vector<Rewritten> old(rewrittenSlots.size() * 2);
    old.swap(rewrittenSlots);
    const size_t mask = rewrittenSlots.size() - 1;
    for (size_t& filled : filledSlots) {
        size_t slot = slotOf(old[filled].node.get(), mask);
        while (rewrittenSlots[slot].node)
            slot = (slot + 1) & mask;
        rewrittenSlots[slot] = std::move(old[filled]);
        filled = slot;
    }
}

MitlHandle Alterator::conjoin(MitlHandle left, MitlHandle right) {
    if (left->isFalse() || right->isFalse()) return falseFormula;
    if (left->isTrue()) return right->isTrue() ? trueFormula : right;
    if (right->isTrue()) return left;
    if (alreadyIn(*left, *right, true)) return right;
    return table.conj(left, right);
}

MitlHandle Alterator::disjoin(MitlHandle left, MitlHandle right) {
    if (left->isTrue() || right->isTrue()) return trueFormula;
    if (left->isFalse()) return right->isFalse() ? falseFormula : right;
    if (right->isFalse()) return left;
    if (alreadyIn(*left, *right, false)) return right;
    return table.disj(left, right);
}

// Both sides are always rewritten: quantifiers among them write their variables, and an evaluation
// error must not depend on the other side's value. A run chains conjunctions and disjunctions (every
// step of an open window adds one), so their chains are walked on a stack of their own: the recursion
// goes only as deep as the formula's other operators nest.
MitlHandle Alterator::rewriteJunction(MitlBinary& root, bool conjunction) {
    if (const MitlHandle* known = rewrittenBefore(root, 1)) return *known;
    const size_t base = pendingJunctions.size();
    pendingJunctions.push_back({&root, conjunction, false, {}});
    for (;;) {
        const PendingJunction& top = pendingJunctions.back();
        MitlExpr& side = top.leftDone ? *top.node->getRight() : *top.node->getLeft();
        bool sideIsConjunction = false;
        MitlBinary* junction = side.asJunction(sideIsConjunction);
        const MitlHandle* known = junction != nullptr ? rewrittenBefore(*junction, 0) : nullptr;
        if (junction != nullptr && known == nullptr) {
            pendingJunctions.push_back({junction, sideIsConjunction, false, {}});
            continue;
        }
        MitlHandle rewritten = known != nullptr ? *known : rewrite(side);
        for (;;) {
            PendingJunction& innermost = pendingJunctions.back();
            if (!innermost.leftDone) {
                innermost.left = std::move(rewritten);
                innermost.leftDone = true;
                break;
            }
            rewritten = innermost.conjunction ? conjoin(std::move(innermost.left), std::move(rewritten))
                                              : disjoin(std::move(innermost.left), std::move(rewritten));
            remember(*innermost.node, rewritten, pendingJunctions.size() == base + 1 ? 1 : 0);
            pendingJunctions.pop_back();
            if (pendingJunctions.size() == base) return rewritten;
        }
    }
}

void Alterator::visitConj(base::Handle<MitlConj> node) {
    result = rewriteJunction(*node, true);
}

void Alterator::visitDisj(base::Handle<MitlDisj> node) {
    result = rewriteJunction(*node, false);
}

// Measured from the instant the state was entered until the rewriting anchors it there: each bound
// is then one sum, made once.
Alterator::Window Alterator::windowOf(const MitlBounded& node) const {
    if (node.isAnchored()) return {node.getLower(), node.getUpper()};
    return {enteredAt + node.getLower(), enteredAt + node.getUpper()};
}

template <class Bounded>
MitlHandle Alterator::anchored(Bounded& node, const Window& window) {
    if (node.isAnchored()) return MitlHandle(&node);
    return table.window(node, window.lower, window.upper);
}

// The step's formula is folded as it is built rather than built and then rewritten: q ∨ (p ∧ X)
// rewrites q, then p, and X leaves the anchored node as the obligation of the next state. Windows are
// read at the instants the run enters its states: one that opens and closes within a step sees none.
void Alterator::visitUntil(base::Handle<MitlUntil> node) {
    if (const MitlHandle* known = rewrittenBefore(*node, 1)) {
        result = *known;
        return;
    }
    const Window window = windowOf(*node);
    const bool opened = reached(enteredAt, window.lower);
    // The next state entered exactly at the upper bound is within the window.
    const bool closed = passed(nextAt, window.upper);
    if (opened && !closed) {
        MitlHandle right = rewrite(*node->getRight());
        MitlHandle left = rewrite(*node->getLeft());
        result = disjoin(std::move(right), conjoin(std::move(left), anchored(*node, window)));
    } else if (opened) {
        result = rewrite(*node->getRight());
    } else if (!closed) {
        MitlHandle left = rewrite(*node->getLeft());
        result = conjoin(std::move(left), anchored(*node, window));
    } else {
        // The whole window passed within the step before it opened.
        result = falseFormula;
    }
    remember(*node, result, 1);
}

// A release ignores its left formula until its window opens, and asks for its right formula on the
// state when the whole window passes within the step: so it is not the exact dual of until.
void Alterator::visitRelease(base::Handle<MitlRelease> node) {
    if (const MitlHandle* known = rewrittenBefore(*node, 1)) {
        result = *known;
        return;
    }
    const Window window = windowOf(*node);
    const bool opened = reached(enteredAt, window.lower);
    const bool closed = passed(nextAt, window.upper);
    if (opened && !closed) {
        MitlHandle right = rewrite(*node->getRight());
        MitlHandle left = rewrite(*node->getLeft());
        result = conjoin(std::move(right), disjoin(std::move(left), anchored(*node, window)));
    } else if (!opened && !closed) {
        result = anchored(*node, window);
    } else {
        result = rewrite(*node->getRight());
    }
    remember(*node, result, 1);
}

void Alterator::visitAtom(base::Handle<MitlAtom> node) {
    result = node->getExpression()->evaluate(*state) != 0 ? trueFormula : falseFormula;
}

void Alterator::visitNext(base::Handle<MitlNext> node) {
    result = node->getOperand();
}

void Alterator::visitTrue(base::Handle<MitlTrue>) {
    result = trueFormula;
}

void Alterator::visitFalse(base::Handle<MitlFalse>) {
    result = falseFormula;
}

void Alterator::visitExists(base::Handle<MitlExists> node) {
    visitQuantifier(*node, true);
}

void Alterator::visitForall(base::Handle<MitlForall> node) {
    visitQuantifier(*node, false);
}

// An instantiated quantifier reached twice in a step is updated once.
void Alterator::visitQuantifier(MitlQuantifier& node, bool exists) {
    // The visit's own handle is held by the caller, visitExists or visitForall.
    if (const MitlHandle* known = rewrittenBefore(node, 1)) {
        result = *known;
        return;
    }
    if (node.isInstantiated())
        updateInstances(node, exists);
    else
        instantiate(node, exists);
    remember(node, result, 1);
}

void Alterator::instantiate(MitlQuantifier& node, bool exists) {
    const int32_t templateNumber = node.getTemplateNumber();
    const SpawnRecord* record = liveInstances(*state, templateNumber);
    const size_t count = liveCount(record);
    if (count == 0) {
        result = exists ? falseFormula : trueFormula;
        return;
    }
    // The set of instances is fixed now; processes spawned later are not added.
    const std::vector<int32_t> processes(record->activeIndices.begin(),
                                         record->activeIndices.begin() + static_cast<ptrdiff_t>(count));
    base::Handle<MitlQuantifier> instantiated;
    if (exists)
        instantiated = new MitlExists(node.getVariable(), node.getBody(), templateNumber);
    else
        instantiated = new MitlForall(node.getVariable(), node.getBody(), templateNumber);
    instantiated->markInstantiated();
    for (const int32_t process : processes) {
        node.getVariable()->setValue(*state, process);
        const size_t mark = filledSlots.size();
        MitlHandle instance = rewrite(*node.getBody());
        forgetSince(mark);
        if (exists ? instance->isTrue() : instance->isFalse()) {
            result = std::move(instance);
            return;
        }
        if (exists ? !instance->isFalse() : !instance->isTrue())
            instantiated->addInstance(process, std::move(instance));
    }
    result = std::move(instantiated);
}

void Alterator::updateInstances(MitlQuantifier& node, bool exists) {
    std::vector<size_t> settled;
    for (size_t position = 0; position < node.getInstances().size(); ++position) {
        node.getVariable()->setValue(*state, node.getInstanceValues()[position]);
        const size_t mark = filledSlots.size();
        MitlHandle instance = rewrite(*node.getInstances()[position]);
        forgetSince(mark);
        if (exists ? instance->isTrue() : instance->isFalse()) {
            result = std::move(instance);
            return;
        }
        if (exists ? instance->isFalse() : instance->isTrue())
            settled.push_back(position);
        else
            node.replaceInstance(position, std::move(instance));
    }
    node.removeInstances(settled);
    result = MitlHandle(&node);
}
