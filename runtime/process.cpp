/*
 * Turns one automaton's locations and edges into per-location lookup structures and clock bounds.
 * finalise drives the work in a fixed order: channel sets are initialised, wire files each edge
 * under its endpoints and records its channels, a depth-first search follows the resulting
 * outgoing lists, and local bounds are collected before being spread backwards. A location's index
 * doubles as its position in the per-location vectors, so it must match its slot. Since wire
 * appends, finalising a process twice would list its edges twice.
 */
#include "runtime/process.h"

#include <algorithm>
#include <utility>

#include "runtime/channel_registry.h"
#include "runtime/extrapolation_info.h"
#include "runtime/location.h"
#include "runtime/system.h"

namespace {

// The first declaration sizes the set for the channels registered then.
void addChannel(std::vector<uint32_t>& set, int32_t channel) {
    // A channel number is used directly as its bit, so bits 0 to size() must fit, hence + 32 and
    // not + 31: 32 channels give (32 + 32) / 32 = 2 words, and channel 32 lands in the second.
    if (set.empty()) set.assign((static_cast<size_t>(ChannelRegistry::size()) + 32) / 32, 0);
    const size_t word = static_cast<size_t>(channel) / 32;
    // A channel registered after the set was sized makes it grow: channel 70 needs word 2, bit 6.
    if (word >= set.size()) set.resize(word + 1, 0);
    set[word] |= 1u << (static_cast<uint32_t>(channel) % 32);
}

}  // namespace

// Slots start null and must all be filled through setLocation before finalise, which dereferences
// each one.
Process::Process(uint32_t locationCount, std::string name)
    : name(std::move(name)),
      locations(locationCount, nullptr),
      outgoing(locationCount),
      incoming(locationCount) {}

void Process::setLocation(int32_t i, Location* location) {
    locations.at(static_cast<size_t>(i)) = location;
}

void Process::addInputChannel(int32_t channel) {
    addChannel(inputChannels, channel);
}

void Process::addOutputChannel(int32_t channel) {
    addChannel(outputChannels, channel);
}

void Process::addCspChannel(int32_t channel) {
    addChannel(cspChannels, channel);
}

void Process::markLoopEntries(int32_t start, int32_t* colours) {
    // An explicit stack, visiting edges in the order of the recursive search, so that a long chain of
    // locations cannot overflow the call stack.
    struct Frame {
        int32_t location;
        size_t nextEdge;
    };
    std::vector<Frame> path;
    colours[start] = 1;
    path.push_back({start, 0});
    while (!path.empty()) {
        Frame& frame = path.back();
        const std::vector<EdgeHandle>& leaving = outgoing[static_cast<size_t>(frame.location)];
        if (frame.nextEdge == leaving.size()) {
            colours[frame.location] = 2;
            path.pop_back();
            continue;
        }
        // The edge counter advances before the push_back below, which may reallocate path and
        // leave frame dangling.
        Location* target = leaving[frame.nextEdge++]->target;
        const int32_t next = target->getIndex();
        if (colours[next] == 0) {
            colours[next] = 1;
            path.push_back({next, 0});
        } else if (colours[next] == 1) {
            // Colour 1 means the target is still on the path, so a self-loop marks its own
            // location. A target coloured 2 only joins a finished branch and stays unmarked.
            target->setLoopEntry(true);
        }
    }
}

