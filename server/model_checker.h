// The model checker owns everything a query needs from the current parsed system: the compiler, the
// compiled System, the stage registry configured for it, the trace store, the clock bounds of the
// current job and a private copy of the options. The server keeps at most one, in a counted handle,
// and drops it whenever an option that affects exploration changes.
//
// Construction compiles the model once; each job then asks the model checker to prepare itself,
// which keeps that compilation when nothing that matters has changed and compiles afresh otherwise.
// Each compilation publishes a few process-wide values that stage factories and stages read without
// a reference to the model checker (declared below; `tauClock` is the run-time model's).
#ifndef KALVEX_SERVER_MODEL_CHECKER_H
#define KALVEX_SERVER_MODEL_CHECKER_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "explorer/abstract_job.h"
#include "explorer/sup_inf_record.h"
#include "explorer/trace_reconstruction.h"
#include "explorer/trace_store.h"
#include "foundation/base/exceptions.h"
#include "foundation/base/object.h"
#include "foundation/pipeline/stage.h"
#include "language/model/expression.h"
#include "language/model/system.h"
#include "runtime/clock_scale.h"
#include "runtime/extrapolation_info.h"
#include "runtime/filter_configuration.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/options.h"
#include "server/property_builder.h"

// The outcome of a checker routine and the trace-store indices of its trace (-1 when none).
struct CheckResult {
    bool found;
    int32_t traceStart;
    int32_t traceEnd;
    // Nothing was found, but a goal of the over-approximation was given up undecided: its trace did
    // not replay and the search could not refine the states along it.
    bool undecided = false;
    // A goal was found, but only by a search over convex hulls that no trace confirms: a maybe.
    bool unconfirmed = false;
};

class ModelChecker : public base::Object {
  public:
    // Compiles the model. Compile errors do not escape: they are entered in the document's error
    // list, which the caller tests. The document must outlive the model checker.
    ModelChecker(Ardun::TimedAutomataSystem* document, const Options& options);
    ~ModelChecker() override;
    ModelChecker(const ModelChecker&) = delete;
    ModelChecker& operator=(const ModelChecker&) = delete;

    // The job that the next preparation is for: its property kind and expression, and whether it
    // starts from a state of its own. Null clears it.
    void setJob(AbstractJob* job, Ardun::expression_t property, bool fromState);

    // Reuses the compiled model for the job when nothing that matters changed, else compiles afresh
    // and configures the registry and the search pipeline. Any failure resets the model checker.
    void prepare(const ExtrapolationInfo& jobBounds, bool luAllowed);
    // The registry for one compilation: the standard table, then the variants the options, the model
    // and the job's kind call for, and the extrapolation of that kind (1 to 4).
    void configureFilters(int32_t extrapolationKind);
    // Pushes the option-dependent keys to a stage.
    void configurePipeline(pipeline::Connectable& stage);
    // The keys of the stages that make successors, without the state store and trace store of a
    // search (a new store costs the clearing of its tables).
    void configureSuccessorStages(pipeline::Connectable& stage);
    // The trace replayed from the start state through this model checker's registry, up to its first
    // step where the goal holds; none when it cannot be replayed.
    PathHandle rebuildTrace(const SymbolicState& start, Trace& trace, Expression* goal) {
        return generateTrace(registry, start, trace, goal);
    }
    // The job's trace and loop replayed in model units from the state its check started from, up to
    // the first step where the goal of its kind holds (where its search stopped); none when they cannot
    // be replayed. The reply writes these steps.
    PathHandle replayJobTrace(const AbstractJob& job);
    // Drops the compilation and the values it published.
    void reset();

    // ---- Job check and verdict ----
    // What the last check wrote for the reply's M line: a supremum or infimum, a statistical verdict.
    const std::string& getResultText() const noexcept { return resultText; }

