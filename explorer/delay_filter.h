// The delay stage: lets time pass in the target zone unless urgency forbids it, then narrows the zone
// by the invariants of the target locations. Time may not pass while a selected process stands in an
// urgent or committed location or while an urgent synchronisation is enabled among the selected
// processes. The selection is an optional byte mask over processes ("verifier:ACTIVEPROC"); without
// one every process counts.
//
// The hidden clock that measures a trace's time ("#tau") is read only for its earliest value, the cost
// of a fastest trace. Once a search tells the stage its pruning cost ("verifier:PRUNING"), the stage
// keeps no more of that clock than the cost needs. Without a cost, nothing: states that differ only
// in when they were reached meet. With one, its lower bounds, so a state reached later is covered by
// the same state reached sooner, and once a goal bounds the cost ("verifier:MINCOST") no value from
// that bound on, which no cheaper goal comes from; every clock is at most that one, so the zones below
// a bound are finitely many. A stage never told (the replay of a trace) keeps the clock exact.
#ifndef KALVEX_EXPLORER_DELAY_FILTER_H
#define KALVEX_EXPLORER_DELAY_FILTER_H

#include <cstdint>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class DelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    void setProperty(const char* key, void* value) override;
    // False (state released) when the invariants leave nothing; never given a null successor.
    bool put(Successor* successor) override;

  private:
    enum class TimeKept { exactly, earliest, none };

    // False when nothing of the zone is left below the cost bound.
    bool abstractTime(SymbolicState& state) const;

    const char* activeProcesses = nullptr;
    TimeKept time = TimeKept::exactly;
    int32_t timeBound = noTimeBound;
    static constexpr int32_t noTimeBound = SymbolicState::noCost;
};

pipeline::Connectable* createDelayFilter(pipeline::StageRegistry& registry, const char* name);

#endif
