// The checker of each property kind: a chain of stages that the model checker builds for the current
// job, puts the start state into once and reads the outcome from the sink at its end.
//
// Reachability (and supremum and infimum) runs the model checker's own search pipeline; liveness,
// leads-to and robust reachability run a compound checker made for the job. The sink keeps a reached
// state or a pair of trace indices; a universal property's counterexample is found the same way, the
// verdict inverts it. The statistical kinds come with their own layer; until then their routines
// refuse the query.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "explorer/css.h"
#include "explorer/leads_to_checker.h"
#include "explorer/liveness_checker.h"
#include "explorer/property_values.h"
#include "explorer/robust_reachability_checker.h"
#include "explorer/stop_sinks.h"
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/clock_scale.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/successor.h"
#include "runtime/value_vectors.h"
#include "server/list_factories.h"
#include "server/model_checker.h"
#include "server/statistical_key_columns.h"
#include "statistical/comparison_checker.h"
#include "statistical/expectation_checker.h"
#include "statistical/mitl_checker.h"
#include "statistical/probability_checker.h"
#include "statistical/simulator.h"

namespace {

// The values both vectors have, by index (a later compilation may add meta variables at the end).
void copyValues(const IntValueVector& from, IntValueVector& to) {
    const int32_t count = std::min(from.total(), to.total());
    std::copy_n(from.getValues(), count, to.getValues());
}

// Start, the start state, finish. The put hands the state to the chain, which gives it back to the
// pool whatever becomes of the search; until then it is held here, so a stage that refuses to start
// does not keep it. The stage is finished also when the search fails.
void runOnce(pipeline::Sink<Successor>& stage, OwnedState startState) {
    stage.start();
    Successor start{startState.release(), Trace::emptyTransition(), {}};
    try {
        stage.put(&start);
    } catch (...) {
        stage.finish();
        throw;
    }
    stage.finish();
}

// While it lives, the search keeps no cost: the lists relate states by their zones alone, so a stored
// state covers an equal one whatever their transition counts, and the delay stage frees the clock
// that measures time, so states that differ only in when they are reached meet.
class CostsLeftOut {
  public:
    CostsLeftOut(pipeline::Connectable& pipeline, SymbolicState::CostFunction pruningCost)
        : pipeline(pipeline), pruningCost(pruningCost) {
        if (pruningCost == depthCost) SymbolicState::setCostFunction(nullptr);
        pipeline.setProperty(pipeline::property::PRUNING, nullptr);
    }
    ~CostsLeftOut() {
        if (pruningCost == depthCost) SymbolicState::setCostFunction(depthCost);
        pipeline.setProperty(pipeline::property::PRUNING, propertyValueOf(pruningCost));
    }
    CostsLeftOut(const CostsLeftOut&) = delete;
    CostsLeftOut& operator=(const CostsLeftOut&) = delete;

  private:
    pipeline::Connectable& pipeline;
    SymbolicState::CostFunction pruningCost;
};

// While it lives, the search hands out its states breadth first, whatever the search order: under a
// cost, depth first expands a state again each time a cheaper path reaches it, and again everything
// after it, which may take far longer than the whole search without costs. Breadth first meets most
// states by their cheapest paths first. The order of the search is put back at the end.
class BreadthFirst {
  public:
    BreadthFirst(pipeline::Connectable& pipeline, int searchOrder)
        : pipeline(pipeline), stateOrder(stateOrderOf(searchOrder)) {
        int32_t queue = stateOrderOf(0);
        pipeline.setProperty(pipeline::property::STATE_ORDER, &queue);
    }
    ~BreadthFirst() { pipeline.setProperty(pipeline::property::STATE_ORDER, &stateOrder); }
    BreadthFirst(const BreadthFirst&) = delete;
    BreadthFirst& operator=(const BreadthFirst&) = delete;

