// What the whole-search benchmarks share: the models of bench/models sized to N, and the process's
// peak resident memory for their counters.
#ifndef KALVEX_BENCH_SUPPORT_BENCHMARK_MODELS_H
#define KALVEX_BENCH_SUPPORT_BENCHMARK_MODELS_H

#include <cstdint>
#include <string>

// The text of a file of bench/models with its "const int N = 4;" declaring n instead.
std::string benchmarkModelText(const std::string& name, int64_t n);

// The peak resident set of this process in kB (0 where the system does not tell).
int64_t peakKilobytes();

#endif
