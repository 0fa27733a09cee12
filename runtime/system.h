// The compiled, executable form of one model: processes with their locations and edges, every
// run-time variable, the index lists that say where each variable's value lives in a state, the
// before- and after-update expressions, and the properties of the model that decide which
// exploration stages are used.
//
// Index spaces: a variable's index is its position in the static vector, or the static length plus
// its position in the extended vector (variables of processes spawned at run time); clocks and the
// integer and floating-point slots of a state are numbered the same way, static ones first. No index,
// clock number or slot is ever shared or shifted: a static addition or removal made while the
// extended part is not empty first drops that whole part (spawned processes, their variables, index
// lists, slots, clocks and locations), and later spawns start afresh.
#ifndef KALVEX_RUNTIME_SYSTEM_H
#define KALVEX_RUNTIME_SYSTEM_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/object.h"
#include "foundation/dbm/federation.h"
#include "runtime/clock_copy.h"
#include "runtime/expression.h"
#include "runtime/location_table.h"
#include "runtime/model_element.h"
#include "runtime/process.h"
#include "runtime/variables.h"

class ConcreteState;
class ProcessSpawner;
class Edge;
class SymbolicState;

using VariableHandle = base::Handle<Variable>;

class System : public base::Object, public ModelElement {
  public:
    using IndexList = std::vector<int32_t>;

    // A Gantt chart of the model: per entry a condition and the value shown while it holds.
    struct GanttChart {
        std::string name;
        int32_t number;
        std::vector<std::pair<ExpressionHandle, ExpressionHandle>> entries;
    };
    // A progress measure, guarded or not (null guard).
    struct ProgressMeasure {
        ExpressionHandle guard;
        ExpressionHandle measure;
    };

    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    // Deletes the states in the free-state pool; states still in use must have been released first.
    ~System() override;

    // The adders: each builds the variable, lists its index, takes its slot and adds it, in the static
    // part or (extended) in the part of processes created at run time.
    Variable* addVariable(VariableHandle variable, bool extended);
    Variable* addConstant(int32_t value, bool extended);
    Variable* addConstantFP(double value, bool extended);
    // Gives the process its index; returns the constant holding that index.
    Variable* addProcess(ProcessHandle process, bool extended);
    Variable* addLocationVariable(int32_t processIndex, Location* location, bool extended);
    Variable* addStateVariable(const std::string& name, int32_t lower, int32_t upper, int32_t initial,
                               bool extended);
    Variable* addFPVariable(const std::string& name, double initial, bool extended);
    Variable* addClock(const std::string& name, double initialValue, bool extended);
    Variable* addSystemMetaVariable(const std::string& name, int32_t lower, int32_t upper, int32_t initial,
                                    bool extended);
    Variable* addSystemMetaFPVariable(const std::string& name, double value, bool extended);
    // Always static.
    Variable* addStateMetaVariable(const std::string& name, int32_t lower, int32_t upper, int32_t initial);
    // One variable per element, named "A[k]" from the first index on: boolean elements packed 32 to
    // a new static integer slot, or meta booleans (range 0..1). Always static.
    std::vector<Variable*> addBoolArray(const std::string& name, int32_t first,
                                        const std::vector<bool>& initialValues);
    std::vector<Variable*> addMetaBoolArray(const std::string& name, int32_t first,
                                            const std::vector<bool>& initialValues);
    // The checkers' bookkeeping, each added at most once: the distance measure "#dist", and the
    // transition count "#depth" with the after-update that increments it.
    void addDistVariable();
    void addDepthVariable();
    // The static clock "#time" of statistical runs, removed again after them (nothing without one).
    Variable* addTimeClock();
    void removeTimeClock();
    // What the run time needs of a dynamic template: its number among the dynamic templates in
    // declaration order (which selects its spawn bookkeeping) and its parameter count.
    struct DynamicTemplate {
        int32_t dynamicIndex;
        int32_t parameterCount;
    };
    void addDynamicTemplate(DynamicTemplate dynamicTemplate) { dynamicTemplates.push_back(dynamicTemplate); }
    const std::vector<DynamicTemplate>& getDynamicTemplates() const noexcept { return dynamicTemplates; }
    // Starts an instance of dynamic template `templateNumber` in the concrete state behind `state`:
    // an ended instance is re-initialised, or the spawner makes a new process and the state grows.
    void spawn(int32_t templateNumber, const std::vector<int32_t>& arguments, ProcessSpawner& spawner,
               PublicState& state);
    // Costs take no variable.
    Variable* addCost() { return nullptr; }

