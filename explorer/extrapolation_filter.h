// The extrapolation stage: widens each successor zone with the largest constants its clocks are
// compared with, which makes the symbolic state space finite.
//
// The global kind takes one maximal constant per clock over the whole model and the query, and keeps
// the sides of the model's difference constraints apart by splitting (a diagonal constraint would
// otherwise be crossed). It then runs the active clock reduction. The local kinds (local_
// extrapolation_filters.h) take the constants of the current locations only.
#ifndef KALVEX_EXPLORER_EXTRAPOLATION_FILTER_H
#define KALVEX_EXPLORER_EXTRAPOLATION_FILTER_H

#include <cstdint>
#include <vector>

#include "explorer/active_clock_reduction_filter.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/pipeline/stage_registry.h"

class SymbolicState;

// What the checkers that extrapolate zones of their own (liveness, robustness) call.
class Extrapolator {
  public:
    virtual ~Extrapolator() = default;
    // Widens the zone, which belongs to the state, in place.
    virtual void extrapolate(SymbolicState& state, dbm::fed_t& zone) = 0;
};

// Under drift a zone in which time passes for ever reaches the region beyond the bounds, its running
// clocks in every order, while the clocks the state stops keep their values. The zone then drops the
// DBMs others include: steps map the DBMs of a drifting zone onto one another (a reset forgets what
// told two apart), and without this the list would grow by a DBM at nearly every step of a path.
void addDriftRegion(SymbolicState& state, dbm::fed_t& zone, const int32_t* bounds);

class ExtrapolationFilter : public ActiveClockReductionFilter, public Extrapolator {
  public:
    // Takes "verifier:ZORVA_DRIFT" (a bool) besides the keys of the active clock reduction.
    void setProperty(const char* key, void* value) override;
    // Builds the active sets, the maximal constants and the difference constraints.
    void start() override;
    bool put(Successor* successor) override;
    void extrapolate(SymbolicState& state, dbm::fed_t& zone) override;

    const std::vector<int32_t>& getMaxBounds() const noexcept { return maxBounds; }
    const std::vector<dbm::ClockConstraint>& getDifferenceConstraints() const noexcept {
        return differenceConstraints;
    }

  private:
    bool drift = false;
    std::vector<dbm::ClockConstraint> differenceConstraints;
    // One per static clock; clocks of spawned processes are kept exact (maxBoundValue).
    std::vector<int32_t> maxBounds;
};

// The factory of "extrapolation-filter", "difference-extrapolation-filter" and
// "pelto-extrapolation-filter".
pipeline::Connectable* createExtrapolationFilter(pipeline::StageRegistry& registry, const char* name);

#endif
