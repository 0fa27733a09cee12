// The delay stage: lets time pass in the target zone unless urgency forbids it, then narrows the zone
// by the invariants of the target locations. Time may not pass while a selected process stands in an
// urgent or committed location or while an urgent synchronisation is enabled among the selected
// processes. The selection is an optional byte mask over processes ("verifier:ACTIVEPROC"); without
// one every process counts.
#ifndef KALVEX_EXPLORER_DELAY_FILTER_H
#define KALVEX_EXPLORER_DELAY_FILTER_H

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"

class DelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    void setProperty(const char* key, void* value) override;
    // False (state released) when the invariants leave nothing; never given a null successor.
    bool put(Successor* successor) override;

  private:
    const char* activeProcesses = nullptr;
};

pipeline::Connectable* createDelayFilter(pipeline::StageRegistry& registry, const char* name);

#endif
