/*
 * Measures a run's time, reads its bound from the job and detects runs whose time hardly advances.
 * The clock choice made in takeBoundClock decides what getTime returns, and the Zeno guard judges
 * progress by that same time.
 */
#include "statistical/run_bounds.h"

#include "explorer/abstract_job.h"
#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/system.h"

double BoundClock::getTime(ConcreteState& state) const {
    const ClockValuation& clocks = state.getClockValuation();
    // The expression yields a clock's number, not its value. Without one, four clock indices give
    // number 3.
    const int32_t clock = boundClock ? boundClock->evaluate(state)
                                     : static_cast<int32_t>(state.getSystem()->getClockIndices().size()) - 1;
    if (clock < 0 || clock >= clocks.total) throw Bug("BoundClock: no such clock");
    return clocks.values[clock];
}

void BoundClock::takeBoundClock(const AbstractJob& job) {
    if (job.runBoundKind >= 2) boundClock = job.getExpression(boundClockIndex(job));
}

int32_t boundClockIndex(const AbstractJob& job) {
    const PropertyKind kind = job.getKind();
    if (kind == kindSimulate || kind == kindSimulateFiltered) return 0;
    return job.getExpressionCount() - 1;
}

void RunBound::read(const AbstractJob& job) {
    timeBounded = job.runBoundKind != 0;
    value = job.boundValue;
}

bool ZenoGuard::isZeno(const BoundClock& clock, ConcreteState& state) {
    if (++steps <= stretch) return false;
    const double time = clock.getTime(state);
    if (time <= mark + minimumAdvance) return true;
    mark = time;
    steps = 0;
    return false;
}

void reportZenoRun(std::string* feedback) {
    if (feedback == nullptr) return;
    *feedback = "Run exceeds " + std::to_string(ZenoGuard::stretch) + " steps: probably Zeno behavior.\n";
}
