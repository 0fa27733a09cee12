// Reading a model block: a 50 MB block of 100-character lines, ended by a "." line, read by
// readBlock from an in-memory stream. The figure to watch is bytes per second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "server/request_reader.h"

namespace {

constexpr size_t blockSize = 50 * 1024 * 1024;

std::string makeRequest() {
    std::string line(99, 'x');
    line.push_back('\n');
    std::string request;
    request.reserve(blockSize + 3);
    while (request.size() + line.size() <= blockSize)
        request += line;
    request += ".\n";
    return request;
}

void BM_ReadBlock(benchmark::State& state) {
    const std::string request = makeRequest();
    for (auto _ : state) {
        std::istringstream in(request);
        std::string block;
        bool whole = readBlock(in, block);
        benchmark::DoNotOptimize(whole);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(request.size()));
}

BENCHMARK(BM_ReadBlock)->Unit(benchmark::kMillisecond);

}  // namespace
