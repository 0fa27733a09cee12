#include "explorer/unbounded_clock_proof.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "explorer/stage_by_name.h"
#include "explorer/sup_inf_filters.h"
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/dbm/split_extrapolation.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/state_decorators.h"
#include "runtime/system.h"

namespace {

// The first look for a proving cycle comes after this many nodes are expanded, the next ones each
// time the graph doubled: a proof is often found long before the whole graph is built.
constexpr size_t firstCheck = 64;
constexpr uint32_t noNode = UINT32_MAX;

// Thrown by the collector when a successor holds a spawned process, whose clocks the test leaves out.
struct ProcessSpawned {};

// Arcs by node in one array: the arcs of node n are targets[offsets[n]] up to targets[offsets[n + 1]].
struct Adjacency {
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> targets;
};

// The arcs that `keep` holds of, from their source to their target (or back, `reversed`).
template <typename Arc, typename Keep>
Adjacency adjacencyOf(const std::vector<Arc>& arcs, uint32_t count, bool reversed, Keep keep) {
    Adjacency adjacency;
    adjacency.offsets.assign(count + 1, 0);
    for (const Arc& arc : arcs)
        if (keep(arc)) ++adjacency.offsets[(reversed ? arc.to : arc.from) + 1];
    for (uint32_t node = 0; node < count; ++node)
        adjacency.offsets[node + 1] += adjacency.offsets[node];
    adjacency.targets.resize(adjacency.offsets[count]);
    std::vector<uint32_t> filled(adjacency.offsets.begin(), adjacency.offsets.end() - 1);
    for (const Arc& arc : arcs)
        if (keep(arc))
            adjacency.targets[filled[reversed ? arc.to : arc.from]++] = reversed ? arc.from : arc.to;
    return adjacency;
}

}  // namespace

// Runs a transition's updates on a copy of the source's variables and notes the tested clocks they
// assign, and of those, which take the value another tested clock had before the transition.
class UnboundedClockProof::EffectRecorder : public SimulatingStateDecorator {
  public:
    EffectRecorder(DiscreteState* state, int32_t* intBuffer, int32_t* metaBuffer,
                   const std::vector<int32_t>& tested)
        : SimulatingStateDecorator(state, intBuffer, metaBuffer), tested(tested) {}

    void resetClock(int32_t clock, int32_t) override {
        note(clock);
        setHeld(clock, -1);
    }
    // x = x leaves x as it was.
    void copyClock(int32_t i, int32_t j) override {
        if (i == j) return;
        note(i);
        setHeld(i, held(j));
    }

    // (target, source) per tested clock that holds the value another one had, in clock order.
    std::vector<std::pair<int32_t, int32_t>> copies() const {
        std::vector<std::pair<int32_t, int32_t>> moved;
        for (const auto& [target, source] : holds)
            if (source >= 0 && source != target && isTested(target)) moved.emplace_back(target, source);
        std::sort(moved.begin(), moved.end());
        return moved;
    }

    uint64_t assigned = 0;
    uint64_t clocks = 0;

  private:
    bool isTested(int32_t clock) const {
        return std::find(tested.begin(), tested.end(), clock) != tested.end();
    }
    // The clock whose value before the transition the clock holds now; -1 for a value set.
    int32_t held(int32_t clock) const {
        for (const auto& [target, source] : holds)
            if (target == clock) return source;
        return clock;
    }
    void setHeld(int32_t clock, int32_t source) {
        for (auto& [target, value] : holds)
            if (target == clock) {
                value = source;
                return;
            }
        holds.emplace_back(clock, source);
    }
    void note(int32_t clock) {
        if (clock < 64) clocks |= uint64_t{1} << clock;
        for (size_t bit = 0; bit < tested.size(); ++bit)
            if (tested[bit] == clock) assigned |= uint64_t{1} << bit;
    }
    const std::vector<int32_t>& tested;
    std::vector<std::pair<int32_t, int32_t>> holds;
};

