/*
 * Builds lists of the edges that write and read each variable and that send and receive on each
 * channel, then marks the locations that can be reached. setGoal resets the distances, turns the
 * variables the goal reads into seed edges and hands them to propagate, which lowers an edge's
 * distance and has collectNeeds list the edges to try next. isEnabled relies on the marks, so they
 * must be complete before a goal is set. Marks and distances are stored in the system's own
 * locations and edges, so two analyses of one system overwrite each other's results.
 */
#include "explorer/distance_analysis.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <limits>

#include "foundation/base/exceptions.h"
#include "runtime/channel_registry.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/variables.h"

namespace {

// One below the marker for unreachable, so a clamped sum still reads as a finite distance.
constexpr int32_t largestFinite = DistanceAnalysis::infinite - 1;

int32_t saturate(int64_t value) noexcept {
    if (value > largestFinite) return largestFinite;
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool isBroadcast(int32_t channel) {
    return ChannelRegistry::entry(channel).broadcast;
}

}  // namespace

int32_t readDistanceSetting(const char* name, int32_t fallback, bool allowNegative) {
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise look like a failure of this call.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || value > std::numeric_limits<int32_t>::max() ||
        value < std::numeric_limits<int32_t>::min() || (!allowNegative && value < 0))
        throw SystemException("Error reading \"%s\" variable", name);
    return static_cast<int32_t>(value);
}

// For instance, 2147483640 + 10 gives 2147483646, while infinite plus anything stays infinite. The
// sum is formed in 64 bits, so it cannot overflow before it is clamped.
int32_t DistanceAnalysis::add(int32_t a, int32_t b) noexcept {
    if (a == infinite || b == infinite) return infinite;
    return saturate(int64_t{a} + b);
}

// Negative weights are refused: with them the walk back along a cycle would improve forever.
DistanceAnalysis::DistanceAnalysis(System& system)
    : system(system),
      edgeDistance(readDistanceSetting("KALVEX_DIST_EDGE", 3, false)),
      processDistance(readDistanceSetting("KALVEX_DIST_PROC", 1, false)),
      processLDistance(readDistanceSetting("KALVEX_DIST_PROCL", 0, false)),
      processEDistance(readDistanceSetting("KALVEX_DIST_PROCE", 0, false)),
      analyseClocks(std::getenv("KALVEX_DIST_CLOCKS") != nullptr) {
    const std::vector<VariableHandle>& variables = system.getStaticVariables();
    // The lists must have their size, and clockVariables its entries, before the first
    // addExpression below, because isAnalysed checks an index against both.
    writers.resize(variables.size());
    readers.resize(variables.size());
    for (const VariableHandle& variable : variables)
        clockVariables.push_back(dynamic_cast<const ClockVariable*>(variable.get()) != nullptr);
    // Channel numbers index these lists directly, hence the extra slot; slot 0 stays empty because
    // channel 0 is skipped below.
    const auto channelSlots = static_cast<size_t>(ChannelRegistry::size()) + 1;
    senders.resize(channelSlots);
    receivers.resize(channelSlots);
    for (const ProcessHandle& process : system.getStaticProcesses()) {
        processes.push_back(process.get());
        // The marks outlive an analysis, and a location still marked from an earlier one would be
        // skipped by markReachableLocations without its edges being followed.
        for (Location* location : process->getLocations())
            if (location != nullptr) location->distanceMark = false;
        for (const EdgeHandle& edgeHandle : process->getEdges()) {
            Edge* edge = edgeHandle.get();
            addExpression(edge, edge->getGuard().get());
            if (analyseClocks) addExpression(edge, edge->getClockGuard().get());
            addExpression(edge, edge->getSync().get());
            addExpression(edge, edge->getAssignment().get());
            for (int32_t channel : edge->getChannels()) {
                // A positive channel is a send and a negative one a receive on the same number.
                // Negating in 64 bits keeps the smallest int32_t from overflowing.
                const auto number = static_cast<size_t>(channel > 0 ? channel : -int64_t{channel});
                if (channel == 0 || number >= channelSlots) continue;
                EdgeList& side = channel > 0 ? senders[number] : receivers[number];
                if (side.empty() || side.back() != edge) side.push_back(edge);
            }
        }
    }
    markReachableLocations();
}

bool DistanceAnalysis::isAnalysed(int32_t variable) const noexcept {
    return variable >= 0 && static_cast<size_t>(variable) < writers.size() &&
           (analyseClocks || !clockVariables[static_cast<size_t>(variable)]);
}

