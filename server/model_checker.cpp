#include "server/model_checker.h"

#include <cstdlib>

#include "explorer/csp_transition_filter.h"
#include "explorer/css.h"
#include "explorer/job_progress_filter.h"
#include "explorer/property_values.h"
#include "explorer/sorting_filters.h"
#include "explorer/special_liveness_transition_filter.h"
#include "explorer/successor_filter.h"
#include "explorer/successor_filter_broadcast.h"
#include "explorer/symmetry_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "language/model/node_kinds.h"
#include "runtime/channel_registry.h"
#include "runtime/clock_scale.h"
#include "runtime/edge_array.h"
#include "runtime/runtime_errors.h"
#include "server/list_factories.h"

SystemHandle lastCompiledSystem;
Options compiledOptions;
Variable* depthVariable = nullptr;
const bool disableSweepLine = std::getenv("KALVEX_DISABLE_SWEEPLINE") != nullptr;
const bool disableSymmetry = std::getenv("KALVEX_DISABLE_SYMMETRY") != nullptr;

namespace {

constexpr int32_t unboundedClock = 1073741823;

enum TraceCriterion : int32_t { criterionNone = 0, criterionTime = 1, criterionDepth = 3 };

enum Extrapolation : int32_t {
    extrapolationAutomatic = 0,
    extrapolationNone = 1,
    extrapolationDifference = 2,
    extrapolationLocal = 3,
    extrapolationLowerUpper = 4,
};

}  // namespace

int32_t depthCost(const SymbolicState& state) {
    return depthVariable->getValue(const_cast<SymbolicState&>(state));
}

int32_t timeCost(const SymbolicState& state) {
    int32_t earliest = SymbolicState::noCost;
    const auto clock = static_cast<uint32_t>(tauClock);
    for (const dbm::matrix_t& matrix : state.getZone()) {
        // Row 0 holds the negated lower bounds: negated again, "#tau >= t" is 2t and "#tau > t" 2t + 1,
        // so a goal the trace attains at t is cheaper than one it only approaches.
        const int32_t lowerBound = dbm::negateBound(matrix(0, clock));
        if (lowerBound < earliest) earliest = lowerBound;
    }
    return earliest;
}

ModelChecker::ModelChecker(Ardun::TimedAutomataSystem* document, const Options& options)
    : document(document), options(options) {
    try {
        prepare(ExtrapolationInfo(), true);
    } catch (const CompileError& error) {
        auto [start, end] = error.getPosition();
        document->addError(start, end, error.what());
    } catch (const CannotEvaluateExpression& error) {
        auto [start, end] = error.getPosition();
        document->addError(start, end, error.what());
    }
}

ModelChecker::~ModelChecker() {
    reset();
}

void ModelChecker::setJob(AbstractJob* newJob, Ardun::expression_t property, bool fromState) {
    job = newJob;
    jobProperty = std::move(property);
    jobFromState = fromState;
}

bool ModelChecker::canReuse(const ExtrapolationInfo& jobBounds, bool newLuAllowed) {
    int32_t kind = jobKind();
    bool plainKinds = (kind == kindAlways || kind == kindReachable) &&
                      (lastKind == kindAlways || lastKind == kindReachable);
    if (!system || !plainKinds) return false;
    ExtrapolationInfo modelBounds;
    system->accept(modelBounds);
    if (modelBounds.hasDifferences() || jobBounds.hasDifferences()) {
        hasDifferenceConstraints = true;
        return false;
    }
    return !hasDifferenceConstraints && !jobFromState && jobBounds == extrapolationInfo &&
           compiledScaleShift == clockScaleShift && infCost == nullptr && pruningCost == nullptr &&
           options.representation != 2 && options.reuse && newLuAllowed == luAllowed;
}

void ModelChecker::prepare(const ExtrapolationInfo& jobBounds, bool newLuAllowed) {
    if (canReuse(jobBounds, newLuAllowed)) return;
    try {
        compile(jobBounds, newLuAllowed);
    } catch (...) {
        reset();
        throw;
    }
}

