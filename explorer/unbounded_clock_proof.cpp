#include "explorer/unbounded_clock_proof.h"

#include <algorithm>
#include <utility>

#include "explorer/stage_by_name.h"
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"

namespace {

// The zone fixes the clock at one value in every valuation.
bool isPoint(const dbm::fed_t& zone, uint32_t clock) {
    const dbm::RawBound upper = zone.getSupremum(clock);
    const dbm::RawBound lower = zone.getInfimum(clock);
    return upper != dbm::infinity && dbm::isWeak(upper) && dbm::isWeak(lower) &&
           dbm::boundValue(upper) == -dbm::boundValue(lower);
}

// The zone makes the clock equal to another one in every valuation, as a copy between clocks does.
bool equalsAnotherClock(const dbm::fed_t& zone, uint32_t clock) {
    for (uint32_t other = 1; other < zone.getDimension(); ++other) {
        if (other == clock) continue;
        if (!zone.satisfies(clock, other, dbm::lessZero) && !zone.satisfies(other, clock, dbm::lessZero))
            return true;
    }
    return false;
}

// The zone leaves the clock as an edge that does not assign it leaves a clock beyond every bound.
bool keepsUnassigned(const dbm::fed_t& zone, uint32_t clock) {
    return zone.getSupremum(clock) == dbm::infinity && !equalsAnotherClock(zone, clock);
}

// Past the bounds of the extrapolation wherever a proof can use it: the watch bounds of the queried
// clocks stay below it, and a model or condition constant at or above it leaves no such region.
constexpr int32_t beyondEveryBound = dbm::maxBoundValue / 4 + 1;

// Some valuation of the node can let time pass for ever. Extrapolation may have dropped the upper
// bound of an invariant's clock, so the invariants are applied to a copy first.
bool timeDiverges(const SymbolicState& node) {
    const OwnedState copy(node.clone());
    return copy->canDelay(static_cast<const char*>(nullptr)) &&
           copy->getSystem()->checkInvariants(*copy, nullptr) && copy->getZone().isUnbounded();
}

// The zone gives the clock no value but 0, as far as an assignment shows.
bool zeroOrUnassigned(const dbm::fed_t& zone, uint32_t clock) {
    if (isPoint(zone, clock)) return dbm::boundValue(zone.getSupremum(clock)) == 0;
    return !equalsAnotherClock(zone, clock);
}

}  // namespace

// Keeps the zone the successor stage made, before time passes, for the collector.
class UnboundedClockProof::Probe : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* item) override {
        if (item != nullptr) beforeDelay = item->state->getZone();
        return next->put(item);
    }
    dbm::fed_t beforeDelay;
};

// Turns each finished successor into an arc from the node being expanded.
class UnboundedClockProof::Collector : public pipeline::Sink<Successor> {
  public:
    explicit Collector(UnboundedClockProof& proof) : proof(proof) {}
    bool put(Successor* item) override {
        if (item == nullptr) return true;
        const dbm::fed_t& zone = proof.probe->beforeDelay;
        Arc arc{from, 0, 0, 0, 0};
        for (size_t place = 0; place < clocks->size(); ++place)
            if (keepsUnassigned(zone, static_cast<uint32_t>((*clocks)[place])))
                arc.keeps |= uint64_t{1} << place;
        for (uint32_t clock = 1; clock < zone.getDimension(); ++clock)
            if (zeroOrUnassigned(zone, clock)) arc.zeroOrKept |= uint64_t{1} << clock;
        if (tick != 0 && isPoint(zone, tick) && dbm::boundValue(zone.getSupremum(tick)) == 0) arc.tick = tick;
        const int64_t to = proof.nodeOf(item->state);
        if (to < 0 || !recording) return true;
        arc.to = static_cast<uint32_t>(to);
        proof.arcs.push_back(arc);
        return true;
    }

    // Off while the start state becomes the first node.
    bool recording = false;
    uint32_t from = 0;
    uint32_t tick = 0;
    const std::vector<int32_t>* clocks = nullptr;

  private:
    UnboundedClockProof& proof;
};