    SystemHandle getSystem() const { return system; }
    Ardun::TimedAutomataSystem* getDocument() const noexcept { return document; }
    FilterConfiguration& getFilterConfiguration() noexcept { return registry; }
    base::Handle<Compiler> getCompiler() const { return compiler; }
    pipeline::Filter<Successor, Successor>* getPipeline() const noexcept { return pipeline.get(); }
    TraceStore* getTraceStore() const noexcept { return traceStore.get(); }
    const ExtrapolationInfo& getExtrapolationInfo() const noexcept { return extrapolationInfo; }
    const Options& getOptions() const noexcept { return options; }
    int32_t getLastKind() const noexcept { return lastKind; }
    // The extrapolation kind the last compilation resolved (1 to 4).
    int32_t getExtrapolationKind() const noexcept { return extrapolationKind; }
    SymbolicState::CostFunction getInfCost() const noexcept { return infCost; }
    // A new query builder over the parsed system; the caller takes the first reference.
    PropertyBuilderHandle createPropertyBuilder() const {
        return PropertyBuilderHandle(new PropertyBuilder(document));
    }

    // ---- Jobs: property compilation, running, and the checker of each property kind ----

    // Compiles the job's property into its checker expressions (empties the list first) and reads
    // the parameters it carries into the job; a supremum or infimum query also gets its bound table.
    // SystemException "$Invalid_bound_value" or "$Invalid_run_value" for a run bound or run count out
    // of range; the compiler's exceptions pass out unchanged.
    virtual void compileProperty(AbstractJob& job);
    // Compiles the property, collects the clock bounds its expressions need and checks the job.
    void run(AbstractJob& job) {
        compileProperty(job);
        check(propertyBounds(job), job);
    }
    // Prepares for the job, runs its checker and derives its status (defined with the verdict).
    void check(const ExtrapolationInfo& jobBounds, AbstractJob& job);
    // Builds, runs and tears down the checker of the current job's kind; Bug "Unsupported property
    // type." for a kind without one.
    virtual CheckResult checkProperty();
    // The state a check of the current job starts from: the initial state, or the job's start state
    // carried over to the current System (its locations, values and zone). The caller owns it; the
    // trace of a job is replayed from it.
    SymbolicState* createStartState();
    // One entry per listed expression of the last supremum or infimum query.
    const std::vector<SupInfBound>& getBoundTable() const noexcept { return boundTable; }
    AbstractJob* getJob() const noexcept { return job; }
    // The sent state's locations, values and zone, carried over by index into a state of this
    // System; "$State_inconsistent_with_current_system" when the zone has another clock count.
    static void adoptStartState(const SymbolicState& sent, SymbolicState& state);
    // A simulation from a sent state: its locations and values, and one valuation of its zone, into
    // a concrete state of this System, whose "#time" (last, when the checker added it) starts at 0.
    // The std::out_of_range of an empty zone passes out.
    static void adoptConcreteStart(const SymbolicState& sent, ConcreteState& state);

    // ---- The frame of the statistical checkers ----
    // Runs a statistical checker of the current job: a SimpleStop after it, the keys in order (the
    // kind's column, `statisticalKeyColumn`) and then "verifier:STATISTICS", start, the concrete start
    // state put once, finish (also when the run fails); the checker is deleted. The outcome is the
    // SimpleStop's, with no trace.
    CheckResult runStatisticalChecker(std::unique_ptr<pipeline::Filter<ConcreteState, bool>> checker,
                                      std::span<const char* const> keys);
    // The state every run of a statistical check is copied from: the initial concrete state, whose
    // locations count as entered when location coverage is asked for (kinds 7 to 12 and 45).
    std::unique_ptr<ConcreteState> createConcreteStart();

    // ---- Scenario queries ----
    // A scenario query never changes the document: it is checked on a private copy of the model,
    // read again from the text the document was read from, to which the chart's observer is added.
    // The copy stays compiled until the next preparation, so that the reply's trace is replayed over
    // it; restoreLoadedModel is that preparation, run when the query has been answered.

