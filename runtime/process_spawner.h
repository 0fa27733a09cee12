// How the run-time model starts a process of a dynamic template: the compiler, a layer above,
// instantiates the template as a new extended process of the System (its variables, parameters,
// clocks and locations added to the extended parts, the process finalised) and installs itself here.
#ifndef KALVEX_RUNTIME_PROCESS_SPAWNER_H
#define KALVEX_RUNTIME_PROCESS_SPAWNER_H

#include <cstdint>
#include <vector>

#include "runtime/process.h"

class ProcessSpawner {
  public:
    virtual ~ProcessSpawner() = default;

    // The new process of the template at that position of the System's dynamic templates; an error
    // is thrown before the calling state is changed.
    virtual ProcessHandle instantiateProcess(int32_t templateNumber,
                                             const std::vector<int32_t>& arguments) = 0;
};

#endif