UnboundedClockProof::UnboundedClockProof(pipeline::StageRegistry& registry) {
    transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", stages);
    copy = createStage<pipeline::Filter<Successor, Successor>>(registry, "copy-filter", stages);
    successor = createStage<pipeline::Filter<Successor, Successor>>(registry, "successor-filter", stages);
    delay = createStage<pipeline::Filter<Successor, Successor>>(registry, "delay-filter", stages);
    canonize = createStage<pipeline::Filter<Successor, Successor>>(registry, "canonize-filter", stages);
    extrapolation =
        createStage<pipeline::Filter<Successor, Successor>>(registry, "extrapolation-filter", stages);
    if (transition == nullptr || successor == nullptr || delay == nullptr)
        throw Bug("The proof of an unbounded clock needs the transition, successor and delay stages");
    extrapolator = dynamic_cast<Extrapolator*>(extrapolation);
    probe = new Probe();
    stages.add(probe);
    collector = new Collector(*this);
    stages.add(collector);
}

UnboundedClockProof::~UnboundedClockProof() {
    clear();
}

void UnboundedClockProof::setProperty(const char* key, void* value) {
    stages.setProperty(key, value);
}

void UnboundedClockProof::start() {
    pipeline::Generator<Successor>* last = transition;
    for (pipeline::Filter<Successor, Successor>* stage :
         {copy, successor, static_cast<pipeline::Filter<Successor, Successor>*>(probe), delay, canonize,
          extrapolation}) {
        if (stage == nullptr) continue;
        last->setSink(stage);
        last = stage;
    }
    last->setSink(collector);
    stages.start();
}

void UnboundedClockProof::clear() {
    for (SymbolicState* node : nodes)
        node->release();
    nodes.clear();
    nodesByHash.clear();
    arcs.clear();
    beyondNodes.clear();
    overLimit = false;
}

int64_t UnboundedClockProof::nodeOf(SymbolicState* state) {
    const IntValueVector& values = state->getVariableVector();
    uint64_t hash = state->getZone().hash();
    for (int32_t i = 0; i < values.getSize(); ++i)
        hash = hash * 1000003u + static_cast<uint32_t>(values.getValues()[i]);
    std::vector<uint32_t>& sameHash = nodesByHash[hash];
    for (uint32_t node : sameHash) {
        if (nodes[node]->equalsDiscrete(*state) &&
            nodes[node]->getZone().relation(state->getZone()) == dbm::Equal) {
            state->release();
            return node;
        }
    }
    if (nodes.size() >= limit) {
        overLimit = true;
        state->release();
        return -1;
    }
    sameHash.push_back(static_cast<uint32_t>(nodes.size()));
    nodes.push_back(state);
    return static_cast<int64_t>(nodes.size() - 1);
}

void UnboundedClockProof::expand(uint32_t node, uint32_t z, const std::vector<int32_t>& clocks) {
    SymbolicState* source = nodes[node]->clone();
    if (z != 0) {
        const dbm::ClockConstraint atLeastOne{0, z, dbm::lessEqual(-1)};
        if (!source->constrain(&atLeastOne, 1)) {
            source->release();
            return;
        }
    }
    collector->from = node;
    collector->tick = z;
    collector->clocks = &clocks;
    transition->put(source);
}

void UnboundedClockProof::addBeyondEveryBound(uint32_t node) {
    if (extrapolator == nullptr || !timeDiverges(*nodes[node])) return;
    SymbolicState* state = nodes[node]->clone();
    const uint32_t dimension = state->getZone().getDimension();
    std::vector<dbm::ClockConstraint> late;
    for (uint32_t clock = 1; clock < dimension; ++clock)
        if (static_cast<int32_t>(clock) != tauClock)
            late.push_back({0, clock, dbm::lessEqual(-beyondEveryBound)});
    if (!state->constrain(late.data(), static_cast<uint32_t>(late.size()))) {
        state->release();
        return;
    }
    extrapolator->extrapolate(*state, state->getZone());
    // A clock whose bound reaches the constraint keeps it as it was: the region is not past it.
    for (const dbm::ClockConstraint& constraint : late) {
        if (dbm::isWeak(state->getZone().getInfimum(constraint.j))) {
            state->release();
            return;
        }
    }
    const int64_t beyond = nodeOf(state);
    if (beyond >= 0) beyondNodes.push_back(static_cast<uint32_t>(beyond));
}

bool UnboundedClockProof::satisfiesSomewhere(uint32_t node, Expression* condition) const {
    if (condition == nullptr) return true;
    const OwnedState probeState(nodes[node]->clone());
    return condition->evaluate(*probeState) != 0;
}

