/*
 * Turns a symbolic state into transitions in which every process listing a shared channel has to
 * take part. put() first scans the enabled edges: those without a shared channel go out at once as
 * single-edge transitions, the others are collected per channel. emitChannel() then combines the
 * collected edges, one per participating process. All transitions of a state travel in the same
 * transitionEdges buffer, ended by a null pointer, and an empty transition closes the series.
 * start() must run first, since it finds the shared channels and sizes the buffers.
 */
#include "explorer/csp_transition_filter.h"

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

bool hasBit(const std::vector<uint32_t>& set, uint32_t bit) noexcept {
    const size_t word = bit / 32;
    // A set may be shorter than the channel range; a bit past its end counts as absent.
    return word < set.size() && (set[word] >> (bit % 32) & 1u) != 0;
}

}  // namespace

void CSPTransitionFilter::setProperty(const char* key, void* value) {
    TransitionFilter::setProperty(key, value);
    if (key == pipeline::property::SYSTEM) system = static_cast<System*>(value);
}

void CSPTransitionFilter::start() {
    if (!system) throw Bug("The transition filter was started without a System");
    const std::vector<ProcessHandle>& processes = system->getStaticProcesses();
    channelCount = static_cast<uint32_t>(ChannelRegistry::size());
    // Channel numbers run from 0 to channelCount, which takes channelCount + 1 bits: 31 channels
    // fit in one word, 32 need two.
    const size_t words = (static_cast<size_t>(channelCount) + 32) / 32;
    sharedCspChannels.assign(words, 0);
    std::vector<uint32_t> seen(words, 0);
    for (const ProcessHandle& process : processes) {
        const std::vector<uint32_t>& set = process->getCspChannels();
        for (size_t w = 0; w < set.size() && w < words; ++w) {
            // A channel becomes shared when a second process lists it. With the sets {1, 2} and
            // {2, 3}, only channel 2 is already in seen when the second set is read.
            sharedCspChannels[w] |= seen[w] & set[w];
            seen[w] |= set[w];
        }
    }
    // Room for the most edges each channel can have enabled at once: per process, the most one
    // location has on it.
    std::vector<size_t> capacity(channelCount + 1, 0);
    std::vector<size_t> processMaximum(channelCount + 1, 0);
    std::vector<size_t> locationCount(channelCount + 1, 0);
    for (const ProcessHandle& process : processes) {
        std::fill(processMaximum.begin(), processMaximum.end(), 0);
        for (const Location* location : process->getLocations()) {
            std::fill(locationCount.begin(), locationCount.end(), 0);
            for (const EdgeHandle& edge : process->getOutgoing(location->getIndex()))
                for (int32_t value : edge->getChannels())
                    if (value > 0 && static_cast<uint32_t>(value) <= channelCount)
                        ++locationCount[static_cast<size_t>(value)];
            // The maximum is taken over locations because a process is in one at a time; the sum
            // over processes follows below. Locations with 2 and 3 edges on a channel in one
            // process and 1 in another give room for 4.
            for (size_t k = 0; k <= channelCount; ++k)
                processMaximum[k] = std::max(processMaximum[k], locationCount[k]);
        }
        for (size_t k = 0; k <= channelCount; ++k)
            capacity[k] += processMaximum[k];
    }
    senders.resize(channelCount + 1);
    for (size_t k = 0; k <= channelCount; ++k) {
        senders[k].clear();
        senders[k].reserve(capacity[k]);
    }
    runs.clear();
    runs.reserve(processes.size());
    // The buffer must hold one edge per process and the closing null pointer.
    transitionEdges.assign(std::max<size_t>(processes.size() + 1, 3), nullptr);
}

bool CSPTransitionFilter::isShared(int32_t channel) const noexcept {
    return channel >= 1 && hasBit(sharedCspChannels, static_cast<uint32_t>(channel));
}

bool CSPTransitionFilter::emit(SymbolicState* state) {
    // The successor lives only for this call and its edge list is overwritten by later emissions.
    Successor successor{state, transitionEdges.data(), nullptr};
    return next->put(&successor);
}

