// The rule by which a breadth-first list takes a new state ahead of its queue instead of at its back.
//
// The new state swallowed the zones of states already explored (`replaced`): the search went on from
// zones too small. It goes ahead when one of those states still has successors waiting (the new
// state's successors cover them, and expanded next it reaches them before they are expanded in
// turn), is no deeper in the search than the new state, lies at least ancestorReach generations
// above it, or is one of its ancestors within that reach (it came round a cycle, the state expanded
// last included). Otherwise it keeps its place: followed at once, its successors would be expanded
// before the larger zones of them that the rest of the layer brings.
//
// States are known by serials from 1 on (0: none); `expanding` is the serial of the state being
// expanded, and the three functions give a serial's parent, depth and count of waiting successors.
#ifndef KALVEX_EXPLORER_QUEUE_AHEAD_RULE_H
#define KALVEX_EXPLORER_QUEUE_AHEAD_RULE_H

#include <algorithm>
#include <cstdint>
#include <vector>

template <class ParentOf, class DepthOf, class WaitingSuccessorsOf>
bool goesAheadOfQueue(const std::vector<uint32_t>& replaced, uint32_t expanding, ParentOf parentOf,
                      DepthOf depthOf, WaitingSuccessorsOf waitingSuccessorsOf) {
    constexpr int32_t ancestorReach = 64;
    if (replaced.empty()) return false;
    const bool numbered = expanding != 0;
    const int64_t depth = numbered ? int64_t{depthOf(expanding)} + 1 : 0;
    for (uint32_t serial : replaced) {
        if (waitingSuccessorsOf(serial) > 0) return true;
        const int64_t below = depth - int64_t{depthOf(serial)};
        if (numbered && (below <= 0 || below >= ancestorReach)) return true;
    }
    int32_t generations = 0;
    for (uint32_t at = expanding; at != 0 && generations < ancestorReach; at = parentOf(at), ++generations)
        if (std::find(replaced.begin(), replaced.end(), at) != replaced.end()) return true;
    return false;
}

#endif
