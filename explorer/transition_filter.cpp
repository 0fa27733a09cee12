/*
 * Turns one symbolic state into a stream of candidate transitions for the next stage. The put
 * method first scans the current location of each process, emits internal edges at once and files
 * synchronising edges into per-channel sender and receiver lists. It then walks the channels and
 * combines those lists into handshakes or broadcasts. The lists and the edge buffer are members
 * laid out by start, which must run after the System is set and before the first put.
 */
#include "explorer/transition_filter.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "explorer/combination_count.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"

namespace {

// |value| without overflow for the most negative value.
uint64_t channelNumber(int32_t value) {
    // Widening comes before the negation: 2147483648 does not fit in int32_t but does in int64_t.
    return static_cast<uint64_t>(value < 0 ? -static_cast<int64_t>(value) : value);
}

int32_t processOf(const Edge* edge) {
    return edge->getProcess()->getIndex();
}

}  // namespace

void TransitionFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SYSTEM) system = static_cast<System*>(value);
}

void TransitionFilter::start() {
    if (!system) throw Bug("The transition filter was started without a System");
    const std::vector<ProcessHandle>& processes = system->getStaticProcesses();
    processCount = static_cast<uint32_t>(processes.size());
    channelCount = static_cast<uint32_t>(ChannelRegistry::size());
    const uint32_t listCount = 2 * channelCount;

    // The capacity of a list is the sum over processes of the most edges one location of the
    // process has on it: at most that many can be enabled together.
    std::vector<uint32_t> capacity(listCount, 0);
    // Two scratch tables are reused: locationCount is cleared per location and processMaximum per
    // process. If locations with 2 and 3 edges on one list belong to one process and another
    // process has at most 1, the capacity is 3 + 1 = 4.
    std::vector<uint32_t> processMaximum(listCount, 0);
    std::vector<uint32_t> locationCount(listCount, 0);
    for (const ProcessHandle& process : processes) {
        std::fill(processMaximum.begin(), processMaximum.end(), 0);
        for (const Location* location : process->getLocations()) {
            std::fill(locationCount.begin(), locationCount.end(), 0);
            for (const EdgeHandle& edge : process->getOutgoing(location->getIndex()))
                for (int32_t value : edge->getChannels()) {
                    // Zero marks an internal edge, which needs no slot. A number above
                    // channelCount has no list; should an edge evaluate to one later, the scan
                    // throws.
                    if (value == 0 || channelNumber(value) > channelCount) continue;
                    const auto channel = static_cast<uint32_t>(channelNumber(value));
                    // With channelCount 3, value 2 counts towards list 1 and value -2 towards list
                    // 3 + 2 - 1 = 4.
                    ++locationCount[value > 0 ? channel - 1 : channelCount + channel - 1];
                }
            for (uint32_t list = 0; list < listCount; ++list)
                processMaximum[list] = std::max(processMaximum[list], locationCount[list]);
        }
        for (uint32_t list = 0; list < listCount; ++list)
            capacity[list] += processMaximum[list];
    }

    size_t slots = 0;
    for (uint32_t list = 0; list < listCount; ++list)
        slots += capacity[list];
    edgeSlots.assign(std::max<size_t>(slots, 1), nullptr);
    // The extra entry gives the last list an upper limit too, so append can compare against
    // listBegin[list + 1] for every list.
    listBegin.assign(listCount + 1, nullptr);
    listEnd.assign(listCount, nullptr);
    // The list tables hold raw pointers into edgeSlots, so the buffer must not be resized without
    // rebuilding them.
    const Edge** cursor = edgeSlots.data();
    for (uint32_t list = 0; list < listCount; ++list) {
        listBegin[list] = cursor;
        listEnd[list] = cursor;
        cursor += capacity[list];
    }
    listBegin[listCount] = cursor;
    // A broadcast needs at most one edge per process plus the terminating null; a handshake needs
    // 3 entries, which processCount + 1 would not reach with a single process.
    transitionEdges.assign(std::max<size_t>(processCount + 1, 3), nullptr);
    receiverRuns.assign(processCount, ReceiverRun{nullptr, 0, 0});
}

void TransitionFilter::append(uint32_t list, const Edge* edge) {
    // A full list ends where the next begins, so writing on would overwrite the next list's first
    // edge.
    if (listEnd[list] == listBegin[list + 1])
        throw Bug("The transition filter met a synchronisation outside the edge's channel set");
    *listEnd[list]++ = edge;
}

bool TransitionFilter::emit(SymbolicState* state) {
    Successor successor{state, transitionEdges.data(), nullptr};
    return next->put(&successor);
}

bool TransitionFilter::put(SymbolicState* state) {
    bool markerPassed = false;
    try {
        const bool committed = state->isCommitted(-1);
        collectAndEmitInternal(state, committed);
        for (uint32_t channel = 1; channel <= channelCount; ++channel) {
            if (listEnd[channel - 1] == listBegin[channel - 1]) continue;
            const ChannelRegistry::Entry& entry = ChannelRegistry::entry(static_cast<int32_t>(channel));
            // A broadcast can fire with no receiver at all, so only a handshake requires a
            // non-empty receiver list.
            if (entry.broadcast)
                emitBroadcasts(state, static_cast<int32_t>(channel), committed);
            else if (listEnd[channelCount + channel - 1] != listBegin[channelCount + channel - 1])
                emitHandshakes(state, static_cast<int32_t>(channel), committed);
        }
        transitionEdges[0] = nullptr;
        // Set before the marker is emitted: if that call throws, the handler below must not
        // release a state already passed on.
        markerPassed = true;
        return emit(state);
    } catch (...) {
        if (!markerPassed) state->release();
        throw;
    }
}

