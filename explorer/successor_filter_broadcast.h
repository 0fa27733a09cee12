// The successor stage for systems whose broadcast receivers have clock guards.
//
// A receiver takes part in a broadcast exactly where its clock guard holds, so one broadcast
// transition splits the source zone into parts, one per set of receivers that take part there. The
// stage holds every broadcast successor of the current state back as a group of such parts and
// releases them at the end of the state: each part becomes one successor with its own zone, the
// sender with the receivers that take part, and as predicate the negated guards of those left out.
// Equal parts that two groups of one channel produce (the transition stage offers every receiver
// combination) are passed once, from the later group.
//
// Parts are recycled through a free list, so expansion allocates nothing once warmed up. The held
// groups are dropped, their states given back, at start and when an exception leaves the stage.
#ifndef KALVEX_EXPLORER_SUCCESSOR_FILTER_BROADCAST_H
#define KALVEX_EXPLORER_SUCCESSOR_FILTER_BROADCAST_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "explorer/successor_filter.h"
#include "foundation/dbm/federation.h"

class SuccessorFilterBroadcast : public SuccessorFilter {
  public:
    SuccessorFilterBroadcast() = default;
    SuccessorFilterBroadcast(const SuccessorFilterBroadcast&) = delete;
    SuccessorFilterBroadcast& operator=(const SuccessorFilterBroadcast&) = delete;
    // Gives back the states of groups still held.
    ~SuccessorFilterBroadcast() override;

    // Also "verifier:SYSTEM", which sizes the parts' edge arrays.
    void setProperty(const char* key, void* value) override;
    void start() override;
    // True for a successor held back; a null put releases the held groups and answers false.
    bool put(Successor* successor) override;

  private:
    // One partial successor of a broadcast.
    struct BroadcastHelper {
        // Where exactly this set of receivers takes part.
        dbm::fed_t zone;
        // The sender and the receivers chosen so far, null-terminated.
        std::vector<const Edge*> edges;
        uint32_t edgeCount = 0;
        // The negated clock guards of the receivers left out.
        ExpressionHandle predicate;

        bool sameEdges(const BroadcastHelper& other) const;
    };
    struct Group {
        std::vector<BroadcastHelper*> parts;
        int32_t channel = 0;
        // The source state; null once handed on.
        SymbolicState* pendingState = nullptr;
    };

    bool putBroadcast(Successor& successor, int32_t channel);
    void holdBack(Successor& successor, int32_t channel);
    // Splits every part of the newest group into where the edge's process takes part by it and where
    // the process takes part by none of its receiving edges.
    void addReceiver(Group& group, const Edge* edge, SymbolicState& state);
    // The receiving edges on the edge's channel that its process has enabled in the state, in the
    // order of its outgoing edges. Leaves the source zone in the state.
    void collectReceivingEdges(const Edge* edge, SymbolicState& state);
    // Cuts the guards of `receivingEdges` from the part, adding their negations to its predicate;
    // false when nothing is left.
    bool leaveOut(BroadcastHelper& part, SymbolicState& state);
    void addOtherEdge(Group& group, const Edge* edge, SymbolicState& state);
    // In a committed state a transition must move a committed process: the transition stage offers a
    // broadcast for a committed receiver, whose clock guard may leave it out of some parts, and those
    // parts are no transition.
    void keepPartsMovingCommitted(Group& group, const SymbolicState& state);
    // Passes every held part on, then forgets the groups.
    void releaseGroups();
    void removeDuplicateParts();
    // Gives back every held state and part.
    void dropGroups() noexcept;
    BroadcastHelper* newPart(const dbm::fed_t& zone);
    BroadcastHelper* newPart(const BroadcastHelper& original);
    // The predicate conjoined with the negation of the edge's clock guard. Negations, and
    // conjunctions onto predicates made here, are made once and kept, so a warmed-up stage
    // allocates no expressions.
    ExpressionHandle withLeftOut(const ExpressionHandle& predicate, const Edge* edge);

    uint32_t edgeCapacity = 1;
    // groups[0 .. groupCount) are in use; the others keep their capacity.
    std::vector<Group> groups;
    size_t groupCount = 0;
    std::vector<BroadcastHelper*> splitParts;
    std::vector<const Edge*> receivingEdges;
    // The zone of the state whose broadcast is being split.
    dbm::fed_t sourceZone;
    std::vector<std::unique_ptr<BroadcastHelper>> partStore;
    std::vector<BroadcastHelper*> freeParts;
    struct PredicateKeyHash {
        size_t operator()(const std::pair<const Expression*, const Edge*>& key) const noexcept {
            return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
        }
    };
    // Looked up by address, never iterated, so their order does not matter. The kept handles keep
    // every key expression alive, so no address is reused while it is a key.
    std::unordered_map<std::pair<const Expression*, const Edge*>, ExpressionHandle, PredicateKeyHash>
        predicates;
    std::unordered_set<const Expression*> madeHere;
};

pipeline::Connectable* createSuccessorFilterBroadcast(pipeline::StageRegistry& registry, const char* name);

#endif
