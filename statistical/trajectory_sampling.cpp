/*
 * Thins observed values into short trajectories while the runs are being drawn. A new sample is
 * appended, replaces the last point, or is left out when it adds nothing to the curve, and the
 * result tells whether the trajectory now ends in it. PostDelay takes such samples between the
 * delay and the transitions, using the slots and last samples that the simulator prepares.
 */
#include "statistical/trajectory_sampling.h"

#include <algorithm>
#include <cmath>

#include "explorer/abstract_job.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/concrete_state.h"
#include "runtime/runtime_errors.h"

namespace {

constexpr double sameDistance = 1e-9;
constexpr double largestDouble = 1.7976931348623157e308;

bool within(double value, double distance) {
    return -distance <= value && value <= distance;
}

}  // namespace

bool addTrajectoryPoint(std::vector<TrajectoryPoint>& trajectory, const LastSample& last, double x, double y,
                        double resolution) {
    // Written so that NaN fails too.
    if (!(std::fabs(y) <= largestDouble)) {
        throw CannotEvaluateExpression("Overflow on observed variable", 0, 2147483647);
    }
    const size_t n = trajectory.size();
    if (n >= 1) {
        const TrajectoryPoint& lastPoint = trajectory[n - 1];
        const double dx = x - lastPoint.x;
        const double dy = y - lastPoint.y;
        // A repeated point is left out, and the false result marks it as pending for the caller.
        if (-sameDistance < dx && dx < sameDistance && -sameDistance < dy && dy < sameDistance) return false;
    }
    if (n >= 2) {
        const TrajectoryPoint lastPoint = trajectory[n - 1];
        const TrajectoryPoint previous = trajectory[n - 2];
        const double ax = lastPoint.x - previous.x;
        const double ay = lastPoint.y - previous.y;
        const double bx = x - previous.x;
        const double by = y - previous.y;
        // Zero when the three points lie on one line. For (0,0), (1,2) and the sample (2,4) it is
        // 1 * 4 - 2 * 2 = 0, the dot product is 10, and the sample replaces (1,2).
        const double cross = ax * by - ay * bx;
        // Points closer in x than the resolution count as one vertical stroke, whatever their
        // slope.
        const bool mergeable =
            within(cross, sameDistance) || (within(ax, resolution) && within(bx, resolution));
        if (mergeable) {
            const double dot = bx * ax + by * ay;
            if (dot >= 0) {
                // Ahead of the last point in its direction: the sample replaces it; between the two
                // points it adds nothing.
                if (bx * bx + by * by > ax * ax + ay * ay) {
                    trajectory[n - 1] = {x, y};
                    return true;
                }
                return false;
            }
            // The curve turned back within the stroke. If all four points fit into one resolution
            // in x, the second oldest is given up, so rapid oscillation does not lengthen the
            // trajectory.
            if (n >= 3) {
                const double origin = trajectory[n - 3].x;
                const double spread = std::max(
                    {std::fabs(x - origin), std::fabs(lastPoint.x - origin), std::fabs(previous.x - origin)});
                if (spread <= resolution) {
                    trajectory[n - 2] = lastPoint;
                    trajectory[n - 1] = {x, y};
                    return true;
                }
            }
        }
    }
    // A sample left out earlier becomes a corner once the direction changes. After (0,0) and
    // (0,5), the sample (0,2) is left out; when (4,2) follows at a resolution below 4, (0,2) goes
    // in first, or the curve would slope down from (0,5).
    if (!last.appended) trajectory.push_back({last.x, last.y});
    trajectory.push_back({x, y});
    return true;
}

void PostDelay::setProperty(const char* key, void* value) {
    if (key != pipeline::property::JOB) return;
    AbstractJob& job = *static_cast<AbstractJob*>(value);
    simulations = &job.simulations;
    // Decides the x axis: the run's time for a nonzero kind, otherwise the step count.
    timeBounded = job.runBoundKind != 0;
    takeBoundClock(job);
}

bool PostDelay::put(ConcreteSuccessor* successor) {
    ConcreteState& state = *successor->state;
    std::vector<SimulationSeries>& series = simulations->series;
    for (size_t k = 0; k < series.size(); ++k) {
        SimulationSeries& observed = series[k];
        LastSample& last = lastSamples[k];
        const double x = timeBounded ? getTime(state) : static_cast<double>(*stepCount);
        if (auto* perInstance = dynamic_cast<ForeachExpr*>(observed.expression.get())) {
            // Skips the source of instance series and instances that are gone, leaving their last
            // samples untouched.
            if (observed.instance == -1 || observed.ended) continue;
            perInstance->setVal(observed.instance);
        }
        observed.expression->evaluate(state);
        const double y = state.resultSlot;
        last.appended =
            addTrajectoryPoint(observed.trajectories[static_cast<size_t>(runIndex)], last, x, y, resolution);
        last.x = x;
        last.y = y;
    }
    // Passed on only after observing, so the values are those reached by the delay, before the
    // transitions act.
    return next->put(successor);
}
