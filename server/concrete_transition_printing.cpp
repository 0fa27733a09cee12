#include "server/concrete_transition_printing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/dbm/federation_intersection.h"
#include "foundation/dbm/federation_union.h"
#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/concrete_broadcast_receivers.h"
#include "server/concrete_state_text.h"
#include "server/transition_printing.h"

namespace {

// `stopped`: the clocks that stand still in the concrete state (null: none).
bool findWindow(const dbm::fed_t& zone, const ConcreteState& state, const uint32_t* stopped,
                DelayWindow& window) {
    return zone.getDelays(state.getClockValuation().values, zone.getDimension(), &window.firstDelay,
                          &window.lastDelay, &window.lower, &window.lowerStrict, &window.upper,
                          &window.upperStrict, stopped);
}

// The stretches of delays in which the concrete clock values lie in the zone, earliest first, into
// `windows`; with `every` false the first alone. Each stretch after the first is the first stretch
// of the DBMs that the values enter only after the stretch before it has ended. A zone the values
// stay in from their first entry on costs no federation of its own.
void findWindows(const dbm::fed_t& zone, const ConcreteState& state, const uint32_t* stopped, bool every,
                 std::vector<DelayWindow>& windows) {
    windows.clear();
    const double* values = state.getClockValuation().values;
    const uint32_t dim = zone.getDimension();
    const auto entersAfter = [&](const dbm::matrix_t& matrix, double delay) {
        double entry;
        return matrix.getMinDelay(values, dim, &entry, nullptr, nullptr, stopped) && entry > delay;
    };
    dbm::fed_t remaining = zone;
    DelayWindow window;
    while (findWindow(remaining, state, stopped, window)) {
        windows.push_back(window);
        if (!every || std::isinf(window.lastDelay) ||
            std::none_of(remaining.begin(), remaining.end(),
                         [&](const dbm::matrix_t& matrix) { return entersAfter(matrix, window.lastDelay); }))
            break;
        dbm::fed_t later(dim);
        for (const dbm::matrix_t& matrix : remaining)
            if (entersAfter(matrix, window.lastDelay)) later |= matrix;
        remaining = later;
    }
}

bool isKeptWhole(const Edge& edge) {
    return edge.getClockGuard()->usesDouble();
}

// The window holds no delay.
bool startsAtOnce(const DelayWindow& window) {
    return window.firstDelay == 0 && !window.lowerStrict;
}

void writeWindow(std::ostream& out, const DelayWindow& window) {
    writeBound(out, window.lowerStrict, window.lower);
    writeBound(out, window.upperStrict, window.upper);
}

void writeNoDelay(std::ostream& out) {
    writeBound(out, false, 0);
    writeBound(out, false, 0);
}

// Narrows the zone by the clock guards of the edges but a broadcast's receivers, which the successor
// stage weighs one by one. False when a guard leaves nothing, when one kept whole does not hold on the
// concrete state, or when no delay brings the concrete clock values into what is left (none but no
// delay where a guard is kept whole).
bool mayBeTaken(const Edge* const* edges, int32_t synchronisation, SymbolicState& source,
                ConcreteState& state) {
    const bool broadcast = ChannelRegistry::isBroadcastSend(synchronisation);
    bool readOnState = false;
    for (const Edge* const* edge = edges; *edge != nullptr; ++edge) {
        if (broadcast && edge != edges && (*edge)->evaluateSync(source) < 1) continue;
        const bool whole = isKeptWhole(**edge);
        if (!(*edge)->evaluateClockGuard(source) || (whole && !(*edge)->evaluateClockGuard(state)))
            return false;
        readOnState |= whole;
    }
    StoppedClocks stopped(state, static_cast<uint32_t>(state.getClockValuation().total));
    DelayWindow window;
    return findWindow(source.getZone(), state, stopped.bits(), window) &&
           (!readOnState || startsAtOnce(window));
}

// Whether a process the broadcast leaves out could receive it by an edge whose guard is kept whole:
// the concrete state tells that it stays out at no delay only.
bool leavesOutWholeReceiver(const Edge* const* edges, ConcreteState& state) {
    const int32_t channel = edges[0]->evaluateSync(state);
    if (!ChannelRegistry::isBroadcastSend(channel)) return false;
    for (const ProcessHandle& process : state.getSystem()->getStaticProcesses()) {
        const Location* location = state.getLocation(process->getIndex());
        if (location == nullptr || !location->hasDoubleGuard || moves(edges, *process)) continue;
        for (const EdgeHandle& edge : process->getOutgoing(location->getIndex()))
            if (isKeptWhole(*edge) && edge->evaluateSync(state) == -channel) return true;
    }
    return false;
}

}  // namespace