int32_t ModelChecker::searchedTraceKind() const noexcept {
    // Bit-state hashing keeps no predecessors, so its reachability, safety, supremum and infimum
    // searches answer without a trace, and so do the robust forms, whose trace is that of such a
    // search, and leads-to, whose trace starts with such a search for its left side. What a trace
    // needs would only change those searches: the transition count or the time that measures an
    // optimal trace keeps apart states that cover one another without it (under a stack order that
    // need not end), an optimal trace searches on past the first goal, and symmetry reduction is left
    // out.
    const int32_t kind = jobKind();
    const bool traceless = kind == kindAlways || kind == kindReachable || kind == kindSupremum ||
                           kind == kindInfimum || kind == kindRobustAlways || kind == kindRobustReachable ||
                           kind == kindLeadsTo || kind == kindScenario;
    if (options.representation == underApproximation && traceless) return 0;
    // A supremum's or infimum's bounds come from every state the convex hulls hold, which no trace
    // confirms: over the hulls they stay maybes, and a trace would lead to no state that shows them.
    if (options.representation == overApproximation && (kind == kindSupremum || kind == kindInfimum))
        return 0;
    return options.traceKind;
}

int32_t ModelChecker::searchedCriterion() const noexcept {
    if (searchedTraceKind() != 2) return criterionNone;
    const int32_t kind = jobKind();
    // Only the searches for a state look for a cheaper trace. The checks of E[], A<>, leads-to and
    // scenarios give the first trace they find, and a cost would only keep apart the states that meet
    // without it: the clock that measures time, which nothing resets, keeps every round of a cycle new
    // wherever the extrapolation keeps it exact, so such a check need not end.
    if (kind == kindExistsAlways || kind == kindEventually || kind == kindLeadsTo || kind == kindScenario)
        return criterionNone;
    // A supremum or infimum searches every state, and the clock of a time criterion, which no
    // extrapolation bounds, would keep that search from ending where time can pass for ever: it takes
    // the shortest trace instead.
    if (options.traceCriterion == criterionTime && (kind == kindSupremum || kind == kindInfimum))
        return criterionDepth;
    return options.traceCriterion;
}

void ModelChecker::compile(const ExtrapolationInfo& jobBounds, bool newLuAllowed) {
    lastKind = jobKind();
    reset();
    compiledScaleShift = clockScaleShift;
    if (lastKind == kindScenario) composeScenario();
    compiler = base::Handle<Compiler>(new Compiler(compiledDocument()));
    system = compiler->compile();
    // The composition replaced the property: its formulas are compiled for the extended model.
    if (lastKind == kindScenario) compileProperty(*job);

    const int32_t traceKind = searchedTraceKind();
    const int32_t criterion = searchedCriterion();
    if (criterion == criterionTime) {
        tauClock = static_cast<int32_t>(system->getClockIndices().size());
        system->addClock("#tau", 0.0, false);
    } else if (criterion == criterionDepth) {
        system->addDepthVariable();
    }

    system->finaliseProcesses();
    luAllowed = newLuAllowed;
    system->modestMode = options.modest;
    nonZeroClockAssignment = compiler->hasNonZeroClockAssignment();

    infCost = criterion == criterionTime ? timeCost : criterion == criterionDepth ? depthCost : nullptr;
    pruningCost = infCost;
    SymbolicState::setCostFunction(criterion == criterionDepth ? depthCost : nullptr);

    extrapolationInfo = ExtrapolationInfo();
    extrapolationInfo.merge(jobBounds);
    if (criterion == criterionTime)
        extrapolationInfo.updateUpperBound(static_cast<uint32_t>(tauClock), unboundedClock);
    ExtrapolationInfo completed = extrapolationInfo;
    // Floating-point values and floating clock dynamics lie outside the symbolic semantics: their
    // bounds are not collected.
    if (!system->hasNumericInvariants && !system->usesFloatingPoint) system->accept(completed);
    hasDifferenceConstraints = completed.hasDifferences();

    if (hasDifferenceConstraints && criterion == criterionTime && job != nullptr) {
        throw SystemException("$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints");
    }
    extrapolationKind = resolveExtrapolation();
    configureFilters(extrapolationKind);

    depthVariable = system->findVariable("#depth");
    compiledOptions = options;
    lastCompiledSystem = system;

    traceStore = traceKind != 0 ? TraceStoreHandle(new MemoryTraceStore()) : TraceStoreHandle();

    // A robust query takes its trace from the plain search for its goal, which must end wherever the
    // robust search does; without extrapolation the zones of a clock that nothing resets grow for ever.
    // The maximal constants keep that search exact and finite; the robust search keeps the option.
    const bool robust = lastKind == kindRobustAlways || lastKind == kindRobustReachable;
    const bool extrapolatedTraceSearch = robust && traceKind != 0 && extrapolationKind == extrapolationNone;
    if (extrapolatedTraceSearch) registry.alias("extrapolation-filter", "difference-extrapolation-filter");
    pipeline.reset(
        dynamic_cast<pipeline::Filter<Successor, Successor>*>(registry.create("reachability-filter")));
    if (extrapolatedTraceSearch) registry.erase("extrapolation-filter");
    if (pipeline) configurePipeline(*pipeline);
}

