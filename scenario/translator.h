// The scenario translator: turns a live-sequence chart of the parsed system into an observer that
// runs beside the system's own processes, and changes those processes so that the observer sees
// every chart message, its sender and its receiver at the moment it happens.
//
// The translator is a system builder over the parsed system being changed: templates, locations,
// edges, instances and processes are added through the builder operations exactly as a model reader
// adds them, so that the result is an ordinary model for the compiler. It works on the parsed model
// only, never on the compiled network, which it reads for the compiled names of the processes. The
// parsed system must not be used by anyone else while a translation runs, and nothing is undone after
// a failure.
//
// The operations are spread over files by subject: the object and its two builder-level operations
// (translator.cpp), the chart-message test and the expression helpers (chart_messages.cpp), the five
// instrumentation passes over the system's templates (instrumentation.cpp), the preparation of
// the system for the observer (system_preparation.cpp), the observer's construction
// (observer_construction.cpp) with its locations and edges (chart_cuts.cpp, idle_loops.cpp,
// observer_exits.cpp), and the composition of the observer with the system (composition.cpp).
#ifndef KALVEX_SCENARIO_TRANSLATOR_H
#define KALVEX_SCENARIO_TRANSLATOR_H

#include "language/model/chart.h"
#include "language/model/expression.h"
#include "language/model/instance.h"
#include "language/model/symbols.h"
#include "language/model/system.h"
#include "language/model/template.h"
#include "language/readers/system_builder.h"
#include "runtime/system.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Compiler;

namespace Ardun {

// The names of what a translation adds. Taken names are made unique in place, and every later use
// reads the rewritten field.
struct ObserverNames {
    std::string templateName = "obsTATemplate";  // the observer's template
    std::string srcName = "src";                 // identifier of the last sender of a chart message
    std::string dstName = "dst";                 // identifier of its last receiver
    std::string nxtCmtName = "nxtCmt";           // set while the observer is in a committed location
    std::string mayFireName = "mayFire";         // cleared while a sent message waits for the observer
    std::string suffix = "_o";                   // forms the name of the observer's copy of a channel
};

// Cuts are keyed by the region numbers they hold, each as often as it occurs, so that two cuts that
// chartCut_t::equals calls the same are one key.
struct ChartCutOrder {
    bool operator()(const chartCut_t& left, const chartCut_t& right) const;
};

// Argument bindings of one compiled process: (parameter name, text of its value).
using ParameterBindings = std::vector<std::pair<std::string, std::string>>;
// Parameter symbol to argument expression, ordered like the symbols' creation.
using ArgumentMap = std::map<ident_t, expression_t>;

class Translator : public SystemBuilder {
  public:
    // The compiler evaluates argument expressions; compiledSystem is the network compiled from the
    // parsed system before the translation. Neither the system, the compiler nor the scenario is
    // owned.
    Translator(TimedAutomataSystem* system, Compiler& compiler, instance_t& scenario,
               SystemHandle compiledSystem);
    ~Translator() override;
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // ---- Builder-level operations ----

    // Opens a timed-automaton template with the parameters, variables and functions of source (the
    // functions declared anew from their text); it stays the current template until procEnd.
    template_t* beginTemplate(const template_t& source, const std::string& name);
    // Declares an instance of the named template with the arguments of the map, taken in the order
    // of the template's parameters; null when the builder could not make it (its errors are in the
    // parsed system's list).
    instance_t* instantiate(const std::string& name, const std::string& templateName, uint32_t argumentCount,
                            const ArgumentMap& arguments, uint32_t unbound);

    // ---- The chart-message test and the expressions the passes build ----

