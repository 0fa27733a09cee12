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
constexpr int32_t loadStatistic = 2;

// Thrown by the collector when a successor holds a spawned process, whose clocks the test leaves out.
struct ProcessSpawned {};

// Every carrier of a value held by `width` clocks.
uint64_t everyCarrier(uint32_t width) {
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

}  // namespace

// Runs a transition's updates on a copy of the source's variables and notes the tested clocks they
// assign, and of those, which hold the value a clock had before the transition.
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

    // (target, source) per tested clock assigned that holds the value a clock had, in clock order:
    // `x = y, y = x` leaves y its own value.
    std::vector<std::pair<int32_t, int32_t>> copies() const {
        std::vector<std::pair<int32_t, int32_t>> moved;
        for (const auto& [target, source] : holds)
            if (source >= 0 && isTested(target)) moved.emplace_back(target, source);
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
        bool kept = proof.carriesOn(arc);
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
    if (key == pipeline::property::STATISTICS) {
        setCollector(static_cast<StatisticsCollector*>(value));
        addStatistic(loadStatistic, "Zone graph", "Load", "states");
    }
    stages.setProperty(key, value);
    if (coarseStage == nullptr) return;
    // The coarse graph keeps the constants of lower-bound and upper-bound comparisons apart whatever
    // the options ask of the searches.
    bool lowerUpper = true;
    coarseStage->setProperty(key, key == pipeline::property::EXTRAPOLATE_LU ? &lowerUpper : value);
}

int32_t UnboundedClockProof::getStatistic(int32_t id) {
    if (id != loadStatistic) throw Bug("Unknown statistics ID");
    return static_cast<int32_t>(std::min<size_t>(waitingNodes, INT32_MAX));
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
    // Emptied, not freed: the graphs with the tick clock and the searches for the condition are
    // built again and again.
    for (std::vector<uint32_t>* each : {&which.buckets, &which.firstNodes, &which.nextInBucket,
                                        &which.newestListed, &which.olderListed, &which.coveredBy})
        each->clear();
    which.nodes.clear();
    which.hashes.clear();
    which.arcs.clear();
}

void UnboundedClockProof::extrapolate(SymbolicState& state, dbm::fed_t& zone) const {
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

bool UnboundedClockProof::meetsCycleNode(const SymbolicState& state) const {
    const auto found = cycleZones.find(discreteHash(state));
    if (found == cycleZones.end()) return false;
    for (const uint32_t node : found->second)
        if (plain.nodes[node]->equalsDiscrete(state) && state.getZone().intersects(withTick[node]))
            return true;
    return false;
}

uint32_t UnboundedClockProof::nodeOf(SymbolicState* state) {
    Graph& in = *graph;
    // The graph with the tick clock looks for cycles, which may close only onto an equal zone (a larger
    // one may hold valuations that no run takes round). Elsewhere a zone inside a node is that node: its
    // runs are runs of the node, and the graph stays as small as a search's.
    const bool merging = graph != &ticking;
    // Where only equal zones are one node, zones are kept apart by their hash too: a discrete state
    // may have many thousands.
    const uint64_t hash =
        merging ? discreteHash(*state) : discreteHash(*state) * 1000003u + state->getZone().hash();
    if (in.buckets.empty()) in.buckets.assign(1024, noNode);
    const auto bucketOf = [&in](uint64_t of) { return (of ^ of >> 29) & (in.buckets.size() - 1); };
    uint32_t first = in.buckets[bucketOf(hash)];
    while (first != noNode && (in.hashes[first] != hash || !in.nodes[first]->equalsDiscrete(*state)))
        first = in.nextInBucket[first];
    const auto node = static_cast<uint32_t>(in.nodes.size());
    if (first != noNode) {
        covered.clear();
        for (uint32_t other = in.newestListed[first]; other != noNode; other = in.olderListed[other]) {
            const dbm::Relation relation = state->getZone().relation(in.nodes[other]->getZone());
            if (merging ? (relation & dbm::Subset) != 0 : relation == dbm::Equal) {
                state->release();
                return other;
            }
            if (merging && relation == dbm::Superset) covered.push_back(other);
        }
        for (const uint32_t other : covered) {
            // A node not expanded yet that the new one covers leads to it instead: the new one's
            // successors hold its successors' runs.
            if (other >= expandedUpTo && in.coveredBy[other] == noNode) in.coveredBy[other] = node;
            // A zone inside it is inside the new one too: look-ups need not see it again.
            for (uint32_t* link = &in.newestListed[first]; *link != noNode; link = &in.olderListed[*link])
                if (*link == other) {
                    *link = in.olderListed[other];
                    break;
                }
        }
    }
    in.nodes.push_back(state);
    in.hashes.push_back(hash);
    in.coveredBy.push_back(noNode);
    in.nextInBucket.push_back(noNode);
    in.newestListed.push_back(noNode);
    in.olderListed.push_back(first == noNode ? noNode : in.newestListed[first]);
    if (first != noNode) {
        in.newestListed[first] = node;
        return node;
    }
    in.newestListed[node] = node;
    in.firstNodes.push_back(node);
    // Twice as many buckets as discrete states at most: the chains stay short.
    if (in.firstNodes.size() * 2 > in.buckets.size()) {
        in.buckets.assign(in.buckets.size() * 4, noNode);
        for (const uint32_t each : in.firstNodes) {
            in.nextInBucket[each] = in.buckets[bucketOf(in.hashes[each])];
            in.buckets[bucketOf(in.hashes[each])] = each;
        }
    } else {
        in.nextInBucket[node] = in.buckets[bucketOf(hash)];
        in.buckets[bucketOf(hash)] = node;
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
            waitingNodes = 0;
            if (found()) return true;
            if (done) return false;
            nextCheck *= 2;
        }
        if (depthFirst) {
            const uint32_t node = pending.back();
            pending.pop_back();
            waitingNodes = pending.size();
            expand(node);
            pushNew();
        } else {
            const uint32_t node = next++;
            expandedUpTo = next;
            waitingNodes = graph->nodes.size() - next;
            if (graph->coveredBy[node] == noNode)
                expand(node);
            else
                graph->arcs.push_back({node, graph->coveredBy[node], 0, 0, 0, false});
        }
    }
}