    // Removes the variables from index n to the end of the vector that holds index n.
    void truncateVariables(int32_t n);
    // The first static variable of that name, or null.
    Variable* findVariable(const std::string& name) const;
    // The variable of an index, static ones first.
    Variable* getVariable(int32_t index) const;
    Variable* getClockVariable(int32_t clockNumber) const;
    // The clock numbers of the plain clock variables among the indices.
    std::set<int32_t> clockNumbers(const std::set<int32_t>& indices) const;
    // An update may set any cell of `targets` to the value of any cell of `sources`; the clocks among
    // them become clock copies when the processes are finalised.
    void addClockCopy(const std::set<int32_t>& targets, const std::set<int32_t>& sources);
    // Every copy of one clock into another that the updates may make, in a fixed order.
    const std::vector<ClockCopy>& getClockCopies() const noexcept { return clockCopies; }
    // The clocks with every clock copied into one of them, to a fixed point: those that take a bound
    // given to one of the clocks.
    std::set<int32_t> withCopySources(const std::set<int32_t>& clocks) const;
    void finaliseProcesses();
    // RuntimeError beyond the location table's limit.
    void reserveLocations(uint32_t n) { locationTable.reserve(n); }
    void accept(ModelVisitor& visitor) override;
    // A second expression runs after the first, and so on in the order added.
    void addBeforeUpdate(ExpressionHandle expression);
    void addAfterUpdate(ExpressionHandle expression);
    ExpressionHandle getBeforeUpdate() const { return beforeUpdate; }
    ExpressionHandle getAfterUpdate() const { return afterUpdate; }
    void addGanttChart(GanttChart chart) { ganttCharts.push_back(std::move(chart)); }
    void addProgressMeasure(ExpressionHandle guard, ExpressionHandle measure);
    // The last released state, as it was released, or a new one: store flag 0, trace index -1, an
    // empty zone of the clock dimension, null locations and zero values.
    SymbolicState* newSymbolicState();
    // Back to the pool (SymbolicState::release).
    void recycle(SymbolicState* state) { freeStates.push_back(state); }
    size_t getFreeStateCount() const noexcept { return freeStates.size(); }
    // States made since construction: with none in use, all of them are in the pool.
    size_t getStateCount() const noexcept { return stateCount; }
    // The process of an index, static ones first.
    Process* getProcess(int32_t index) const;

    // "( P.a Q.b )": each selected process (spawned ones after the static ones) that has a location.
    std::ostream& printLocations(PublicState& state, std::ostream& out, const char* mask) const;
    // "x=1 y=2 ": the integer values of the static state variables.
    void printVariables(PublicState& state, std::ostream& out) const;
    // The locations, a blank, the variables and a line end.
    std::ostream& printState(PublicState& state, std::ostream& out, const char* mask) const;
    // One listing line per static variable.
    void printLayout(std::ostream& out) const;
    // Zeroes the coverage counts of the model's locations and of the static processes' edges.
    void resetStatistics();

    // Channel priorities over index 0 (no channel, and the default level) and the channels 1 .. n:
    // bit (a, b) set means a transition on a is preferred to one on b. Sized, all clear, for n
    // registered channels before the first relation is entered.
    void initPriorities(int32_t channelCount);
    void addPriorityOrder(const std::vector<int32_t>& first, const std::vector<int32_t>& second);
    // Every channel not named takes the relations of the default level (index 0) to the named ones.
    void applyDefaultPriority(const std::vector<bool>& named);
    // Closes the relation; false with the message on a cycle. Sets `totalPriorityOrder` when every two
    // channels ranked apart are ordered.
    bool checkPriorities(std::string& message);
    bool hasPriorityOver(int32_t a, int32_t b) const noexcept;
    int32_t getPriorityDimension() const noexcept { return priorityDimension; }

    // Words per bit string of `checkClockRates`: one bit per static clock.
    int32_t clockRateWords() const noexcept { return (static_cast<int32_t>(clockIndices.size()) + 31) / 32; }
    // Fills bits[0 .. W) with the clocks the current locations stop and bits[W .. 2W) with those given
    // any rate (all cleared first); true when some clock stops. RuntimeException on a rate other than
    // 0 or 1, or on two processes giving one clock different rates.
    bool checkClockRates(PublicState& state, uint32_t* bits);

    // Every static process in its initial location, variables at their initial values, clocks at 0.
    // InitialStateUndefinedException when an invariant fails (the symbolic state is back in the pool).
    SymbolicState* createInitialSymbolicState(const char* mask);
    ConcreteState* createInitialConcreteState();
    // The invariants of the current locations of the static processes the mask selects (all without).
    bool checkInvariants(PublicState& state, const char* mask);
    // The before-update, each edge's update and the after-update; in modest mode all read the values
    // from before the transition.
    void applyUpdates(PublicState& state, const Edge* const* edges);
    // Narrows the zone to the valuations of the source state from which the transition leads into it;
    // `extra` (or null) is a further condition on the source.
    void stepBack(SymbolicState& state, const Edge* const* edges, dbm::fed_t& zone, Expression* extra);

