/*
 * Gathers the transitions of one source state and, when a successor without edges arrives, sends
 * on those that the priorities allow. Each transition is kept as a small record. The source state
 * comes with the marker, and one of three release routines, chosen by the channel order and the
 * presence of clocks, then either passes it on or releases it. The records are shared between
 * calls of put, so they are emptied after each source, on failure too. The system must be set
 * before the marker arrives.
 */
#include "explorer/priority_filter.h"

#include <algorithm>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/clock_constraints.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/process.h"

namespace {

ExpressionHandle conjunction(const ExpressionHandle& a, const ExpressionHandle& b) {
    return a ? conjoin(a, b) : b;
}

}  // namespace

void PriorityFilter::setProperty(const char* key, void* value) {
    if (key != pipeline::property::SYSTEM) return;
    system = static_cast<System*>(value);
    partialOrder = !system->totalPriorityOrder;
    const int32_t dimension = system->getPriorityDimension();
    channelLevel.assign(static_cast<size_t>(dimension), 0);
    // If channel 2 is above 1 and 0, and 1 is above 0, then channels 0, 1 and 2 get levels 2, 1
    // and 0: a smaller level means a higher channel.
    for (int32_t channel = 0; channel < dimension; ++channel)
        for (int32_t above = 0; above < dimension; ++above)
            if (system->hasPriorityOver(above, channel)) ++channelLevel[static_cast<size_t>(channel)];
}

void PriorityFilter::start() {
    collectedTransitions.clear();
}

bool PriorityFilter::channelAbove(int32_t a, int32_t b) const {
    const int32_t dimension = system->getPriorityDimension();
    return a < dimension && b < dimension && system->hasPriorityOver(a, b);
}

bool PriorityFilter::dominates(const Transition& a, const Transition& b) const {
    // The edges are interned, so equal pointers mean the same transition, which must not block
    // itself.
    if (a.edges == b.edges) return false;
    if (channelAbove(a.channel, b.channel)) return true;
    // Tested before the process priorities, which may not overturn the channel order: with
    // priority 9 against 1, a still does not dominate b when b's channel is above.
    if (channelAbove(b.channel, a.channel)) return false;
    return b.priority < a.priority;
}

// Negates the joint guard piece by piece: x >= 3 on one edge and y < 5 on the other give x < 3 or
// y >= 5.
ExpressionHandle PriorityFilter::disabled(const Transition& transition) const {
    ExpressionHandle condition = transition.edges[0]->getClockGuard()->negate();
    if (transition.broadcast) return condition;
    for (const Edge* const* edge = transition.edges + 1; *edge != nullptr; ++edge)
        condition = ExpressionHandle(new OrExpr(condition, (*edge)->getClockGuard()->negate()));
    return condition;
}

void PriorityFilter::collect(const Successor& successor) {
    SymbolicState& source = *successor.state;
    const int32_t value = successor.edges[0]->evaluateSync(source);
    // Widened first, because negating the smallest int32_t would overflow.
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    if (magnitude > ChannelRegistry::size())
        throw Bug("The priority filter met a synchronisation on an unknown channel");
    const auto channel = static_cast<int32_t>(magnitude);
    Transition transition{EdgeArrayPool::intern(successor.edges), channel, 0, false};
    transition.broadcast =
        value > 0 && value <= ChannelRegistry::size() && ChannelRegistry::entry(value).broadcast;
    // Spawned processes have priority -1, the highest as an unsigned number.
    auto priorityOf = [](const Edge* edge) { return static_cast<uint32_t>(edge->getProcess()->priority); };
    transition.priority = priorityOf(transition.edges[0]);
    if (!transition.broadcast)
        for (const Edge* const* edge = transition.edges + 1; *edge != nullptr; ++edge)
            transition.priority = std::max(transition.priority, priorityOf(*edge));
    collectedTransitions.push_back(transition);
}

bool PriorityFilter::put(Successor* successor) {
    try {
        if (successor->edges[0] != nullptr) {
            collect(*successor);
            return true;
        }
        SymbolicState* source = successor->state;
        // Dimension 1 is the reference clock alone, so real clocks start at 2.
        const bool withClocks = source->getZone().getDimension() >= 2;
        if (!partialOrder)
            releaseTotal(source, withClocks);
        else if (withClocks)
            releasePartialWithClocks(source);
        else
            releasePartialWithoutClocks(source);
    } catch (...) {
        collectedTransitions.clear();
        throw;
    }
    collectedTransitions.clear();
    next->put(nullptr);
    return true;
}

void PriorityFilter::pass(SymbolicState* state, const Transition& transition,
                          const ExpressionHandle& predicate) {
    Successor successor{state, transition.edges, predicate};
    next->put(&successor);
}

