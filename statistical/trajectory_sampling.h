// The sampling of a simulate query's observed expressions: after every delay `PostDelay` evaluates
// each series' expression on the state and adds the sample to the run's trajectory. Merging keeps the
// trajectories small: on a straight stretch only its two ends remain, within the resolution only the
// turning points, and a sample held back is emitted as soon as the curve leaves its line, so corners
// stay.
#ifndef KALVEX_STATISTICAL_TRAJECTORY_SAMPLING_H
#define KALVEX_STATISTICAL_TRAJECTORY_SAMPLING_H

#include <cstdint>
#include <vector>

#include "explorer/statistical_records.h"
#include "foundation/pipeline/stage.h"
#include "statistical/concrete_successor.h"
#include "statistical/run_bounds.h"

// The last sample taken of one series in the current run.
struct LastSample {
    // It went into the trajectory (else it was held back).
    bool appended = true;
    double x = 0.0;
    double y = 0.0;
};

// Adds the sample (x, y) to the trajectory, merging it with the last points where they lie on one
// line or within `resolution` in x. True when the trajectory's last point is now the sample. Raises
// CannotEvaluateExpression "Overflow on observed variable" for an infinite or undefined y. Looks at the
// last three points only.
bool addTrajectoryPoint(std::vector<TrajectoryPoint>& trajectory, const LastSample& last, double x, double y,
                        double resolution);

class PostDelay : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>, private BoundClock {
  public:
    // "verifier:JOB" (an AbstractJob*): the job's series, its run bound and bound clock.
    void setProperty(const char* key, void* value) override;
    // Samples every series on the state after the delay, then passes the item on.
    bool put(ConcreteSuccessor* successor) override;

    // What the simulator sets: the trajectory slot of the current run, its step counter, one last
    // sample per series, and the x distance within which samples merge.
    void setRunIndex(int32_t index) noexcept { runIndex = index; }
    void setStepCount(int32_t* counter) noexcept { stepCount = counter; }
    void setLastSamples(LastSample* samples) noexcept { lastSamples = samples; }
    void setResolution(double distance) noexcept { resolution = distance; }

  private:
    SimulationData* simulations = nullptr;
    int32_t runIndex = 0;
    int32_t* stepCount = nullptr;
    bool timeBounded = false;
    LastSample* lastSamples = nullptr;
    double resolution = 0.0;
};

#endif