    // The text the document was read from and whether it was read in the new syntax.
    void keepModelText(std::string text, bool newSyntax);
    // Reads the private copy, composes the chart the job names with it (the copy's observer built
    // over its own first compilation) and replaces the job's property by the leads-to property over
    // the observer's "lmin" and "lmax". RuntimeError with the first error that the copy's reading,
    // the observer's construction or the check of the composed copy recorded.
    void composeScenario();
    // After a scenario query, whatever became of it: compiles the document again, as at
    // construction, and drops the private copy. Nothing happens after any other query.
    void restoreLoadedModel();

  protected:
    // The checker routines of the property kinds.
    virtual CheckResult checkReachability(bool supInf);
    // A supremum or infimum query: searches with the queried clocks watched up to a finite bound,
    // doubled until the answer lies below it, after a test of which clocks grow without bound.
    CheckResult checkSupInf();
    // Per record (of those given, by their clocks and the expressions of the clock they denote), whether
    // it grows without bound where the job's condition holds, the zones extrapolated by the constants
    // of the model and of the given bounds; none where the test does not apply.
    std::optional<std::vector<bool>> proveUnbounded(const std::vector<size_t>& records,
                                                    const std::vector<std::set<int32_t>>& recordClocks,
                                                    const std::vector<Expression*>& recordDenotations,
                                                    const ExtrapolationInfo& bounds);
    virtual CheckResult checkLiveness();
    virtual CheckResult checkLeadsTo();
    virtual CheckResult checkRobustReachability();
    // The statistical routines: each builds its kind's checker and runs it in the frame.
    virtual CheckResult checkProbability();
    virtual CheckResult compareProbabilities();
    virtual CheckResult checkExpectation();
    virtual CheckResult simulate();
    virtual CheckResult checkMitl();

  private:
    // The clock bounds and difference constraints of the job's compiled expressions.
    static ExtrapolationInfo propertyBounds(AbstractJob& job);
    // The zone unit a symbolic job's fractional clock bounds need (clock_scale.h), shift 0 without any,
    // and the largest value a clock may be set to in it. SystemException naming the bound when one is
    // not a constant, is no binary fraction of at most maxClockScaleShift bits, or needs a unit in
    // which its own value or the sum of the clocks' largest constants does not fit; also when that
    // sum does not fit whole time units.
    ClockScale clockScaleOf(AbstractJob& job) const;
    // Per clock (by zone index), the largest constant the model, the job's formulas and its sent
    // state compare it with.
    std::map<uint32_t, int64_t> clockConstants(AbstractJob& job) const;
    // The largest value a clock may be set to, in the zone unit of the current check, where the
    // clocks' largest constants sum to constantSum.
    int32_t resetLimit(int64_t constantSum) const;
    // Their sum, the clocks in `except` left out.
    static int64_t clockConstantSum(const std::map<uint32_t, int64_t>& constants,
                                    const std::set<int32_t>& except);
    // The start state, stored as the first trace entry when traces are kept.
    OwnedState createSymbolicStart();
    // Whether an optimal trace is looked for only after a search without costs reached the goal: on
    // the exact representations, under every order.
    bool decidesBeforeOptimalTrace() const;
    // The goal state of a search that kept no time, with the zone in which its trace reaches the goal
    // when time is kept, so that its cost is the earliest time of that trace; null when the trace
    // reaches the goal in no replayed step.
    SymbolicState* timedGoal(const SymbolicState& reached, Expression* goal);
    // Runs the search pipeline once from the start state.
    void searchFromStart();
    // Appends the clock expression of a run bound that is not a constant and reads the bound.
    void readRunBound(AbstractJob& job, const Ardun::expression_t& kindChild,
                      const Ardun::expression_t& valueChild, int32_t& boundKind, int32_t& boundValue);
    void compileSeries(AbstractJob& job, const Ardun::expression_t& property, uint32_t end);
    void compileSupInf(AbstractJob& job, const Ardun::expression_t& property);
    // The sent state's locations, integer and meta values, by index.
    static void adoptDiscretePart(const SymbolicState& sent, DiscreteState& state);
    // Sets one key of a statistical checker's column with the value the frame gives it.
    void setStatisticalKey(pipeline::Connectable& stage, const char* key);