    // Each leaf naming a parameter of the instance (matched by name) becomes the integer value of
    // its argument.
    void substituteArguments(expression_t& expression, const instance_t& instance);
    expression_t substitutedCopy(const expression_t& expression, const instance_t& instance);
    // Whether the channel expression matches the channel of some chart message: every element of a
    // channel array matches every message on that array, another channel the message whose channel
    // reads the same.
    bool isChartMessage(const expression_t& channel) const;
    // The edge's channel, with the process's arguments substituted, is a chart message.
    bool carriesChartMessage(const edge_t& edge, const instance_t& process);
    expression_t makeFlagTest(const std::string& name, bool positive);
    // q alone when p is empty or the constant 1, else p && q (untyped).
    static expression_t conjoin(const expression_t& p, const expression_t& q);
    expression_t guardWithFlag(const expression_t& guard, const std::string& name, bool positive);
    expression_t makeBoolAssignment(const std::string& name, bool value);
    expression_t makeIntAssignment(const std::string& name, int32_t value);
    // The assignment alone when the update is empty or a constant, else "update, assignment".
    expression_t appendBoolAssignment(const expression_t& update, const std::string& name, bool value);
    expression_t appendFlagClear(const expression_t& update, const std::string& name);
    expression_t appendIntAssignment(const expression_t& update, const std::string& name, int32_t value);
    // Makes the name unique and declares a global bool of that name with the initial value.
    void declareFlag(std::string& name, bool initial);
    // The global of that name, declared first as a copy of the synchronisation's channel (plain,
    // with all the dimensions of an array) when absent.
    ident_t declareChannel(const expression_t& sync, const std::string& name);

    // ---- Instrumentation of the system's templates, in this order ----

    void chooseChannelSuffix();
    void instrumentMessageSends();
    void renameObserverChannels();
    void instrumentCommitted();
    void recordSenderAndReceiver();

    // ---- Preparation of the system for the observer ----

    void prepareSystem();
    void declareGlobalInt(std::string& name);
    // RuntimeError "$No_such_TA_process: <name>" for a line naming no compiled process.
    void checkInstanceLines();
    void expandProcessSets();
    // RuntimeError "Error in Translator::getMapping()." for a value that is not a decimal integer or
    // a name that is no parameter of the template.
    ArgumentMap getMapping(const ParameterBindings& bindings, const template_t& templ);
    // A complete copy of source named name + "Template".
    template_t* cloneTemplate(const template_t& source, const std::string& name);

    // ---- The observer's locations and edges, added to the open observer template ----

    // One location per reachable cut of the chart and one edge per enabled region of each cut
    // (chart_cuts.cpp); sets lminLocation and lmaxLocation and fills cutLocations.
    void buildCutAutomaton();
    // Depth first from the cut, which is restored before the call returns.
    void exploreCut(chartCut_t& cut);
    // The regions that may occur next: the first remaining region of every line it lies on, prechart
    // regions before main-chart ones, conditions and updates before messages.
    std::vector<chartRegion_t> enabledRegions(const chartCut_t& cut) const;
    std::string locationName(int32_t number) const;
    // "lpmin" for a chart whose prechart holds a region, else "lmin".
    std::string initialLocationName() const;
    // A prechart that holds no region is complete from the start: the chart is observed as one
    // without a prechart.
    bool hasNonEmptyPrechart() const;
    // Some region lies outside the prechart. Without one the prechart's completion is the chart's:
    // the full cut is "lmax" and no location is "lmin".
    bool hasMainChart() const;
    // The name of the location about to be declared, whose number goes to number.
    std::string nameNewCutLocation(bool completesPrechart, bool full, int32_t& number);
    // The labels of the builder's current edge for the region's condition, update and message.
    void labelRegionEdge(const chartRegion_t& region);
    // src == <sender's identifier> && dst == <receiver's identifier>.
    expression_t messageGuard(const message_t& message);
    // src = 0, dst = 0.
    expression_t resetSenderReceiver();
    expression_t makeIntEquality(const std::string& name, int32_t value);
    expression_t conjoinIntEquality(const expression_t& expression, const std::string& name, int32_t value);
    // b alone when a is empty or a constant, else "a, b".
    expression_t sequence(const expression_t& a, const expression_t& b);
    // The cuts with their location numbers, in the order they were found.
    std::vector<std::pair<chartCut_t, int32_t>> cutsInDiscoveryOrder() const;
    // Every region is in the prechart and so is the first region enabled next (none for the full cut).
    bool isInPrechartPhase(const chartCut_t& cut) const;

