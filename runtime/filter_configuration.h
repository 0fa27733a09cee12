// The stage registry of one model checker: a copy of the standard stages taken when it is made,
// which the model checker then changes for its model (variants of a stage, stages left out) without
// touching the standard table or any other configuration.
#ifndef KALVEX_RUNTIME_FILTER_CONFIGURATION_H
#define KALVEX_RUNTIME_FILTER_CONFIGURATION_H

#include "foundation/base/object.h"
#include "foundation/pipeline/stage_registry.h"

class FilterConfiguration : public base::Object, public pipeline::StageRegistry {
  public:
    FilterConfiguration() : pipeline::StageRegistry(pipeline::standardStages()) {}
};

using FilterConfigurationHandle = base::Handle<FilterConfiguration>;

#endif
