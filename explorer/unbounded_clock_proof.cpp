#include "explorer/unbounded_clock_proof.h"

#include <algorithm>
#include <utility>

#include "explorer/stage_by_name.h"
#include "explorer/sup_inf_filters.h"
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/clock_scale.h"
#include "runtime/location.h"
#include "runtime/state_decorators.h"
#include "runtime/system.h"

// Runs a transition's updates on a copy of the source's variables and notes what they do to each
// clock; the last assignment of a clock is what counts.
class UnboundedClockProof::EffectRecorder : public SimulatingStateDecorator {
  public:
    EffectRecorder(DiscreteState* state, int32_t* intBuffer, int32_t* metaBuffer,
                   std::vector<Effect>& effects)
        : SimulatingStateDecorator(state, intBuffer, metaBuffer), effects(effects) {}

    void resetClock(int32_t clock, int32_t value) override {
        effects[static_cast<size_t>(clock)] = value == 0 ? zero : assigned;
    }
    void copyClock(int32_t i, int32_t) override { effects[static_cast<size_t>(i)] = assigned; }

  private:
    std::vector<Effect>& effects;
};

// Turns each finished successor into an arc from the node being expanded.
class UnboundedClockProof::Collector : public pipeline::Sink<Successor> {
  public:
    explicit Collector(UnboundedClockProof& proof) : proof(proof) {}
    bool put(Successor* item) override {
        if (item == nullptr) return true;
        if (!proof.linking) {
            proof.nodeOf(item->state);
            return true;
        }
        const std::vector<Effect>& effects = proof.effectsOf(from, item->edges);
        // Only the arcs that leave the clock unassigned can be on a proving cycle.
        if (effects[static_cast<size_t>(clock)] != kept) {
            item->state->release();
            return true;
        }
        // In the sparse graph a successor of the part where z >= 1 counts only as a tick: otherwise the
        // unrestricted successor takes the same runs.
        if (proof.equalOnly && tick != 0 && effects[tick] != zero) {
            item->state->release();
            return true;
        }
        if (proof.equalOnly)
            for (size_t other = 1; other < effects.size(); ++other)
                if (effects[other] == zero) zeroed |= uint64_t{1} << other;
        Arc arc{from, 0, 0, 0};
        for (size_t other = 1; other < effects.size(); ++other)
            if (effects[other] != assigned) arc.zeroOrKept |= uint64_t{1} << other;
        if (tick != 0 && effects[tick] == zero) arc.tick = tick;
        const int64_t made = proof.nodeOf(item->state);
        for (const uint32_t to : proof.inside) {
            arc.to = to;
            proof.arcs.push_back(arc);
        }
        if (made >= 0) {
            arc.to = static_cast<uint32_t>(made);
            proof.arcs.push_back(arc);
        }
        return true;
    }

    // The clock to prove unbounded.
    int32_t clock = 0;
    // The clocks that the arcs from the node give 0.
    uint64_t zeroed = 0;
    uint32_t from = 0;
    uint32_t tick = 0;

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
    for (pipeline::Filter<Successor, Successor>* stage : {copy, successor, delay, canonize, extrapolation}) {
        if (stage == nullptr) continue;
        last->setSink(stage);
        last = stage;
    }
    last->setSink(collector);
    stages.start();
}

void UnboundedClockProof::clearGraph() {
    for (SymbolicState* node : nodes)
        if (node != nullptr) node->release();
    nodes.clear();
    live.clear();
    nodesByHash.clear();
    arcs.clear();
    overLimit = false;
}

void UnboundedClockProof::clear() {
    clearGraph();
    for (SymbolicState* seed : seeds)
        seed->release();
    seeds.clear();
    linking = false;
    equalOnly = false;
}

bool UnboundedClockProof::widen(SymbolicState& state) const {
    const uint32_t dimension = state.getZone().getDimension();
    for (uint32_t clock = 1; clock < dimension; ++clock) {
        if (static_cast<int32_t>(clock) == tauClock || state.getZone().getSupremum(clock) != dbm::infinity)
            continue;
        // In the zone unit, as the bound is.
        const dbm::ClockConstraint beyond{0, clock, dbm::lessThan(-beyondBound)};
        if (!dbm::constrainAll(state.getZone(), &beyond, 1)) return false;
    }
    return true;
}