// Extrapolates each finished successor and makes it an arc from the node being expanded.
class UnboundedClockProof::Collector : public pipeline::Sink<Successor> {
  public:
    explicit Collector(UnboundedClockProof& proof) : proof(proof) {}
    bool put(Successor* item) override {
        if (item == nullptr) return true;
        if (item->state->getZone().getDimension() != proof.staticDimension + (proof.tickClock != 0 ? 1 : 0)) {
            item->state->release();
            throw ProcessSpawned();
        }
        if (starting) {
            proof.nodeOf(item->state);
            return true;
        }
        Arc arc{from, 0, 0, 0, 0, tick};
        if (!tick) proof.recordAssignments(from, item->edges, arc);
        bool kept = (arc.assigned & proof.skipped) == 0;
        if (kept) {
            proof.extrapolate(*item->state, item->state->getZone());
            // Clocks that no location can read again before a reset are freed, as in the searches:
            // states that differ only in dead clocks are one node.
            proof.extrapolation->reduce(*item->state);
            // With the tick clock, only a successor that meets a node that may lie on a cycle counts.
            kept = !item->state->getZone().isEmpty() &&
                   (proof.tickClock == 0 || proof.meetsCycleNode(*item->state));
        }
        if (!kept) {
            item->state->release();
            return true;
        }
        arc.to = proof.nodeOf(item->state);
        proof.graph->arcs.push_back(arc);
        return true;
    }

    uint32_t from = 0;
    bool tick = false;
    // The start state: a node, no arc.
    bool starting = false;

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
    // Only the graph of maximal constants is exact for cycles: the stage computes them, the collector
    // applies them with the tick clock's.
    extrapolation = createStage<ExtrapolationFilter>(registry, "difference-extrapolation-filter", stages);
    if (transition == nullptr || successor == nullptr || delay == nullptr || extrapolation == nullptr)
        throw Bug(
            "The proof of an unbounded clock needs the transition, successor, delay and extrapolation "
            "stages");
    collector = new Collector(*this);
    stages.add(collector);
    coarseStage.reset(registry.create("lu-local-extrapolation-filter"));
    coarseExtrapolation = dynamic_cast<Extrapolator*>(coarseStage.get());
}

UnboundedClockProof::~UnboundedClockProof() {
    clear(plain);
    clear(ticking);
    clear(reach);
}

void UnboundedClockProof::setProperty(const char* key, void* value) {
    if (key == pipeline::property::JOB) job = static_cast<AbstractJob*>(value);
    if (key == pipeline::property::SILENT) silent = *static_cast<const bool*>(value);
    stages.setProperty(key, value);
    if (coarseStage == nullptr) return;
    // The coarse graph keeps the constants of lower-bound and upper-bound comparisons apart whatever
    // the options ask of the searches.
    bool lowerUpper = true;
    coarseStage->setProperty(key, key == pipeline::property::EXTRAPOLATE_LU ? &lowerUpper : value);
}

void UnboundedClockProof::start() {
    pipeline::Generator<Successor>* last = transition;
    for (pipeline::Filter<Successor, Successor>* stage : {copy, successor, delay, canonize}) {
        if (stage == nullptr) continue;
        last->setSink(stage);
        last = stage;
    }
    last->setSink(collector);
    stages.start();
    // Lower and upper bounds keep no difference constraint apart: the coarse graph serves only where
    // the model and the condition have none.
    coarseReady = coarseExtrapolation != nullptr && extrapolation->getDifferenceConstraints().empty();
    if (coarseReady) coarseStage->start();
}

void UnboundedClockProof::clear(Graph& which) {
    for (SymbolicState* node : which.nodes)
        node->release();
    which.nodes.clear();
    which.buckets.clear();
    which.hashes.clear();
    which.coveredBy.clear();
    which.nextInBucket.clear();
    which.arcs.clear();
}

