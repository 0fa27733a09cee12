// Runs reachability searches on a System the way the job driver will: a registry filled with the
// explorer's stages, the chain configured with the model checker's keys, the root trace entry
// recorded and the initial successor put, and the verdict read from the stop sink.
#ifndef KALVEX_TESTS_EXPLORER_SUPPORT_SEARCH_HARNESS_H
#define KALVEX_TESTS_EXPLORER_SUPPORT_SEARCH_HARNESS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "explorer/abstract_job.h"
#include "explorer/css.h"
#include "explorer/reachability_filter.h"
#include "explorer/stop_sinks.h"
#include "explorer/sup_inf_record.h"
#include "explorer/trace_reconstruction.h"
#include "explorer/trace_store.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/extrapolation_info.h"
#include "runtime/system.h"
#include "support/stage_doubles.h"

struct SearchOptions {
    // 0 breadth first, 1 depth first.
    int32_t order = 0;
    // 0 and 1 exact (1 compact), 3 convex hull.
    int32_t representation = 0;
    // Space reduction 0 to 3.
    int32_t reduction = 0;
    // 1 none, 2 difference, 3 local, 4 lower and upper bounds.
    int32_t extrapolation = 2;
    bool trace = true;
    bool silent = true;
};

// The registry of the tests: every explorer stage under its name, with the extrapolation and list
// chosen by the options.
void registerExplorerStages(pipeline::StageRegistry& registry, const SearchOptions& options, System& system);

class SearchHarness {
  public:
    // `extraStages` may enter more stages (or replace some) before the chain is made.
    SearchHarness(System& system, SearchOptions options = {},
                  void (*extraStages)(pipeline::StageRegistry& registry) = nullptr);
    ~SearchHarness();

    // Searches for a state where the job's first expression holds; true when one was reached.
    bool search(AbstractJob& job, std::vector<SupInfRecord>* records = nullptr);
    // The trace of the last reached state, rebuilt and linked forward: its steps, first to last.
    std::vector<Path*> rebuildTrace(Expression* goal);

    System& system;
    SearchOptions options;
    pipeline::StageRegistry registry;
    CSSHandle store;
    base::Handle<MemoryTraceStore> traceStore;
    ExtrapolationInfo queryInfo;
    std::unique_ptr<ReachabilityFilter> chain;
    std::unique_ptr<StopSink> sink;
    PathHandle lastTrace;
    int32_t reachedTraceIndex = -1;
    // Set by the search when the trace check gave a goal up undecided.
    bool undecided = false;
};

#endif
