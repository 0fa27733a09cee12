/*
 * Fires one step of a simulation run by turning the chosen process into a null-terminated list of
 * edges and applying them to the state in place. Each call sorts the enabled edges into the
 * mover's candidates and per-channel receivers, draws an edge, adds its partners, then sets
 * locations, applies updates and checks invariants before passing the state on. The tables are
 * members reused between calls, so each step first clears what the previous one left. A
 * synchronisation value is positive for a send, negative for a receive and 0 for neither.
 */
#include "statistical/concrete_transitions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"

void ConcreteTrans::setProperty(const char* key, void* value) {
    namespace property = pipeline::property;
    if (key == property::SYSTEM)
        system = static_cast<System*>(value);
    else if (key == property::FEEDBACK)
        feedback = static_cast<std::string*>(value);
    else if (key == property::SMCCOVER)
        coverage = *static_cast<bool*>(value);
}

void ConcreteTrans::start() {
    if (system == nullptr) throw Bug("ConcreteTrans: started without a system");
    channelCount = ChannelRegistry::size();
    receivers.resize(static_cast<size_t>(channelCount));
    sizeTables(
        static_cast<int32_t>(system->getStaticProcesses().size() + system->getExtendedProcesses().size()));
}

// A process contributes at most one edge to a transition, so 3 processes need at most 3 slots plus
// one for the closing null.
void ConcreteTrans::sizeTables(int32_t processes) {
    processCount = processes;
    transition.assign(static_cast<size_t>(processes) + 1, nullptr);
    taking.assign(static_cast<size_t>(processes), 0);
}

// The size test matters because a newly spawned process can have an index beyond the flags; it
// then has nothing to clear.
void ConcreteTrans::forgetStoredDelay(int32_t process) {
    if (hasStoredDelay != nullptr && static_cast<size_t>(process) < hasStoredDelay->size())
        (*hasStoredDelay)[static_cast<size_t>(process)] = false;
}

bool ConcreteTrans::put(ConcreteSuccessor* successor) {
    candidates.clear();
    candidateSyncs.clear();
    branchMembers.clear();
    for (std::vector<Edge*>& channel : receivers)
        channel.clear();
    const int32_t mover = successor->process;
    if (mover == -1) return true;

    ConcreteState& state = *successor->state;
    const int32_t processes = state.getProcessCount() + state.getExtendedProcessCount();
    // Spawning grows the state; the tables follow even when the owner has not restarted the stage.
    if (processes > processCount) sizeTables(processes);
    // The outer table only grows here, before collect indexes it by channel number minus 1.
    if (static_cast<int32_t>(receivers.size()) < ChannelRegistry::size()) {
        channelCount = ChannelRegistry::size();
        receivers.resize(static_cast<size_t>(channelCount));
    }
    collect(state, mover, processes, successor->allowedSyncs);

    int32_t sync = 0;
    if (choose(state, sync)) {
        size_t count = 1;
        if (ChannelRegistry::isHandshake(sync)) {
            // The list cannot be empty here, since choose drops handshake sends without a
            // receiver; the index draw relies on that.
            const std::vector<Edge*>& partners = receivers[static_cast<size_t>(sync - 1)];
            transition[count++] =
                partners[static_cast<size_t>(random.uniformInt(static_cast<int>(partners.size()) - 1))];
        } else if (sync > 0) {
            // Marks guard against a process receiving twice. With receiving edges from processes
            // 1, 2 and 2, the third finds 2 marked and the step ends with a diagnostic before any
            // location has changed.
            taking.assign(taking.size(), 0);
            taking[static_cast<size_t>(mover)] = 1;
            for (Edge* receiver : receivers[static_cast<size_t>(sync - 1)]) {
                const int32_t process = receiver->getProcess()->getIndex();
                if (taking[static_cast<size_t>(process)] != 0) {
                    inputDeterminism(state, process);
                    return false;
                }
                taking[static_cast<size_t>(process)] = 1;
                transition[count++] = receiver;
            }
        }
        transition[count] = nullptr;
        // All movers stand at their target locations before any update is applied, so the updates
        // run on a state whose locations are already the new ones.
        for (size_t k = 0; k < count; ++k) {
            const Edge* edge = transition[k];
            const int32_t process = edge->getProcess()->getIndex();
            forgetStoredDelay(process);
            state.setLocation(process, edge->target);
        }
        state.getSystem()->applyUpdates(state, transition.data());
        if (coverage) {
            for (size_t k = 0; k < count; ++k) {
                Edge* edge = const_cast<Edge*>(transition[k]);
                ++edge->visits;
                ++edge->target->entered;
            }
        }
        if (stepCounter != nullptr) ++*stepCounter;
    } else {
        // Nothing can fire, so the mover must draw a new delay. The empty transition keeps an
        // earlier step's edges out of the invariant diagnostic below. If the choice was urgent, no
        // time passed either, so the step reports a time lock.
        forgetStoredDelay(mover);
        transition[0] = nullptr;
        if (successor->urgent) {
            timeLocked(state, -1);
            return false;
        }
    }

    // The count is read again because the updates may have spawned processes, whose invariants
    // must hold too. The check also runs after a pure delay.
    const int32_t after = state.getProcessCount() + state.getExtendedProcessCount();
    for (int32_t process = 0; process < after; ++process) {
        const Location* location = state.getLocation(process);
        if (location == nullptr || !location->getInvariant()) continue;
        if (location->getInvariant()->evaluate(state) == 0) {
            modelSanity(state, process, transition.data());
            return false;
        }
    }
    return next->put(&state);
}