    std::vector<SupInfBound> boundTable;

  private:
    bool canReuse(const ExtrapolationInfo& jobBounds, bool luAllowed);
    void compile(const ExtrapolationInfo& jobBounds, bool luAllowed);
    int32_t resolveExtrapolation() const;
    // Whether the model takes a step where another edge's guard fails: an edge that a channel or
    // process priority outranks, or a broadcast that a receiver guarded by a clock joins wherever its
    // guard holds. Lower and upper bounds keep a guard's outcome for the guard alone, not for its
    // negation, so over them such a model's zone graph holds steps that no run takes.
    bool negatesGuards() const;
    int32_t jobKind() const noexcept { return job != nullptr ? job->getKind() : -1; }
    // The trace kind the current job's search serves: the option's, or none where the representation
    // answers the job's kind without a trace.
    int32_t searchedTraceKind() const noexcept;
    // The criterion of the optimal trace that the job's search looks for: 0 none, 1 time, 3 depth.
    int32_t searchedCriterion() const noexcept;

    Ardun::TimedAutomataSystem* document;
    base::Handle<Compiler> compiler;
    SystemHandle system;
    bool nonZeroClockAssignment = false;
    bool hasDifferenceConstraints = false;
    bool luAllowed = true;
    // Set in a check where a search for a trace alone, after another search decided the verdict, kept
    // a clock still: its trace, like that of a maybe over stopped clocks, is given only if it replays.
    bool traceSearchStoppedClock = false;
    SymbolicState::CostFunction infCost = nullptr;
    SymbolicState::CostFunction pruningCost = nullptr;
    FilterConfiguration registry;
    std::unique_ptr<pipeline::Filter<Successor, Successor>> pipeline;
    AbstractJob* job = nullptr;
    Ardun::expression_t jobProperty;
    bool jobFromState = false;
    int32_t lastKind = -1;
    // The zone unit of the last compilation: its states and bounds do not serve a query in another.
    int32_t compiledScaleShift = 0;
    int32_t extrapolationKind = 0;
    ExtrapolationInfo extrapolationInfo;
    Options options;
    TraceStoreHandle traceStore;
    // Job check and verdict.
    std::string resultText;

    // Scenario queries: the model text, and the composed copy while it is compiled.
    Ardun::TimedAutomataSystem* compiledDocument() const noexcept {
        return scenarioCopy ? scenarioCopy.get() : document;
    }
    std::string modelText;
    bool modelNewSyntax = true;
    std::unique_ptr<Ardun::TimedAutomataSystem> scenarioCopy;
};

using ModelCheckerHandle = base::Handle<ModelChecker>;

// Published by the last compilation of any model checker; emptied by `ModelChecker::reset`.
extern SystemHandle lastCompiledSystem;
extern Options compiledOptions;
// The variable "#depth" of the last compilation, or null.
extern Variable* depthVariable;
// Read once at start-up: whether KALVEX_DISABLE_SWEEPLINE and KALVEX_DISABLE_SYMMETRY are defined.
extern const bool disableSweepLine;
extern const bool disableSymmetry;

// The cost functions of the trace criteria: the transition count "#depth", and the earliest elapsed
// time of the zone on the clock "#tau" as a raw bound, 2t where it is attained at t and 2t + 1 where
// the zone only comes arbitrarily close to t (SymbolicState::noCost for a zone without DBM).
int32_t depthCost(const SymbolicState& state);
int32_t timeCost(const SymbolicState& state);

#endif