// An unanalysed variable yields a shared empty list, so callers can loop over the result without a
// check of their own.
const DistanceAnalysis::EdgeList& DistanceAnalysis::writersOf(int32_t variable) const {
    static const EdgeList none;
    return isAnalysed(variable) ? writers[static_cast<size_t>(variable)] : none;
}

void DistanceAnalysis::addExpression(Edge* edge, Expression* expression) {
    if (expression == nullptr) return;
    // One edge's expressions are all entered before the next edge's, so comparing with the last
    // element is enough to keep an edge from being listed twice.
    auto enter = [edge](EdgeList& edges) {
        if (edges.empty() || edges.back() != edge) edges.push_back(edge);
    };
    for (int32_t variable : expression->getWrites())
        if (isAnalysed(variable)) enter(writers[static_cast<size_t>(variable)]);
    for (int32_t variable : expression->getReads())
        if (isAnalysed(variable)) enter(readers[static_cast<size_t>(variable)]);
}

// One usable channel is enough, and channel 0 counts as no synchronisation. A broadcast send needs
// no receiver, but a broadcast receive still needs a sender in another process whose source is
// marked.
bool DistanceAnalysis::isEnabled(const Edge& edge) const {
    if (edge.source == nullptr || !edge.source->distanceMark) return false;
    const Edge::ChannelSet& channels = edge.getChannels();
    if (channels.empty()) return true;
    for (int32_t channel : channels) {
        if (channel == 0) return true;
        const auto number = static_cast<size_t>(channel > 0 ? channel : -int64_t{channel});
        if (number >= senders.size()) continue;
        if (channel > 0 && isBroadcast(channel)) return true;
        for (const Edge* partner : channel > 0 ? receivers[number] : senders[number])
            if (partner->getProcess() != edge.getProcess() && partner->source->distanceMark) return true;
    }
    return false;
}

// Alternates two phases until neither adds a location. Say an edge receives on channel 5 and its
// sender's source is not marked yet: the edge waits in pending, and once the queue has run dry and
// that source is marked, the retry enables it and queues its target. The loop ends because a
// location is expanded once and each further round takes at least one edge out of pending.
void DistanceAnalysis::markReachableLocations() {
    std::deque<Location*> queue;
    for (Process* process : processes)
        if (process->initialLocation != nullptr) queue.push_back(process->initialLocation);
    EdgeList pending;
    for (;;) {
        while (!queue.empty()) {
            Location* location = queue.front();
            queue.pop_front();
            // Several edges may have queued the same location before it was marked.
            if (location->distanceMark) continue;
            location->distanceMark = true;
            const Process& process = *processes[static_cast<size_t>(location->getProcessIndex())];
            for (const EdgeHandle& edge : process.getOutgoing(location->getIndex())) {
                if (isEnabled(*edge)) {
                    queue.push_back(edge->target);
                } else {
                    pending.push_back(edge.get());
                }
            }
        }
        // A partner that became reachable may enable an edge seen before.
        EdgeList stillPending;
        for (Edge* edge : pending) {
            if (isEnabled(*edge)) {
                queue.push_back(edge->target);
            } else {
                stillPending.push_back(edge);
            }
        }
        if (queue.empty()) break;
        pending.swap(stillPending);
    }
}

// Going back to infinite lets the new goal be computed afresh, since propagate accepts only
// smaller values and would keep those of the previous goal. A null goal still resets everything.
bool DistanceAnalysis::setGoal(Expression* goal) {
    for (Process* process : processes) {
        for (Location* location : process->getLocations())
            if (location != nullptr) location->distance = infinite;
        for (const EdgeHandle& edge : process->getEdges())
            edge->distance = infinite;
    }
    if (goal == nullptr) return false;
    bool seedFound = false;
    const std::vector<VariableHandle>& variables = system.getStaticVariables();
    for (int32_t index : goal->getReads()) {
        if (index < 0 || static_cast<size_t>(index) >= variables.size()) continue;
        if (const auto* inLocation =
                dynamic_cast<const LocationVariable*>(variables[static_cast<size_t>(index)].get())) {
            const auto processIndex = static_cast<size_t>(inLocation->getProcess());
            if (processIndex >= processes.size()) continue;
            for (const EdgeHandle& edge :
                 processes[processIndex]->getIncoming(inLocation->getLocation()->getIndex()))
                propagate(edge.get(), 1);
            // A location the goal reads counts as a seed even if no enabled edge enters it.
            seedFound = true;
        } else if (!writersOf(index).empty()) {
            for (Edge* writer : writersOf(index))
                propagate(writer, 1);
            seedFound = true;
        }
    }
    return seedFound;
}

