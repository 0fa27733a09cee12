// The run log of simulate queries, "simulation_tail.log" in the working directory, written while
// KALVEX_DUMP_STATE is set: one line per finished run with the last sample (x and y) of every series.
//
// The name is fixed and the directory may be shared, so the log is only ever written as a regular
// file of its own: a symbolic link, a special file or a file with other hard links in its place is
// left alone and the simulation runs without a log.
#ifndef KALVEX_STATISTICAL_SIMULATION_TAIL_LOG_H
#define KALVEX_STATISTICAL_SIMULATION_TAIL_LOG_H

#include <cstdio>
#include <vector>

#include "statistical/trajectory_sampling.h"

class SimulationTailLog {
  public:
    static constexpr const char* fileName = "simulation_tail.log";

    // Opens (and empties) the log when KALVEX_DUMP_STATE is set and the file is safe to write.
    SimulationTailLog();
    // Flushes and closes.
    ~SimulationTailLog();
    SimulationTailLog(const SimulationTailLog&) = delete;
    SimulationTailLog& operator=(const SimulationTailLog&) = delete;

    bool isOpen() const noexcept { return file != nullptr; }
    // " x y" per series, in series order, then the end of the line.
    void writeRun(const std::vector<LastSample>& lastSamples);

  private:
    std::FILE* file = nullptr;
};

#endif
