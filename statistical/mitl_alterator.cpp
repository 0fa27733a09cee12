#include "statistical/mitl_alterator.h"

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

// The step's formula is folded as it is built rather than built and then rewritten: q ∨ (p ∧ X)
// rewrites q, then p, and X leaves the shifted node as the obligation of the next state.
void Alterator::visitUntil(base::Handle<MitlUntil> node) {
    const bool opened = node->getLower() <= 0;
    // A step ending exactly at the upper bound keeps the window open.
    const bool closed = delay > node->getUpper();
    if (opened && !closed) {
        MitlHandle right = rewrite(*node->getRight());
        MitlHandle left = rewrite(*node->getLeft());
        result = disjoin(std::move(right), conjoin(std::move(left), shifted(*node)));
    } else if (opened) {
        result = rewrite(*node->getRight());
    } else if (!closed) {
        MitlHandle left = rewrite(*node->getLeft());
        result = conjoin(std::move(left), shifted(*node));
    } else {
        // The whole window passed within the step before it opened.
        result = falseFormula;
    }
}

void Alterator::visitRelease(base::Handle<MitlRelease> node) {
    const bool opened = node->getLower() <= 0;
    const bool closed = delay > node->getUpper();
    if (opened && !closed) {
        MitlHandle right = rewrite(*node->getRight());
        MitlHandle left = rewrite(*node->getLeft());
        result = conjoin(std::move(right), disjoin(std::move(left), shifted(*node)));
    } else if (!opened && !closed) {
        result = shifted(*node);
    } else {
        result = rewrite(*node->getRight());
    }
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