    const std::vector<ProcessHandle>& getStaticProcesses() const noexcept { return staticProcesses; }
    const std::vector<ProcessHandle>& getExtendedProcesses() const noexcept { return extendedProcesses; }
    const std::vector<VariableHandle>& getStaticVariables() const noexcept { return staticVariables; }
    const std::vector<VariableHandle>& getExtendedVariables() const noexcept { return extendedVariables; }
    const IndexList& getIntVariableIndices() const noexcept { return intVariableIndices; }
    const IndexList& getExtendedIntVariableIndices() const noexcept { return extendedIntVariableIndices; }
    const IndexList& getMetaVariableIndices() const noexcept { return metaVariableIndices; }
    const IndexList& getStateVariableIndices() const noexcept { return stateVariableIndices; }
    const IndexList& getExtendedStateVariableIndices() const noexcept { return extendedStateVariableIndices; }
    const IndexList& getFPVariableIndices() const noexcept { return fpVariableIndices; }
    const IndexList& getExtendedFPVariableIndices() const noexcept { return extendedFPVariableIndices; }
    const IndexList& getClockIndices() const noexcept { return clockIndices; }
    const IndexList& getExtendedClockIndices() const noexcept { return extendedClockIndices; }
    int32_t getTimeClockPosition() const noexcept { return timeClockPosition; }
    int32_t getIntSlotCount() const noexcept { return intSlotCount; }
    int32_t getExtendedIntSlotCount() const noexcept { return extendedIntSlotCount; }
    int32_t getMetaSlotCount() const noexcept { return metaSlotCount; }
    int32_t getFPSlotCount() const noexcept { return fpSlotCount; }
    int32_t getExtendedFPSlotCount() const noexcept { return extendedFPSlotCount; }
    LocationTable& getLocationTable() noexcept { return locationTable; }
    const LocationTable& getLocationTable() const noexcept { return locationTable; }
    const std::vector<GanttChart>& getGanttCharts() const noexcept { return ganttCharts; }
    const std::vector<ProgressMeasure>& getProgressMeasures() const noexcept { return progressMeasures; }

    // All updates of one transition read the values from before it.
    bool modestMode = false;
    bool hasPriorities = false;
    // The model has global state (also read as "has state variables"): a global integer or
    // floating-point variable, or a clock other than the reference clock "t(0)". Set by the compiler.
    bool hasClocks = false;
    // 0 plain, 1 input/output, 2 CSP, -1 mixed.
    int32_t syncKind = 0;
    bool hasClockRates = false;
    bool hasClockGuardsOnUrgentEdges = false;
    bool hasClockCopies = false;
    bool hasGuardedBroadcastReceivers = false;
    bool hasStrictInvariants = false;
    bool hasStrictLowerBoundOnControllableEdges = false;
    // Set by a delay that kept a clock of rate 0 still.
    bool clockStopped = false;
    // While set, clocks of a zone beyond the static ones (an observer added to the zones) run at this
    // clock's rate in delays.
    int32_t observerRate = -1;
    bool totalPriorityOrder = false;
    // The observed expressions of the last statistical query call floating-point functions, so
    // observing them needs stepping.
    bool queryUsesFPFunctions = false;
    // Some invariant uses floating-point values, or some clock rate is not constant: the model has
    // floating dynamics.
    bool hasNumericInvariants = false;
    bool usesFloatingPoint = false;
    bool usesFPFunctions = false;
    // How many of the integer state variables (in index-list order) the model itself declares; the
    // state text holds these and not the ones queries add. Set by the compiler.
    int32_t modelIntVariableCount = 0;

  private:
    // A static addition or removal first drops the extended part, so no index is shared.
    void beginStaticChange();
    bool hasExtendedPart() const noexcept;
    int32_t nextIndex(bool extended) const noexcept;

    std::vector<ProcessHandle> staticProcesses;
    std::vector<ProcessHandle> extendedProcesses;
    std::vector<VariableHandle> staticVariables;
    std::vector<VariableHandle> extendedVariables;
    // Per copying update, the cells it may write and those it may copy from.
    std::vector<std::pair<std::set<int32_t>, std::set<int32_t>>> copiedCells;
    std::vector<ClockCopy> clockCopies;
    IndexList intVariableIndices;
    IndexList extendedIntVariableIndices;
    IndexList metaVariableIndices;
    IndexList stateVariableIndices;
    IndexList extendedStateVariableIndices;
    IndexList extendedFPVariableIndices;
    IndexList fpVariableIndices;
    IndexList clockIndices;
    IndexList extendedClockIndices;
    int32_t timeClockPosition = -1;
    int32_t intSlotCount = 0;
    int32_t extendedIntSlotCount = 0;
    int32_t metaSlotCount = 0;
    int32_t fpSlotCount = 0;
    int32_t extendedFPSlotCount = 0;
    ExpressionHandle beforeUpdate;
    ExpressionHandle afterUpdate;
    std::vector<GanttChart> ganttCharts;
    std::vector<ProgressMeasure> progressMeasures;
    LocationTable locationTable;
    // Last in, first out; a vector keeps its room, so taking and giving back never allocates.
    std::vector<SymbolicState*> freeStates;
    size_t stateCount = 0;
    std::vector<DynamicTemplate> dynamicTemplates;
    std::vector<uint32_t> channelPriorities;
    int32_t priorityDimension = 0;
    // The private copy of modest updates; it covers every integer value of the state it serves.
    std::vector<int32_t> modestBuffer;
    // What one step back records, kept for the next so stepping back allocates once.
    std::vector<dbm::ClockConstraint> stepBackConstraints;
    std::vector<std::pair<int32_t, int32_t>> stepBackResets;
};

using SystemHandle = base::Handle<System>;

#endif
