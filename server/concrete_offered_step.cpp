#include "server/concrete_offered_step.h"

#include "explorer/stage_by_name.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/model_checker.h"

namespace {

bool contains(const Edge* const* edges, const Edge* wanted) {
    for (const Edge* const* edge = edges; *edge != nullptr; ++edge)
        if (*edge == wanted) return true;
    return false;
}

size_t countOf(const Edge* const* edges) {
    size_t count = 0;
    while (edges[count] != nullptr)
        ++count;
    return count;
}

// The transition filter offers a broadcast with every receiver whose integer guard holds; the
// successor stage later keeps those whose clock guards hold too.
bool standsFor(const Edge* const* offered, const Edge* const* step, ConcreteState& state) {
    for (const Edge* const* edge = step; *edge != nullptr; ++edge)
        if (!contains(offered, *edge)) return false;
    if (ChannelRegistry::isBroadcastSend(offered[0]->evaluateSync(state))) return offered[0] == step[0];
    return countOf(offered) == countOf(step);
}

// Behind the copy stage: every transition it passes owns its state.
class OfferedStepSink : public pipeline::Sink<Successor> {
  public:
    OfferedStepSink(const Edge* const* step, ConcreteState& state) : step(step), state(state) {}

    bool put(Successor* successor) override {
        if (successor == nullptr) return true;
        SymbolicState* offeredState = successor->state;
        try {
            offered = offered || (standsFor(successor->edges, step, state) &&
                                  (!successor->predicate || successor->predicate->evaluate(state) != 0));
        } catch (...) {
            offeredState->release();
            throw;
        }
        offeredState->release();
        return true;
    }

    bool isOffered() const noexcept { return offered; }

  private:
    const Edge* const* step;
    ConcreteState& state;
    bool offered = false;
};

// In a committed state a step must move a committed process. The transition stage offers a broadcast
// for a committed receiver whose clock guard may still leave it out, so the step's own edges decide.
bool movesCommittedProcess(const Edge* const* step, const ConcreteState& state) {
    for (const Edge* const* edge = step; *edge != nullptr; ++edge)
        if (state.getLocation((*edge)->getProcess()->getIndex())->isCommitted()) return true;
    return false;
}

}  // namespace

bool isStepOffered(ModelChecker& checker, ConcreteState& state, const Edge* const* step) {
    if (step[0] == nullptr) return true;
    if (state.isCommitted(-1) && !movesCommittedProcess(step, state)) return false;
    FilterConfiguration& registry = checker.getFilterConfiguration();
    System* system = checker.getSystem().get();
    pipeline::ConnectableCollection stages;
    auto* transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", stages);
    auto* copy = createStage<pipeline::Filter<Successor, Successor>>(registry, "copy-filter", stages);
    auto* sink = new OfferedStepSink(step, state);
    stages.add(sink);
    if (transition == nullptr) throw Bug("No transition filter");
    // The copy stage gives each transition a state of its own and applies priorities.
    if (copy == nullptr) throw Bug("No copy filter");
    copy->setSink(sink);
    transition->setSink(copy);
    stages.setProperty(pipeline::property::SYSTEM, system);
    stages.start();
    SymbolicState* source = system->newSymbolicState();
    state.copyDiscreteTo(*source);
    transition->put(source);
    stages.finish();
    return sink->isOffered();
}
