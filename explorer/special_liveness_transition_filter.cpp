/*
 * Expands a clone of each source state and swaps the source back into every successor that comes
 * out. CopySource and RestoreSource form the two ends of the inner chain and share the remembered
 * source. The constructor creates the members that the flags ask for, and start links them into
 * one chain. Put then drives a state through that chain synchronously.
 */
#include "explorer/special_liveness_transition_filter.h"

#include "explorer/lazy_copy_filter.h"
#include "explorer/priority_filter.h"
#include "explorer/successor_filter_broadcast.h"

namespace {

// Between the priority and the broadcast stage: every successor already owns its state, so it goes on
// as it is, and so does the end-of-state signal.
class EndOfStateRelay : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override { return next->put(successor); }
};

}  // namespace

bool CopySource::put(SymbolicState* state) {
    // Set before the clone is passed on, because RestoreSource reads it while the put below is
    // still running.
    remembered = state;
    try {
        return next->put(state->clone());
    } catch (...) {
        // Like the plain transition stage, a failing expansion gives its source back.
        remembered = nullptr;
        state->release();
        throw;
    }
}

bool RestoreSource::put(Successor* successor) {
    if (successor == nullptr) return true;
    // The successor's own state is released before its pointer is overwritten, or it would be
    // lost. Afterwards all successors of one source point to the same state.
    successor->state->release();
    successor->state = source.getRemembered();
    return next->put(successor);
}

SpecialLivenessTransitionFilter::SpecialLivenessTransitionFilter(pipeline::StageRegistry& registry,
                                                                 bool withPriorities, bool withBroadcast) {
    source = new CopySource();
    members.add(source);
    pipeline::Connectable* made = registry.create("transition-filter");
    transitions = dynamic_cast<pipeline::Filter<SymbolicState, Successor>*>(made);
    // A stage of another kind leaves the cast null, so the collection never receives it and it has
    // to be deleted here. Deleting null does nothing.
    if (transitions == nullptr) delete made;
    members.add(transitions);
    // Created in every variant, but start links it only in front of a broadcast stage.
    copy = withPriorities ? static_cast<pipeline::Filter<Successor, Successor>*>(new EndOfStateRelay())
                          : new LazyCopyFilter();
    members.add(copy);
    if (withPriorities) {
        priorities = new PriorityFilter();
        members.add(priorities);
    }
    if (withBroadcast) {
        broadcast = new SuccessorFilterBroadcast();
        members.add(broadcast);
    }
    restore = new RestoreSource(*source);
    members.add(restore);
}

void SpecialLivenessTransitionFilter::start() {
    if (transitions != nullptr) {
        source->setSink(transitions);
        // `last` is the end of the chain built so far. With both options the order is source,
        // transitions, priorities, copy, broadcast, restore; with priorities alone it is source,
        // transitions, priorities, restore.
        pipeline::Generator<Successor>* last = transitions;
        if (priorities != nullptr) {
            last->setSink(priorities);
            last = priorities;
        }
        if (broadcast != nullptr) {
            last->setSink(copy);
            copy->setSink(broadcast);
            last = broadcast;
        }
        last->setSink(restore);
        // The inner chain ends at this compound's own sink, so that sink has to be set before
        // start.
        restore->setSink(next);
    }
    members.start();
}

bool SpecialLivenessTransitionFilter::put(SymbolicState* state) {
    // Without a transition stage nothing is enumerated.
    if (transitions == nullptr) return true;
    return source->put(state);
}

pipeline::Connectable* createSpecialLivenessTransitionFilterBroadcast(pipeline::StageRegistry& registry,
                                                                      const char*) {
    // The flags are priorities, then broadcast.
    return new SpecialLivenessTransitionFilter(registry, false, true);
}

pipeline::Connectable* createSpecialLivenessTransitionFilterPriorities(pipeline::StageRegistry& registry,
                                                                       const char*) {
    return new SpecialLivenessTransitionFilter(registry, true, false);
}

pipeline::Connectable* createSpecialLivenessTransitionFilterBoth(pipeline::StageRegistry& registry,
                                                                 const char*) {
    return new SpecialLivenessTransitionFilter(registry, true, true);
}