void ConcreteTrans::collect(ConcreteState& state, int32_t mover, int32_t processes,
                            const std::vector<std::pair<int32_t, int32_t>>* allowedSyncs) {
    System& model = *state.getSystem();
    for (int32_t process = 0; process < processes; ++process) {
        const Location* location = state.getLocation(process);
        if (location == nullptr) continue;
        for (const EdgeHandle& handle : model.getProcess(process)->getOutgoing(location->getIndex())) {
            Edge* edge = handle.get();
            if (!edge->evaluateGuard(state)) continue;
            const int32_t sync = edge->getSync()->evaluate(state);
            if (process != mover) {
                if (sync < 0) {
                    // Rejecting numbers beyond the table keeps the index below in range: channel 3
                    // arrives as -3 and lands in slot 2.
                    if (-sync > channelCount) throw Bug("ConcreteTrans: a receive on no channel");
                    // In a committed state a handshake must take a committed receiver.
                    if (allowedSyncs == nullptr || !ChannelRegistry::isHandshake(sync) ||
                        std::ranges::find(*allowedSyncs, std::pair(process, -sync)) != allowedSyncs->end())
                        receivers[static_cast<size_t>(-sync - 1)].push_back(edge);
                }
                continue;
            }
            // The mover's own receives never start a step; another process's send has to take them
            // along.
            if (sync < 0) continue;
            // Every enabled branch is recorded for weighing, but only the first becomes a
            // candidate. A plain edge beside a group of three branches thus gives two candidates,
            // each drawn half the time.
            if (edge->branch != 0) {
                bool groupMet = false;
                for (const BranchMember& member : branchMembers)
                    groupMet |= member.group == edge->branch;
                branchMembers.push_back(BranchMember{edge->branch, edge, 0});
                // The group's first edge stands for all of them.
                if (groupMet) continue;
            }
            // Non-null but empty pairs allow nothing, and an edge with value 0 passes only if some
            // pair holds 0.
            if (allowedSyncs != nullptr) {
                bool allowed = false;
                for (const auto& pair : *allowedSyncs)
                    allowed |= pair.second == sync;
                if (!allowed) continue;
            }
            candidates.push_back(edge);
            candidateSyncs.push_back(sync);
        }
    }
}

bool ConcreteTrans::choose(ConcreteState& state, int32_t& sync) {
    size_t remaining = candidates.size();
    while (remaining > 0) {
        // Redrawing among the remaining candidates keeps the choice uniform over those that can
        // fire.
        const size_t drawn = static_cast<size_t>(random.uniformInt(static_cast<int>(remaining) - 1));
        Edge* edge = candidates[drawn];
        const int32_t drawnSync = candidateSyncs[drawn];
        // A send on a binary channel without a receiver, or a group whose branches all weigh 0, drops
        // out and the draw is made again.
        if (ChannelRegistry::isHandshake(drawnSync) && receivers[static_cast<size_t>(drawnSync - 1)].empty())
            edge = nullptr;
        else if (edge->branch != 0)
            edge = drawBranch(state, edge);
        if (edge == nullptr) {
            // The last live entry fills the gap, in both lists at once so that edge and
            // synchronisation value stay paired. Dropping slot 0 of three moves slot 2 there and
            // leaves two.
            --remaining;
            candidates[drawn] = candidates[remaining];
            candidateSyncs[drawn] = candidateSyncs[remaining];
            continue;
        }
        transition[0] = edge;
        sync = drawnSync;
        return true;
    }
    return false;
}

// Draws a number from 1 to the total and returns the branch where the running sum first reaches
// it. Weights 2, -1 and 3 count as 2, 0 and 3: draws 1 and 2 take the first branch, 3 to 5 the
// third, and a weight of 0 is never taken.
Edge* ConcreteTrans::drawBranch(ConcreteState& state, Edge* candidate) {
    const int32_t group = candidate->branch;
    // Negative weights count as 0; the sum of 32-bit weights is kept in 64 bits.
    int64_t total = 0;
    for (BranchMember& member : branchMembers) {
        if (member.group != group) continue;
        const int32_t weight = member.edge->getProbability()->evaluate(state);
        member.weight = weight > 0 ? weight : 0;
        total += member.weight;
    }
    if (total == 0) return nullptr;
    int64_t draw;
    // The integer draw takes an int, so larger totals scale a floating-point draw instead, clamped
    // because rounding could push it past the total.
    if (total - 1 <= INT_MAX) {
        draw = static_cast<int64_t>(random.uniformInt(static_cast<int>(total - 1))) + 1;
    } else {
        draw = static_cast<int64_t>(random.uniform01() * static_cast<double>(total)) + 1;
        if (draw > total) draw = total;
    }
    int64_t sum = 0;
    for (const BranchMember& member : branchMembers) {
        if (member.group != group) continue;
        sum += member.weight;
        if (draw <= sum) return member.edge;
    }
    return candidate;
}