bool UnboundedClockProof::provenWith(size_t place, uint32_t z, const std::vector<bool>& satisfying) const {
    // Tarjan's components over the arcs that keep the clock and give z no value but 0.
    const uint32_t count = static_cast<uint32_t>(nodes.size());
    std::vector<std::vector<uint32_t>> out(count);
    std::vector<std::vector<uint32_t>> keeping(count);
    for (uint32_t i = 0; i < arcs.size(); ++i) {
        const Arc& arc = arcs[i];
        if ((arc.keeps >> place & 1) == 0) continue;
        keeping[arc.from].push_back(arc.to);
        if ((arc.zeroOrKept >> z & 1) != 0) out[arc.from].push_back(i);
    }
    constexpr uint32_t unvisited = UINT32_MAX;
    std::vector<uint32_t> index(count, unvisited), low(count, 0), component(count, unvisited);
    std::vector<bool> onStack(count, false);
    std::vector<uint32_t> stack;
    uint32_t nextIndex = 0;
    uint32_t components = 0;
    // Iterative, so that long chains do not exhaust the call stack: (node, next arc position).
    std::vector<std::pair<uint32_t, size_t>> calls;
    for (uint32_t root = 0; root < count; ++root) {
        if (index[root] != unvisited) continue;
        calls.emplace_back(root, 0);
        index[root] = low[root] = nextIndex++;
        stack.push_back(root);
        onStack[root] = true;
        while (!calls.empty()) {
            auto& [node, position] = calls.back();
            if (position < out[node].size()) {
                const uint32_t to = arcs[out[node][position++]].to;
                if (index[to] == unvisited) {
                    index[to] = low[to] = nextIndex++;
                    stack.push_back(to);
                    onStack[to] = true;
                    calls.emplace_back(to, 0);
                } else if (onStack[to]) {
                    low[node] = std::min(low[node], index[to]);
                }
                continue;
            }
            const uint32_t done = node;
            calls.pop_back();
            if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            if (low[done] != index[done]) continue;
            uint32_t member;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[member] = false;
                component[member] = components;
            } while (member != done);
            ++components;
        }
    }
    std::vector<bool> ticking(components, false);
    for (const Arc& arc : arcs) {
        if (arc.tick == z && (arc.keeps >> place & 1) != 0 && component[arc.from] == component[arc.to])
            ticking[component[arc.from]] = true;
    }
    // Every valuation of a node that the arcs keeping the clock lead to from a ticking component, or
    // from the region past every bound where time passes for ever, is reached after as long as one
    // likes: a node there that meets the condition proves it.
    std::vector<bool> reached(count, false);
    std::vector<uint32_t> work;
    for (uint32_t node = 0; node < count; ++node) {
        if (!ticking[component[node]]) continue;
        reached[node] = true;
        work.push_back(node);
    }
    for (uint32_t node : beyondNodes) {
        if (reached[node]) continue;
        reached[node] = true;
        work.push_back(node);
    }
    while (!work.empty()) {
        const uint32_t node = work.back();
        work.pop_back();
        if (satisfying[node]) return true;
        for (uint32_t to : keeping[node]) {
            if (reached[to]) continue;
            reached[to] = true;
            work.push_back(to);
        }
    }
    return false;
}

std::set<int32_t> UnboundedClockProof::prove(const SymbolicState& start, const std::set<int32_t>& clocks,
                                             Expression* condition, size_t nodeLimit) {
    std::set<int32_t> proven;
    const uint32_t dimension = start.getZone().getDimension();
    if (start.getSystem()->hasClockRates || clocks.size() > 64 || dimension > 64) return proven;
    const std::vector<int32_t> queried(clocks.begin(), clocks.end());
    clear();
    limit = nodeLimit;
    try {
        collector->recording = false;
        collector->tick = 0;
        collector->clocks = &queried;
        Successor initial{start.clone(), Trace::emptyTransition(), {}};
        delay->put(&initial);
        collector->recording = true;
        for (uint32_t node = 0; node < nodes.size() && !overLimit; ++node) {
            addBeyondEveryBound(node);
            for (uint32_t z = 0; z < dimension && !overLimit; ++z)
                if (z == 0 || static_cast<int32_t>(z) != tauClock) expand(node, z, queried);
        }
        if (!overLimit) {
            std::vector<bool> satisfying(nodes.size());
            for (uint32_t node = 0; node < nodes.size(); ++node)
                satisfying[node] = satisfiesSomewhere(node, condition);
            for (size_t place = 0; place < queried.size(); ++place)
                for (uint32_t z = 1; z < dimension; ++z)
                    if (provenWith(place, z, satisfying)) {
                        proven.insert(queried[place]);
                        break;
                    }
        }
    } catch (...) {
        clear();
        throw;
    }
    clear();
    return proven;
}