int32_t ModelChecker::resolveExtrapolation() const {
    if (hasDifferenceConstraints) {
        return options.extrapolation == extrapolationAutomatic ? extrapolationDifference
                                                               : options.extrapolation;
    }
    if (options.extrapolation != extrapolationAutomatic) return options.extrapolation;
    // Lower/upper extrapolation is unsound where the search looks at more than reachability or where
    // a clock's bounds reach it through another clock. The robust forms may use it: a valuation it
    // adds is simulated by a reachable one under every drift (both drift at the same rates), so a
    // cycle's limit from it is simulated too, and the maximal constants would make the search many
    // times larger than the plain one. A supremum or infimum is reachability of its extremes: its
    // rounds keep them exact below their watch bound (sup_inf_rounds.cpp).
    const int32_t kind = jobKind();
    const bool robust = kind == kindRobustAlways || kind == kindRobustReachable;
    const bool supInf = kind == kindSupremum || kind == kindInfimum;
    bool needsLocal = (kind > kindLeadsTo && !robust && !supInf) || containsDeadlock(jobProperty) ||
                      negatesGuards() || system->hasClockCopies;
    return needsLocal ? extrapolationLocal : extrapolationLowerUpper;
}

bool ModelChecker::negatesGuards() const {
    // The parsed model's flags, which the compiled system copies: the check asks before it compiles.
    const Ardun::TimedAutomataSystem* parsed = compiledDocument();
    return parsed->hasPriorities() || parsed->hasClockGuardOnBroadcastReceive;
}

