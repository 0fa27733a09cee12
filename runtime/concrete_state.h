// The state of simulation and statistical checking: the discrete part with real-valued clocks, and
// the bookkeeping of the processes spawned at run time.
//
// Clock constraints are decided on the doubles with a tolerance of 1e-14 for non-strict bounds, the
// difference computed first and compared second. The spawn bookkeeping is created and owned by one
// state; copies share it without owning it.
#ifndef KALVEX_RUNTIME_CONCRETE_STATE_H
#define KALVEX_RUNTIME_CONCRETE_STATE_H

#include <cstdint>
#include <vector>

#include "runtime/discrete_state.h"
#include "runtime/process.h"

class SymbolicState;

// One value per clock: the System's clocks (0 the reference clock), then those of spawned processes.
struct ClockValuation {
    double* values = nullptr;
    int32_t total = 0;
    int32_t extendedCount = 0;
    int32_t baseCount = 0;

    // n more clocks at 0.0 after the present ones; false (unchanged) when memory runs out.
    bool extend(int32_t n);
};

// The instances of one dynamic template: the first `liveCount` of `instances` are live, the others
// ended and kept for reuse; `activeIndices` holds the process index of each live instance.
struct SpawnRecord {
    int32_t liveCount = 0;
    std::vector<ProcessHandle> instances;
    std::vector<int32_t> activeIndices;

    // An ended instance that can start with these arguments: the first one that may be re-initialised
    // for any arguments or that was spawned with these; null where there is none.
    ProcessHandle findEnded(const std::vector<int32_t>& arguments) const;
    // Makes that ended instance live again.
    void take(Process& process);
    // A new instance, live.
    void add(ProcessHandle process);
};

class ConcreteState : public DiscreteState {
  public:
    static constexpr double tolerance = 1e-14;

    // Every clock at 0, no spawn bookkeeping.
    explicit ConcreteState(System* system);
    // Clocks added to the System since the source was built start at 0; the spawn bookkeeping is
    // shared, not owned.
    ConcreteState(const ConcreteState& other);
    ~ConcreteState() override;

    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override;
    bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const override;
    void resetClock(int32_t clock, int32_t value) override { clocks.values[clock] = value; }
    void copyClock(int32_t i, int32_t j) override { clocks.values[i] = clocks.values[j]; }
    void setClockValue(int32_t clock, double value) override { clocks.values[clock] = value; }
    void getClockValue(int32_t clock, double& value) const override { value = clocks.values[clock]; }
    ConcreteState* asConcrete() override { return this; }
    int32_t getExtendedProcessCount() const override { return extendedProcessCount; }

    ClockValuation& getClockValuation() noexcept { return clocks; }
    const ClockValuation& getClockValuation() const noexcept { return clocks; }
    // The static locations and the integer and meta values into the symbolic state, whose zone
    // becomes all non-negative valuations.
    void copyDiscreteTo(SymbolicState& other) const;
    // Hands the bookkeeping to this state, which deletes it when `owning`.
    void setSpawnRecords(std::vector<SpawnRecord>* records, bool owning);
    std::vector<SpawnRecord>* getSpawnRecords() const noexcept { return spawnRecords; }
    // Whether the process with System index `process` is a spawned process that has not ended.
    bool isLive(int32_t process) const;
    // Ends the live spawned process with System index `process`: its location slot becomes null and
    // the last live instance of its template takes its place.
    void removeProcess(int32_t process);

  private:
    void allocateClocks(int32_t baseCount, int32_t extendedCount);

    ClockValuation clocks;
    std::vector<SpawnRecord>* spawnRecords = nullptr;
    bool ownsSpawnRecords = false;
};

#endif
