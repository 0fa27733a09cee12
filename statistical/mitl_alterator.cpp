#include "statistical/mitl_alterator.h"

#include <algorithm>
#include <cstddef>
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

size_t liveCount(const SpawnRecord* record) {
    if (record == nullptr || record->liveCount <= 0) return 0;
    const auto count = static_cast<size_t>(record->liveCount);
    return count < record->activeIndices.size() ? count : record->activeIndices.size();
}

}  // namespace

Alterator::Alterator() : trueFormula(new MitlTrue()), falseFormula(new MitlFalse()) {}

MitlHandle Alterator::alter(const MitlHandle& formula, ConcreteState& onState, double stepDelay) {
    state = &onState;
    delay = stepDelay;
    return rewrite(*formula);
}

MitlHandle Alterator::rewrite(MitlExpr& formula) {
    formula.accept(*this);
    return std::move(result);
}

MitlHandle Alterator::conjoin(MitlHandle left, MitlHandle right) const {
    if (left->isFalse() || right->isFalse()) return falseFormula;
    if (left->isTrue()) return right->isTrue() ? trueFormula : right;
    if (right->isTrue()) return left;
    return MitlHandle(new MitlConj(std::move(left), std::move(right)));
}

MitlHandle Alterator::disjoin(MitlHandle left, MitlHandle right) const {
    if (left->isTrue() || right->isTrue()) return trueFormula;
    if (left->isFalse()) return right->isFalse() ? falseFormula : right;
    if (right->isFalse()) return left;
    return MitlHandle(new MitlDisj(std::move(left), std::move(right)));
}

void Alterator::visitConj(base::Handle<MitlConj> node) {
    // Both sides are always rewritten: quantifiers among them write their variables, and an
    // evaluation error must not depend on the other side's value.
    MitlHandle left = rewrite(*node->getLeft());
    MitlHandle right = rewrite(*node->getRight());
    result = conjoin(std::move(left), std::move(right));
}

void Alterator::visitDisj(base::Handle<MitlDisj> node) {
    MitlHandle left = rewrite(*node->getLeft());
    MitlHandle right = rewrite(*node->getRight());
    result = disjoin(std::move(left), std::move(right));
}

template <class Bounded>
MitlHandle Alterator::shifted(Bounded& node) const {
    double lower = node.getLower() - delay;
    if (!(lower > 0)) lower = 0;
    const double upper = node.getUpper() - delay;
    if (lower == node.getLower() && upper == node.getUpper()) return MitlHandle(&node);
    return MitlHandle(new Bounded(node.getLeft(), node.getRight(), lower, upper));
}

MitlHandle Alterator::rewriteWithTimeLeft(MitlExpr& formula, double timeLeft) {
    const double stepDelay = std::exchange(delay, timeLeft);
    MitlHandle rewritten = rewrite(formula);
    delay = stepDelay;
    return rewritten;
}

// The state holds from the instant the step starts until the next state, so the right formula can be
// read at any instant of the window that the step covers. It is read at the first and at the last of
// them: between the two only the time left in the step changes, which a window inside the formula
// alone can tell.
MitlHandle Alterator::rightWithinStep(MitlBounded& node, bool closed, bool atSomeInstant) {
    MitlExpr& right = *node.getRight();
    const double atFirst = delay - std::max(node.getLower(), 0.0);
    MitlHandle first = rewriteWithTimeLeft(right, atFirst);
    const double atLast = closed ? delay - node.getUpper() : 0;
    if (!right.hasWindow() || atLast == atFirst) return first;
    MitlHandle last = rewriteWithTimeLeft(right, atLast);
    return atSomeInstant ? disjoin(std::move(first), std::move(last))
                         : conjoin(std::move(first), std::move(last));
}

// The step's formula is folded as it is built rather than built and then rewritten: q ∨ (p ∧ X)
// rewrites q, then p, and X leaves the shifted node as the obligation of the next state.
void Alterator::visitUntil(base::Handle<MitlUntil> node) {
    const bool opened = node->getLower() <= 0;
    // A window that opens before the step ends sees this step's state.
    const bool entered = opened || node->getLower() < delay;
    // A step ending exactly at the upper bound keeps the window open.
    const bool closed = delay > node->getUpper();
    if (!entered) {
        result = closed ? falseFormula : conjoin(rewrite(*node->getLeft()), shifted(*node));
        return;
    }
    MitlHandle later = closed ? falseFormula : shifted(*node);
    if (opened) {
        MitlHandle right = rightWithinStep(*node, closed, true);
        MitlHandle left = rewrite(*node->getLeft());
        result = disjoin(std::move(right), conjoin(std::move(left), std::move(later)));
    } else {
        // The left formula must hold from now until the window opens.
        MitlHandle left = rewrite(*node->getLeft());
        MitlHandle right = rightWithinStep(*node, closed, true);
        result = conjoin(std::move(left), disjoin(std::move(right), std::move(later)));
    }
}

// A release ignores its left formula until its window opens.
void Alterator::visitRelease(base::Handle<MitlRelease> node) {
    const bool entered = node->getLower() <= 0 || node->getLower() < delay;
    const bool closed = delay > node->getUpper();
    if (!entered) {
        result = closed ? rewrite(*node->getRight()) : shifted(*node);
        return;
    }
    MitlHandle right = rightWithinStep(*node, closed, false);
    if (closed) {
        result = std::move(right);
        return;
    }
    MitlHandle left = rewrite(*node->getLeft());
    result = conjoin(std::move(right), disjoin(std::move(left), shifted(*node)));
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

void Alterator::visitQuantifier(MitlQuantifier& node, bool exists) {
    if (node.isInstantiated())
        updateInstances(node, exists);
    else
        instantiate(node, exists);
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
        MitlHandle instance = rewrite(*node.getBody());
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
        MitlHandle instance = rewrite(*node.getInstances()[position]);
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
