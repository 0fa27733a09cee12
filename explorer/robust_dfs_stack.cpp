#include "explorer/robust_dfs_stack.h"

#include <algorithm>

#include "explorer/stage_by_name.h"
#include "explorer/step_recorder.h"
#include "explorer/time_passage.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_intersection.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/state_decorators.h"
#include "runtime/system.h"

bool DummySink::put(Successor* successor) {
    SymbolicState* state = successor->state;
    if (target != nullptr && state->equalsDiscrete(*target)) {
        if (received)
            dbm::operator|=(zone, state->getZone());
        else
            zone = state->getZone();
        received = true;
    }
    state->release();
    return true;
}

void DummySink::expect(const SymbolicState& expected) {
    target = &expected;
    received = false;
}

RobustDFSStack::RobustDFSStack(PassedList& passed, RWaitingStack& secondWaiting,
                               pipeline::StageRegistry& registry)
    : path(passed), secondWaiting(secondWaiting) {
    successor = createStage<pipeline::Filter<Successor, Successor>>(registry, "successor-filter", members);
    delay = createStage<pipeline::Filter<Successor, Successor>>(registry, "delay-filter", members);
    extrapolation =
        createStage<pipeline::Filter<Successor, Successor>>(registry, "extrapolation-filter", members);
    sink = new DummySink();
    members.add(sink);
    if (successor == nullptr) throw Bug("The robust search path needs the stage successor-filter");
}

RobustDFSStack::~RobustDFSStack() = default;

void RobustDFSStack::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SYSTEM) system = static_cast<System*>(value);
    members.setProperty(key, value);
}

void RobustDFSStack::start() {
    pipeline::Filter<Successor, Successor>* last = successor;
    for (pipeline::Filter<Successor, Successor>* stage : {delay, extrapolation}) {
        if (stage == nullptr) continue;
        last->setSink(stage);
        last = stage;
    }
    last->setSink(sink);
    bool drift = true;
    if (extrapolation != nullptr) extrapolation->setProperty(pipeline::property::ZORVA_DRIFT, &drift);
    members.start();
}

namespace {

// Neither the reference clock nor the clock of the fastest-trace criterion is ever set by a step.
bool hasSettableClock(const SymbolicState& state) {
    uint32_t clocks = state.getZone().getDimension();
    if (clocks > 0) --clocks;
    if (tauClock > 0 && static_cast<uint32_t>(tauClock) < state.getZone().getDimension()) --clocks;
    return clocks > 0;
}

// Runs a step's updates on private copies and notes whether one of them gives a clock a value.
class ClockSetting : public SimulatingStateDecorator {
  public:
    using SimulatingStateDecorator::SimulatingStateDecorator;

    void resetClock(int32_t clock, int32_t) override { sets = sets || clock > 0; }
    void copyClock(int32_t target, int32_t) override { sets = sets || target > 0; }
    void setClockValue(int32_t clock, double) override { sets = sets || clock > 0; }

    bool sets = false;
};

}  // namespace

bool RobustDFSStack::put(Successor* item) {
    SymbolicState* state = item->state;
    closingRecorded = false;
    const uint32_t hash = path.hashOf(*state);
    bool covered = false;
    // Whether every cycle the state closes leaves its clocks to time alone; the closing step is
    // looked at once, when the first covering node is met.
    bool clocksKept = true;
    int8_t closingSetsClock = -1;
    for (const base::HashNode* link = path.chain(hash); link != nullptr; link = link->next) {
        if (link->hash != hash) continue;
        const Node& node = SearchPath::nodeOf(link);
        if (!state->equalsDiscrete(*node.state) ||
            !dbm::isIncludedIn(state->getZone(), node.state->getZone()))
            continue;
        bool enlarged = false;
        try {
            // A cycle that sets no clock cannot enlarge the zone: the acceleration starts from the
            // state's zone with the cycle's reset clocks freed and only narrows it from there.
            if (cycleSetsClock(node, *item, closingSetsClock)) {
                clocksKept = false;
                enlarged = accelerateCycle(node, *item);
            }
        } catch (...) {
            state->release();
            throw;
        }
        if (enlarged) {
            secondWaiting.pushState(state);
            return true;
        }
        // The state would go round the cycle between the two once more: its acceleration was just
        // tried, and another round meets the states of the first in smaller zones.
        if (EdgeArray::equals(node.transition, item->edges)) {
            state->release();
            return false;
        }
        covered = true;
    }
    if (covered && clocksKept && delaysFitCoverer(*state)) {
        state->release();
        return false;
    }
    path.push(hash, state, EdgeArrayPool::intern(item->edges), item->predicate);
    // The state stays on the path whatever the goal test makes of its copy.
    next->put(item);
    return true;
}

