// A filter built from member stages that it owns: configuration, start and finish go to every member
// (newest first), not to the compound's own next stage, which gets them from its own collection.
#ifndef KALVEX_FOUNDATION_PIPELINE_COMPOUND_FILTER_H
#define KALVEX_FOUNDATION_PIPELINE_COMPOUND_FILTER_H

#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/stage.h"

namespace pipeline {

template <class In, class Out>
class CompoundFilter : public AbstractFilter<In, Out> {
  public:
    void start() override { members.start(); }
    void finish() override { members.finish(); }
    void setProperty(const char* key, void* value) override { members.setProperty(key, value); }

  protected:
    ConnectableCollection members;
};

}  // namespace pipeline

#endif
