/*
 * Creates the progress stage for symbolic states; its job arrives later.
 */
#include "explorer/job_progress_filter.h"

#include "runtime/symbolic_state.h"

pipeline::Connectable* createJobProgressFilter(pipeline::StageRegistry&, const char*) {
    return new JobProgressFilter<SymbolicState>();
}