bool ConcreteSourceFilter::put(Successor* successor) {
    if (successor == nullptr) {
        if (!running) return true;
        running = false;
        return next->put(nullptr);
    }
    SymbolicState* source = successor->state;
    try {
        const int32_t channel = successor->edges[0]->evaluateSync(*source);
        if ((ChannelRegistry::isBroadcastSend(channel) && !leaveOutFailingReceivers(*successor, channel)) ||
            !mayBeTaken(successor->edges, channel, *source, state)) {
            source->release();
            return false;
        }
        if (running && channel != synchronisation) next->put(nullptr);
        running = true;
        synchronisation = channel;
    } catch (...) {
        source->release();
        throw;
    }
    return next->put(successor);
}

bool ConcreteSourceFilter::leaveOutFailingReceivers(Successor& successor, int32_t channel) {
    kept.clear();
    bool leftOut = false;
    for (const Edge* const* edge = successor.edges; *edge != nullptr; ++edge) {
        if (edge == successor.edges || !isKeptWhole(**edge) || (*edge)->evaluateClockGuard(state)) {
            kept.push_back(*edge);
            continue;
        }
        if (!standsForLeftOut(**edge, channel, *successor.state)) return false;
        leftOut = true;
    }
    if (leftOut) {
        kept.push_back(nullptr);
        successor.edges = EdgeArrayPool::intern(kept.data());
    }
    return true;
}

bool ConcreteSourceFilter::standsForLeftOut(const Edge& receiver, int32_t channel, SymbolicState& source) {
    const Process& process = *receiver.getProcess();
    if (mustReceive(process, channel, state)) return false;
    for (const EdgeHandle& edge : process.getOutgoing(receiver.source->getIndex())) {
        if (edge.get() == &receiver) break;
        // The stages before this one offer every receiving edge kept whole, each in a transition of
        // its own: the first stands for them all.
        if (isKeptWhole(*edge) && edge->evaluateSync(source) == -channel && edge->evaluateGuard(source))
            return false;
    }
    return true;
}

PrintConcreteTransitionSink::PrintConcreteTransitionSink(System& system, ConcreteState& state,
                                                         std::ostream& out, bool everyStretch)
    : recordedSource(system.newSymbolicState()), state(state), out(out), everyStretch(everyStretch) {}

PrintConcreteTransitionSink::~PrintConcreteTransitionSink() {
    recordedSource->release();
}

bool PrintConcreteTransitionSink::put(Successor* successor) {
    if (successor == nullptr) return true;
    SymbolicState* target = successor->state;
    bool within;
    try {
        within = settle(*target);
        write(*successor, within ? target : nullptr);
    } catch (...) {
        target->release();
        throw;
    }
    target->release();
    return within;
}

bool PrintConcreteTransitionSink::settle(SymbolicState& target) {
    if (!target.isUrgentOrCommitted(-1) && !target.hasUrgentSynchronisation(-1, nullptr)) target.delay();
    return target.getSystem()->checkInvariants(target, nullptr);
}

void PrintConcreteTransitionSink::write(const Successor& successor, SymbolicState* target) {
    SymbolicState& source = *recordedSource;
    // A guard kept whole held on the zone: the concrete state says whether it holds, at no delay.
    bool readOnState = leavesOutWholeReceiver(successor.edges, state);
    for (const Edge* const* edge = successor.edges; *edge != nullptr; ++edge) {
        if (!isKeptWhole(**edge)) continue;
        if (!(*edge)->evaluateClockGuard(state)) return;
        readOnState = true;
    }
    StoppedClocks stopped(state, static_cast<uint32_t>(state.getClockValuation().total));
    const bool every = everyStretch && !readOnState;
    findWindows(source.getZone(), state, stopped.bits(), every, guards);
    if (guards.empty() || (readOnState && !startsAtOnce(guards.front()))) return;

    // The delays from which taking the transition reaches the target: the target zone taken back
    // through the edges, within the source. Each of their stretches lies in one stretch of the guards.
    reaching.clear();
    if (target != nullptr) {
        dbm::fed_t before = target->getZone();
        target->getSystem()->stepBack(*target, successor.edges, before, nullptr);
        before &= source.getZone();
        findWindows(before, state, stopped.bits(), every, reaching);
    }
    const bool delays = !readOnState && source.canDelay(static_cast<const char*>(nullptr));
    size_t next = 0;
    for (size_t g = 0; g < guards.size(); ++g) {
        // The first stretch that reaches the target and begins before the next guard stretch.
        const DelayWindow* reached = nullptr;
        const bool last = g + 1 == guards.size();
        for (; next < reaching.size() && (last || reaching[next].firstDelay < guards[g + 1].firstDelay);
             ++next)
            if (reached == nullptr) reached = &reaching[next];

        out << (EdgeArray::isControllable(successor.edges) ? "0 " : "1 ");
        if (readOnState)
            writeNoDelay(out);
        else
            writeWindow(out, guards[g]);
        if (reached != nullptr && delays)
            writeWindow(out, *reached);
        else if (reached != nullptr && startsAtOnce(*reached))
            writeNoDelay(out);
        else {
            writeBound(out, true, 0);
            writeBound(out, false, -1);
        }
        out << "0 ";
        writeTransition(out, successor.edges);
        out << "\n.\n ";
    }
}