  private:
    pipeline::Connectable& pipeline;
    int32_t stateOrder;
};

// While it lives, the search looks for a trace alone, another having decided the verdict. It leaves
// the verdict as certain as it is: a stopped clock, and so an approximated zone, that only this search
// meets does not make it a maybe; it is noted in `stoppedForTrace`, since the trace may then lead into
// such a zone. And it must end wherever the deciding search did, so it keeps at least the states the
// aggressive reduction keeps: the extreme reduction, which forgets the states of every cycle that
// avoids the initial one, does not end on such a cycle, not on a goal that it cannot reach and not
// under a cost bound on a cycle that takes no time.
class TraceOnlySearch {
  public:
    TraceOnlySearch(System& system, pipeline::Connectable& pipeline, int32_t reduction, bool& stoppedForTrace)
        : system(system),
          stopped(system.clockStopped),
          stoppedForTrace(stoppedForTrace),
          pipeline(pipeline),
          reduction(reduction) {
        int32_t kept = reduction == extremeReduction ? aggressiveReduction : reduction;
        pipeline.setProperty(pipeline::property::SPACEOPT, &kept);
    }
    ~TraceOnlySearch() {
        stoppedForTrace = stoppedForTrace || system.clockStopped;
        system.clockStopped = stopped;
        pipeline.setProperty(pipeline::property::SPACEOPT, &reduction);
    }
    TraceOnlySearch(const TraceOnlySearch&) = delete;
    TraceOnlySearch& operator=(const TraceOnlySearch&) = delete;

  private:
    System& system;
    bool stopped;
    bool& stoppedForTrace;
    pipeline::Connectable& pipeline;
    int32_t reduction;
};

// While it lives, the model checker's search reports its load to the job. The search's list outlives
// the run (the next query may reuse it) but its load goes with the run: the progress line written
// after it, and the cycle test of a supremum or infimum after a round's search, find no load of it.
class SearchLoad {
  public:
    SearchLoad(pipeline::Connectable& search, StatisticsCollector& statistics) : search(search) {
        search.setProperty(pipeline::property::STATISTICS, &statistics);
    }
    ~SearchLoad() { search.setProperty(pipeline::property::STATISTICS, nullptr); }
    SearchLoad(const SearchLoad&) = delete;
    SearchLoad& operator=(const SearchLoad&) = delete;

  private:
    pipeline::Connectable& search;
};

}  // namespace

CheckResult ModelChecker::checkProperty() {
    switch (job->getKind()) {
        case kindAlways:
        case kindReachable:
            return checkReachability(false);
        case kindSupremum:
        case kindInfimum:
            return checkSupInf();
        case kindExistsAlways:
        case kindEventually:
            return checkLiveness();
        case kindLeadsTo:
        case kindScenario:
            return checkLeadsTo();
        case kindRobustAlways:
        case kindRobustReachable:
            return checkRobustReachability();
        case kindProbaBoxCompare:
        case kindProbaDiamondCompare:
        case kindProbaBoxEstimate:
        case kindProbaDiamondEstimate:
            return checkProbability();
        case kindProbaCompare:
            return compareProbabilities();
        case kindProbaExpected:
            return checkExpectation();
        case kindSimulate:
        case kindSimulateFiltered:
            return simulate();
        case kindMitl:
            return checkMitl();
        default:
            throw Bug("Unsupported property type.");
    }
}

void ModelChecker::adoptStartState(const SymbolicState& sent, SymbolicState& state) {
    if (sent.getZone().getDimension() != state.getZone().getDimension())
        throw SystemException("$State_inconsistent_with_current_system");
    adoptDiscretePart(sent, state);
    state.getZone() = scaledZone(sent.getZone());
}

void ModelChecker::adoptDiscretePart(const SymbolicState& sent, DiscreteState& state) {
    // The sent state may belong to an earlier compilation of the model: locations by number.
    System& current = *state.getSystem();
    const int32_t processes = std::min(sent.getProcessCount(), state.getProcessCount());
    for (int32_t process = 0; process < processes; ++process) {
        const Location* location = sent.getLocation(process);
        if (location == nullptr) continue;
        const auto& locations = current.getProcess(process)->getLocations();
        state.setLocation(process, locations.at(static_cast<size_t>(location->getIndex())));
    }
    copyValues(sent.getVariableVector(), state.getVariableVector());
    copyValues(sent.getMetaVector(), state.getMetaVector());
}

