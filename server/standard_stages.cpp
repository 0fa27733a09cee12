/*
 * Fills a registry with the factories of the search's stages, each under the name by which a
 * pipeline asks for it. The factories are handed over uncalled, so a stage comes into being only
 * when other code uses an entry. Several names may lead to one factory, and the name strings are
 * the only link between this table and the code that looks stages up, so renaming one here breaks
 * that lookup.
 */
#include "server/standard_stages.h"

#include "explorer/adapter_stages.h"
#include "explorer/delay_filter.h"
#include "explorer/distance_filter.h"
#include "explorer/expansion_filter.h"
#include "explorer/extrapolation_filter.h"
#include "explorer/lazy_copy_filter.h"
#include "explorer/local_extrapolation_filters.h"
#include "explorer/priority_filter.h"
#include "explorer/reachability_filter.h"
#include "explorer/successor_filter.h"
#include "explorer/trace_store.h"
#include "explorer/transition_filter.h"

void registerStandardStages(pipeline::StageRegistry& registry) {
    registry.set("extrapolation-filter", createExtrapolationFilter);
    registry.alias("pelto-extrapolation-filter", "extrapolation-filter");
    registry.set("difference-extrapolation-filter", createExtrapolationFilter);
    registry.set("local-extrapolation-filter", createLocalExtrapolationFilter);
    registry.set("lu-local-extrapolation-filter", createLULocalExtrapolationFilter);
    registry.set("delay-filter", createDelayFilter);
    registry.set("successor-filter", createSuccessorFilter);
    // The liveness name gets the same factory as the plain one, so a change to
    // createSuccessorFilter reaches both; the transition-filter pair below is tied in the same
    // way.
    registry.set("successor-filter-liveness", createSuccessorFilter);
    registry.set("distance-filter", createDistanceFilter);
    registry.set("transition-filter", createTransitionFilter);
    registry.set("transition-filter-liveness", createTransitionFilter);
    registry.set("tracestore-filter", createTraceStoreFilter);
    registry.set("copy-filter", createLazyCopyFilter);
    registry.set("priority-filter", createPriorityFilter);
    registry.set("query-filter", createQueryFilter);
    registry.set("expansion-filter", createExpansionFilter);
    registry.set("canonize-filter", createCanonizeZoneFilter);
    registry.set("reachability-filter", createReachabilityFilter);
}
