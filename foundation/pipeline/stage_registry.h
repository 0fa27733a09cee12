// Stages by name: a table from a stage name to the factory that makes a new stage of that name.
//
// Chains are assembled by asking a registry for each member by name, so that the one who fills the
// registry decides which variant of a stage a chain gets (or that it gets none) without the chain
// testing for it. `standardStages` is the process-wide table that start-up fills with the standard
// stages; every configuration of a search starts as a copy of it and is then changed on its own.
#ifndef KALVEX_FOUNDATION_PIPELINE_STAGE_REGISTRY_H
#define KALVEX_FOUNDATION_PIPELINE_STAGE_REGISTRY_H

#include <map>
#include <string>
#include <string_view>

#include "foundation/pipeline/stage.h"

namespace pipeline {

class StageRegistry {
  public:
    // Makes a new stage that the caller owns. A stage that builds member stages of its own creates
    // them through the registry it is given.
    using Factory = Connectable* (*)(StageRegistry& registry, const char* name);

    // A new stage from the factory of that name, or null when there is none (no entry or a null
    // factory). What the factory throws passes through.
    Connectable* create(const char* name);
    // Null when the name has no entry.
    Factory getFactory(std::string_view name) const;
    // Enters the name, replacing the factory of an existing entry.
    void set(std::string_view name, Factory factory);
    // The target takes the factory the source holds now (null when it has none, which also enters
    // the source); later changes of the source do not reach the target.
    void alias(std::string_view target, std::string_view source);
    void erase(std::string_view name);

  private:
    // Names are compared by their text, so any string with the same characters finds the entry.
    std::map<std::string, Factory, std::less<>> factories;
};

// The process-wide table of standard stages; empty until start-up fills it.
StageRegistry& standardStages();

}  // namespace pipeline

#endif
