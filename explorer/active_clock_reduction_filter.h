// Active clock reduction: frees, in every successor zone, the clocks that no current location can
// test again, so states that differ only in dead clocks meet in the passed list.
//
// A clock is active in a location when the location's own bound information (its invariant, its
// outgoing guards and what the compiler propagated backwards along resets) or the query's mentions it.
// The reference clock and the hidden clock "#tau" are always active. The active sets are computed
// once per search, at start.
#ifndef KALVEX_EXPLORER_ACTIVE_CLOCK_REDUCTION_FILTER_H
#define KALVEX_EXPLORER_ACTIVE_CLOCK_REDUCTION_FILTER_H

#include <cstdint>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/extrapolation_info.h"
#include "runtime/model_element.h"
#include "runtime/successor.h"
#include "runtime/system.h"

class ActiveClockReductionFilter : public pipeline::AbstractFilter<Successor, Successor>,
                                   private ModelVisitor {
  public:
    // Takes "verifier:SYSTEM" and "verifier:EXPRESSION_INFO" (the query's clock bounds, copied).
    void setProperty(const char* key, void* value) override;
    // Builds the active sets per location.
    void start() override;
    // Frees the inactive clocks of the successor's zone and passes it on.
    bool put(Successor* successor) override;

    // The bound of a clock in a map, noBound when the map has none, at most dbm::maxBoundValue.
    static int32_t boundOf(const ExtrapolationInfo::BoundMap& bounds, uint32_t clock);
    // The larger of the lower and upper bound of a clock.
    static int32_t maxBoundOf(const ExtrapolationInfo& info, uint32_t clock);

    // Frees the clocks that no current location of the state keeps active.
    void reduce(SymbolicState& state);

  protected:
    ExtrapolationInfo queryInfo;
    SystemHandle system;
    // Static clocks, the reference clock included.
    int32_t clockCount = 1;

  private:
    void visitLocation(Location* location) override;

    // Per location number, its active clocks in ascending order.
    std::vector<std::vector<int32_t>> activeClocks;
    // Per clock of the zone, whether some current location keeps it; reused by every put.
    std::vector<uint8_t> activeFlags;
};

// Not registered under a stage name: the extrapolation stage runs the reduction itself.
pipeline::Connectable* createActiveClockReductionFilter(pipeline::StageRegistry& registry, const char* name);

#endif