SymbolicState* ModelChecker::createStartState() {
    SymbolicState* state = system->createInitialSymbolicState(nullptr);
    if (const SymbolicState* sent = job != nullptr ? job->getStartState() : nullptr) {
        try {
            adoptStartState(*sent, *state);
        } catch (...) {
            state->release();
            throw;
        }
    }
    return state;
}

OwnedState ModelChecker::createSymbolicStart() {
    OwnedState state(createStartState());
    state->traceIndex = traceStore ? traceStore->store(Trace::emptyTransition(), -1) : -1;
    return state;
}

bool ModelChecker::decidesBeforeOptimalTrace() const {
    return searchedTraceKind() == 2 && infCost != nullptr &&
           (options.representation == exactZones || options.representation == compactZones);
}

SymbolicState* ModelChecker::timedGoal(const SymbolicState& reached, Expression* goal) {
    TraceHandle trace = traceStore->getTrace(reached.traceIndex);
    PathList last;
    replayTrace(registry, *OwnedState(createStartState()), *trace, last, nullptr);
    OwnedState earliest;
    for (const PathHandle& step : last) {
        OwnedState probe(step->getState().clone());
        // The goal narrows the zone to where it holds.
        if (goal->evaluate(*probe) == 0 || (earliest && timeCost(*probe) >= timeCost(*earliest))) continue;
        earliest = std::move(probe);
    }
    if (earliest) {
        earliest->traceIndex = reached.traceIndex;
        earliest->storeFlag = reached.storeFlag;
    }
    return earliest.release();
}

void ModelChecker::searchFromStart() {
    runOnce(*pipeline, createSymbolicStart());
}

