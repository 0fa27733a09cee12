// Extrapolation by the constants of the current locations: per location the largest constant each
// clock is compared with there (its invariant, its outgoing guards, what the compiler propagated back
// along resets) and in the query. A clock that no current location bounds is freed.
//
// The lower/upper kind keeps the constants of lower-bound and upper-bound comparisons apart, which
// widens zones further. Neither kind can keep the sides of a difference constraint apart, so a model
// or query with one is refused at start.
#ifndef KALVEX_EXPLORER_LOCAL_EXTRAPOLATION_FILTERS_H
#define KALVEX_EXPLORER_LOCAL_EXTRAPOLATION_FILTERS_H

#include <cstdint>
#include <vector>

#include "explorer/extrapolation_filter.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/extrapolation_info.h"
#include "runtime/model_element.h"
#include "runtime/successor.h"
#include "runtime/system.h"

// What both local kinds share: the configuration, the walk over the locations and the check for
// difference constraints.
class LocationBoundsFilter : public pipeline::AbstractFilter<Successor, Successor>,
                             public Extrapolator,
                             private ModelVisitor {
  public:
    // Takes "verifier:SYSTEM", "verifier:EXPRESSION_INFO" (copied) and "verifier:ZORVA_DRIFT".
    void setProperty(const char* key, void* value) override;
    // Collects the bounds of every location; RuntimeException
    // "$Local_extrapolation_is_used_with_diagonal_constraints" when there is a difference constraint.
    void start() override;
    bool put(Successor* successor) override;

  protected:
    // Resets the bound lists to one empty list per location.
    virtual void resetBounds(size_t locationCount) = 0;
    // Records the bounds of one location from its merged information.
    virtual void addBounds(int32_t locationNumber, const ExtrapolationInfo& info) = 0;
    SystemHandle system;
    ExtrapolationInfo queryInfo;
    int32_t clockCount = 1;

    // Under drift, each extrapolation adds the region beyond the bounds (addDriftRegion).
    bool drift = false;

  private:
    void visitLocation(Location* location) override;
};

class LocalExtrapolationFilter : public LocationBoundsFilter {
  public:
    struct Bound {
        int32_t clock;
        int32_t bound;
    };

    void extrapolate(SymbolicState& state, dbm::fed_t& zone) override;

  private:
    void resetBounds(size_t locationCount) override;
    void addBounds(int32_t locationNumber, const ExtrapolationInfo& info) override;

    // Per location number.
    std::vector<std::vector<Bound>> locationBounds;
};

class LULocalExtrapolationFilter : public LocationBoundsFilter {
  public:
    struct Bounds {
        int32_t clock;
        int32_t lower;
        int32_t upper;
    };

    // Also takes "verifier:EXTRAPOLATE_LU" (a bool): false makes every clock but "#tau" use the
    // larger of its two constants for both.
    void setProperty(const char* key, void* value) override;
    void start() override;
    void extrapolate(SymbolicState& state, dbm::fed_t& zone) override;

  private:
    void resetBounds(size_t locationCount) override;
    void addBounds(int32_t locationNumber, const ExtrapolationInfo& info) override;

    std::vector<std::vector<Bounds>> locationBounds;
    bool useLowerUpper = true;
};

pipeline::Connectable* createLocalExtrapolationFilter(pipeline::StageRegistry& registry, const char* name);
pipeline::Connectable* createLULocalExtrapolationFilter(pipeline::StageRegistry& registry, const char* name);

#endif