void UnboundedClockProof::extrapolate(const SymbolicState& state, dbm::fed_t& zone) const {
    if (coarse) {
        coarseExtrapolation->extrapolate(state, zone);
        return;
    }
    // Without difference constraints the differences of clocks beyond their constants go too: that
    // keeps the zones of regions equivalent to those the plain form keeps, and makes far fewer of them.
    if (differences.empty())
        dbm::extrapolateMaxBoundsWithDiagonals(zone, maxBounds.data());
    else
        dbm::splitExtrapolate(zone, differences.data(), differences.data() + differences.size(),
                              maxBounds.data());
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

uint64_t UnboundedClockProof::hashOf(const SymbolicState& state) {
    return discreteHash(state) * 1000003u + state.getZone().hash();
}

bool UnboundedClockProof::meetsCycleNode(const SymbolicState& state) const {
    const auto found = cycleZones.find(discreteHash(state));
    if (found == cycleZones.end()) return false;
    for (const uint32_t node : found->second)
        if (plain.nodes[node]->equalsDiscrete(state) && state.getZone().intersects(withTick[node]))
            return true;
    return false;
}

uint32_t UnboundedClockProof::nodeOf(SymbolicState* state) {
    std::vector<uint32_t>& buckets = graph->buckets;
    std::vector<uint32_t>& next = graph->nextInBucket;
    // The graph with the tick clock looks for cycles, which may close only onto an equal zone (a larger
    // one may hold valuations that no run takes round). Elsewhere a zone inside a node is that node: its
    // runs are runs of the node, and the graph stays as small as a search's.
    const bool merging = graph != &ticking;
    const uint64_t hash = merging ? discreteHash(*state) : hashOf(*state);
    if (buckets.empty()) buckets.assign(1024, noNode);
    uint32_t& head = buckets[(hash ^ hash >> 29) & (buckets.size() - 1)];
    const auto node = static_cast<uint32_t>(graph->nodes.size());
    for (uint32_t other = head; other != noNode; other = next[other]) {
        if (graph->hashes[other] != hash || !graph->nodes[other]->equalsDiscrete(*state)) continue;
        const dbm::Relation relation = state->getZone().relation(graph->nodes[other]->getZone());
        if (merging ? (relation & dbm::Subset) != 0 : relation == dbm::Equal) {
            state->release();
            return other;
        }
        // A node not expanded yet that the new one covers leads to it instead: the new one's
        // successors hold its successors' runs.
        if (merging && relation == dbm::Superset && other >= expandedUpTo &&
            graph->coveredBy[other] == noNode)
            graph->coveredBy[other] = node;
    }
    next.push_back(head);
    head = node;
    graph->hashes.push_back(hash);
    graph->coveredBy.push_back(noNode);
    graph->nodes.push_back(state);
    // Twice as many buckets as nodes at most: the chains stay short.
    if (graph->nodes.size() * 2 > buckets.size()) {
        buckets.assign(buckets.size() * 4, noNode);
        for (uint32_t each = 0; each < graph->nodes.size(); ++each) {
            const uint64_t eachHash = graph->hashes[each];
            uint32_t& eachHead = buckets[(eachHash ^ eachHash >> 29) & (buckets.size() - 1)];
            next[each] = eachHead;
            eachHead = each;
        }
    }
    return node;
}

void UnboundedClockProof::recordAssignments(uint32_t node, const Edge* const* edges, Arc& arc) {
    SymbolicState& source = *graph->nodes[node];
    intScratch.resize(static_cast<size_t>(source.getVariableVector().getSize()));
    metaScratch.resize(static_cast<size_t>(source.getMetaVector().getSize()));
    EffectRecorder recorder(&source, intScratch.data(), metaScratch.data(), testedClocks);
    source.getSystem()->applyUpdates(recorder, edges);
    arc.assigned = recorder.assigned;
    arc.clocks = recorder.clocks;
    if (!copying) return;
    const std::vector<std::pair<int32_t, int32_t>> copies = recorder.copies();
    if (copies.empty()) return;
    const auto [entry, added] = copyIndex.emplace(copies, static_cast<uint32_t>(copyTable.size()));
    if (added) copyTable.push_back(copies);
    arc.copies = entry->second;
}

void UnboundedClockProof::expand(uint32_t node) {
    // The graphs are built without the search's stages: progress is reported here.
    if (job != nullptr && !silent) job->progress();
    collector->from = node;
    collector->tick = false;
    transition->put(graph->nodes[node]->clone());
    if (tickClock == 0) return;
    // The tick: where t >= 1 (in the zones' unit), t is reset and time goes on.
    SymbolicState* ticked = graph->nodes[node]->clone();
    const dbm::ClockConstraint atLeastOne{0, tickClock, dbm::lessEqual(-1)};
    if (!dbm::constrainAll(ticked->getZone(), &atLeastOne, 1)) {
        ticked->release();
        return;
    }
    dbm::updateValue(ticked->getZone(), tickClock, 0);
    collector->tick = true;
    Successor tick{ticked, Trace::emptyTransition(), {}};
    delay->put(&tick);
}

template <typename Found>
bool UnboundedClockProof::explore(Found found) {
    // The graph with the tick clock depth first, the newest node first: a cycle near a root closes
    // before the rest of the graph is built. The others breadth first: the larger zones of a discrete
    // state come sooner, and cover the smaller ones that are not expanded yet.
    const bool depthFirst = graph == &ticking;
    std::vector<uint32_t> pending;
    size_t pushed = 0;
    const auto pushNew = [&] {
        for (size_t node = graph->nodes.size(); node-- > pushed;)
            pending.push_back(static_cast<uint32_t>(node));
        pushed = graph->nodes.size();
    };
    if (depthFirst) pushNew();
    size_t nextCheck = firstCheck;
    uint32_t next = 0;
    expandedUpTo = 0;
    for (size_t expanded = 0;; ++expanded) {
        const bool done = depthFirst ? pending.empty() : next >= graph->nodes.size();
        if (done || expanded == nextCheck) {
            if (found()) return true;
            if (done) return false;
            nextCheck *= 2;
        }
        if (depthFirst) {
            const uint32_t node = pending.back();
            pending.pop_back();
            expand(node);
            pushNew();
        } else {
            const uint32_t node = next++;
            expandedUpTo = next;
            if (graph->coveredBy[node] == noNode)
                expand(node);
            else
                graph->arcs.push_back({node, graph->coveredBy[node], 0, 0, 0, false});
        }
    }
}

bool UnboundedClockProof::denotesTested(const SymbolicState& state, uint32_t bit) const {
    Expression* denotation = denotations[bit];
    if (denotation == nullptr) return true;
    const OwnedState probeState(state.clone());
    return denotation->evaluate(*probeState) == queriedClocks[bit];
}

bool UnboundedClockProof::satisfiesSomewhere(const SymbolicState& state, Expression* condition) const {
    if (condition == nullptr) return true;
    const OwnedState probeState(state.clone());
    return condition->evaluate(*probeState) != 0;
}

SymbolicState* UnboundedClockProof::beyondBounds(const SymbolicState& state) const {
    SymbolicState* beyond = state.clone();
    for (uint32_t clock = 1; clock < beyond->getZone().getDimension(); ++clock) {
        if (maxBounds[clock] == dbm::noBound) continue;
        const dbm::ClockConstraint pastBound{0, clock, dbm::lessThan(-maxBounds[clock])};
        if (!dbm::constrainAll(beyond->getZone(), &pastBound, 1)) {
            beyond->release();
            return nullptr;
        }
    }
    return beyond;
}

std::vector<bool> UnboundedClockProof::leadingTo(const Graph& which, uint32_t bit,
                                                 std::vector<bool>& satisfying, Expression* condition) const {
    const auto count = static_cast<uint32_t>(which.nodes.size());
    for (size_t node = satisfying.size(); node < count; ++node)
        satisfying.push_back(satisfiesSomewhere(*which.nodes[node], condition));
    std::vector<bool> leads(satisfying);
    if (denotations[bit] != nullptr || carriers[bit].size() > 1)
        for (uint32_t node = 0; node < count; ++node)
            leads[node] = leads[node] && denotesTested(*which.nodes[node], bit);
    if (carriers[bit].size() > 1) return carriedTo(which, bit, leads);
    const Adjacency predecessors = adjacencyOf(
        which.arcs, count, true, [bit](const Arc& arc) { return (arc.assigned >> bit & 1) == 0; });
    std::vector<uint32_t> pending;
    for (uint32_t node = 0; node < count; ++node)
        if (leads[node]) pending.push_back(node);
    while (!pending.empty()) {
        const uint32_t node = pending.back();
        pending.pop_back();
        for (uint32_t at = predecessors.offsets[node]; at < predecessors.offsets[node + 1]; ++at) {
            const uint32_t from = predecessors.targets[at];
            if (!leads[from]) {
                leads[from] = true;
                pending.push_back(from);
            }
        }
    }
    return leads;
}

int32_t UnboundedClockProof::heldBefore(const Arc& arc, int32_t after) const {
    for (const auto& [target, source] : copyTable[arc.copies])
        if (target == after) return source;
    const auto bit = static_cast<size_t>(std::find(testedClocks.begin(), testedClocks.end(), after) -
                                         testedClocks.begin());
    return (arc.assigned >> bit & 1) != 0 ? -1 : after;
}

std::vector<bool> UnboundedClockProof::carriedTo(const Graph& which, uint32_t bit,
                                                 const std::vector<bool>& goals) const {
    // Pairs of a node and the carrier whose value there the queried clock holds at a goal, found
    // backwards from the goals, where the queried clock (the first carrier) holds its own value.
    const std::vector<int32_t>& carried = carriers[bit];
    const size_t width = carried.size();
    const auto count = static_cast<uint32_t>(which.nodes.size());
    std::vector<std::vector<uint32_t>> arcsInto(count);
    for (uint32_t at = 0; at < which.arcs.size(); ++at)
        arcsInto[which.arcs[at].to].push_back(at);
    std::vector<bool> reached(count * width, false);
    std::vector<size_t> pending;
    for (uint32_t node = 0; node < count; ++node)
        if (goals[node]) {
            reached[node * width] = true;
            pending.push_back(node * width);
        }
    while (!pending.empty()) {
        const size_t pair = pending.back();
        pending.pop_back();
        const int32_t after = carried[pair % width];
        for (const uint32_t at : arcsInto[pair / width]) {
            const Arc& arc = which.arcs[at];
            const auto before = std::find(carried.begin(), carried.end(), heldBefore(arc, after));
            if (before == carried.end()) continue;
            const size_t from = arc.from * width + static_cast<size_t>(before - carried.begin());
            if (reached[from]) continue;
            reached[from] = true;
            pending.push_back(from);
        }
    }
    const auto own =
        static_cast<size_t>(std::find(carried.begin(), carried.end(), testedClocks[bit]) - carried.begin());
    std::vector<bool> leads(count);
    for (uint32_t node = 0; node < count; ++node)
        leads[node] = reached[node * width + own];
    return leads;
}

std::vector<uint32_t> UnboundedClockProof::componentsOf(const Graph& which, uint32_t bit,
                                                        uint32_t& components,
                                                        const std::vector<bool>* kept) const {
    // Tarjan's algorithm, iterative so that long chains do not exhaust the call stack.
    const auto count = static_cast<uint32_t>(which.nodes.size());
    const Adjacency out = adjacencyOf(which.arcs, count, false, [bit, kept](const Arc& arc) {
        return (arc.assigned >> bit & 1) == 0 && (kept == nullptr || ((*kept)[arc.from] && (*kept)[arc.to]));
    });
    constexpr uint32_t unvisited = UINT32_MAX;
    std::vector<uint32_t> index(count, unvisited), low(count, 0), component(count, unvisited);
    std::vector<bool> onStack(count, false);
    std::vector<uint32_t> stack;
    uint32_t nextIndex = 0;
    components = 0;
    // (node, position of its next arc)
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (uint32_t root = 0; root < count; ++root) {
        if (index[root] != unvisited) continue;
        calls.emplace_back(root, out.offsets[root]);
        index[root] = low[root] = nextIndex++;
        stack.push_back(root);
        onStack[root] = true;
        while (!calls.empty()) {
            auto& [node, position] = calls.back();
            if (position < out.offsets[node + 1]) {
                const uint32_t to = out.targets[position++];
                if (index[to] == unvisited) {
                    index[to] = low[to] = nextIndex++;
                    stack.push_back(to);
                    onStack[to] = true;
                    calls.emplace_back(to, out.offsets[to]);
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
    return component;
}

uint64_t UnboundedClockProof::boundedClocks(const SymbolicState& state) {
    // Extrapolation by lower and upper bounds drops upper bounds that an invariant still sets: every
    // run in the locations keeps within them.
    const OwnedState withinInvariants(state.clone());
    if (!state.getSystem()->checkInvariants(*withinInvariants, nullptr)) return 0;
    const dbm::fed_t& zone = withinInvariants->getZone();
    uint64_t bounded = 0;
    const uint32_t clocks = std::min<uint32_t>(zone.getDimension(), 64);
    for (uint32_t clock = 1; clock < clocks; ++clock)
        if (zone.getSupremum(clock) != dbm::infinity) bounded |= uint64_t{1} << clock;
    return bounded;
}

std::vector<bool> UnboundedClockProof::cycleNodes(uint32_t bit, const std::vector<bool>& leads,
                                                  const std::vector<uint64_t>& bounded,
                                                  const std::vector<bool>* waits) const {
    const auto count = static_cast<uint32_t>(plain.nodes.size());
    // The components of the nodes left, less each time the nodes bounding a clock their component
    // never assigns are dropped, until none is.
    std::vector<bool> left(leads);
    std::vector<uint32_t> component;
    std::vector<bool> cyclic;
    for (bool dropped = true; dropped;) {
        uint32_t components = 0;
        component = componentsOf(plain, bit, components, &left);
        cyclic.assign(components, false);
        // Waiting for ever is a cycle of its own.
        if (waits != nullptr)
            for (uint32_t node = 0; node < count; ++node)
                if (left[node] && (*waits)[node]) cyclic[component[node]] = true;
        std::vector<uint64_t> assigned(components, 0);
        for (const Arc& arc : plain.arcs) {
            if ((arc.assigned >> bit & 1) != 0 || !left[arc.from] || !left[arc.to] ||
                component[arc.from] != component[arc.to])
                continue;
            cyclic[component[arc.from]] = true;
            assigned[component[arc.from]] |= arc.clocks;
        }
        dropped = false;
        for (uint32_t node = 0; node < count; ++node) {
            if (!left[node]) continue;
            const uint32_t of = component[node];
            if (!cyclic[of] || (bounded[node] & ~assigned[of]) != 0) {
                left[node] = false;
                dropped = true;
            }
        }
    }
    return left;
}

bool UnboundedClockProof::ticksOnCycle(const std::vector<bool>& mayCycle, uint32_t bit,
                                       Expression* condition) {
    graph = &ticking;
    tickClock = plain.nodes.front()->getZone().getDimension();
    skipped = uint64_t{1} << bit;
    // The tick clock runs at the rate of the tested clock: a tick is a time unit of its growth.
    System* const system = plain.nodes.front()->getSystem();
    system->observerRate = testedClocks[bit];
    // Every clock keeps its place; t comes last, free. Each node that may lie on a cycle starts the
    // graph, and bounds it: a successor that meets none of them is left out, since a run round a
    // cycle letting time pass stays inside them.
    std::vector<int32_t> map(tickClock + 1);
    for (uint32_t clock = 0; clock < tickClock; ++clock)
        map[clock] = static_cast<int32_t>(clock);
    map[tickClock] = -1;
    withTick.assign(plain.nodes.size(), dbm::fed_t());
    for (uint32_t node = 0; node < plain.nodes.size(); ++node) {
        if (!mayCycle[node]) continue;
        SymbolicState* start = plain.nodes[node]->clone();
        dbm::copyMapped(start->getZone(), map.data(), tickClock + 1);
        withTick[node] = start->getZone();
        cycleZones[discreteHash(*start)].push_back(node);
        nodeOf(start);
    }
    // As the graph grows, one node of each component holding a tick, without t, starts a search for
    // the condition: every arc of this graph leaves the clock unassigned, so a run may go round the
    // cycle as often as it likes before. A node searched from once is not searched from again.
    std::vector<bool> searched;
    const bool proven = explore([&] {
        uint32_t components = 0;
        const std::vector<uint32_t> component = componentsOf(ticking, bit, components);
        std::vector<bool> ticks(components, false);
        for (const Arc& arc : ticking.arcs)
            if (arc.tick && component[arc.from] == component[arc.to]) ticks[component[arc.from]] = true;
        searched.resize(ticking.nodes.size(), false);
        std::vector<SymbolicState*> cycles;
        for (uint32_t node = 0; node < ticking.nodes.size(); ++node) {
            if (!ticks[component[node]]) continue;
            ticks[component[node]] = false;
            if (searched[node]) continue;
            searched[node] = true;
            SymbolicState* onCycle = ticking.nodes[node]->clone();
            dbm::copyMapped(onCycle->getZone(), map.data(), tickClock);
            cycles.push_back(onCycle);
        }
        return reachedFrom(cycles, bit, condition);
    });
    clear(ticking);
    withTick.clear();
    cycleZones.clear();
    system->observerRate = -1;
    graph = &plain;
    tickClock = 0;
    skipped = 0;
    return proven;
}

bool UnboundedClockProof::reachedFrom(const std::vector<SymbolicState*>& starts, uint32_t bit,
                                      Expression* condition) {
    if (starts.empty()) return false;
    Graph* const building = graph;
    const uint32_t buildingTick = tickClock;
    const uint64_t buildingSkipped = skipped;
    graph = &reach;
    tickClock = 0;
    // Where copies may carry the clock's value into the queried clock, the arcs that assign it stay:
    // the value may have moved on before.
    const bool carrying = carriers[bit].size() > 1;
    skipped = carrying ? 0 : uint64_t{1} << bit;
    std::vector<uint32_t> startNodes;
    for (SymbolicState* start : starts)
        startNodes.push_back(nodeOf(start));
    size_t checked = 0;
    std::vector<bool> goals;
    const bool reached = explore([&] {
        if (!carrying) {
            for (; checked < reach.nodes.size(); ++checked)
                if (satisfiesSomewhere(*reach.nodes[checked], condition) &&
                    denotesTested(*reach.nodes[checked], bit))
                    return true;
            return false;
        }
        for (size_t node = goals.size(); node < reach.nodes.size(); ++node)
            goals.push_back(satisfiesSomewhere(*reach.nodes[node], condition) &&
                            denotesTested(*reach.nodes[node], bit));
        const std::vector<bool> leads = carriedTo(reach, bit, goals);
        return std::any_of(startNodes.begin(), startNodes.end(), [&](uint32_t node) { return leads[node]; });
    });
    clear(reach);
    graph = building;
    tickClock = buildingTick;
    skipped = buildingSkipped;
    return reached;
}

void UnboundedClockProof::startGraph(const SymbolicState& start) {
    graph = &plain;
    collector->starting = true;
    Successor initial{start.clone(), Trace::emptyTransition(), {}};
    delay->put(&initial);
    collector->starting = false;
}

std::vector<bool> UnboundedClockProof::mayGrow(const SymbolicState& start, Expression* condition) {
    std::vector<bool> may(testedClocks.size(), false);
    coarse = true;
    startGraph(start);
    explore([] { return false; });
    coarse = false;
    std::vector<bool> diverges(plain.nodes.size());
    std::vector<uint64_t> bounded(plain.nodes.size());
    for (size_t node = 0; node < plain.nodes.size(); ++node) {
        diverges[node] = timeDiverges(*plain.nodes[node]);
        bounded[node] = boundedClocks(*plain.nodes[node]);
    }
    std::vector<bool> satisfying;
    for (uint32_t bit = 0; bit < testedClocks.size(); ++bit) {
        const std::vector<bool> leads = leadingTo(plain, bit, satisfying, condition);
        for (uint32_t node = 0; node < plain.nodes.size() && !may[bit]; ++node)
            may[bit] = leads[node] && diverges[node];
        if (!may[bit]) {
            const std::vector<bool> mayCycle = cycleNodes(bit, leads, bounded, nullptr);
            may[bit] = std::find(mayCycle.begin(), mayCycle.end(), true) != mayCycle.end();
        }
    }
    clear(plain);
    return may;
}

std::vector<bool> UnboundedClockProof::proveGroup(const SymbolicState& start,
                                                  const std::vector<TestedClock>& tested,
                                                  Expression* condition) {
    // One bit per clock whose value may reach a tested clock, through copies or as its own: the
    // tested clock grows where one of them grows and is then carried into it.
    testedClocks.clear();
    queriedClocks.clear();
    denotations.clear();
    carriers.clear();
    std::vector<size_t> entryOf;
    for (size_t entry = 0; entry < tested.size(); ++entry) {
        const std::vector<int32_t> carried = carriersOf(*start.getSystem(), tested[entry].clock);
        for (const int32_t carrier : carried) {
            testedClocks.push_back(carrier);
            queriedClocks.push_back(tested[entry].clock);
            denotations.push_back(tested[entry].denotation);
            carriers.push_back(carried);
            entryOf.push_back(entry);
        }
    }
    copying = std::any_of(carriers.begin(), carriers.end(),
                          [](const std::vector<int32_t>& carried) { return carried.size() > 1; });
    copyTable.assign(1, {});
    copyIndex.clear();
    const uint32_t dimension = start.getZone().getDimension();
    maxBounds = extrapolation->getMaxBounds();
    maxBounds.resize(dimension, dbm::maxBoundValue);
    maxBounds.push_back(1);
    differences = extrapolation->getDifferenceConstraints();
    // Lower and upper bounds make a graph far smaller than the maximal constants, which holds the
    // valuations of the exact one and more: a clock with no room to grow there has none. They keep
    // no difference constraint apart, so they serve only where the model has none.
    // With clock rates, stopwatch zones hold every run and more: a graph without a ticking cycle
    // bounds the clock, and a cycle may be one of no run (the verdict of a search that stopped a clock
    // says maybe). The coarse graph and the wait beyond every constant need clocks that never stop.
    const bool rates = start.getSystem()->hasClockRates;
    const std::vector<bool> may = differences.empty() && !rates
                                      ? mayGrow(start, condition)
                                      : std::vector<bool>(testedClocks.size(), true);
    const auto open = static_cast<size_t>(std::count(may.begin(), may.end(), true));
    std::vector<bool> grows(tested.size(), false);
    if (open == 0) return grows;
    startGraph(start);
    if (plain.nodes.empty()) return grows;
    // The first graph tells where cycles may lie. Each cycle found in a part of it is one of runs, so
    // the clocks are tested as it doubles, and a proof often comes long before it is whole; only the
    // last test, on the whole graph, is complete.
    std::vector<bool> diverges;
    // A clock that stops may stay below its bound for ever: with clock rates no clock counts as
    // bounded.
    std::vector<uint64_t> bounded;
    std::vector<bool> satisfying;
    explore([&] {
        for (size_t node = diverges.size(); node < plain.nodes.size(); ++node) {
            diverges.push_back(timeDiverges(*plain.nodes[node]));
            bounded.push_back(rates ? 0 : boundedClocks(*plain.nodes[node]));
        }
        for (uint32_t bit = 0; bit < testedClocks.size(); ++bit) {
            if (!may[bit] || grows[entryOf[bit]]) continue;
            const std::vector<bool> leads = leadingTo(plain, bit, satisfying, condition);
            if (rates) {
                grows[entryOf[bit]] =
                    ticksOnCycle(cycleNodes(bit, leads, bounded, &diverges), bit, condition);
                continue;
            }
            // Waiting for ever where time passes for ever is the simplest cycle: no tick clock needed.
            // Once every clock is beyond its constant, all valuations of the zone are alike.
            std::vector<SymbolicState*> waits;
            for (uint32_t node = 0; node < plain.nodes.size(); ++node)
                if (leads[node] && diverges[node])
                    if (SymbolicState* beyond = beyondBounds(*plain.nodes[node])) waits.push_back(beyond);
            grows[entryOf[bit]] = reachedFrom(waits, bit, condition) ||
                                  ticksOnCycle(cycleNodes(bit, leads, bounded, nullptr), bit, condition);
        }
        for (uint32_t bit = 0; bit < testedClocks.size(); ++bit)
            if (may[bit] && !grows[entryOf[bit]]) return false;
        return true;
    });
    clear(plain);
    return grows;
}

std::vector<int32_t> UnboundedClockProof::carriersOf(const System& system, int32_t clock) {
    std::vector<int32_t> carried{clock};
    for (const int32_t source : system.withCopySources({clock}))
        if (source != clock && carried.size() < 64) carried.push_back(source);
    return carried;
}

std::optional<std::vector<bool>> UnboundedClockProof::prove(const SymbolicState& start,
                                                            const std::vector<TestedClock>& tested,
                                                            Expression* condition) {
    staticDimension = start.getZone().getDimension();
    std::vector<bool> proven;
    try {
        // An arc notes the clocks it assigns in one word: a group holds at most 64 with the clocks
        // copied into them.
        std::vector<TestedClock> group;
        size_t bits = 0;
        for (size_t entry = 0; entry < tested.size(); ++entry) {
            const size_t width = carriersOf(*start.getSystem(), tested[entry].clock).size();
            if (bits + width > 64) {
                const std::vector<bool> groupProven = proveGroup(start, group, condition);
                proven.insert(proven.end(), groupProven.begin(), groupProven.end());
                group.clear();
                bits = 0;
            }
            group.push_back(tested[entry]);
            bits += width;
        }
        if (!group.empty()) {
            const std::vector<bool> groupProven = proveGroup(start, group, condition);
            proven.insert(proven.end(), groupProven.begin(), groupProven.end());
        }
    } catch (const ProcessSpawned&) {
        // The clocks of spawned processes lie beyond the test.
        start.getSystem()->observerRate = -1;
        resetGraphs();
        return std::nullopt;
    } catch (...) {
        start.getSystem()->observerRate = -1;
        resetGraphs();
        throw;
    }
    return proven;
}

void UnboundedClockProof::resetGraphs() {
    clear(plain);
    clear(ticking);
    clear(reach);
    coarse = false;
    withTick.clear();
    cycleZones.clear();
    collector->starting = false;
    graph = &plain;
    tickClock = 0;
    skipped = 0;
}