void TransitionFilter::collectAndEmitInternal(SymbolicState* state, bool committed) {
    // Moving the ends back empties the lists; stale pointers stay in the slots but lie outside
    // every range.
    for (uint32_t list = 0; list < 2 * channelCount; ++list)
        listEnd[list] = listBegin[list];
    const std::vector<ProcessHandle>& processes = system->getStaticProcesses();
    // Scanning in ascending process order keeps the edges of one process adjacent in each list,
    // which emitBroadcasts relies on to group receivers.
    for (uint32_t process = 0; process < processCount; ++process) {
        const Location* location = state->getLocation(static_cast<int32_t>(process));
        for (const EdgeHandle& handle : processes[process]->getOutgoing(location->getIndex())) {
            const Edge* edge = handle.get();
            if (!edge->evaluateGuard(*state)) continue;
            const int32_t value = edge->evaluateSync(*state);
            // Asked before internal edges are split off, so a subclass also decides about value 0.
            if (!acceptsSynchronisation(value)) continue;
            if (value == 0) {
                // Only internal edges can be dropped here. A synchronising edge from an
                // uncommitted location is kept, because its partner may be in a committed one.
                if (committed && !location->isCommitted()) continue;
                transitionEdges[0] = edge;
                transitionEdges[1] = nullptr;
                emit(state);
                continue;
            }
            if (channelNumber(value) > channelCount)
                throw Bug("The transition filter met a synchronisation on an unknown channel");
            const auto channel = static_cast<uint32_t>(channelNumber(value));
            append(value > 0 ? channel - 1 : channelCount + channel - 1, edge);
        }
    }
}

void TransitionFilter::emitHandshakes(SymbolicState* state, int32_t channel, bool committed) {
    const uint32_t senders = static_cast<uint32_t>(channel) - 1;
    const uint32_t receivers = channelCount + senders;
    for (const Edge** sender = listBegin[senders]; sender != listEnd[senders]; ++sender) {
        const int32_t senderProcess = processOf(*sender);
        const bool senderCommitted = state->getLocation(senderProcess)->isCommitted();
        for (const Edge** receiver = listBegin[receivers]; receiver != listEnd[receivers]; ++receiver) {
            const int32_t receiverProcess = processOf(*receiver);
            // A process cannot synchronise with itself. Senders in processes 0 and 1 with
            // receivers in 1 and 2 give three pairs: 0-1, 0-2 and 1-2.
            if (receiverProcess == senderProcess) continue;
            if (committed && !senderCommitted && !state->getLocation(receiverProcess)->isCommitted())
                continue;
            transitionEdges[0] = *sender;
            transitionEdges[1] = *receiver;
            transitionEdges[2] = nullptr;
            emit(state);
        }
    }
}

void TransitionFilter::emitBroadcasts(SymbolicState* state, int32_t channel, bool committed) {
    const uint32_t senders = static_cast<uint32_t>(channel) - 1;
    const uint32_t receivers = channelCount + senders;
    for (const Edge** sender = listBegin[senders]; sender != listEnd[senders]; ++sender) {
        const int32_t senderProcess = processOf(*sender);
        // The receiver list is in process order, so each other process's receivers form one run.
        uint32_t runCount = 0;
        bool involvesCommitted = state->getLocation(senderProcess)->isCommitted();
        for (const Edge** receiver = listBegin[receivers]; receiver != listEnd[receivers];) {
            const int32_t process = processOf(*receiver);
            const Edge** runEnd = receiver;
            while (runEnd != listEnd[receivers] && processOf(*runEnd) == process)
                ++runEnd;
            if (process != senderProcess) {
                receiverRuns[runCount++] = ReceiverRun{receiver, static_cast<uint32_t>(runEnd - receiver), 0};
                // Every run supplies an edge to each combination, so one test per sender settles
                // the committed rule for all its combinations.
                involvesCommitted = involvesCommitted || state->getLocation(process)->isCommitted();
            }
            receiver = runEnd;
        }
        if (committed && !involvesCommitted) continue;

        // Starting from 1 lets a sender without receivers fire alone, as a single combination.
        uint32_t total = 1;
        // The product is checked before this sender emits anything, though transitions of earlier
        // senders may already have gone out.
        for (uint32_t run = 0; run < runCount; ++run)
            if (!multiplyCombinations(total, receiverRuns[run].count)) {
                std::ostringstream text;
                state->print(text, nullptr);
                const std::string stateText = text.str();
                throw SuccessorException(stateText.c_str(), ChannelRegistry::entry(channel).name.c_str(),
                                         "$Combinatorial_explosion_caused_overflow");
            }

        // A mixed-radix counter over the runs, the lowest process's digit varying fastest.
        transitionEdges[0] = *sender;
        transitionEdges[runCount + 1] = nullptr;
        // For runs of 2 and 3 edges, total is 6 and the digits go (0,0), (1,0), (0,1), (1,1),
        // (0,2), (1,2). A digit that reaches its count returns to 0 and carries into the next run.
        for (uint32_t combination = 0; combination < total; ++combination) {
            for (uint32_t run = 0; run < runCount; ++run)
                transitionEdges[run + 1] = receiverRuns[run].first[receiverRuns[run].digit];
            emit(state);
            for (uint32_t run = 0; run < runCount; ++run) {
                if (++receiverRuns[run].digit < receiverRuns[run].count) break;
                receiverRuns[run].digit = 0;
            }
        }
    }
}

// Both arguments are ignored; the new stage still needs its System through setProperty, or start
// throws.
pipeline::Connectable* createTransitionFilter(pipeline::StageRegistry&, const char*) {
    return new TransitionFilter();
}