bool CSPTransitionFilter::put(SymbolicState* state) {
    bool markerPassed = false;
    try {
        for (std::vector<const Edge*>& list : senders)
            list.clear();
        const bool committed = state->isCommitted(-1);
        bool someShared = false;
        const std::vector<ProcessHandle>& processes = system->getStaticProcesses();
        for (const ProcessHandle& process : processes) {
            const Location* location = state->getLocation(process->getIndex());
            for (const EdgeHandle& handle : process->getOutgoing(location->getIndex())) {
                const Edge* edge = handle.get();
                if (!edge->evaluateGuard(*state)) continue;
                const ExpressionHandle& sync = edge->getSync();
                // An edge without a synchronisation gets 0, which isShared() rejects, so it is
                // emitted alone.
                const int32_t value = sync ? sync->evaluate(*state) : 0;
                if (!isShared(value) || static_cast<uint32_t>(value) > channelCount) {
                    // In a committed state an edge may go alone only if it leaves a committed
                    // location. For shared channels the same test waits until emitChannel() knows
                    // all participants.
                    if (committed && !location->isCommitted()) continue;
                    transitionEdges[0] = edge;
                    transitionEdges[1] = nullptr;
                    emit(state);
                    continue;
                }
                senders[static_cast<size_t>(value)].push_back(edge);
                someShared = true;
            }
        }
        if (someShared)
            for (uint32_t channel = 1; channel <= channelCount; ++channel)
                if (!senders[channel].empty()) emitChannel(state, channel, committed);
        transitionEdges[0] = nullptr;
        // The flag is set before the call because the closing transition hands the state over. If
        // the next stage throws during it, releasing the state here as well would release it
        // twice.
        markerPassed = true;
        return emit(state);
    } catch (...) {
        if (!markerPassed) state->release();
        throw;
    }
}

void CSPTransitionFilter::emitChannel(SymbolicState* state, uint32_t channel, bool committed) {
    const std::vector<const Edge*>& list = senders[channel];
    runs.clear();
    for (uint32_t position = 0; position < list.size(); ++position) {
        const auto process = static_cast<uint32_t>(list[position]->getProcess()->getIndex());
        // The scan in put() goes process by process, so the edges of one process lie side by side.
        // Edges of processes 0, 0, 2 give two runs: process 0 from position 0 with count 2, and
        // process 2 from position 2 with count 1.
        if (runs.empty() || runs.back().process != process) runs.push_back({process, position, 0, 0});
        ++runs.back().count;
    }
    // Every process that lists the channel must take part.
    size_t run = 0;
    bool involvesCommitted = false;
    for (const ProcessHandle& process : system->getStaticProcesses()) {
        const auto index = static_cast<uint32_t>(process->getIndex());
        // The runs are in the order of the static processes, so one index moving along with the
        // loop is enough to match them.
        const bool takesPart = run < runs.size() && runs[run].process == index;
        if (takesPart) {
            involvesCommitted = involvesCommitted || state->getLocation(process->getIndex())->isCommitted();
            ++run;
        } else if (hasBit(process->getCspChannels(), channel)) {
            return;
        }
    }
    // In a committed state one participant in a committed location is enough for the whole
    // transition.
    if (committed && !involvesCommitted) return;

    // The product is complete before the first combination goes out, so an overflow throws without
    // emitting part of this channel's transitions.
    uint32_t total = 1;
    for (const Run& taking : runs)
        if (!multiplyCombinations(total, taking.count)) {
            std::ostringstream text;
            state->print(text, nullptr);
            const std::string stateText = text.str();
            throw SuccessorException(stateText.c_str(),
                                     ChannelRegistry::entry(static_cast<int32_t>(channel)).name.c_str(),
                                     "$Combinatorial_explosion_caused_overflow");
        }
    transitionEdges[runs.size()] = nullptr;
    for (uint32_t combination = 0; combination < total; ++combination) {
        for (size_t r = 0; r < runs.size(); ++r)
            transitionEdges[r] = list[runs[r].first + runs[r].digit];
        emit(state);
        // The digits count like an odometer whose first run turns fastest. Counts 2 and 3 give
        // (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), six combinations in all.
        for (Run& taking : runs) {
            if (++taking.digit < taking.count) break;
            taking.digit = 0;
        }
    }
}

pipeline::Connectable* createCSPTransitionFilter(pipeline::StageRegistry&, const char*) {
    return new CSPTransitionFilter();
}
