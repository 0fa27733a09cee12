/*
 * Guides a search by storing in each successor's "#dist" an estimate of how far the goal still is.
 * The properties must be set before start(), which runs the analysis once for the goal and reads
 * the two weights. put() then only looks up the distances of a transition's edges and targets,
 * combines them in estimate() with the value already in the state, and passes the successor on.
 * While the stage is inactive, successors go through untouched.
 */
#include "explorer/distance_filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"

namespace property = pipeline::property;

namespace {

constexpr int32_t infinite = DistanceAnalysis::infinite;
// One below infinite, so a very large sum never turns into the mark for "no way known".
constexpr int32_t largestFinite = infinite - 1;

// Takes 64-bit input so that callers can add and multiply without wrapping before the clamp.
int32_t saturate(int64_t value) noexcept {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), largestFinite));
}

bool writeAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        // A signal may interrupt the call before a byte is written; that is retried, while a count
        // of 0 ends the loop as a failure.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

void writeDistanceMap(const DistanceAnalysis& analysis, const char* path) {
    // The map is a debugging aid: a path that cannot be written costs the search nothing.
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    std::ostringstream graph;
    analysis.writeDot(graph);
    writeAll(descriptor, graph.str());
    ::close(descriptor);
}

DistanceFilter::~DistanceFilter() {
    // The analysis was built on *system, so it goes before the handles are given up.
    analysis.reset();
    goal.release();
    system.release();
}

void DistanceFilter::setProperty(const char* key, void* value) {
    if (key == property::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == property::TARGET_ORDER) {
        requested = true;
    } else if (key == property::EXPRESSION) {
        goal = static_cast<Expression*>(value);
    }
}

void DistanceFilter::start() {
    if (!requested) return;
    // Cleared before the checks below, so a start that throws leaves a stage that merely forwards.
    active = false;
    analysis.reset();
    if (!system) throw Bug("The distance stage has no system");
    distanceVariable = system->findVariable("#dist");
    if (distanceVariable == nullptr) throw Bug("The distance stage needs the variable \"#dist\"");
    analysis = std::make_unique<DistanceAnalysis>(*system);
    stepCost = readDistanceSetting("KALVEX_DIST_COST", 0, true);
    heuristicWeight = readDistanceSetting("KALVEX_DIST_XCOST", 1, true);
    // When this yields false, put() forwards without estimates; the map is still written.
    active = analysis->setGoal(goal.get());
    if (const char* path = std::getenv("KALVEX_DIST_MAP")) writeDistanceMap(*analysis, path);
}

int32_t DistanceFilter::estimate(int32_t sourceDistance, int32_t edgeDistance,
                                 int32_t targetDistance) const noexcept {
    // Deferred: no way to the goal is known from here.
    if (sourceDistance == infinite || edgeDistance == infinite) return infinite;
    if (stepCost == 0 && heuristicWeight == 0) return targetDistance;
    if (targetDistance == infinite) return infinite;
    // A source value of 0 is replaced by the target distance. With step cost 0 and weight 1,
    // source 7 and target 3 give 7 + 3 = 10, while source 0 and target 3 give 3 + 3 = 6.
    const int32_t travelled = sourceDistance == 0 ? targetDistance : sourceDistance;
    const int32_t withStep = saturate(int64_t{stepCost} + travelled);
    return saturate(int64_t{withStep} + int64_t{heuristicWeight} * targetDistance);
}

bool DistanceFilter::put(Successor* successor) {
    if (!active || successor == nullptr) return next->put(successor);
    SymbolicState* state = successor->state;
    // No edge means no transition to rate: the state ends here, and since nobody behind receives
    // it, it is released.
    if (successor->edges[0] == nullptr) {
        state->release();
        return false;
    }
    const auto staticProcesses = static_cast<int32_t>(system->getStaticProcesses().size());
    // The closest participant decides: targets at 4 and 2 give 2. If each edge belongs to a
    // spawned process, both stay infinite and the successor is deferred.
    int32_t targetDistance = infinite;
    int32_t edgeDistance = infinite;
    for (const Edge* const* edge = successor->edges; *edge != nullptr; ++edge) {
        // Edges of processes spawned at run time were not analysed.
        if ((*edge)->getProcess()->getIndex() >= staticProcesses) continue;
        targetDistance = std::min(targetDistance, (*edge)->target->distance);
        edgeDistance = std::min(edgeDistance, (*edge)->distance);
    }
    // Read before the overwrite below, as the state still carries its source's estimate.
    const int32_t sourceDistance = distanceVariable->getValue(*state);
    distanceVariable->setValue(*state, estimate(sourceDistance, edgeDistance, targetDistance));
    return next->put(successor);
}

pipeline::Connectable* createDistanceFilter(pipeline::StageRegistry&, const char*) {
    return new DistanceFilter();
}
