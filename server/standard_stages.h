// The standard stage table: every stage the symbolic search assembles by name, under that name. The
// server fills the process-wide table once at start-up; every model checker's registry starts as a
// copy of it and is then configured for its model and query.
#ifndef KALVEX_SERVER_STANDARD_STAGES_H
#define KALVEX_SERVER_STANDARD_STAGES_H

#include "foundation/pipeline/stage_registry.h"

// Enters the standard factories into the registry (the process-wide table at start-up).
void registerStandardStages(pipeline::StageRegistry& registry);

#endif
