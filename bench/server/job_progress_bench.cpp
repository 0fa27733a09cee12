// A search tells its job of every state it takes: with progress lines on (after getSystemInfo), the
// job counts the calls and reads the process's figures only about once a second. The figure to
// watch is the time per call, which should stay a few nanoseconds.
#include <benchmark/benchmark.h>

#include <sstream>

#include "server/job.h"

namespace {

void BM_ProgressCalls(benchmark::State& state) {
    std::ostringstream out;
    JobHandle job(new Job(property_t{0, 0, kindReachable, Ardun::expression_t()}, out));
    for (auto _ : state)
        job->progress();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_ProgressCalls);

}  // namespace