CheckResult ModelChecker::checkReachability(bool supInf) {
    using namespace pipeline::property;
    const bool verdictFirst = decidesBeforeOptimalTrace();
    std::unique_ptr<StopSink> sink;
    const int32_t traceKind = searchedTraceKind();
    switch (traceKind) {
        case 0:
        case 1:
            sink = std::make_unique<StopSink>(*pipeline, infCost);
            break;
        case 2:
            if (verdictFirst) {
                sink = std::make_unique<StopSink>(*pipeline, infCost);
            } else {
                sink = std::make_unique<MinCostSink>(*pipeline, infCost);
            }
            break;
        default:
            throw Bug("Cannot handle the requested trace type.");
    }
    const SearchLoad load(*pipeline, job->getStatistics());
    pipeline->setSink(sink.get());
    pipeline->setProperty(JOB, job);
    pipeline->setProperty(SUP_FEEDBACK, boundTable.empty() ? nullptr : boundTable.data());
    ExpressionHandle goal = job->getExpression(0);
    pipeline->setProperty(EXPRESSION, goal.get());
    // The over-approximation counts a goal only once its trace replays, and may leave one undecided.
    const bool checkTrace = traceKind != 0 && options.representation == overApproximation;
    bool undecided = false;
    if (checkTrace) {
        pipeline->setProperty(CHECKTRACE, nullptr);
        pipeline->setProperty(UNDECIDED, &undecided);
    }
    auto detach = [&] {
        if (checkTrace) pipeline->setProperty(UNDECIDED, nullptr);
        pipeline->setSink(nullptr);
    };
    try {
        if (verdictFirst) {
            // A cost keeps states apart that would otherwise meet: a state that a cheaper path
            // reaches after it was expanded dominates its stored copy and is expanded again, with
            // everything after it (the rule under a stack order), and a zone that grows by a step at
            // every round of a cycle is stored again at every round, at a greater depth or a later
            // time, instead of replacing the smaller one. Time grows without end, so without a bound
            // that need not end at all. Where no goal is reachable that is all wasted. So the first
            // search decides the verdict without costs, as for a trace of any kind; only when it
            // reaches a goal does a second search, on an empty store and bounded by that goal's cost,
            // look for a cheaper trace. The bound bounds the depths, and the time and with it every
            // clock, so the second search ends.
            // A supremum's or infimum's records only grow, so a search that starts from the first
            // one's would take every state, the start too, as a goal: the second starts from the
            // records before the first and leaves the first one's as the answer.
            const std::vector<SupInfBound> recordsBefore = boundTable;
            {
                CostsLeftOut costsLeftOut(*pipeline, pruningCost);
                searchFromStart();
            }
            if (SymbolicState* first = sink->takeReached()) {
                const TraceOnlySearch traceOnly(*system, *pipeline, options.reduction,
                                                traceSearchStoppedClock);
                const std::vector<SupInfBound> decided = boundTable;
                std::copy(recordsBefore.begin(), recordsBefore.end(), boundTable.begin());
                if (infCost == timeCost) {
                    // The first search kept no time: the goal's cost is that of its trace.
                    SymbolicState* timed = timedGoal(*first, goal.get());
                    first->release();
                    first = timed;
                }
                // Before the new store and the sink's bound: a new order clears the list, bound
                // included, and the first layer of a sweep-line list takes the order it has then.
                const BreadthFirst breadthFirst(*pipeline, options.order);
                pipeline->setProperty(
                    COLOR_STATE_SET,
                    CSSHandle(new CSS(*system, options.representation == compactZones)).get());
                sink = first != nullptr ? std::make_unique<MinCostSink>(*pipeline, infCost, first)
                                        : std::make_unique<MinCostSink>(*pipeline, infCost);
                pipeline->setSink(sink.get());
                searchFromStart();
                std::copy(decided.begin(), decided.end(), boundTable.begin());
            }
        } else {
            searchFromStart();
        }
    } catch (...) {
        detach();
        throw;
    }
    detach();
    if (const SymbolicState* reached = sink->getReached()) return {true, reached->traceIndex, -1};
    return {supInf, -1, -1, undecided};
}

namespace {

// The pair-reporting checkers (liveness, leads-to): their outcome and the pair of trace indices.
CheckResult runPairChecker(pipeline::Filter<Successor, std::pair<int32_t, int32_t>>& checker,
                           TraceStopSink& sink, OwnedState startState) {
    runOnce(checker, std::move(startState));
    return {sink.isFound(), sink.getTraceStart(), sink.getTraceEnd()};
}

}  // namespace

CheckResult ModelChecker::checkLiveness() {
    using namespace pipeline::property;
    std::unique_ptr<LivenessChecker> checker(
        dynamic_cast<LivenessChecker*>(createLivenessChecker(registry, "liveness-checker")));
    TraceStopSink sink(*checker);
    checker->setProperty(STATISTICS, &job->getStatistics());
    configurePipeline(*checker);
    checker->setSink(&sink);
    checker->setProperty(JOB, job);
    ExpressionHandle formula = job->getExpression(0);
    checker->setProperty(EXPRESSION, formula.get());
    return runPairChecker(*checker, sink, createSymbolicStart());
}

CheckResult ModelChecker::checkLeadsTo() {
    using namespace pipeline::property;
    std::unique_ptr<LeadsToChecker> checker(createLeadsToChecker(*pipeline, registry));
    TraceStopSink sink(*checker);
    // The search registers its load first, then, through the checker, the liveness part.
    const SearchLoad load(*pipeline, job->getStatistics());
    checker->setProperty(STATISTICS, &job->getStatistics());
    configurePipeline(*checker);
    checker->setSink(&sink);
    // The leads-to checker reads both of its expressions from the job.
    checker->setProperty(JOB, job);
    return runPairChecker(*checker, sink, createSymbolicStart());
}