bool RobustDFSStack::delaysFitCoverer(SymbolicState& state) const {
    // Without a clock there is nothing to move. Otherwise clocks that only let time pass on the
    // cycle advance together by the cycle's delay, which the covering state, in the same
    // locations, can take itself when time passes there and no clock stops.
    return !hasSettableClock(state) || (!system->hasClockRates && timeMayPass(state));
}

bool RobustDFSStack::cycleSetsClock(const Node& covering, const Successor& item, int8_t& closingSetsClock) {
    if (closingSetsClock < 0) closingSetsClock = stepSetsClock(*path.topState(), item.edges) ? 1 : 0;
    if (closingSetsClock > 0) return true;
    // Every node above the covering one has a node below it, the source of its step.
    for (const Node* node = path.getTop(); node != &covering; node = node->below) {
        if (node->stepSetsClock < 0)
            node->stepSetsClock = stepSetsClock(*node->below->state, node->transition) ? 1 : 0;
        if (node->stepSetsClock > 0) return true;
    }
    return false;
}

bool RobustDFSStack::stepSetsClock(SymbolicState& source, const Edge* const* transition) {
    intBuffer.resize(static_cast<size_t>(source.getVariableVector().getSize()));
    metaBuffer.resize(static_cast<size_t>(source.getMetaVector().getSize()));
    ClockSetting setting(&source, intBuffer.data(), metaBuffer.data());
    system->applyUpdates(setting, transition);
    return setting.sets;
}

bool RobustDFSStack::accelerateCycle(const Node& covering, const Successor& item) {
    if (!driftAccumulates(covering, item)) return false;
    SymbolicState& state = *item.state;
    // Backward seed: the valuations of the closing state from which the cycle can be run backwards,
    // from its own zone where the search widened it to the reachable union.
    const dbm::fed_t* own = widening != nullptr ? widening->zoneBeforeWidening(state) : nullptr;
    dbm::fed_t zone = own != nullptr ? *own : state.getZone();
    for (size_t word = 0; word < reset.size(); ++word)
        for (uint32_t bit = 0; bit < 32; ++bit)
            if ((reset[word] >> bit & 1u) != 0) dbm::freeClock(zone, static_cast<uint32_t>(word * 32 + bit));
    if (!lastStepsMayEnlarge(covering, item, zone)) return false;
    records.clear();
    records.push_back({&state, item.edges, item.predicate.get(), zone});
    if (!mayEnlarge()) return false;
    for (const Node* node = path.getTop(); node != &covering; node = node->below) {
        dbm::fed_t back = stepBackInto(*node->state, records.back());
        records.push_back({node->state, node->transition, node->predicate.get(), back});
    }
    const bool enlarges = backwardFixpoint() && forwardFixpoint();
    if (enlarges) dbm::operator|=(state.getZone(), records.front().zone);
    records.clear();
    return enlarges;
}

bool RobustDFSStack::lastStepsMayEnlarge(const Node& covering, const Successor& item,
                                         const dbm::fed_t& seed) {
    // The nodes the last steps leave, nearest to the top first.
    const Node* sources[lastSteps];
    int count = 0;
    for (const Node* node = path.getTop(); count < lastSteps; node = node->below) {
        sources[count++] = node;
        if (node == &covering) break;
    }
    dbm::fed_t image(seed.getDimension());
    image.setInit();
    for (int index = count - 1; index >= 0; --index) {
        SymbolicState* clone = sources[index]->state->cloneDiscrete();
        clone->getZone() = image;
        const Node* target = index > 0 ? sources[index - 1] : nullptr;
        Successor step{clone, target != nullptr ? target->transition : item.edges, {}};
        sink->expect(target != nullptr ? *target->state : *item.state);
        successor->put(&step);
        successor->put(nullptr);
        if (!sink->hasReceived()) return false;
        image = sink->getZone();
    }
    image &= seed;
    const dbm::fed_t& zone = item.state->getZone();
    return image.intersects(zone) && !dbm::isIncludedIn(image, zone);
}

bool RobustDFSStack::mayEnlarge() const {
    const Record& closing = records.front();
    return closing.zone.intersects(closing.state->getZone()) &&
           !dbm::isIncludedIn(closing.zone, closing.state->getZone());
}

bool RobustDFSStack::driftAccumulates(const Node& covering, const Successor& item) {
    bool timePasses = timeMayPass(*covering.state);
    for (const Node* node = path.getTop(); node != &covering && !timePasses; node = node->below)
        timePasses = timeMayPass(*node->state);
    if (!timePasses) return false;
    // Each step is recorded on its source state, so guards and updates see the values they fire
    // with: the closing step once per new state, each step into a node once while it is on the path.
    if (!closingRecorded) {
        recordStep(*path.topState(), item.edges, closingBounded, closingReset);
        closingRecorded = true;
    }
    bounded = closingBounded;
    reset = closingReset;
    for (const Node* node = path.getTop(); node != &covering; node = node->below) {
        if (!node->stepRecorded) {
            recordStep(*node->below->state, node->transition, node->stepBounded, node->stepReset);
            node->stepRecorded = true;
        }
        unite(bounded, node->stepBounded);
        unite(reset, node->stepReset);
    }
    reset.resize(std::max(reset.size(), bounded.size()), 0);
    if (system->hasClockRates) unboundStoppedClocks(covering, item);
    for (size_t word = 0; word < bounded.size(); ++word)
        if ((bounded[word] & ~reset[word]) != 0) return false;
    return true;
}

