// One transition of one process: source and target, guard, synchronisation, update and probability
// weight, each a compiled expression kept with the text it came from.
//
// The compiler creates and fills every edge and hands it to its process, whose finalisation wires it
// into the per-location lists. Afterwards an edge is read-only except for the working values of the
// exploration and simulation engines (`distance`, `visits`). The reference entries identify the edge
// to the client: the parsed edge's number and its select values, newest entry first (an edge through
// a branch point has two).
#ifndef KALVEX_RUNTIME_EDGE_H
#define KALVEX_RUNTIME_EDGE_H

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "foundation/base/object.h"
#include "runtime/expression.h"
#include "runtime/model_element.h"

class Edge : public base::Object, public ModelElement {
  public:
    struct Reference {
        int32_t number;
        std::vector<int32_t> values;
    };
    using ChannelSet = std::set<int32_t>;

    Edge() = default;

    // The integer part of the guard and its clock-constraint part (the same expression for a guard
    // with floating-point values).
    void setGuard(ExpressionHandle guard, ExpressionHandle clockGuard, std::string text);
    void setAssignment(ExpressionHandle assignment, std::string text);
    void setProbability(ExpressionHandle probability, std::string text);
    // `channels`: +n for a send and -n for a receive on every channel n the edge may use.
    void setSynchronisation(ExpressionHandle sync, const ChannelSet& channels, std::string text);
    void setProcess(Process* owner) noexcept { process = owner; }
    // Puts the entry in front of the others.
    void addReference(int32_t number, std::vector<int32_t> values);

    bool evaluateGuard(PublicState& state) const { return guard->evaluate(state) != 0; }
    // The synchronisation the edge evaluates to on the state: +n sends and -n receives on channel n, 0
    // for none.
    int32_t evaluateSync(PublicState& state) const { return sync ? sync->evaluate(state) : 0; }
    // On a symbolic state this also narrows the zone to where the clock guard holds.
    bool evaluateClockGuard(PublicState& state) const { return clockGuard->evaluate(state) != 0; }
    Expression::IndexSet getWrites() const;
    Expression::IndexSet getReads() const;

    // "P.a->P.b { guard, sync, update }", each part after `indent` tabs; no line end.
    std::ostream& write(std::ostream& out, int32_t indent) const;
    // "process number values... ; " per reference entry.
    void writeReference(std::ostream& out) const;
    void accept(ModelVisitor& visitor) override;

    const ExpressionHandle& getGuard() const noexcept { return guard; }
    const ExpressionHandle& getClockGuard() const noexcept { return clockGuard; }
    const ExpressionHandle& getAssignment() const noexcept { return assignment; }
    const ExpressionHandle& getProbability() const noexcept { return probability; }
    const ExpressionHandle& getSync() const noexcept { return sync; }
    const ChannelSet& getChannels() const noexcept { return channels; }
    const std::string& getGuardText() const noexcept { return guardText; }
    const std::string& getSyncText() const noexcept { return syncText; }
    const std::string& getAssignmentText() const noexcept { return assignmentText; }
    const std::string& getProbabilityText() const noexcept { return probabilityText; }
    Process* getProcess() const noexcept { return process; }
    const std::deque<Reference>& getReferences() const noexcept { return references; }

    // Owned by the location table.
    Location* source = nullptr;
    Location* target = nullptr;
    bool controllable = false;
    // 0, or for an edge through a branch point the number of the parsed edge leading into it plus 1.
    int32_t branch = 0;
    // Working value of the distance stage, which assigns it before reading it.
    int32_t distance = 0;
    // Times the edge was taken in simulation.
    int32_t visits = 0;

  private:
    std::string guardText;
    std::string syncText;
    std::string assignmentText;
    std::string probabilityText;
    Process* process = nullptr;
    std::deque<Reference> references;
    ExpressionHandle sync;
    ExpressionHandle clockGuard;
    ExpressionHandle guard;
    ExpressionHandle assignment;
    ExpressionHandle probability;
    ChannelSet channels;
};

using EdgeHandle = base::Handle<Edge>;

#endif
