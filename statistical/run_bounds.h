// What every statistical checker shares about the end of a run: the clock that measures the run's
// time (`BoundClock`: a clock named by the query, else the global time "#time"), the bound of the runs
// (a number of steps or an amount of time), the tolerance with which a time-bounded run counts as
// satisfied in time, and the guard against runs whose time stops advancing (Zeno runs).
#ifndef KALVEX_STATISTICAL_RUN_BOUNDS_H
#define KALVEX_STATISTICAL_RUN_BOUNDS_H

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/expression.h"

class AbstractJob;
class ConcreteState;

class BoundClock {
  public:
    // The value of the bound clock in the state; without one, the System's own last clock ("#time"
    // while a statistical check runs), which clocks of spawned processes follow in the valuation.
    double getTime(ConcreteState& state) const;
    Expression* getBoundClock() const noexcept { return boundClock.get(); }

  protected:
    // From the job's run bound: for a bound on a clock, the job's compiled expression that gives the
    // clock's number (boundClockIndex).
    void takeBoundClock(const AbstractJob& job);

    // Null: the global time.
    ExpressionHandle boundClock;
};

// The job's expression pair of a run bound on a clock: the pair appended when the bound was read,
// which is the last one except in simulate queries, whose series follow it.
int32_t boundClockIndex(const AbstractJob& job);

// The bound of a query's runs as the job gives it.
struct RunBound {
    // Bounded by time (or a clock), else by the number of transitions.
    bool timeBounded = true;
    int32_t value = 0;

    void read(const AbstractJob& job);
    // Tested before every step: time strictly past the bound, or the transitions taken reached it.
    bool reached(double time, int32_t steps) const noexcept {
        return timeBounded ? time > static_cast<double>(value) : steps >= value;
    }
    // The time past which a time-bounded run is over; none for a run bounded by its steps.
    std::optional<int32_t> timeEnd() const noexcept {
        return timeBounded ? std::optional<int32_t>(value) : std::nullopt;
    }
    // A time-bounded run whose query became true at `time` satisfied it within the bound, up to 2^-52.
    bool satisfiedWithin(double time) const noexcept {
        return time <= static_cast<double>(value) + 2.220446049250313e-16;
    }
};

// Time must advance by more than a minimum (0.3 unless the checker asks for another) in every
// stretch of 100001 steps of a run.
class ZenoGuard {
  public:
    static constexpr int32_t stretch = 100000;

    explicit ZenoGuard(double minimumAdvance = 0.3) noexcept : minimumAdvance(minimumAdvance) {}

    // At the start of every run.
    void reset() noexcept {
        steps = 0;
        mark = 0.0;
    }
    // Counts a step that the bound let through; true when the run is Zeno. The time is read only
    // when a stretch is complete.
    bool isZeno(const BoundClock& clock, ConcreteState& state);

  private:
    double minimumAdvance;
    int32_t steps = 0;
    double mark = 0.0;
};

// Replaces the feedback text, when there is one, by the explanation of a Zeno run.
void reportZenoRun(std::string* feedback);

#endif