void PriorityFilter::passClone(SymbolicState* source, const Transition& transition,
                               const ExpressionHandle& predicate) {
    // Evaluating the predicate narrows the zone, so it works on a copy and the source stays whole
    // for the next transition.
    SymbolicState* copy = source->clone();
    if (predicate) {
        bool holds;
        try {
            holds = predicate->evaluate(*copy) != 0;
        } catch (...) {
            copy->release();
            throw;
        }
        if (!holds) {
            copy->release();
            return;
        }
    }
    pass(copy, transition, predicate);
}

// Looks from the back for the last undominated transition, which gets the source itself and saves
// a clone. If 0 and 2 of four are undominated, 0 goes out with a clone, then 2 with the source; 1
// and 3 are dropped.
void PriorityFilter::releasePartialWithoutClocks(SymbolicState* source) {
    const size_t count = collectedTransitions.size();
    size_t lastUndominated = count;
    auto undominated = [&](size_t t) {
        for (size_t u = 0; u < count; ++u)
            if (dominates(collectedTransitions[u], collectedTransitions[t])) return false;
        return true;
    };
    for (size_t t = count; t-- > 0;)
        if (undominated(t)) {
            lastUndominated = t;
            break;
        }
    if (lastUndominated == count) {
        source->release();
        return;
    }
    try {
        for (size_t t = 0; t < lastUndominated; ++t)
            if (undominated(t)) pass(source->clone(), collectedTransitions[t], nullptr);
    } catch (...) {
        source->release();
        throw;
    }
    // Outside the try block, because the source now belongs to the next stage and must not be
    // released here as well.
    pass(source, collectedTransitions[lastUndominated], nullptr);
}

void PriorityFilter::releasePartialWithClocks(SymbolicState* source) {
    const size_t count = collectedTransitions.size();
    try {
        // A transition that nothing dominates keeps a null predicate and goes out with the whole
        // zone; one dominated by two others needs both disabled at once.
        for (size_t t = 0; t < count; ++t) {
            ExpressionHandle predicate;
            for (size_t u = 0; u < count; ++u)
                if (dominates(collectedTransitions[u], collectedTransitions[t]))
                    predicate = conjunction(predicate, disabled(collectedTransitions[u]));
            passClone(source, collectedTransitions[t], predicate);
        }
    } catch (...) {
        source->release();
        throw;
    }
    source->release();
}

void PriorityFilter::releaseTotal(SymbolicState* source, bool withClocks) {
    // Highest class first: lower channel level, then higher process priority. An insertion sort is
    // stable and needs no buffer; a state has few transitions.
    auto levelOf = [this](int32_t channel) {
        return channel < static_cast<int32_t>(channelLevel.size())
                   ? channelLevel[static_cast<size_t>(channel)]
                   : 0;
    };
    auto before = [&](const Transition& a, const Transition& b) {
        const int32_t levelA = levelOf(a.channel);
        const int32_t levelB = levelOf(b.channel);
        return levelA != levelB ? levelA < levelB : a.priority > b.priority;
    };
    std::vector<Transition>& sorted = collectedTransitions;
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Transition moving = sorted[i];
        size_t j = i;
        for (; j > 0 && before(moving, sorted[j - 1]); --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = moving;
    }

    try {
        ExpressionHandle blocking;
        for (size_t first = 0; first < sorted.size();) {
            size_t end = first + 1;
            // Equals lie side by side after the sort, so a class ends at the first transition that
            // its first member dominates: priorities 5, 5, 3 on one channel give a class of two
            // and a class of one.
            while (end < sorted.size() && !dominates(sorted[first], sorted[end]))
                ++end;
            // Kept apart from blocking until the class is done, so that members of one class do
            // not restrict one another.
            ExpressionHandle classDisabled;
            for (size_t t = first; t < end; ++t) {
                if (withClocks) classDisabled = conjunction(classDisabled, disabled(sorted[t]));
                pass(source->clone(), sorted[t], withClocks ? blocking : nullptr);
            }
            if (!withClocks) break;
            if (end < sorted.size() && classDisabled) {
                blocking = conjunction(blocking, classDisabled);
                // This also narrows the source, so clones for the next class start inside the part
                // where all higher classes are disabled; 0 means no such part is left and the
                // lower classes cannot fire.
                if (blocking->evaluate(*source) == 0) break;
            }
            first = end;
        }
    } catch (...) {
        source->release();
        throw;
    }
    source->release();
}

pipeline::Connectable* createPriorityFilter(pipeline::StageRegistry&, const char*) {
    return new PriorityFilter();
}