    // Self-loops that let chart channels be used by messages that are not the chart's
    // (idle_loops.cpp).
    void addIdleLoops();
    // The system's synchronisations with each process's arguments put in, an element of a channel
    // array once per index the array has and the index can take; distinct by channel text.
    std::vector<expression_t> collectSystemSyncs();
    static bool containsChannel(const std::vector<expression_t>& syncs, const expression_t& sync);
    bool isNewMessagePair(const message_t& message, const std::vector<const message_t*>& collected);

    // Exits on failing cold conditions, prechart resets, invariant loops and the error location
    // (observer_exits.cpp).
    void addColdExits();
    void addPrechartResets();
    void addInvariantLoops();
    void addErrorEdges();
    // Both are messages with the same sender, receiver and synchronisation (the scenario's arguments
    // put in): the observer cannot tell one from the other when it happens.
    bool isSameMessage(const message_t& a, const message_t& b);
    // Appends to clauses the clauses whose disjunction is the negation of the condition.
    void negatedClauses(const expression_t& condition);
    expression_t negate(const expression_t& expression);
    // An edge from a to b; with a synchronisation, one on that synchronisation guarded by 1.
    bool hasPlainEdge(const std::string& a, const std::string& b, const expression_t& sync) const;
    // Erases the edges from a to b on the synchronisation whose guard is not the constant 1.
    void removeGuardedLoops(const std::string& a, const std::string& b, const expression_t& sync);

    // ---- The observer ----

    // Prepares the system, builds the observer template from the chart and declares the observer's
    // instance, which is no process yet: observerName names it and observer points to its record.
    // Errors the builder operations meet are recorded in the parsed system's error list.
    void buildObserver();

    // The chart: the template of the scenario.
    const template_t& chart() const { return *scenario.templ; }

    // ---- Fields ----

    // The observer location standing for each cut through the chart.
    std::map<chartCut_t, int32_t, ChartCutOrder> cutLocations;
    Compiler& compiler;
    instance_t& scenario;
    // The observer's instance; it belongs to the parsed system.
    instance_t* observer = nullptr;
    SystemHandle compiledSystem;
    // Process name to its 1-based place in the process list; 0 for a name not numbered.
    std::map<std::string, int32_t> processIds;
    ObserverNames names;
    int32_t lminLocation = -1;
    int32_t lmaxLocation = -1;
    int32_t errLocation = -1;
    std::vector<chartRegion_t> regions;
    std::vector<expression_t> clauses;

  private:
    // Appends an edge of the translation (not controllable, action "SKIP", weight 1, no select
    // variables) numbered one more than the template's last edge.
    edge_t& appendEdge(template_t& templ, const ident_t& source, const ident_t& target);
    // The global symbol of the name; Bug when it is not declared.
    ident_t globalSymbol(const std::string& name);

    // Observer construction: declares a location of the open observer template, a name taken
    // already going to the parsed system's error list like any builder error.
    void declareObserverLocation(const std::string& name);
    // Adds an observer edge; an empty label keeps the builder's default.
    void addObserverEdge(const std::string& from, const std::string& to, const expression_t& guard,
                         const expression_t& sync, const expression_t& update);
    // A copy whose names resolve in the open observer template, where the chart's do.
    expression_t inObserverScope(const expression_t& label) const;
};

// The translator that the model checker makes for one scenario job.
class Composer : public Translator {
  public:
    using Translator::Translator;
    ~Composer() override;

    // Builds the observer, instruments the system's templates for it and makes it the last process,
    // at priority 0. RuntimeError with the first error recorded while the observer was built: no
    // system is instrumented for a half-built observer.
    void compose();
};

}  // namespace Ardun

#endif
