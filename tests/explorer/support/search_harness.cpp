/*
 * Fills a stage registry according to the search options, builds a reachability chain from it and
 * runs searches through that chain. The constructor sets what stays fixed for the harness, while
 * each search sets the job, goal, sink and undecided flag before it starts the chain and puts the
 * initial state. A search leaves behind the trace index of the reached state, from which the trace
 * can be rebuilt afterwards with the same registry and trace store.
 */
#include "support/search_harness.h"

#include "explorer/adapter_stages.h"
#include "explorer/delay_filter.h"
#include "explorer/expansion_filter.h"
#include "explorer/extrapolation_filter.h"
#include "explorer/job_progress_filter.h"
#include "explorer/lazy_copy_filter.h"
#include "explorer/local_extrapolation_filters.h"
#include "explorer/passed_waiting_list.h"
#include "explorer/priority_filter.h"
#include "explorer/successor_filter.h"
#include "explorer/successor_filter_broadcast.h"
#include "explorer/transition_filter.h"
#include "foundation/pipeline/property_keys.h"

namespace {

// The list factory reads the options of the harness being configured.
const SearchOptions* configuredOptions = nullptr;

pipeline::Connectable* createTestPassedWaitingList(pipeline::StageRegistry&, const char*) {
    // Representations 0 and 1 share one list type, since compactness is chosen in the CSS
    // constructor. The unique_ptr owns the list until release() hands it to the caller.
    std::unique_ptr<PassedWaitingList> list =
        configuredOptions->representation == 3 ? createCHPassedWaitingList() : createCSSPassedWaitingList();
    int32_t order = configuredOptions->order;
    list->setProperty(pipeline::property::STATE_ORDER, &order);
    return list.release();
}

}  // namespace

// Keeps the address of options for the list factory, so they must outlive every later creation of
// a list from this registry.
void registerExplorerStages(pipeline::StageRegistry& registry, const SearchOptions& options, System& system) {
    configuredOptions = &options;
    registry.set("transition-filter", createTransitionFilter);
    registry.set("copy-filter", createLazyCopyFilter);
    registry.set("successor-filter", system.hasGuardedBroadcastReceivers ? createSuccessorFilterBroadcast
                                                                         : createSuccessorFilter);
    registry.set("priority-filter", createPriorityFilter);
    if (system.hasPriorities) registry.alias("copy-filter", "priority-filter");
    registry.set("delay-filter", createDelayFilter);
    registry.set("query-filter", createQueryFilter);
    registry.set("canonize-filter", createCanonizeZoneFilter);
    registry.set("expansion-filter", createExpansionFilter);
    registry.set("tracestore-filter", createTraceStoreFilter);
    registry.set("progress-filter", createJobProgressFilter);
    registry.set("reachability-filter", createReachabilityFilter);
    registry.set("passed-waiting-list", createTestPassedWaitingList);
    registry.set("difference-extrapolation-filter", createExtrapolationFilter);
    registry.set("local-extrapolation-filter", createLocalExtrapolationFilter);
    registry.set("lu-local-extrapolation-filter", createLULocalExtrapolationFilter);
    // Decides what the plain extrapolation name leads to: 1 removes the name, 3 and 4 pick the
    // local variants, and 2 or any other value falls to the difference filter.
    switch (options.extrapolation) {
        case 1:
            registry.erase("extrapolation-filter");
            break;
        case 3:
            registry.alias("extrapolation-filter", "local-extrapolation-filter");
            break;
        case 4:
            registry.alias("extrapolation-filter", "lu-local-extrapolation-filter");
            break;
        default:
            registry.alias("extrapolation-filter", "difference-extrapolation-filter");
            break;
    }
}

SearchHarness::SearchHarness(System& system, SearchOptions options,
                             void (*extraStages)(pipeline::StageRegistry& registry))
    : system(system),
      options(options),
      store(new CSS(system, options.representation == 1)),
      traceStore(new MemoryTraceStore()) {
    // The member is passed, not the parameter of the same name, which dies when the constructor
    // returns.
    registerExplorerStages(registry, this->options, system);
    if (extraStages != nullptr) extraStages(registry);
    // Created after extraStages so that replaced entries take effect. A replacement under this
    // name must still be a ReachabilityFilter, or the cast gives null.
    chain.reset(dynamic_cast<ReachabilityFilter*>(registry.create("reachability-filter")));
    using namespace pipeline::property;
    chain->setProperty(SYSTEM, &system);
    chain->setProperty(COLOR_STATE_SET, store.get());
    chain->setProperty(TRACESTORE, options.trace ? traceStore.get() : nullptr);
    bool silent = options.silent;
    chain->setProperty(SILENT, &silent);
    int32_t reduction = options.reduction;
    chain->setProperty(SPACEOPT, &reduction);
    bool lowerUpper = true;
    chain->setProperty(EXTRAPOLATE_LU, &lowerUpper);
}

// The chain holds pointers to the stores and queryInfo, and the sink was built on the chain, so
// both go while those members still live.
SearchHarness::~SearchHarness() {
    lastTrace.release();
    sink.reset();
    chain.reset();
}

bool SearchHarness::search(AbstractJob& job, std::vector<SupInfRecord>* records) {
    using namespace pipeline::property;
    lastTrace.release();
    sink = std::make_unique<StopSink>(*chain, nullptr);
    chain->setProperty(EXPRESSION_INFO, &queryInfo);
    chain->setProperty(STATISTICS, &job.getStatistics());
    chain->setSink(sink.get());
    chain->setProperty(JOB, &job);
    chain->setProperty(SUP_FEEDBACK, records != nullptr ? records->data() : nullptr);
    ExpressionHandle goal = job.getExpression(0);
    chain->setProperty(EXPRESSION, goal.get());
    // A convex hull can hold states that no zone has: joining x in [0, 1] with x >= 3 also admits
    // x = 2. A goal met there needs its trace checked.
    if (options.trace && options.representation == 3) chain->setProperty(CHECKTRACE, nullptr);
    undecided = false;
    chain->setProperty(UNDECIDED, &undecided);
    chain->start();
    SymbolicState* initial = system.createInitialSymbolicState(nullptr);
    // The root entry has no parent, hence -1; without tracing the state itself carries -1.
    initial->traceIndex = options.trace ? traceStore->store(nullptr, -1) : -1;
    Successor start{initial, Trace::emptyTransition(), {}};
    chain->put(&start);
    chain->finish();
    SymbolicState* reached = sink->getReached();
    reachedTraceIndex = reached != nullptr ? reached->traceIndex : -1;
    return reached != nullptr;
}

// Call after a search that reached its goal with tracing on. The returned pointers are raw and
// lastTrace holds the path, so use them before the next search or rebuild. The result is empty if
// no trace could be generated.
std::vector<Path*> SearchHarness::rebuildTrace(Expression* goal) {
    std::vector<Path*> steps;
    SymbolicState* initial = system.createInitialSymbolicState(nullptr);
    TraceHandle trace = traceStore->getTrace(reachedTraceIndex);
    lastTrace = generateTrace(registry, *initial, *trace, goal);
    initial->release();
    if (!lastTrace) return steps;
    for (Path* step = lastTrace->linkForward(); step != nullptr; step = step->getSuccessor())
        steps.push_back(step);
    return steps;
}