bool UnboundedClockProof::denotesTested(const SymbolicState& state, const Entry& entry) const {
    if (entry.denotation == nullptr) return true;
    const OwnedState probeState(state.clone());
    return entry.denotation->evaluate(*probeState) == testedClocks[entry.first];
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

int32_t UnboundedClockProof::carrierBefore(const Arc& arc, const Entry& entry, uint32_t after) const {
    const uint32_t bit = entry.first + after;
    if (arc.copies != 0)
        for (const auto& [target, source] : copyTable[arc.copies]) {
            if (target != testedClocks[bit]) continue;
            for (uint32_t carrier = 0; carrier < entry.width; ++carrier)
                if (testedClocks[entry.first + carrier] == source) return static_cast<int32_t>(carrier);
            return -1;
        }
    return (arc.assigned >> bit & 1) != 0 ? -1 : static_cast<int32_t>(after);
}

bool UnboundedClockProof::carriesOn(const Arc& arc) const {
    if (followed == nullptr) return true;
    for (uint32_t after = 0; after < followed->width; ++after) {
        if ((followedCarriers >> after & 1) == 0) continue;
        const int32_t before = carrierBefore(arc, *followed, after);
        if (before >= 0 && (followedCarriers >> before & 1) != 0) return true;
    }
    return false;
}

template <typename Visit>
void UnboundedClockProof::forEachPairArc(const Graph& which, const Entry& entry, Visit visit) const {
    for (const Arc& arc : which.arcs)
        for (uint32_t after = 0; after < entry.width; ++after) {
            const int32_t before = carrierBefore(arc, entry, after);
            if (before >= 0)
                visit(arc, arc.from * entry.width + static_cast<uint32_t>(before),
                      arc.to * entry.width + after);
        }
}

UnboundedClockProof::Adjacency UnboundedClockProof::pairArcs(const Graph& which, const Entry& entry,
                                                             bool reversed,
                                                             const std::vector<bool>* keptPairs) const {
    const auto count = static_cast<uint32_t>(which.nodes.size()) * entry.width;
    Adjacency adjacency;
    adjacency.offsets.assign(count + 1, 0);
    const auto kept = [&](uint32_t from, uint32_t to) {
        return keptPairs == nullptr || ((*keptPairs)[from] && (*keptPairs)[to]);
    };
    forEachPairArc(which, entry, [&](const Arc&, uint32_t from, uint32_t to) {
        if (kept(from, to)) ++adjacency.offsets[(reversed ? to : from) + 1];
    });
    for (uint32_t pair = 0; pair < count; ++pair)
        adjacency.offsets[pair + 1] += adjacency.offsets[pair];
    adjacency.targets.resize(adjacency.offsets[count]);
    std::vector<uint32_t> filled(adjacency.offsets.begin(), adjacency.offsets.end() - 1);
    forEachPairArc(which, entry, [&](const Arc&, uint32_t from, uint32_t to) {
        if (kept(from, to)) adjacency.targets[filled[reversed ? to : from]++] = reversed ? from : to;
    });
    return adjacency;
}

std::vector<bool> UnboundedClockProof::leadingTo(const Graph& which, const Entry& entry,
                                                 std::vector<bool>& satisfying, Expression* condition) const {
    const auto count = static_cast<uint32_t>(which.nodes.size());
    for (size_t node = satisfying.size(); node < count; ++node)
        satisfying.push_back(satisfiesSomewhere(*which.nodes[node], condition));
    // Backwards from the goals, where the queried clock (the first carrier) holds its own value.
    const uint32_t width = entry.width;
    std::vector<bool> leads(static_cast<size_t>(count) * width, false);
    std::vector<uint32_t> pending;
    for (uint32_t node = 0; node < count; ++node)
        if (satisfying[node] && denotesTested(*which.nodes[node], entry)) {
            leads[node * width] = true;
            pending.push_back(node * width);
        }
    const Adjacency predecessors = pairArcs(which, entry, true, nullptr);
    while (!pending.empty()) {
        const uint32_t pair = pending.back();
        pending.pop_back();
        for (uint32_t at = predecessors.offsets[pair]; at < predecessors.offsets[pair + 1]; ++at) {
            const uint32_t from = predecessors.targets[at];
            if (!leads[from]) {
                leads[from] = true;
                pending.push_back(from);
            }
        }
    }
    return leads;
}

std::vector<uint32_t> UnboundedClockProof::componentsOf(const Graph& which, const Entry& entry,
                                                        uint32_t& components,
                                                        const std::vector<bool>* kept) const {
    // Tarjan's algorithm, iterative so that long chains do not exhaust the call stack.
    const Adjacency out = pairArcs(which, entry, false, kept);
    const auto count = static_cast<uint32_t>(out.offsets.size() - 1);
    constexpr uint32_t unvisited = UINT32_MAX;
    std::vector<uint32_t> index(count, unvisited), low(count, 0), component(count, unvisited);
    std::vector<bool> onStack(count, false);
    std::vector<uint32_t> stack;
    uint32_t nextIndex = 0;
    components = 0;
    // (pair, position of its next arc)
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

uint64_t UnboundedClockProof::stoppedClocks(const SymbolicState& state) {
    System& system = *state.getSystem();
    std::vector<uint32_t> rates(static_cast<size_t>(2 * system.clockRateWords()));
    const OwnedState probe(state.clone());
    system.checkClockRates(*probe, rates.data());
    uint64_t stopped = 0;
    for (uint32_t clock = 1; clock < 64 && clock / 32 < static_cast<uint32_t>(system.clockRateWords());
         ++clock)
        if ((rates[clock / 32] >> (clock % 32) & 1) != 0) stopped |= uint64_t{1} << clock;
    return stopped;
}

std::vector<bool> UnboundedClockProof::cycleNodes(const Entry& entry, const std::vector<bool>& leads,
                                                  const std::vector<uint64_t>& bounded,
                                                  const std::vector<uint64_t>* stopped,
                                                  const std::vector<bool>* waits) const {
    // The components of the pairs left, less each time the pairs at nodes bounding a clock their
    // component never assigns are dropped, until none is.
    const uint32_t width = entry.width;
    const size_t pairs = leads.size();
    std::vector<bool> left(leads);
    std::vector<uint32_t> component;
    std::vector<bool> cyclic;
    for (bool dropped = true; dropped;) {
        uint32_t components = 0;
        component = componentsOf(plain, entry, components, &left);
        cyclic.assign(components, false);
        // Waiting for ever is a cycle of its own.
        if (waits != nullptr)
            for (size_t pair = 0; pair < pairs; ++pair)
                if (left[pair] && (*waits)[pair / width]) cyclic[component[pair]] = true;
        // A clock assigned in the component, or stopped in one of its nodes, may stay below its bound.
        std::vector<uint64_t> assigned(components, 0);
        forEachPairArc(plain, entry, [&](const Arc& arc, uint32_t from, uint32_t to) {
            if (!left[from] || !left[to] || component[from] != component[to]) return;
            cyclic[component[from]] = true;
            assigned[component[from]] |= arc.clocks;
        });
        if (stopped != nullptr)
            for (size_t pair = 0; pair < pairs; ++pair)
                if (left[pair]) assigned[component[pair]] |= (*stopped)[pair / width];
        dropped = false;
        for (size_t pair = 0; pair < pairs; ++pair) {
            if (!left[pair]) continue;
            const uint32_t of = component[pair];
            if (!cyclic[of] || (bounded[pair / width] & ~assigned[of]) != 0) {
                left[pair] = false;
                dropped = true;
            }
        }
    }
    return left;
}

bool UnboundedClockProof::ticksOnCycle(const std::vector<bool>& mayCycle, const Entry& entry,
                                       Expression* condition) {
    if (!rates) return ticksOnCycle(mayCycle, entry, -1, condition);
    // The tick runs at the rate of the clock holding the value: with rates the value is followed
    // round a cycle on each clock alone.
    for (uint32_t carrier = 0; carrier < entry.width; ++carrier)
        if (ticksOnCycle(mayCycle, entry, static_cast<int32_t>(carrier), condition)) return true;
    return false;
}

bool UnboundedClockProof::ticksOnCycle(const std::vector<bool>& mayCycle, const Entry& entry, int32_t carrier,
                                       Expression* condition) {
    const uint32_t width = entry.width;
    const uint64_t carriers = carrier < 0 ? everyCarrier(entry.width) : uint64_t{1} << carrier;
    // Where a single carrier is followed, the pairs of the others stay out of every component.
    std::vector<bool> kept;
    const auto keep = [&](size_t pair) { return (carriers >> (pair % width) & 1) != 0; };
    const auto cycles = [&](uint32_t node) {
        for (uint32_t each = 0; each < width; ++each)
            if (mayCycle[node * width + each] && keep(each)) return true;
        return false;
    };
    graph = &ticking;
    tickClock = plain.nodes.front()->getZone().getDimension();
    followed = &entry;
    followedCarriers = carriers;
    // The tick clock runs at the rate of the clock followed: a tick is a time unit of its growth.
    System* const system = plain.nodes.front()->getSystem();
    system->observerRate = testedClocks[entry.first + static_cast<uint32_t>(std::max(carrier, 0))];
    // Every clock keeps its place; t comes last, free. Each node that may lie on a cycle starts the
    // graph, and bounds it: a successor that meets none of them is left out, since a run round a
    // cycle letting time pass stays inside them.
    std::vector<int32_t> map(tickClock + 1);
    for (uint32_t clock = 0; clock < tickClock; ++clock)
        map[clock] = static_cast<int32_t>(clock);
    map[tickClock] = -1;
    withTick.assign(plain.nodes.size(), dbm::fed_t());
    for (uint32_t node = 0; node < plain.nodes.size(); ++node) {
        if (!cycles(node)) continue;
        SymbolicState* start = plain.nodes[node]->clone();
        dbm::copyMapped(start->getZone(), map.data(), tickClock + 1);
        withTick[node] = start->getZone();
        cycleZones[discreteHash(*start)].push_back(node);
        nodeOf(start);
    }
    // As the graph grows, one pair of each component holding a tick, without t, starts a search for
    // the condition: every arc of this graph carries the value on, so a run may go round the cycle
    // as often as it likes before. A pair searched from once is not searched from again.
    std::vector<bool> searched;
    const bool proven = explore([&] {
        const size_t pairs = ticking.nodes.size() * width;
        kept.resize(pairs);
        for (size_t pair = 0; pair < pairs; ++pair)
            kept[pair] = keep(pair);
        uint32_t components = 0;
        const std::vector<uint32_t> component = componentsOf(ticking, entry, components, &kept);
        std::vector<bool> ticks(components, false);
        forEachPairArc(ticking, entry, [&](const Arc& arc, uint32_t from, uint32_t to) {
            if (arc.tick && kept[from] && component[from] == component[to]) ticks[component[from]] = true;
        });
        searched.resize(pairs, false);
        std::vector<std::pair<SymbolicState*, uint32_t>> starts;
        for (uint32_t pair = 0; pair < pairs; ++pair) {
            if (!ticks[component[pair]]) continue;
            ticks[component[pair]] = false;
            if (searched[pair]) continue;
            searched[pair] = true;
            SymbolicState* onCycle = ticking.nodes[pair / width]->clone();
            dbm::copyMapped(onCycle->getZone(), map.data(), tickClock);
            starts.emplace_back(onCycle, pair % width);
        }
        return reachedFrom(starts, entry, condition);
    });
    clear(ticking);
    withTick.clear();
    cycleZones.clear();
    system->observerRate = -1;
    graph = &plain;
    tickClock = 0;
    followed = nullptr;
    return proven;
}

bool UnboundedClockProof::reachedFrom(const std::vector<std::pair<SymbolicState*, uint32_t>>& starts,
                                      const Entry& entry, Expression* condition) {
    if (starts.empty()) return false;
    Graph* const building = graph;
    const uint32_t buildingTick = tickClock;
    const Entry* const buildingFollowed = followed;
    const uint64_t buildingCarriers = followedCarriers;
    graph = &reach;
    tickClock = 0;
    // The value may move on to any of its carriers before it reaches the queried clock.
    followed = &entry;
    followedCarriers = everyCarrier(entry.width);
    std::vector<uint32_t> startPairs;
    for (const auto& [start, carrier] : starts)
        startPairs.push_back(nodeOf(start) * entry.width + carrier);
    std::vector<bool> satisfying;
    const bool reached = explore([&] {
        const std::vector<bool> leads = leadingTo(reach, entry, satisfying, condition);
        return std::any_of(startPairs.begin(), startPairs.end(), [&](uint32_t pair) { return leads[pair]; });
    });
    clear(reach);
    graph = building;
    tickClock = buildingTick;
    followed = buildingFollowed;
    followedCarriers = buildingCarriers;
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
    std::vector<bool> may(entries.size(), false);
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
    for (size_t each = 0; each < entries.size(); ++each) {
        const Entry& entry = entries[each];
        const std::vector<bool> leads = leadingTo(plain, entry, satisfying, condition);
        for (size_t pair = 0; pair < leads.size() && !may[each]; ++pair)
            may[each] = leads[pair] && diverges[pair / entry.width];
        if (!may[each]) {
            const std::vector<bool> mayCycle = cycleNodes(entry, leads, bounded, nullptr, nullptr);
            may[each] = std::find(mayCycle.begin(), mayCycle.end(), true) != mayCycle.end();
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
    entries.clear();
    for (const TestedClock& each : tested) {
        const std::vector<int32_t> carried = carriersOf(*start.getSystem(), each.clock);
        entries.push_back({static_cast<uint32_t>(testedClocks.size()), static_cast<uint32_t>(carried.size()),
                           each.denotation});
        testedClocks.insert(testedClocks.end(), carried.begin(), carried.end());
    }
    copying = testedClocks.size() > entries.size();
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
    rates = start.getSystem()->hasClockRates;
    const std::vector<bool> may =
        differences.empty() && !rates ? mayGrow(start, condition) : std::vector<bool>(entries.size(), true);
    std::vector<bool> grows(entries.size(), false);
    if (std::find(may.begin(), may.end(), true) == may.end()) return grows;
    startGraph(start);
    if (plain.nodes.empty()) return grows;
    // The first graph tells where cycles may lie. Each cycle found in a part of it is one of runs, so
    // the clocks are tested as it doubles, and a proof often comes long before it is whole; only the
    // last test, on the whole graph, is complete.
    std::vector<bool> diverges;
    std::vector<uint64_t> bounded;
    std::vector<uint64_t> stopped;
    std::vector<bool> satisfying;
    explore([&] {
        for (size_t node = diverges.size(); node < plain.nodes.size(); ++node) {
            diverges.push_back(timeDiverges(*plain.nodes[node]));
            bounded.push_back(boundedClocks(*plain.nodes[node]));
            if (rates) stopped.push_back(stoppedClocks(*plain.nodes[node]));
        }
        for (size_t each = 0; each < entries.size(); ++each) {
            if (!may[each] || grows[each]) continue;
            const Entry& entry = entries[each];
            const std::vector<bool> leads = leadingTo(plain, entry, satisfying, condition);
            if (rates) {
                grows[each] =
                    ticksOnCycle(cycleNodes(entry, leads, bounded, &stopped, &diverges), entry, condition);
                continue;
            }
            // Waiting for ever where time passes for ever is the simplest cycle: no tick clock needed.
            // Once every clock is beyond its constant, all valuations of the zone are alike.
            std::vector<std::pair<SymbolicState*, uint32_t>> waits;
            for (size_t pair = 0; pair < leads.size(); ++pair)
                if (leads[pair] && diverges[pair / entry.width])
                    if (SymbolicState* beyond = beyondBounds(*plain.nodes[pair / entry.width]))
                        waits.emplace_back(beyond, pair % entry.width);
            grows[each] = reachedFrom(waits, entry, condition) ||
                          ticksOnCycle(cycleNodes(entry, leads, bounded, nullptr, nullptr), entry, condition);
        }
        for (size_t each = 0; each < entries.size(); ++each)
            if (may[each] && !grows[each]) return false;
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
    followed = nullptr;
}
