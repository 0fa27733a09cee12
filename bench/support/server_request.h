// One whole request through the server's command loop, as the whole-query benchmarks send it.
#ifndef KALVEX_BENCH_SUPPORT_SERVER_REQUEST_H
#define KALVEX_BENCH_SUPPORT_SERVER_REQUEST_H

#include <string>

// The reply of a fresh server state with the default options to the request, and in `seconds` the
// processor time it took.
std::string runServerRequest(const std::string& request, double& seconds);

#endif
