// What the benchmarks share: the models of bench/models sized to N, and the process's memory and
// processor time for their counters.
#ifndef KALVEX_BENCH_SUPPORT_BENCHMARK_MODELS_H
#define KALVEX_BENCH_SUPPORT_BENCHMARK_MODELS_H

#include <cstdint>
#include <string>

// The text of a file of bench/models with its "const int N = 4;" declaring n instead; throws when
// the file has no such declaration, so a benchmark never silently measures the wrong size.
std::string benchmarkModelText(const std::string& name, int64_t n);

// A kB figure of /proc/self/status ("VmRSS", "VmHWM", ...); 0 where the system does not tell.
int64_t statusKilobytes(const char* field);

// The peak resident set of this process in kB (0 where the system does not tell).
int64_t peakKilobytes();

// Starts the peak again from the present resident set, so that a row's peak is its own; where the
// system does not allow it the peak goes on from the whole process.
void restartPeak();

// Processor time of the process: the machine is shared, so wall time would measure the others too.
double cpuSeconds();

#endif