uint64_t UnboundedClockProof::discreteHash(const SymbolicState& state) {
    const IntValueVector& values = state.getVariableVector();
    uint64_t hash = 0;
    const size_t processes = state.getSystem()->getStaticProcesses().size();
    for (size_t process = 0; process < processes; ++process)
        hash = hash * 1000003u +
               static_cast<uint32_t>(state.getLocation(static_cast<int32_t>(process))->getNumber());
    for (int32_t i = 0; i < values.getSize(); ++i)
        hash = hash * 1000003u + static_cast<uint32_t>(values.getValues()[i]);
    return hash;
}

int64_t UnboundedClockProof::nodeOf(SymbolicState* state) {
    inside.clear();
    if (linking && widening && !widen(*state)) {
        state->release();
        return -1;
    }
    // The discrete state is compared once per group, not once per node.
    // In the sparse graph equal zones alone meet: their hash keeps each group small.
    const uint64_t hash = linking && equalOnly ? discreteHash(*state) * 1000003u + state->getZone().hash()
                                               : discreteHash(*state);
    std::vector<std::vector<uint32_t>>& sameHash = nodesByHash[hash];
    std::vector<uint32_t>* group = nullptr;
    for (std::vector<uint32_t>& candidate : sameHash) {
        if (nodes[candidate.front()]->equalsDiscrete(*state)) {
            group = &candidate;
            break;
        }
    }
    const std::vector<uint32_t>& sameDiscrete = group != nullptr ? *group : noNodes;
    const dbm::fed_t& zone = state->getZone();
    if (linking && equalOnly) {
        // The sparse graph: a successor leads to the node of an equal zone, or is a node of its own.
        compared += sameDiscrete.size();
        for (uint32_t node : sameDiscrete) {
            if (zone.relation(nodes[node]->getZone()) != dbm::Equal) continue;
            inside.push_back(node);
            state->release();
            return -1;
        }
        // A tick makes no node: each would start a copy of the graph below it, in zones narrowed by
        // z >= 1 before the reset.
        if (collector->tick != 0) {
            state->release();
            return -1;
        }
    } else if (!linking) {
        // The search: a zone inside a stored one adds nothing; stored zones inside it are dropped.
        for (uint32_t node : sameDiscrete) {
            if (!live[node]) continue;
            const dbm::Relation relation = zone.relation(nodes[node]->getZone());
            if ((relation & dbm::Subset) != 0) {
                state->release();
                return -1;
            }
            if (relation == dbm::Superset) live[node] = false;
        }
    } else {
        // The graph: an arc may lead to any node inside the successor, whose valuations the
        // successor all reaches. Where those nodes leave part of it out, the successor is a node of
        // its own as well: a run through the valuations left out would otherwise have no path.
        bool covered = false;
        if (compared >= comparisonLimit) {
            overLimit = true;
            state->release();
            return -1;
        }
        compared += sameDiscrete.size();
        for (uint32_t node : sameDiscrete) {
            const dbm::Relation relation = zone.relation(nodes[node]->getZone());
            if ((relation & dbm::Superset) == 0) continue;
            inside.push_back(node);
            covered = covered || relation == dbm::Equal;
        }
        if (!covered && !inside.empty()) {
            dbm::fed_t uncovered = zone;
            for (size_t i = 0; i < inside.size() && !uncovered.isEmpty(); ++i)
                uncovered -= nodes[inside[i]]->getZone();
            covered = uncovered.isEmpty();
        }
        if (covered) {
            state->release();
            return -1;
        }
    }
    if (nodes.size() >= limit) {
        overLimit = true;
        state->release();
        return -1;
    }
    if (group == nullptr) group = &sameHash.emplace_back();
    group->push_back(static_cast<uint32_t>(nodes.size()));
    nodes.push_back(state);
    live.push_back(true);
    return static_cast<int64_t>(nodes.size() - 1);
}

