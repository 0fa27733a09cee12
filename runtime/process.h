// One automaton instance of the network: its locations, its edges, the edges leaving and entering
// each location, and its input, output and CSP channel declarations.
//
// The compiler fills a process and has it finalised. Finalisation wires the edges into the
// per-location lists and channel sets; for the model's processes it also marks loop entries (a
// location where some edge closes a cycle) and computes each location's local clock bounds, which
// it then propagates backwards along the edges until nothing changes. Models with floating-point
// values get the wiring only.
#ifndef KALVEX_RUNTIME_PROCESS_H
#define KALVEX_RUNTIME_PROCESS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/object.h"
#include "runtime/clock_copy.h"
#include "runtime/edge.h"
#include "runtime/expression.h"
#include "runtime/model_element.h"

class Variable;

class Process : public base::Object, public ModelElement {
  public:
    // `locationCount` empty location slots.
    Process(uint32_t locationCount, std::string name);

    void setLocation(int32_t i, Location* location);
    // The process's edges, in the order the compiler produced them.
    void setEdges(const std::vector<EdgeHandle>& newEdges) { edges = newEdges; }
    const std::vector<EdgeHandle>& getEdges() const noexcept { return edges; }
    std::vector<EdgeHandle>& getEdges() noexcept { return edges; }
    // Channel declarations: bit `channel` of the matching set.
    void addInputChannel(int32_t channel);
    void addOutputChannel(int32_t channel);
    void addCspChannel(int32_t channel);
    // Depth-first from location `start`, colours one int per location (0 unseen, 1 on the path,
    // 2 finished): marks the target of every edge that closes a cycle.
    void markLoopEntries(int32_t start, int32_t* colours);
    void finalise(System& system, bool copyBounds, bool wiringOnly);
    void accept(ModelVisitor& visitor) override;

    int32_t getIndex() const noexcept { return index; }
    void setIndex(int32_t newIndex) noexcept { index = newIndex; }
    const std::vector<Location*>& getLocations() const noexcept { return locations; }
    const std::vector<EdgeHandle>& getOutgoing(int32_t location) const { return outgoing.at(location); }
    const std::vector<EdgeHandle>& getIncoming(int32_t location) const { return incoming.at(location); }
    // Empty when no channel of that kind was declared.
    const std::vector<uint32_t>& getInputChannels() const noexcept { return inputChannels; }
    const std::vector<uint32_t>& getOutputChannels() const noexcept { return outputChannels; }
    const std::vector<uint32_t>& getCspChannels() const noexcept { return cspChannels; }

    // Set by the compiler.
    Location* initialLocation = nullptr;
    std::vector<Variable*> clocks;
    std::vector<Variable*> intVariables;
    std::vector<Variable*> parameters;
    std::vector<Variable*> fpVariables;
    std::vector<ExpressionHandle> spawnExpressions;
    // The instance name, with the argument values for a parameterised instance.
    std::string name;
    std::string templateName;
    // (name, text) of some local declarations, for the reply to a loaded model.
    std::vector<std::pair<std::string, std::string>> localDeclarations;
    // From the process-priority declaration; -1 for a spawned instance.
    int32_t priority = 0;
    int32_t dynamicTemplate = 0;
    // Position among the live instances of its template.
    int32_t spawnPosition = 0;
    // The arguments a spawned instance was last started with.
    std::vector<int32_t> spawnArguments;
    // Whether an ended spawned instance may be re-initialised for other arguments: not where compiling
    // it used their values beyond the initial values (an array size, a range, a select, a loop, a
    // floating-point clock bound, the place a reference parameter designates).
    bool reusableWithOtherArguments = true;

  private:
    void wire(const EdgeHandle& edge);
    void computeLocalBounds(const std::vector<ClockCopy>& copies);
    void propagateBounds(System& system, bool copyBounds);

    std::vector<Location*> locations;
    std::vector<std::vector<EdgeHandle>> outgoing;
    std::vector<std::vector<EdgeHandle>> incoming;
    std::vector<EdgeHandle> edges;
    std::vector<uint32_t> inputChannels;
    std::vector<uint32_t> outputChannels;
    std::vector<uint32_t> cspChannels;
    int32_t index = -1;
};

using ProcessHandle = base::Handle<Process>;

#endif