void RobustDFSStack::unboundStoppedClocks(const Node& covering, const Successor& item) {
    // A clock stopped in some state of the cycle may stay below its bounds however long time passes
    // there, as a reset one may: it keeps no drift from accumulating.
    auto unstop = [this](SymbolicState& state) {
        const uint32_t dim = state.getZone().getDimension();
        StoppedClocks stopped(state, dim);
        const uint32_t* bits = stopped.bits();
        if (bits == nullptr) return;
        for (size_t word = 0; word < std::min<size_t>(bounded.size(), dbm::wordsForBits(dim)); ++word)
            bounded[word] &= ~bits[word];
    };
    unstop(*item.state);
    for (const Node* node = path.getTop(); node != &covering; node = node->below)
        unstop(*node->state);
    unstop(*covering.state);
}

void RobustDFSStack::unite(std::vector<uint32_t>& bits, const std::vector<uint32_t>& more) {
    if (bits.size() < more.size()) bits.resize(more.size(), 0);
    for (size_t word = 0; word < more.size(); ++word)
        bits[word] |= more[word];
}

void RobustDFSStack::recordStep(SymbolicState& source, const Edge* const* transition,
                                std::vector<uint32_t>& stepBounded, std::vector<uint32_t>& stepReset) {
    const size_t words = (source.getZone().getDimension() + 31) / 32;
    stepBounded.assign(words, 0);
    stepReset.assign(words, 0);
    intBuffer.resize(static_cast<size_t>(source.getVariableVector().getSize()));
    metaBuffer.resize(static_cast<size_t>(source.getMetaVector().getSize()));
    StepRecorder recorder(&source, intBuffer.data(), metaBuffer.data(), stepBounded, stepReset);
    for (const ProcessHandle& process : system->getStaticProcesses()) {
        const ExpressionHandle& invariant = source.getLocation(process->getIndex())->getInvariant();
        if (invariant) invariant->evaluate(recorder);
    }
    for (const Edge* const* edge = transition; *edge != nullptr; ++edge)
        (*edge)->evaluateClockGuard(recorder);
    system->applyUpdates(recorder, transition);
}

dbm::fed_t RobustDFSStack::stepBackInto(SymbolicState& earlier, const Record& later) {
    dbm::fed_t zone = later.zone;
    if (timeMayPass(*later.state)) takePast(*later.state, zone);
    system->stepBack(earlier, later.transition, zone, later.predicate);
    return zone;
}

bool RobustDFSStack::backwardFixpoint() {
    // The records run backwards around the cycle: each one's successor on the cycle is the record
    // before it, and the first record's (the closing state's) is the last.
    for (;;) {
        bool stable = false;
        for (size_t index = 0; index < records.size(); ++index) {
            const Record& later = records[index == 0 ? records.size() - 1 : index - 1];
            Record& earlier = records[index];
            dbm::fed_t back = stepBackInto(*earlier.state, later);
            if (!stable && dbm::isIncludedIn(earlier.zone, back)) stable = true;
            earlier.zone &= back;
            if (earlier.zone.isEmpty()) return false;
        }
        if (!mayEnlarge()) return false;
        if (stable) return true;
    }
}

bool RobustDFSStack::forwardFixpoint() {
    // Forwards the cycle runs from the closing state to the last record, then down the list back to
    // the first.
    const size_t count = records.size();
    for (bool firstPass = true;; firstPass = false) {
        for (size_t step = 0; step < count; ++step) {
            const size_t from = step == 0 ? 0 : count - step;
            const size_t to = step == 0 ? count - 1 : count - step - 1;
            bool wasIncluded = false;
            if (!stepForward(records[from], records[to], !firstPass, wasIncluded)) return false;
            if (wasIncluded) return mayEnlarge();
        }
        if (!mayEnlarge()) return false;
    }
}

bool RobustDFSStack::stepForward(const Record& source, Record& target, bool testInclusion,
                                 bool& wasIncluded) {
    SymbolicState* clone = source.state->cloneDiscrete();
    clone->getZone() = source.zone;
    Successor step{clone, target.transition, {}};
    sink->expect(*target.state);
    // The end-of-state signal releases what a successor stage holds back for its source.
    successor->put(&step);
    successor->put(nullptr);
    if (!sink->hasReceived()) return false;
    wasIncluded = testInclusion && dbm::isIncludedIn(target.zone, sink->getZone());
    target.zone &= sink->getZone();
    return !target.zone.isEmpty();
}