void ModelChecker::configureFilters(int32_t kind) {
    static_cast<pipeline::StageRegistry&>(registry) = pipeline::standardStages();
    registry.set("progress-filter", createJobProgressFilter);
    // Reductions: the random depth-first order sorts each state's successors; symmetry reduction
    // renames states, so it is left out where a diagnostic trace must replay them.
    if (options.order == 2) registry.set("sorting-filter", createRandomSortingFilter);
    if (compiler->hasScalarsets() && !disableSymmetry && searchedTraceKind() == 0)
        registry.set("symmetry-filter", createSymmetryFilter);
    if (system->hasPriorities) registry.alias("copy-filter", "priority-filter");
    if (system->hasGuardedBroadcastReceivers)
        registry.set("successor-filter", createSuccessorFilterBroadcast);
    int32_t currentKind = jobKind();
    bool livenessKind =
        currentKind == kindExistsAlways || currentKind == kindEventually || currentKind == kindLeadsTo;
    if (system->syncKind == 2) {
        registry.set("transition-filter", createCSPTransitionFilter);
        registry.set("transition-filter-liveness", createCSPTransitionFilter);
    }
    if (livenessKind && (system->hasPriorities || system->hasGuardedBroadcastReceivers)) {
        registry.set("transition-filter-liveness",
                     system->hasPriorities && system->hasGuardedBroadcastReceivers
                         ? createSpecialLivenessTransitionFilterBoth
                     : system->hasPriorities ? createSpecialLivenessTransitionFilterPriorities
                                             : createSpecialLivenessTransitionFilterBroadcast);
        registry.set("successor-filter-liveness", createBlockingSuccessorFilter);
    }
    switch (kind) {
        case extrapolationAutomatic:
            throw Bug("Unreachable");
        case extrapolationNone:
            registry.erase("extrapolation-filter");
            break;
        case extrapolationDifference:
            registry.alias("extrapolation-filter", "difference-extrapolation-filter");
            break;
        case extrapolationLocal:
            registry.alias("extrapolation-filter",
                           tauClock != -1 ? "lu-local-extrapolation-filter" : "local-extrapolation-filter");
            break;
        case extrapolationLowerUpper:
            registry.alias("extrapolation-filter", "lu-local-extrapolation-filter");
            break;
        default:
            break;
    }
    registry.alias("pelto-extrapolation-filter", "extrapolation-filter");
    registry.set("passed-waiting-list", createPassedWaitingList);
    registry.set("passed-list", createPassedList);
}

void ModelChecker::configurePipeline(pipeline::Connectable& stage) {
    using namespace pipeline::property;
    CSSHandle store(new CSS(*system, options.representation == 1));
    stage.setProperty(COLOR_STATE_SET, store.get());
    stage.setProperty(TRACESTORE, traceStore.get());
    configureSuccessorStages(stage);
}

void ModelChecker::configureSuccessorStages(pipeline::Connectable& stage) {
    using namespace pipeline::property;
    bool silent = !options.progress;
    int32_t passedSize = options.hashSize;
    int32_t reduction = options.reduction;
    // The rounds of a supremum or infimum keep its extremes exact below their watch bound under lower
    // and upper bounds as well (sup_inf_rounds.cpp), at the cost of a reachability query. Where the
    // model negates guards they do not: the bounds may let a clock that no run lets grow pass every
    // watch bound, and the rounds would double it for ever. There the rounds take the larger of each
    // clock's two constants, as the local extrapolation does.
    const int32_t kind = jobKind();
    const bool supInf = kind == kindSupremum || kind == kindInfimum;
    const bool exactRounds = supInf && !negatesGuards();
    bool lowerUpper = options.extrapolation == extrapolationAutomatic
                          ? luAllowed || exactRounds
                          : options.extrapolation == extrapolationLowerUpper && (!supInf || exactRounds);
    stage.setProperty(SYSTEM, system.get());
    stage.setProperty(EXPRESSION_INFO, &extrapolationInfo);
    stage.setProperty(SILENT, &silent);
    stage.setProperty(PRUNING, propertyValueOf(pruningCost));
    stage.setProperty(PASSEDSIZE, &passedSize);
    stage.setProperty(SPACEOPT, &reduction);
    stage.setProperty(SCALARSET_INFO,
                      const_cast<std::vector<ScalarsetRecord>*>(&compiler->getScalarsetInfo().getRecords()));
    stage.setProperty(EXTRAPOLATE_LU, &lowerUpper);
}

void ModelChecker::reset() {
    pipeline.reset();
    compiler.release();
    system.release();
    lastCompiledSystem.release();
    tauClock = -1;
    ChannelRegistry::clear();
    EdgeArrayPool::clear();
    SymbolicState::setCostFunction(nullptr);
    // After the compilation that may point into it.
    scenarioCopy.reset();
}