const std::vector<UnboundedClockProof::Effect>& UnboundedClockProof::effectsOf(uint32_t node,
                                                                               const Edge* const* edges) {
    SymbolicState& source = *nodes[node];
    effects.assign(source.getZone().getDimension(), kept);
    intScratch.resize(static_cast<size_t>(source.getVariableVector().getSize()));
    metaScratch.resize(static_cast<size_t>(source.getMetaVector().getSize()));
    EffectRecorder recorder(&source, intScratch.data(), metaScratch.data(), effects);
    source.getSystem()->applyUpdates(recorder, edges);
    return effects;
}

void UnboundedClockProof::expand(uint32_t node, uint32_t z) {
    SymbolicState* source = nodes[node]->clone();
    if (z != 0) {
        // One unit of the zone: a tick lets at least that much time pass.
        const dbm::ClockConstraint atLeastOne{0, z, dbm::lessEqual(-1)};
        if (!dbm::constrainAll(source->getZone(), &atLeastOne, 1)) {
            source->release();
            return;
        }
    }
    collector->from = node;
    collector->tick = z;
    transition->put(source);
}

bool UnboundedClockProof::satisfiesSomewhere(uint32_t node, Expression* condition) const {
    if (condition == nullptr) return true;
    const OwnedState probeState(nodes[node]->clone());
    return condition->evaluate(*probeState) != 0;
}

bool UnboundedClockProof::unboundedAbove(const SymbolicState& state) const {
    const uint32_t dimension = state.getZone().getDimension();
    for (uint32_t clock = 1; clock < dimension; ++clock)
        if (static_cast<int32_t>(clock) != tauClock && state.getZone().getSupremum(clock) != dbm::infinity)
            return false;
    return true;
}

bool UnboundedClockProof::divergesBeyondBounds(const SymbolicState& state) const {
    const uint32_t dimension = state.getZone().getDimension();
    for (uint32_t clock = 1; clock < dimension; ++clock) {
        if (static_cast<int32_t>(clock) != tauClock &&
            state.getZone().getInfimum(clock) > dbm::lessThan(-beyondBound))
            return false;
    }
    return timeDiverges(state);
}

bool UnboundedClockProof::ticksOnCycle(uint32_t z, const std::vector<bool>& leadsToSatisfying) const {
    // Tarjan's components over the arcs that give z no value but 0.
    const uint32_t count = static_cast<uint32_t>(nodes.size());
    std::vector<std::vector<uint32_t>> out(count);
    for (uint32_t i = 0; i < arcs.size(); ++i) {
        const Arc& arc = arcs[i];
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
        if (arc.tick == z && component[arc.from] == component[arc.to]) ticking[component[arc.from]] = true;
    }
    for (uint32_t node = 0; node < count; ++node)
        if (ticking[component[node]] && leadsToSatisfying[node]) return true;
    return false;
}

std::vector<bool> UnboundedClockProof::leadingTo(const std::vector<bool>& satisfying) const {
    const uint32_t count = static_cast<uint32_t>(nodes.size());
    std::vector<std::vector<uint32_t>> predecessors(count);
    for (const Arc& arc : arcs)
        predecessors[arc.to].push_back(arc.from);
    std::vector<bool> leads(satisfying);
    std::vector<uint32_t> pending;
    for (uint32_t node = 0; node < count; ++node)
        if (leads[node]) pending.push_back(node);
    while (!pending.empty()) {
        const uint32_t node = pending.back();
        pending.pop_back();
        for (const uint32_t from : predecessors[node]) {
            if (!leads[from]) {
                leads[from] = true;
                pending.push_back(from);
            }
        }
    }
    return leads;
}

