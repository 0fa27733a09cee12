// The stage that guides a search toward its goal: it writes an estimate of the remaining distance into
// the meta variable "#dist" of every successor, so that the search order by target distance takes the
// most promising state first.
//
// It works only when "verifier:TARGET_ORDER" was set on it; each start then analyses the network for
// the goal ("verifier:EXPRESSION") and, when KALVEX_DIST_MAP names a file, writes the analysis there
// as a Graphviz graph. The estimate of a successor adds the distance of the locations its transition
// leads to (weighted by KALVEX_DIST_XCOST, default 1) and a step cost (KALVEX_DIST_COST, default 0)
// to its source's value.
//
// The analysis is an estimate, not a proof: it does not see every way one process helps another (a
// process leaving a committed location, an invariant that stops time, a clock reset, a process spawned
// at run time). So a successor it finds no way to the goal from is not dropped but deferred: it gets
// the infinite estimate, and so do its own successors, and an order by target distance explores them
// after every other state. A goal through which the analysis finds no edge at all (one over clocks
// only, while KALVEX_DIST_CLOCKS is unset) leaves the stage inactive.
#ifndef KALVEX_EXPLORER_DISTANCE_FILTER_H
#define KALVEX_EXPLORER_DISTANCE_FILTER_H

#include <cstdint>
#include <memory>

#include "explorer/distance_analysis.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/system.h"

class DistanceFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    DistanceFilter() = default;
    ~DistanceFilter() override;

    void setProperty(const char* key, void* value) override;
    void start() override;
    bool put(Successor* successor) override;

    bool isActive() const noexcept { return active; }

  private:
    // The estimate of a successor whose transition has edge distance `edgeDistance` and leads to
    // locations of distance `targetDistance`, from a source estimated at `sourceDistance`.
    int32_t estimate(int32_t sourceDistance, int32_t edgeDistance, int32_t targetDistance) const noexcept;

    bool requested = false;
    bool active = false;
    std::unique_ptr<DistanceAnalysis> analysis;
    SystemHandle system;
    ExpressionHandle goal;
    Variable* distanceVariable = nullptr;
    int32_t stepCost = 0;
    int32_t heuristicWeight = 1;
};

// Writes the analysis's graph into the file at `path`, created or emptied: only a regular file, and
// never through a symbolic link. A file that cannot be written is skipped without a message.
void writeDistanceMap(const DistanceAnalysis& analysis, const char* path);

pipeline::Connectable* createDistanceFilter(pipeline::StageRegistry& registry, const char* name);

#endif
