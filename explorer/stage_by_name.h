// Takes a stage of the wanted kind from a registry into a collection that owns it.
//
// A compound stage fetches its members by name, so whoever fills the registry decides which variant
// each member is, or that there is none. A name without a factory, or whose stage is of another
// kind, gives null; a stage of another kind is still owned (and deleted) by the collection.
#ifndef KALVEX_EXPLORER_STAGE_BY_NAME_H
#define KALVEX_EXPLORER_STAGE_BY_NAME_H

#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/stage_registry.h"

template <class Stage>
Stage* createStage(pipeline::StageRegistry& registry, const char* name,
                   pipeline::ConnectableCollection& owner) {
    pipeline::Connectable* stage = registry.create(name);
    owner.add(stage);
    return dynamic_cast<Stage*>(stage);
}

#endif