void Process::wire(const EdgeHandle& edge) {
    edge->setProcess(this);
    Location* source = edge->source;
    outgoing.at(static_cast<size_t>(source->getIndex())).push_back(edge);
    incoming.at(static_cast<size_t>(edge->target->getIndex())).push_back(edge);
    bool someBroadcast = false;
    bool someUrgent = false;
    bool onlySends = true;
    for (int32_t channel : edge->getChannels()) {
        // 0 stands for a channel not known statically: it names no entry.
        if (channel == 0) continue;
        onlySends = onlySends && channel > 0;
        const ChannelRegistry::Entry& entry = ChannelRegistry::entry(channel < 0 ? -channel : channel);
        someBroadcast = someBroadcast || entry.broadcast;
        someUrgent = someUrgent || entry.urgent;
        if (entry.broadcast) continue;
        // The sync sets count from bit 0, unlike the declaration sets: channels 5 and -5 both use
        // bit 4.
        const int32_t bit = (channel < 0 ? -channel : channel) - 1;
        ChannelBits& urgentChannels = source->getUrgentSyncChannels();
        ChannelBits& channels = source->getSyncChannels();
        if (channel < 0) {
            if (entry.urgent) urgentChannels.setReceive(bit);
            channels.setReceive(bit);
        } else {
            if (entry.urgent) urgentChannels.setSend(bit);
            channels.setSend(bit);
        }
    }
    if (someBroadcast) {
        // One known receiving channel is enough to keep the edge out: channels 3 and -5 clear
        // onlySends, and with a broadcast among them the edge joins neither urgent list.
        if (someUrgent && onlySends) source->addUrgentBroadcastEdge(edge);
    } else if (someUrgent) {
        source->addUrgentEdge(edge);
    }
}

void Process::finalise(System& system, bool copyBounds, bool wiringOnly) {
    for (Location* location : locations)
        location->initChannelSets();
    for (const EdgeHandle& edge : edges)
        wire(edge);
    if (wiringOnly || system.usesFloatingPoint || system.hasNumericInvariants) return;
    if (initialLocation != nullptr) {
        std::vector<int32_t> colours(locations.size(), 0);
        markLoopEntries(initialLocation->getIndex(), colours.data());
    }
    computeLocalBounds(system.getClockCopies());
    propagateBounds(system, copyBounds);
}

void Process::computeLocalBounds(const std::vector<ClockCopy>& copies) {
    for (Location* location : locations) {
        ExtrapolationInfo local;
        location->accept(local);
        for (const EdgeHandle& edge : outgoing[static_cast<size_t>(location->getIndex())])
            edge->accept(local);
        location->getExtrapolation().merge(local);
        location->getExtrapolation().closeUnderCopies(copies);
    }
}

void Process::propagateBounds(System& system, bool copyBounds) {
    // Bounds flow from an edge's target back to its source, except those of the clocks the edge
    // writes. Only edges whose target changed in this or the previous pass are looked at again. A
    // table stays closed under the clock copies of the whole network: a clock copied into one that
    // another process still compares must keep that process's bounds while this one moves.
    std::vector<char> previous(locations.size(), 1);
    std::vector<char> current(locations.size(), 0);
    for (;;) {
        std::fill(current.begin(), current.end(), 0);
        bool stable = true;
        for (const EdgeHandle& edge : edges) {
            const size_t target = static_cast<size_t>(edge->target->getIndex());
            // Checking current lets an edge use changes made earlier in the same pass. With edges
            // A to B, then B to C, a change to B comes too late for the first edge, and previous
            // brings that edge back in the next pass.
            if (current[target] == 0 && previous[target] == 0) continue;
            ExtrapolationInfo& sourceBounds = edge->source->getExtrapolation();
            const ExtrapolationInfo& targetBounds = edge->target->getExtrapolation();
            const ExtrapolationInfo::ClockSet written = system.clockNumbers(edge->getWrites());
            bool changed = sourceBounds.mergeExcept(targetBounds, written);
            if (copyBounds) {
                const ExtrapolationInfo::ClockSet read = system.clockNumbers(edge->getReads());
                // For an update such as x := y, the target's bounds on x must reach y at the
                // source. The merge stands left of || so that it runs even when changed is already
                // true.
                if (!read.empty())
                    changed =
                        sourceBounds.merge(ExtrapolationInfo::transferBounds(targetBounds, written, read)) ||
                        changed;
            }
            if (changed) {
                sourceBounds.closeUnderCopies(system.getClockCopies());
                current[static_cast<size_t>(edge->source->getIndex())] = 1;
                stable = false;
            }
        }
        if (stable) return;
        previous = current;
    }
}

void Process::accept(ModelVisitor& visitor) {
    for (Location* location : locations)
        location->accept(visitor);
    for (const EdgeHandle& edge : edges)
        edge->accept(visitor);
    visitor.visitProcess(this);
}