int32_t DistanceAnalysis::processPenalty(int32_t distance, const Process& process) const noexcept {
    // The products are formed in 64 bits and clamped, so large weights cannot wrap. With a
    // location weight of 2, a process of 5 locations adds 10 to the penalty.
    const int32_t perLocation =
        saturate(int64_t{processLDistance} * static_cast<int64_t>(process.getLocations().size()));
    const int32_t perEdge =
        saturate(int64_t{processEDistance} * static_cast<int64_t>(process.getEdges().size()));
    return add(add(add(distance, processDistance), perLocation), perEdge);
}

// Lists candidates without testing them; propagate drops those that are not enabled or not
// improved. With the default weights 3, 1, 0 and 0, an edge at distance 1 passes 4 to the edges
// entering its source, 2 to its synchronisation partners and 3 to the writers of what it reads.
// The penalty depends on the size of this edge's process, not the helper's.
void DistanceAnalysis::collectNeeds(const Edge& edge, int32_t distance) {
    const Process& process = *edge.getProcess();
    const int32_t viaProcess = add(distance, edgeDistance);
    for (const EdgeHandle& entering : process.getIncoming(edge.source->getIndex()))
        pendingCalls.emplace_back(entering.get(), viaProcess);
    const int32_t viaChannel = processPenalty(distance, process);
    // A variable's writer is charged the help of another process twice.
    const int32_t viaVariable = processPenalty(viaChannel, process);
    // The target's invariant is included because it must hold on arrival, so the edge also depends
    // on whoever writes the variables it reads.
    const Expression* needs[] = {edge.getGuard().get(), edge.getClockGuard().get(), edge.getSync().get(),
                                 edge.getAssignment().get(),
                                 edge.target != nullptr ? edge.target->getInvariant().get() : nullptr};
    for (const Expression* expression : needs) {
        if (expression == nullptr) continue;
        for (int32_t variable : expression->getReads())
            for (Edge* writer : writersOf(variable))
                if (writer->getProcess() != &process) pendingCalls.emplace_back(writer, viaVariable);
    }
    for (int32_t channel : edge.getChannels()) {
        const auto number = static_cast<size_t>(channel > 0 ? channel : -int64_t{channel});
        if (channel == 0 || number >= senders.size()) continue;
        // A broadcast send can go ahead alone, so it passes nothing on to its receivers.
        if (channel > 0 && isBroadcast(channel)) continue;
        for (Edge* partner : channel < 0 ? senders[number] : receivers[number])
            if (partner->getProcess() != &process) pendingCalls.emplace_back(partner, viaChannel);
    }
}

// Depth first, as a recursion over the needs of each improved edge would go, on an explicit stack:
// each open edge owns the calls [begin, end) of pendingCalls, and `next` is the one to make now.
void DistanceAnalysis::propagate(Edge* edge, int32_t distance) {
    struct Frame {
        size_t begin;
        size_t next;
        size_t end;
    };
    std::vector<Frame> frames;
    auto enter = [&](Edge* callee, int32_t calleeDistance) {
        // Equal distances stop here too. With a weight of zero, a cycle of edges would otherwise
        // hand the same distance round forever.
        if (callee->distance <= calleeDistance || !isEnabled(*callee)) return;
        callee->distance = calleeDistance;
        // The location keeps the latest improvement of any of its outgoing edges.
        callee->source->distance = calleeDistance;
        // The new calls go on top of those of the edges still open, and are cut off again at begin
        // once this edge is done.
        const size_t begin = pendingCalls.size();
        collectNeeds(*callee, calleeDistance);
        frames.push_back(Frame{begin, begin, pendingCalls.size()});
    };
    enter(edge, distance);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.end) {
            pendingCalls.resize(top.begin);
            frames.pop_back();
            continue;
        }
        // The pair is copied and next advanced before enter runs, because enter may grow both
        // vectors and leave top and references into pendingCalls dangling.
        const auto [callee, calleeDistance] = pendingCalls[top.next++];
        enter(callee, calleeDistance);
    }
}