bool UnboundedClockProof::proveWith(int32_t clock, Expression* condition, bool widened, bool equalOnly) {
    clearGraph();
    collector->clock = clock;
    // The seeds are no tick's successors.
    collector->tick = 0;
    widening = widened;
    this->equalOnly = equalOnly;
    limit = (nodesPerSearchedZone * seeds.size() + extraNodes) * graphGrowth;
    uint32_t dimension = 0;
    if (!widened) {
        // The part of a seed beyond every bound where time passes for ever starts paths of its own,
        // before the seeds: the waits the widened graph proves are followed here by successors kept
        // as reached, where a clock reset after the wait may meet a condition at a small value.
        for (SymbolicState* seed : seeds) {
            // A clock that the zone bounds above stays within the bounds, which widening keeps.
            if (!unboundedAbove(*seed)) continue;
            SymbolicState* beyond = seed->clone();
            if (widen(*beyond) && divergesBeyondBounds(*beyond))
                nodeOf(beyond);
            else
                beyond->release();
        }
    }
    for (SymbolicState* seed : seeds) {
        dimension = seed->getZone().getDimension();
        nodeOf(seed->clone());
    }
    // The cycles are looked for as the graph doubles: each cycle of a part of the graph is one of
    // runs, and a proof is often found long before the whole graph is built (or the limit cuts it).
    std::vector<bool> satisfying;
    std::vector<bool> diverging;
    size_t nextCheck = firstCheck;
    for (uint32_t node = 0;; ++node) {
        const bool last = node >= nodes.size() || overLimit;
        if (last || node == nextCheck) {
            for (size_t added = satisfying.size(); added < nodes.size(); ++added) {
                satisfying.push_back(satisfiesSomewhere(static_cast<uint32_t>(added), condition));
                diverging.push_back(divergesBeyondBounds(*nodes[added]));
            }
            // Every arc of the graph leaves the clock unassigned: a node they lead to from a ticking
            // cycle, or from a node where time passes for ever, is reached with the clock as large as
            // one likes.
            const std::vector<bool> leadsToSatisfying = leadingTo(satisfying);
            for (size_t start = 0; start < nodes.size(); ++start)
                if (diverging[start] && leadsToSatisfying[start]) return true;
            for (uint32_t z = 1; z < dimension; ++z)
                if (ticksOnCycle(z, leadsToSatisfying)) return true;
            if (last) return false;
            nextCheck *= 2;
        }
        collector->zeroed = 0;
        for (uint32_t z = 0; z < dimension && !overLimit; ++z) {
            // Only an arc that gives z 0 ticks it: the sparse graph expands the part where z >= 1 only
            // for the clocks that some arc from the node resets.
            if (z != 0 &&
                (static_cast<int32_t>(z) == tauClock || (equalOnly && (collector->zeroed >> z & 1) == 0)))
                continue;
            expand(node, z);
        }
    }
}

std::set<int32_t> UnboundedClockProof::prove(const SymbolicState& start, const std::set<int32_t>& clocks,
                                             Expression* condition, int32_t largestConstant,
                                             size_t searchLimit, size_t growth, size_t comparisons) {
    std::set<int32_t> proven;
    const uint32_t dimension = start.getZone().getDimension();
    if (start.getSystem()->hasClockRates || clocks.size() > 64 || dimension > 64) return proven;
    clear();
    beyondBound = scaledExtrapolationBound(largestConstant);
    graphGrowth = growth;
    comparisonLimit = comparisons;
    compared = 0;
    try {
        collector->tick = 0;
        limit = searchLimit * growth;
        Successor initial{start.clone(), Trace::emptyTransition(), {}};
        delay->put(&initial);
        // A search cut short still gives zones that runs reach.
        for (uint32_t node = 0; node < nodes.size() && !overLimit; ++node)
            if (live[node]) expand(node, 0);
        for (uint32_t node = 0; node < nodes.size(); ++node) {
            if (live[node]) {
                seeds.push_back(nodes[node]);
                nodes[node] = nullptr;
            }
        }
        // A search cut short tells of many zones, where the full graphs reach their limits too: the
        // sparse graph comes first there. Elsewhere only where the full widened graph was cut short:
        // one built whole holds the cycles that matter, and the sparse one would add its cost for
        // nothing.
        const bool searchCut = overLimit;
        clearGraph();
        linking = true;
        for (int32_t clock : clocks) {
            const bool sparseFirst = searchCut && proveWith(clock, condition, true, true);
            if (sparseFirst || proveWith(clock, condition, true, false) ||
                (!searchCut && overLimit && proveWith(clock, condition, true, true)) ||
                proveWith(clock, condition, false, false))
                proven.insert(clock);
        }
    } catch (...) {
        clear();
        throw;
    }
    clear();
    return proven;
}