CheckResult ModelChecker::checkRobustReachability() {
    using namespace pipeline::property;
    // The verdict comes from the search without a trace, whatever trace is asked for. With one, that
    // search would have to follow each zone as it comes instead of the unions of the zones reached
    // without acceleration (a union holds valuations its own trace does not lead to), and a cost would
    // keep states apart that meet without it: a loop that resets a clock makes a new depth at every
    // round. Either can take hundreds of times as long, or not end.
    bool found = false;
    {
        std::unique_ptr<pipeline::Filter<Successor, Successor>> checker(
            dynamic_cast<pipeline::Filter<Successor, Successor>*>(
                createRobustReachabilityChecker(registry, "robust-reachability-checker")));
        StopSink sink(*checker, nullptr);
        checker->setProperty(STATISTICS, &job->getStatistics());
        configurePipeline(*checker);
        checker->setProperty(TRACESTORE, nullptr);
        const CostsLeftOut costsLeftOut(*checker, pruningCost);
        checker->setSink(&sink);
        checker->setProperty(JOB, job);
        ExpressionHandle goal = job->getExpression(0);
        checker->setProperty(EXPRESSION, goal.get());
        runOnce(*checker, OwnedState(createStartState()));
        found = sink.getReached() != nullptr;
    }
    if (!found || !traceStore) return {found, -1, -1};
    // A run without drift is a run under every drift, so the trace is that of the plain search for the
    // goal, of the kind asked for: a real run, which replays. Where only drift reaches the goal, no run
    // does, and the verdict comes without a trace; over convex hulls it then stays a maybe, since no
    // trace confirms that the goal was not one of a hull.
    const TraceOnlySearch traceOnly(*system, *pipeline, options.reduction, traceSearchStoppedClock);
    const CheckResult exact = checkReachability(false);
    if (exact.found) return exact;
    CheckResult driftOnly{true, -1, -1};
    driftOnly.unconfirmed = options.representation == overApproximation;
    return driftOnly;
}

// Probability estimates and hypothesis tests, kinds 7 to 10.
CheckResult ModelChecker::checkProbability() {
    return runStatisticalChecker(std::make_unique<ProbaChecker>(), statisticalKeyColumn(job->getKind()));
}

// ---- Comparison of two probabilities (kind 11) and expected values (kind 12) ----

CheckResult ModelChecker::compareProbabilities() {
    return runStatisticalChecker(std::make_unique<ProbaCompareChecker>(),
                                 statisticalKeyColumn(job->getKind()));
}

CheckResult ModelChecker::checkExpectation() {
    return runStatisticalChecker(std::make_unique<ProbaEChecker>(), statisticalKeyColumn(job->getKind()));
}

// ---- Simulation of runs, kinds 13 and 14 ----
CheckResult ModelChecker::simulate() {
    return runStatisticalChecker(std::make_unique<ProbaSimulator>(), statisticalKeyColumn(job->getKind()));
}

void ModelChecker::adoptConcreteStart(const SymbolicState& sent, ConcreteState& state) {
    adoptDiscretePart(sent, state);
    const dbm::fed_t& zone = sent.getZone();
    const auto dimension = static_cast<int32_t>(zone.getDimension());
    ClockValuation& clocks = state.getClockValuation();
    if (dimension > clocks.total) throw SystemException("$State_inconsistent_with_current_system");
    // std::out_of_range for an empty zone, before any run.
    std::vector<double> valuation(static_cast<size_t>(dimension));
    zone.getValuation(valuation.data());
    std::copy(valuation.begin(), valuation.end(), clocks.values);
    // "#time", which the checker added after the sent state's clocks, starts at 0.
    if (clocks.total > dimension) clocks.values[clocks.total - 1] = clocks.values[0];
}

// ---- Probability of a formula of metric interval temporal logic, kind 45 ----
CheckResult ModelChecker::checkMitl() {
    return runStatisticalChecker(std::make_unique<ProbaMitl>(), statisticalKeyColumn(job->getKind()));
}
